/*
 * Runs a popup menu tree as a state machine that Draw moves on step by step. Opening resets the
 * shared phase; the next Draw calls capture the screen, start the slide and then paint the rows. A
 * choice passes through FireClick, which records the value and calls Close. When the slide is out,
 * FinishClose sets the closed phase, and the following Draw runs OnRunEvent, where callback and
 * messages go out. Phase, darkening and fade alpha sit in s_shared, while each level keeps its own
 * state and hands keys and pen on to its open submenu.
 */
#include "framework/CKyMenu.h"

#include "framework/CBaseGUI.h"
#include "framework/CIImage.h"
#include "framework/CKyEdit.h"
#include "framework/CKyMenuItem.h"
#include "framework/CKyPanel.h"
#include "framework/KyDevice.h"
#include "framework/KyTrace.h"
#include "platform/gdi/gdi.h"
#include "platform/windows/window.h"

namespace {

constexpr int VK_ENTER_KEY = 13;
constexpr int VK_LEFT_KEY = 0x25;
constexpr int VK_UP_KEY = 0x26;
constexpr int VK_RIGHT_KEY = 0x27;
constexpr int VK_DOWN_KEY = 0x28;
constexpr const WCHAR* POPUP_VIBRATION = u"windows\\press.ivt";
constexpr const WCHAR* POPUP_SOUND = u"12_List Popup.wav";

// What every menu shares: one menu tree is shown at a time.
struct MenuShared {
    int m_nPhase { 0 };
    RECT m_rcAnchor {};
    // The level sits in the top byte over black: 0xFF000000 is level 255, 0x73000000 is level 115.
    DWORD m_darkening { 0xFF000000 };
    // Lets the screen be darkened once per frame although a parent and its submenu both run Draw:
    // the first clears the flag, a finished frame sets it again.
    int m_bDarkeningDue { 1 };
    int m_nFadeAlpha { 255 };
};

MenuShared s_shared;

int DarkeningLevel() { return static_cast<int>(s_shared.m_darkening >> 24); }
// The mask keeps the level within one byte, so 256 would wrap to 0; the callers here stay between
// 0 and 255.
void SetDarkeningLevel(int nLevel) { s_shared.m_darkening = static_cast<DWORD>(nLevel & 0xFF) << 24; }

// The window that shows a panel's tree: the root's.
HWND WindowOf(CKyControl* pControl)
{
    for (CKyControl* p = pControl; p; p = p->GetParent())
        if (p->GetHWnd())
            return p->GetHWnd();
    return nullptr;
}

// With no window on the way up, the rectangle stays 0, 0, 0, 0 and covers nothing.
RECT ClientOf(CKyControl* pControl)
{
    RECT client {};
    if (HWND hWnd = WindowOf(pControl))
        GetClientRect(hWnd, &client);
    return client;
}

void Feedback()
{
    PlayTouchVibration(POPUP_VIBRATION);
    PlayTaporaSound(POPUP_SOUND);
}

} // namespace

CKyMenu::CKyMenu()
{
    InitEventRecord(EnsureEventRecord());
    InitMessageRecord(EnsureMessageRecord());
    SetTagB(true);
}

CKyMenu::~CKyMenu() { m_pCloseMessage.reset(); }

int CKyMenu::GetPhase() { return s_shared.m_nPhase; }
int CKyMenu::GetDarkeningLevel() { return DarkeningLevel(); }
int CKyMenu::GetFadeAlpha() { return s_shared.m_nFadeAlpha; }
RECT CKyMenu::GetAnchor() { return s_shared.m_rcAnchor; }

void CKyMenu::SetOffset(int, int) {}

void CKyMenu::SetRect(int nLeft, int nTop, int nRight, int nBottom, int nType)
{
    // The type becomes the base's flag for the children: false for type 0, true for the others.
    CKyControl::SetRect(nLeft, nTop, nRight, nBottom, nType != 0);
}

int CKyMenu::SetControl(int nSlot, CKyControl* pControl)
{
    const CKyTrace trace(KY_UNIT_MENU, u"CKyMenu::SetControl");
    if (nSlot < 0 || nSlot >= MAX_CONTROL) {
        trace.CBR(u"nType >= 0 && nType < MAX_CONTROL");
        return 0;
    }
    if (!pControl) {
        trace.CPR(u"pControl");
        return 0;
    }
    // The slot travels as the reserved value, by which GoToPage and OnKeyDown later find the page
    // and title buttons.
    pControl->SetReservedValue(nSlot);
    AddControl(pControl, -1);
    return 0;
}

