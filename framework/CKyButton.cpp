/*
 * Keeps a button's pictures and texts as child controls, filed by slot number in their reserved
 * value, and turns touches into press, release, click and long-press notifications. SetPictures
 * and SetText build the parts and hand them to SetControl, which swaps out the earlier occupant;
 * Draw then looks up one picture and one text for the current state. A touch runs through OnPress,
 * perhaps OnLongPress, then OnRelease, with the base class keeping the pressed and long-press
 * flags in between. OnPress also notes the scroll offset, which Draw compares with the current
 * one.
 */
#include "framework/CKyButton.h"

#include "framework/CKyLabel.h"
#include "framework/CKyPicture.h"
#include "framework/KyTrace.h"

// Null files switch the feedback on without allocating an event record, so the default vibration
// and sound play until a setter names others.
CKyButton::CKyButton()
{
    SetEnable(true, true);
    SetVisible(true, true);
    SetVibrateOnPress(true, nullptr);
    SetVibrateOnClick(true, nullptr);
    SetSoundOnClick(true, nullptr);
    SetFocusable(true);
    SetDeferredRelease(true);
}

CKyButton::~CKyButton() = default;

int CKyButton::SetControl(unsigned nType, CKyControl* pControl)
{
    const CKyTrace trace(KY_UNIT_CONTROLS, u"CKyButton::SetControl");
    if (nType >= MAX_CONTROL) {
        trace.CBR(u"nType >= 0 && nType < MAX_CONTROL");
        return 0;
    }
    if (!pControl) {
        trace.CPR(u"pControl");
        return 0;
    }
    pControl->SetReservedValue(static_cast<int>(nType));
    int const n = GetChildCount();
    for (int i = 0; i < n; ++i) {
        CKyControl* pDeletingControl = GetChildControl(i);
        if (!pDeletingControl) {
            trace.ChildControl(u"pDeletingControl", u"this", i);
            return 0;
        }
        if (pDeletingControl->GetReservedValue() != static_cast<int>(nType))
            continue;
        if (pDeletingControl == pControl) {
            trace.CBR(u"pControl != pDeletingControl && L\"Please check again!\"");
            return 0;
        }
        // Release deletes the part but leaves the parent's list alone, so the part has to be
        // detached first or the list would keep a dangling pointer. The child count is stale from
        // here on, hence the return inside the loop.
        pDeletingControl->RemoveFromParent();
        pDeletingControl->Release();
        AddControl(pControl, -1);
        return 0;
    }
    AddControl(pControl, -1);
    return 0;
}

int CKyButton::SetPictures(int nNormalPictureID, int nPressedPictureID, int nDisabledPictureID, int nFocusedPictureID,
    int nDrawFlags)
{
    if (nNormalPictureID == -1) {
        CKyTrace(KY_UNIT_CONTROLS, u"CKyButton::SetPictures").CBR(u"nNormalPictureID != -1");
        return 0;
    }
    // The parameters name disabled before focused while the slots run the other way round, so ids
    // and slots are paired explicitly. An id of -1 leaves whatever the slot already holds.
    struct {
        int nId;
        unsigned nSlot;
    } const parts[] = { { nNormalPictureID, NORMAL_PICTURE }, { nPressedPictureID, PRESSED_PICTURE },
        { nDisabledPictureID, DISABLED_PICTURE }, { nFocusedPictureID, FOCUSED_PICTURE } };
    for (const auto& part : parts) {
        if (part.nId == -1)
            continue;
        auto* pPicture = new CKyPicture(static_cast<UINT>(part.nId), &m_rect);
        SetControl(part.nSlot, pPicture);
        pPicture->SetDrawFlags(nDrawFlags);
    }
    return 0;
}

int CKyButton::SetText(const WCHAR* pszText, const CKyFont* pNormalFont, const CKyFont* pPressedFont, BOOL bDisabled,
    const CKyFont* pDisabledFont, UINT nFormat, int nInsetX, int nInsetY)
{
    if (!pNormalFont) {
        CKyTrace(KY_UNIT_CONTROLS, u"CKyButton::SetText").CPR(u"pNormalFont");
        return 0;
    }
    // Kept so that SetRect can inset the texts the same way when the button is resized.
    m_nTextInsetX = nInsetX;
    m_nTextInsetY = nInsetY;
    RECT const r { m_rect.left + nInsetX, m_rect.top + nInsetY, m_rect.right - nInsetX, m_rect.bottom - nInsetY };
    auto label = [&](const CKyFont& font) {
        return new CKyLabel(font, pszText, r.left, r.top, r.right, r.bottom, nFormat, FALSE);
    };
    SetControl(NORMAL_TEXT, label(*pNormalFont));
    SetControl(PRESSED_TEXT, label(pPressedFont ? *pPressedFont : *pNormalFont));
    // When both a flag and a font are given, the second label replaces the first and the disabled
    // font wins. No focused text is made here; Draw falls back to the normal one.
    if (bDisabled)
        SetControl(DISABLED_TEXT, label(*pNormalFont));
    if (pDisabledFont)
        SetControl(DISABLED_TEXT, label(*pDisabledFont));
    return 0;
}