void CKyMenu::SetCloseMessage(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    // A menu holds one close message: a second call replaces the first.
    m_pCloseMessage = std::make_unique<KyWindowMessage>(KyWindowMessage { hWnd, nMessage, wParam, lParam });
}

CKyPanel* CKyMenu::FindPanel() const
{
    // Only menus may stand between this one and the panel; another kind of ancestor ends the
    // search with null.
    for (CKyControl* p = GetParent(); p; p = p->GetParent()) {
        if (auto* pPanel = dynamic_cast<CKyPanel*>(p))
            return pPanel;
        if (!dynamic_cast<CKyMenu*>(p))
            return nullptr;
    }
    return nullptr;
}

// Opening.

void CKyMenu::StartOpening(int nType)
{
    Feedback();
    if (CKyEdit::KillFocus(this) == 0)
        ShowInputPanel(false);
    CBaseGUI::StartRenderCurrentGUI(0);
    // Draw starts the slide on STATE_OPENING, yet not before the shared phase has gone through
    // PHASE_OPENED and PHASE_SETUP.
    m_nState = STATE_OPENING;
    s_shared.m_nPhase = PHASE_OPENED;
    m_nType = nType;
    // A close left pending from an earlier showing would otherwise shut the new one as soon as it
    // opens.
    m_bClosePending = 0;
}

int CKyMenu::Open(CKyControl* pPanelControl, int nType, const RECT* pAnchor, const RECT* pRect)
{
    const CKyTrace trace(KY_UNIT_MENU, u"CKyMenu::Open");
    // This runs before the checks below, so a failed call has already given feedback and reset the
    // shared phase.
    StartOpening(nType);
    // Without an anchor the one from the last opening stays in force, since it is shared.
    if (pAnchor)
        s_shared.m_rcAnchor = *pAnchor;
    if (!pPanelControl) {
        trace.CPR(u"pMainPanel");
        return E_FAIL;
    }
    auto* pPanel = dynamic_cast<CKyPanel*>(pPanelControl);
    if (!pPanel) {
        trace.CPR(u"pPanel");
        return E_FAIL;
    }
    RECT const area = pRect ? *pRect : ClientOf(pPanel);
    SetRect(area.left, area.top, area.right, area.bottom, nType);
    // The focus index must be read before the menu is appended and takes the focus as last child;
    // Close and Withdraw put it back.
    pPanel->SetSavedFocusIndex(pPanel->GetFocusIndex());
    pPanel->AddControl(this, -1);
    pPanel->SetFocusIndex(pPanel->GetChildCount() - 1);
    // The former popup is put away until the menu is gone, and the panel has none until Draw
    // reaches the setup phase.
    m_pSavedPopup = pPanel->SetPopup(nullptr, true);
    return S_OK;
}

CKyControl* CKyMenu::Open(int nType)
{
    StartOpening(nType);
    CBaseGUI* pGui = CBaseGUI::GetCurrentGUI();
    if (!pGui) {
        CKyTrace(KY_UNIT_MENU, u"CKyMenu::Open").CPR(u"pGui");
        return nullptr;
    }
    m_pSavedPopup = pGui->GetPanel()->SetPopup(nullptr, true);
    // Null stands both for a failure and for no earlier popup, so a caller can't tell the two
    // apart.
    return m_pSavedPopup;
}

// One frame.

int CKyMenu::Draw(HDC hdc)
{
    const CKyTrace trace(KY_UNIT_MENU, u"CKyMenu::Draw");
    if (!IsVisible())
        return 1;
    CKyPanel* pPanel = FindPanel();
    if (!pPanel) {
        trace.CPR(u"pPanel");
        return 0;
    }
    RECT const client = ClientOf(pPanel);
    auto darken = [&] { BlendRect(hdc, &client, s_shared.m_darkening, TRUE); };
    // Counted in calls from the opening: the first only moves the phase on, the second captures
    // the screen, the third begins the darkening and starts the slide, and the fourth is the first
    // to paint children.
    switch (s_shared.m_nPhase) {
    case PHASE_OPENED:
        s_shared.m_nPhase = PHASE_SETUP;
        return 0;
    case PHASE_SETUP:
        pPanel->SetPopup(this, true);
        if (CBaseGUI* pGui = CBaseGUI::GetCurrentGUI()) {
            // Every following frame starts from this picture of the screen.
            pGui->CaptureThirdDC();
            HideEditWindow();
        }
        SetDarkeningLevel(255);
        s_shared.m_nPhase = PHASE_OPEN;
        return 0;
    case PHASE_CLOSED:
        // OnRunEvent takes the menu off the panel, so it gets a call of its own, with no nested
        // submenu Draw still to return.
        OnRunEvent();
        return 0;
    case PHASE_CLOSING:
        if (s_shared.m_bDarkeningDue) {
            // Seven frames lead back from 115 to 255; after that nothing is blended any more.
            if (DarkeningLevel() < 255) {
                SetDarkeningLevel(std::min(DarkeningLevel() + 20, 255));
                darken();
            }
            s_shared.m_bDarkeningDue = 0;
        }
        break;
    default:
        if (s_shared.m_bDarkeningDue) {
            // The level falls by 20 a frame and stops once it is 120 or less: 255, 235, 215, 195,
            // 175, 155, 135, 115.
            if (DarkeningLevel() > 120)
                SetDarkeningLevel(DarkeningLevel() - 20);
            darken();
            s_shared.m_bDarkeningDue = 0;
        }
        break;
    }

    int const h = Height();
    if (m_nState == STATE_OPENING) {
        m_nOffsetX = 0;
        // Negative offsets lie above the final place. At a height of 200, a menu that unrolls
        // downwards starts at -200 and the others at 200, and both slide to 0.
        int const start = ClosesDownward() ? -h : h;
        m_nOffsetY = start;
        StartSlide(m_slide, start, 0, 0, 80);
        // Set before the pending close below is looked at, because Close would put it off again in
        // STATE_OPENING.
        m_nState = STATE_OPEN;
        s_shared.m_nFadeAlpha = 255;
        s_shared.m_bDarkeningDue = 1;
        if (m_bClosePending) {
            // A dismiss that came while the menu was still being set up closes it now.
            m_bClosePending = 0;
            Close(false, true);
        }
        return 0;
    }
    // The submenu goes first because its Draw can change this level's state: at the end of going
    // back it sets STATE_FADING_IN here, and this same call then begins the fade.
    if (m_pCurrentMenu && m_pCurrentMenu->m_nState != STATE_WAITING)
        m_pCurrentMenu->Draw(hdc);
    if (m_nState == STATE_WAITING)
        return 0;
    StepSlide(m_slide, m_nOffsetY);

    bool const bClipped = m_nType != 0;
    RECT saved {};
    if (bClipped) {
        GetClipBox(hdc, &saved);
        RECT const draw = pPanel->GetDrawRect();
        // The clip has one fixed edge, the menu's bottom when it opens upwards and its top when it
        // opens downwards, so rows that are still sliding don't show on the far side of it.
        int const top = m_bOpensUpward ? saved.top : m_rect.top;
        int const bottom = m_bOpensUpward ? m_rect.bottom : draw.bottom;
        IntersectClipRect(hdc, m_rect.left, top, m_rect.right, bottom);
    }
    auto restoreClip = [&] {
        if (!bClipped)
            return;
        // SelectClipRgn works with a copy of the region, so the handle can be deleted straight
        // away.
        HRGN hRegion = CreateRectRgnIndirect(&saved);
        SelectClipRgn(hdc, hRegion);
        DeleteObject(hRegion);
    };
    // The alpha is global, so it has to be put back after the children or the fade would spill
    // over to whatever is drawn next.
    int const savedAlpha = GetGlobalAlpha();
    if (m_nState == STATE_FADING_IN) {
        // Fading in shows alpha 0, 60, 120, 180 and 255. The 255 left by the submenu's opening is
        // the sign to start at 0, and the last step makes the level STATE_OPEN again.
        int& a = s_shared.m_nFadeAlpha;
        if (a == 255) {
            a = 0;
        } else if (a < 180) {
            a += 60;
        } else {
            a = 255;
            m_nState = STATE_OPEN;
        }
        SetGlobalAlpha(a);
    } else if (m_nState == STATE_FADING_OUT) {
        // Fading out from 255 gives 195, 135, 75, 15 and 0. At 0 the submenu is set to
        // STATE_OPENING, so its slide starts in the next frame, while this level waits behind it.
        int& a = s_shared.m_nFadeAlpha;
        if (a > 60) {
            a -= 60;
        } else {
            if (!m_pCurrentMenu) {
                trace.CPR(u"m_pCurrentMenu");
                restoreClip();
                return 0;
            }
            m_pCurrentMenu->m_nState = STATE_OPENING;
            m_nState = STATE_WAITING;
            a = 0;
        }
        SetGlobalAlpha(a);
    }
    auto drawChild = [&](int i) {
        CKyControl* pChild = GetChildControl(i);
        if (!pChild) {
            trace.ChildControl(u"pControl", u"this", i);
            return false;
        }
        pChild->SetOffset(m_nOffsetX, m_nOffsetY);
        pChild->Draw(hdc);
        return true;
    };
    // A missing child stops the painting and the state changes further down, but alpha and clip
    // are still restored.
    bool bComplete = true;
    int const n = GetChildCount();
    // Decorations are painted before the rows, so that the rows lie on top of the frame.
    for (int i = m_nItemCount; i < n && bComplete; ++i)
        bComplete = drawChild(i);
    // With 10 items, 4 rows per page and first row 6, this paints children 6 to 9; a menu of 3
    // items paints 0 to 2.
    int const shown = std::min(m_nItemCount, m_nRowsPerPage);
    for (int i = m_nFirstVisible; i < m_nFirstVisible + shown && bComplete; ++i)
        bComplete = drawChild(i);
    SetGlobalAlpha(savedAlpha);
    restoreClip();
    if (!bComplete)
        return 0;

    if (m_nState == STATE_GOING_BACK || m_nState == STATE_CLOSING) {
        // Five units short counts as arrived: at a height of 200 the slide is over at 195 or -195.
        bool const bDone = ClosesDownward() ? m_nOffsetY <= -h + 5 : m_nOffsetY >= h - 5;
        if (bDone && m_nState == STATE_CLOSING) {
            FinishClose(pPanel);
            s_shared.m_bDarkeningDue = 1;
            return 0;
        }
        if (bDone) {
            auto* pParentMenu = dynamic_cast<CKyMenu*>(GetParent());
            if (!pParentMenu) {
                trace.CPR(u"pParentMenu");
                return 0;
            }
            pParentMenu->m_nState = STATE_FADING_IN;
            pParentMenu->m_pCurrentMenu = nullptr;
            m_nState = STATE_WAITING;
        }
    }
    s_shared.m_bDarkeningDue = 1;
    return 0;
}