void CKyButton::SetRect(int nLeft, int nTop, int nRight, int nBottom, bool bChildren)
{
    // The base class is told to leave the children alone, because it would give the texts the full
    // rect. With a rect of 0, 0, 100, 40 and insets of 10 and 5, texts get 10, 5, 90, 35 and
    // pictures get all of it.
    CKyControl::SetRect(nLeft, nTop, nRight, nBottom, false);
    if (!bChildren)
        return;
    ForEachChild(CKyTrace(KY_UNIT_CONTROLS, u"CKyButton::SetRect"), [&](CKyControl* pChild) {
        int const nSlot = pChild->GetReservedValue();
        if (nSlot >= static_cast<int>(NORMAL_TEXT) && nSlot <= static_cast<int>(DISABLED_TEXT))
            pChild->SetRect(nLeft + m_nTextInsetX, nTop + m_nTextInsetY, nRight - m_nTextInsetX, nBottom - m_nTextInsetY,
                true);
        else
            pChild->SetRect(nLeft, nTop, nRight, nBottom, true);
    });
}

int CKyButton::Draw(HDC hdc)
{
    if (!IsVisible())
        return 1;
    // Disabled outranks pressed, and pressed outranks focused. A state without a part of its own
    // falls back to the normal part further down.
    unsigned nPicture = NORMAL_PICTURE, nText = NORMAL_TEXT;
    if (!IsEnabled()) {
        nPicture = DISABLED_PICTURE;
        nText = DISABLED_TEXT;
    } else if (IsPressed()) {
        // A pressed button that its list scrolled away looks normal again.
        if (!m_bMoved && (m_nOffsetY - m_nPressOffsetY > 20 || m_nPressOffsetY - m_nOffsetY > 20))
            m_bMoved = TRUE;
        if (!m_bMoved) {
            nPicture = PRESSED_PICTURE;
            nText = PRESSED_TEXT;
        }
    } else if (IsFocused()) {
        nPicture = FOCUSED_PICTURE;
        nText = FOCUSED_TEXT;
    }
    CKyControl* pPicture = GetChildControlByReservedValue(static_cast<int>(nPicture));
    if (!pPicture)
        pPicture = GetChildControlByReservedValue(NORMAL_PICTURE);
    // A button without that part (the menus' page buttons have no text) draws none.
    if (pPicture)
        pPicture->Draw(hdc);
    CKyControl* pText = GetChildControlByReservedValue(static_cast<int>(nText));
    if (!pText)
        pText = GetChildControlByReservedValue(NORMAL_TEXT);
    if (pText)
        pText->Draw(hdc);
    // EndDraw comes last because it puts the focus frame on top and delivers a deferred release,
    // so the pressed look is painted before the press ends.
    EndDraw(hdc);
    return 0;
}

int CKyButton::OnPress()
{
    if (CKyControl::OnPress() == 0)
        return 0;
    if (m_pExMember1)
        FirePress(m_pExMember1->nPressValue, 0);
    // Draw measures scrolling from here: pressed at offset 0, the button counts as moved at -21
    // but not at -20, and stays so until OnRelease.
    m_nPressOffsetX = m_nOffsetX;
    m_nPressOffsetY = m_nOffsetY;
    return 1;
}

int CKyButton::OnRelease(int x, int y, bool bCancel)
{
    m_bMoved = FALSE;
    if (CKyControl::OnRelease(x, y, bCancel) == 0)
        return 0;
    FireRelease(BoundValue(&KyEventRecord::nReleaseValue), 0);
    // The release has been reported by now; a cancel, a point outside or an earlier long press
    // withholds just the click.
    if (bCancel || !CheckPoint(x, y) || HasFlag(KY_LONG_PRESS_SEEN))
        return 1;
    FireClick(BoundValue(&KyEventRecord::nClickValue), 0);
    return 1;
}

int CKyButton::OnLongPress(int x, int y, bool bCancel)
{
    if (!CheckPoint(x, y) || !IsPressed())
        return 1;
    // The callback receives the address of this local point, so it must copy the point to keep it.
    POINT pt { x, y };
    int const a = FireLongPress(BoundValue(&KyEventRecord::nLongPressValue), &pt);
    // Runs after the notification because with bCancel it releases the button, and listeners then
    // hear of the long press before the release. The result is 0 if either side handled it.
    int const b = CKyControl::OnLongPress(x, y, bCancel);
    return a == 0 || b == 0 ? 0 : 1;
}

int CKyButton::OnMouseMove(int x, int y)
{
    // Sliding off a pressed button cancels the press, so coming back before lifting the finger
    // makes no click.
    if (!CheckPoint(x, y) && IsPressed())
        SetRelease(true, true);
    return CKyControl::OnMouseMove(x, y);
}