// Closing.

int CKyMenu::Close(bool bImmediate, bool bSilent)
{
    if (!bSilent)
        Feedback();
    CBaseGUI::StartRenderCurrentGUI(0);
    // STATE_WAITING counts as ready because a level behind its open submenu is in it. Calls during
    // a fade or while this level slides out are dropped.
    if (!bImmediate && m_nState != STATE_OPEN && m_nState != STATE_WAITING) {
        // Still being set up: dropped, the popup would stay up; it closes once it is open.
        if (m_nState == STATE_OPENING)
            m_bClosePending = 1;
        return 0;
    }
    m_bClosePending = 0;
    StartClose();
    // StartClose has marked the level as going back; this turns it into closing, so that the end
    // of the slide ends the tree instead of returning to the parent menu.
    SlidingLevel()->m_nState = STATE_CLOSING;
    s_shared.m_nPhase = PHASE_CLOSING;
    auto* pPanel = dynamic_cast<CKyPanel*>(GetParent());
    // A level whose parent is a menu stops here, as it has no panel whose popup and focus it could
    // restore.
    if (!pPanel)
        return 0;
    // Taken off at once, the menu doesn't go through OnRunEvent, so the close message is posted
    // here and a pending choice gets neither callback nor click message.
    if (bImmediate) {
        CBaseGUI::ReleaseThirdDC();
        if (m_pCloseMessage)
            PostMessageW(m_pCloseMessage->hWnd, m_pCloseMessage->nMessage, m_pCloseMessage->wParam, 0);
        pPanel->SetPopup(m_pSavedPopup, true);
        m_pSavedPopup = nullptr;
        SetVisible(false, true);
        RemoveFromParent();
    }
    // The index was taken before the menu was appended as last child, so removing the menu doesn't
    // shift it.
    pPanel->SetFocusIndex(pPanel->GetSavedFocusIndex());
    pPanel->SetSavedFocusIndex(-1);
    return pPanel->CallOnReleaseToChildcontrol();
}

int CKyMenu::StartClose()
{
    // The innermost open level does the sliding; the levels above it keep their state.
    if (m_pCurrentMenu)
        return m_pCurrentMenu->StartClose();
    int const h = Height();
    // STATE_OPEN is already set while a level is still sliding in, so the way out starts from the
    // present offset and not from 0.
    StartSlide(m_slide, m_nOffsetY, ClosesDownward() ? -h : h, 0, 80);
    m_nState = STATE_GOING_BACK;
    auto* pParentMenu = dynamic_cast<CKyMenu*>(GetParent());
    if (!pParentMenu)
        return 1;
    if (pParentMenu->m_pCurrentMenu == this)
        m_nFocusedChild = -1;
    return 0;
}

void CKyMenu::FinishClose(CKyPanel* pPanel)
{
    CBaseGUI::ReleaseThirdDC();
    if (pPanel)
        pPanel->SetPopup(nullptr, true);
    if (auto* pParentMenu = dynamic_cast<CKyMenu*>(GetParent())) {
        pParentMenu->m_pCurrentMenu = nullptr;
        pParentMenu->m_nOffsetY = pParentMenu->Height();
    } else {
        m_pCurrentMenu = nullptr;
    }
    // The menu itself stays in place for now; the next Draw finds this phase and runs OnRunEvent.
    s_shared.m_nPhase = PHASE_CLOSED;
}

void CKyMenu::Withdraw()
{
    CKyPanel* pPanel = dynamic_cast<CKyPanel*>(GetParent());
    m_bChoicePending = 0;
    m_bClosePending = 0;
    // A submenu only drops its pending flags, because its parent is no panel.
    if (!pPanel)
        return;
    CBaseGUI::ReleaseThirdDC();
    // Null is the menu's own doing: opening clears the popup until the setup phase, and
    // FinishClose clears it again. A different popup that has taken over stays.
    if (pPanel->GetPopup() == this || pPanel->GetPopup() == nullptr)
        pPanel->SetPopup(m_pSavedPopup, true);
    m_pSavedPopup = nullptr;
    // The index has to be compared before RemoveFromParent, while the menu is still among the
    // children.
    if (pPanel->GetFocusIndex() == pPanel->FindChildIndex(this)) {
        pPanel->SetFocusIndex(pPanel->GetSavedFocusIndex());
        pPanel->SetSavedFocusIndex(-1);
    }
    RemoveFromParent();
}

// Choosing.

int CKyMenu::FireClick(int nValue, LPARAM lArgument)
{
    const KyEventRecord* pEvents = GetEventRecord();
    const KyMessageRecord* pMessages = GetMessageRecord();
    // The nearest level with a click callback or message takes the choice; a submenu with neither
    // passes it up to its parent.
    if ((pEvents && pEvents->pClickCallback) || (pMessages && pMessages->pClickMessage)) {
        // Once the tree is closing, what ends it is settled: a row still reached by the
        // keys or the pen as it slides out neither replaces the choice nor makes one.
        if (s_shared.m_nPhase == PHASE_CLOSING || s_shared.m_nPhase == PHASE_CLOSED)
            return 0;
        // Value and flag are set before Close and read in OnRunEvent once the slide is over. If
        // the menu is still opening, they wait for the deferred close.
        EnsureEventRecord().nClickValue = nValue;
        m_bChoicePending = 1;
        Close(false, true);
        return 0;
    }
    if (CKyControl* pParent = GetParent())
        return pParent->FireClick(nValue, lArgument);
    return E_FAIL;
}

void CKyMenu::OnRunEvent()
{
    CKyMenu* pMenu = this;
    // Called on a submenu, this acts for the menu one level up, whose choice, close message and
    // saved popup are used below.
    if (auto* pParentMenu = dynamic_cast<CKyMenu*>(GetParent()))
        pMenu = pParentMenu;
    pMenu->SetVisible(false, true);
    if (pMenu->m_bChoicePending) {
        // Cleared before the callback runs, so that a nested run can't deliver the same choice
        // twice.
        pMenu->m_bChoicePending = 0;
        int const nChosen = pMenu->BoundValue(&KyEventRecord::nClickValue);
        // The callback runs inside this call, while the messages are only queued. The menu is
        // still used afterwards, so the callback must leave it alive.
        if (const KyEventRecord* pEvents = pMenu->GetEventRecord(); pEvents && pEvents->pClickCallback)
            pEvents->pClickCallback->Invoke(nChosen, 0);
        if (const KyMessageRecord* pMessages = pMenu->GetMessageRecord(); pMessages && pMessages->pClickMessage)
            PostMessageW(pMessages->pClickMessage->hWnd, pMessages->pClickMessage->nMessage,
                pMessages->pClickMessage->wParam, nChosen);
    }
    if (pMenu->m_pCloseMessage)
        PostMessageW(pMenu->m_pCloseMessage->hWnd, pMenu->m_pCloseMessage->nMessage, pMenu->m_pCloseMessage->wParam, 0);
    CKyPanel* pPanel = pMenu->FindPanel();
    if (!pPanel) {
        CKyTrace(KY_UNIT_MENU, u"CKyMenu::OnRunEvent").CPR(u"pPanel");
        return;
    }
    pPanel->SetPopup(pMenu->m_pSavedPopup, true);
    pMenu->RemoveFromParent();
}

// Paging.

void CKyMenu::GoToPage(int nKind)
{
    const CKyTrace trace(KY_UNIT_MENU, u"CKyMenu::GoToPage");
    CKyControl* pUp = nullptr;
    CKyControl* pDown = nullptr;
    int const n = GetChildCount();
    // Both page buttons are needed whatever the kind of move; if one is missing, the position
    // stays as it was.
    for (int i = m_nItemCount; i < n; ++i) {
        CKyControl* pChild = GetChildControl(i);
        if (!pChild) {
            trace.ChildControl(u"pControl", u"this", i);
            return;
        }
        if (pChild->GetReservedValue() == SLOT_PAGE_UP)
            pUp = pChild;
        else if (pChild->GetReservedValue() == SLOT_PAGE_DOWN)
            pDown = pChild;
    }
    if (!pUp) {
        trace.CPR(u"pUpControl");
        return;
    }
    if (!pDown) {
        trace.CPR(u"pDownControl");
        return;
    }
    int const count = m_nItemCount, rows = m_nRowsPerPage;
    int& first = m_nFirstVisible;
    // With 10 items and 4 rows, paging down goes 0, 4, 6, as 8 is cut to 10 - 4. Paging up from 6
    // takes off the remainder 2 to reach 4, then 4 more to reach 0.
    switch (nKind) {
    case PAGE_UP:
        // From the last page, back to the boundaries that paging down makes.
        if (rows != 0 && count % rows != 0 && first + std::min(count, rows) == count)
            first -= count % rows;
        else
            first -= rows;
        if (first <= 0) {
            first = 0;
            pUp->SetEnable(false, true);
        }
        pDown->SetEnable(true, true);
        break;
    case PAGE_DOWN:
        first += rows;
        if (first >= count - rows) {
            first = count - rows;
            pDown->SetEnable(false, true);
        }
        // Fewer items than rows make count - rows negative, for example 3 - 4, so the first row is
        // held at 0.
        if (first < 0)
            first = 0;
        pUp->SetEnable(true, true);
        break;
    case PAGE_FIRST:
        first = 0;
        pUp->SetEnable(false, true);
        pDown->SetEnable(true, true);
        break;
    case PAGE_LAST:
        first = std::max(count - rows, 0);
        pUp->SetEnable(true, true);
        pDown->SetEnable(false, true);
        break;
    default:
        break;
    }
    CKyPanel* pPanel = FindPanel();
    if (!pPanel) {
        trace.CPR(u"pPanel");
        return;
    }
    RECT const client = ClientOf(pPanel);
    // The int 0 selects the menu's own virtual SetRect and not the base's bool one, so a derived
    // layout can place the rows of the new page.
    SetRect(client.left, client.top, client.right, client.bottom, 0);
}

// Keys.

bool CKyMenu::IsInView(int nIndex) const
{
    return nIndex >= m_nFirstVisible && nIndex < m_nFirstVisible + std::min(m_nRowsPerPage, m_nItemCount);
}

// First row 4 with 4 rows of 10 items gives 7; an empty menu gives -1, which MoveFocus takes as no
// focus.
int CKyMenu::LastVisible() const { return m_nFirstVisible + std::min(m_nRowsPerPage, m_nItemCount) - 1; }

void CKyMenu::MoveFocus(int nIndex)
{
    // The old child loses its focus first; a new index out of range then leaves no child focused.
    if (m_nFocusedChild >= 0 && m_nFocusedChild < GetChildCount())
        if (CKyControl* pOld = GetChildControl(m_nFocusedChild))
            pOld->SetFocus(false, true);
    m_nFocusedChild = nIndex;
    if (nIndex >= 0 && nIndex < GetChildCount())
        if (CKyControl* pNew = GetChildControl(nIndex))
            pNew->SetFocus(true, true);
}

void CKyMenu::OpenSubmenu(CKyMenu* pSubmenu)
{
    pSubmenu->m_nType = m_nType;
    pSubmenu->m_nState = STATE_WAITING;
    m_nState = STATE_FADING_OUT;
    // The pointer is set at once, so keys and pen already go to the submenu during the fade,
    // before it is drawn.
    m_pCurrentMenu = pSubmenu;
}

bool CKyMenu::HandleArrow(int nKey, int nBack)
{
    int const count = m_nItemCount;
    bool const bTitleButton = nBack != -1 && m_bHasTitleButton;
    int const focused = m_nFocusedChild;
    // With no focus, Up enters at the title button or else at the last row in view. From row 0 it
    // wraps to the title button if there is one, otherwise to the last row.
    if (nKey == VK_UP_KEY) {
        if (focused == -1) {
            MoveFocus(nBack != -1 ? nBack : LastVisible());
        } else if (focused == nBack) {
            MoveFocus(LastVisible());
        } else if (focused - 1 >= 0) {
            MoveFocus(focused - 1);
            if (!IsInView(focused - 1))
                GoToPage(PAGE_UP);
        } else if (bTitleButton) {
            MoveFocus(nBack);
            GoToPage(PAGE_LAST);
        } else {
            MoveFocus(count - 1);
            if (count > m_nRowsPerPage && !IsInView(count - 1))
                GoToPage(PAGE_LAST);
        }
        return true;
    }
    if (nKey == VK_DOWN_KEY) {
        if (focused == -1) {
            MoveFocus(m_nFirstVisible);
        } else if (focused == nBack) {
            // The page goes first here: it sets m_nFirstVisible to 0, which the next line reads.
            GoToPage(PAGE_FIRST);
            MoveFocus(m_nFirstVisible);
        } else if (focused + 1 < count) {
            MoveFocus(focused + 1);
            if (!IsInView(focused + 1))
                GoToPage(PAGE_DOWN);
        } else if (bTitleButton) {
            MoveFocus(nBack);
        } else {
            MoveFocus(0);
            if (count > m_nRowsPerPage && m_nFirstVisible != 0)
                GoToPage(PAGE_FIRST);
        }
        return true;
    }
    // Right: a row with a submenu opens it and focuses its first row.
    if (focused < 0)
        return true;
    auto* pItem = dynamic_cast<CKyMenuItem*>(GetChildControl(focused));
    if (!pItem || !pItem->GetSubMenu())
        return true;
    CKyMenu* pSubmenu = pItem->GetSubMenu();
    OpenSubmenu(pSubmenu);
    pSubmenu->m_nFocusedChild = 0;
    CKyControl* pFirst = pSubmenu->GetChildCount() > 0 ? pSubmenu->GetChildControl(0) : nullptr;
    if (!pFirst) {
        CKyTrace(KY_UNIT_MENU, u"CKyMenu::OnKeyDown").ChildControl(u"pSubMenu", u"pSubMenu", 0);
        return false;
    }
    pFirst->SetFocus(true, true);
    return true;
}

std::optional<int> CKyMenu::KeyElsewhere(const CKyTrace& trace, int (CKyMenu::*pfnKey)(int, int), int nKey, int nData,
    KySourceLine where)
{
    if (!FindPanel()) {
        trace.CPR(u"pPanel", where);
        return 0;
    }
    // The submenu makes the same test in turn, so the key reaches the innermost open level. The
    // pointer names a virtual method, so an override in the submenu's class is the one called.
    if (m_pCurrentMenu)
        return (m_pCurrentMenu->*pfnKey)(nKey, nData);
    return std::nullopt;
}

CKyControl* CKyMenu::FocusedChild(const CKyTrace& trace, const WCHAR* pszName, KySourceLine where)
{
    CKyControl* pFocused = GetChildControl(m_nFocusedChild);
    if (!pFocused)
        trace.ChildControl(pszName, u"this", m_nFocusedChild, where);
    return pFocused;
}

int CKyMenu::OnKeyDown(int nKey, int nData)
{
    const CKyTrace trace(KY_UNIT_MENU, u"CKyMenu::OnKeyDown");
    if (auto nElsewhere = KeyElsewhere(trace, &CKyMenu::OnKeyDown, nKey, nData))
        return *nElsewhere;
    int nBack = -1;
    int const n = GetChildCount();
    // The title button is found by its slot, since its index depends on the rows and decorations
    // before it; nBack stays -1 without one.
    for (int i = 0; i < n; ++i) {
        CKyControl* pChild = GetChildControl(i);
        if (!pChild) {
            trace.ChildControl(u"pControl", u"this", i);
            return 0;
        }
        if (i >= m_nItemCount && pChild->GetReservedValue() == SLOT_TITLE_BUTTON) {
            nBack = i;
            break;
        }
    }
    switch (nKey) {
    case VK_ENTER_KEY:
        if (m_nFocusedChild != -1) {
            CKyControl* pFocused = FocusedChild(trace, u"pControlFocus");
            if (!pFocused)
                return 0;
            pFocused->SetPress(true, true);
        }
        return 0;
    case VK_LEFT_KEY:
        // A level with a title button only goes back to its parent menu; one without calls Close,
        // with feedback.
        if (m_bHasTitleButton)
            StartClose();
        else
            Close(false, false);
        return 0;
    case VK_UP_KEY:
    case VK_DOWN_KEY:
    case VK_RIGHT_KEY:
        break;
    default:
        return 0;
    }
    // Disabled rows are skipped by handling the key again (Right again as Down). When no
    // row that the keys can reach is enabled, that would never end: the focus stays.
    bool bAnyEnabled = false;
    for (int i = 0; i < m_nItemCount && !bAnyEnabled; ++i)
        if (CKyControl* pItem = GetChildControl(i))
            bAnyEnabled = pItem->IsEnabled();
    if (nBack != -1 && m_bHasTitleButton && !bAnyEnabled)
        if (CKyControl* pBack = GetChildControl(nBack))
            bAnyEnabled = pBack->IsEnabled();
    if (!bAnyEnabled)
        return 0;
    int const nStartFocus = m_nFocusedChild;
    int nCurrentKey = nKey;
    // Each turn moves one row on, so a whole cycle ends within count + 2 turns.
    for (int nTurn = 0; nTurn < m_nItemCount + 2; ++nTurn) {
        if (!HandleArrow(nCurrentKey, nBack))
            return 0;
        // Once a submenu is open the focus is its concern, so the skipping of disabled rows ends
        // here.
        if (m_pCurrentMenu || m_nFocusedChild < 0)
            return 0;
        CKyControl* pFocused = GetChildControl(m_nFocusedChild);
        if (!pFocused || pFocused->IsEnabled())
            return 0;
        pFocused->SetFocus(false, true);
        // Right does nothing on a disabled row without a submenu; as Down it moves on to the next
        // row.
        if (nCurrentKey == VK_RIGHT_KEY)
            nCurrentKey = VK_DOWN_KEY;
    }
    MoveFocus(nStartFocus);
    return 0;
}

int CKyMenu::OnKeyUp(int nKey, int nData)
{
    const CKyTrace trace(KY_UNIT_MENU, u"CKyMenu::OnKeyUp");
    if (auto nElsewhere = KeyElsewhere(trace, &CKyMenu::OnKeyUp, nKey, nData))
        return *nElsewhere;
    if (nKey != VK_ENTER_KEY || m_nFocusedChild == -1)
        return 0;
    CKyControl* pFocused = FocusedChild(trace, u"pControl");
    if (!pFocused)
        return 0;
    if (m_nFocusedChild >= m_nItemCount && pFocused->GetReservedValue() == SLOT_TITLE_BUTTON)
        pFocused->SetFocus(false, true);
    if (auto* pItem = dynamic_cast<CKyMenuItem*>(pFocused); pItem && pItem->GetSubMenu()) {
        CKyMenu* pSubmenu = pItem->GetSubMenu();
        // The first row gets its focus before the release below, so it is ready should the release
        // open the submenu.
        pSubmenu->m_nFocusedChild = 0;
        if (pSubmenu->GetChildCount() > 0)
            if (CKyControl* pFirst = pSubmenu->GetChildControl(0))
                pFirst->SetFocus(true, true);
    }
    pFocused->SetPress(false, true);
    return 0;
}

// Pen.

int CKyMenu::OnLButtonDown(int x, int y)
{
    // While a submenu is open the test is left to it. A press outside the innermost level closes
    // the whole tree from its outermost menu, and 1 reports that.
    if (!CheckPoint(x, y) && !m_pCurrentMenu) {
        CKyMenu* pOutermost = this;
        while (auto* pParentMenu = dynamic_cast<CKyMenu*>(pOutermost->GetParent()))
            pOutermost = pParentMenu;
        pOutermost->Close(false, false);
        SetActiveChild(nullptr);
        return 1;
    }
    // The pen takes over from the keys: the row's focus is dropped before the press is handed on.
    if (m_nFocusedChild != -1) {
        CKyControl* pFocused = FocusedChild(CKyTrace(KY_UNIT_MENU, u"CKyMenu::OnLButtonDown"), u"pControl");
        if (!pFocused)
            return 0;
        pFocused->SetFocus(false, true);
        m_nFocusedChild = -1;
    }
    if (m_pCurrentMenu)
        m_pCurrentMenu->OnLButtonDown(x, y);
    else
        CKyControl::OnLButtonDown(x, y);
    return 0;
}

int CKyMenu::OnLButtonUp(int x, int y, bool)
{
    if (m_pCurrentMenu)
        m_pCurrentMenu->OnLButtonUp(x, y, false);
    else
        CKyControl::OnLButtonUp(x, y, false);
    // The active child is let go after each release, even when the submenu handled it.
    SetActiveChild(nullptr);
    return 0;
}

int CKyMenu::OnMouseMove(int x, int y)
{
    // Each level hands the move down, so only the innermost open one looks at its own children.
    if (m_pCurrentMenu)
        m_pCurrentMenu->OnMouseMove(x, y);
    else
        CKyControl::OnMouseMove(x, y);
    return 0;
}
