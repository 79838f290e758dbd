/*
 * Keeps a list of entries and turns it into a menu over a still copy of the main window. Show is
 * the switch: it captures the window, flips the host's flag, hides or restores the child windows,
 * and then builds the menu or takes it down. The menu reports to this object's window by message,
 * and a chosen id comes back through RunItem, which runs the callback and hides the popup. Show
 * does nothing but trace until a host is set.
 */
#include "framework/COptionsPopup.h"

#include "framework/BasicMenu.h"
#include "framework/CBasicMenuEx.h"
#include "framework/CKyPanel.h"
#include "framework/CKyPicture.h"
#include "framework/COptionsPopupHost.h"
#include "framework/KyTrace.h"
#include "platform/gdi/gdi.h"
#include "platform/windows/window.h"
#include "shell/basetypes.h"

#include <algorithm>

namespace {

// The screen's device context, released on every path.
class CScreenDC {
public:
    CScreenDC()
        : m_hdc(GetDC(nullptr))
    {
    }
    ~CScreenDC() { ReleaseDC(nullptr, m_hdc); }
    // A copy would release the same context twice.
    CScreenDC(const CScreenDC&) = delete;
    CScreenDC& operator=(const CScreenDC&) = delete;
    HDC Get() const { return m_hdc; }

private:
    HDC m_hdc;
};

} // namespace

COptionsPopup::MenuSize COptionsPopup::GetMenuSize()
{
    // The shorter side makes the size the same in both orientations. Multiplying before dividing
    // loses only the final fraction: 1080 gives 792, 1012 and 89.
    int const d = std::min(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    return { d * 352 / 480, d * 450 / 480, d * 66 / 800 };
}

COptionsPopup::COptionsPopup() = default;

COptionsPopup::~COptionsPopup()
{
    if (m_pMenu) {
        m_pMenu->RemoveFromParent();
        m_pMenu->Release();
        m_pMenu = nullptr;
    }
    m_entries.clear();
}

OptionsPopupEntry& COptionsPopup::AddItem(const WCHAR* pszText, bool bEnabled, const CDelegate& callback)
{
    // The returned reference holds only until the list next grows or is cleared, since the vector
    // may move its entries.
    OptionsPopupEntry& entry = m_entries.emplace_back();
    entry.text = pszText ? pszText : u"";
    entry.bEnabled = bEnabled ? 1 : 0;
    entry.callback = callback;
    return entry;
}

void COptionsPopup::ClearItems() { m_entries.clear(); }

HBITMAP COptionsPopup::BackBuffer()
{
    CScreenDC screen;
    // Needs a host; BuildMenu checks for one before calling.
    return m_pHost->GetBackBuffer(screen.Get());
}

void COptionsPopup::Show(bool bShow)
{
    if (!m_pHost) {
        CKyTrace(KY_UNIT_BASEGUI, u"ShowOptionsPopup").CPR(u"m_pHost");
        return;
    }
    if (bShow == m_pHost->IsPopupShown())
        return;
    if (bShow) {
        // The screen as it stands is the picture the menu rises over.
        CScreenDC screen;
        // The copy is taken before the child windows are hidden, so they are still in the picture.
        // It also comes before the flag is set, so a failure here leaves the popup marked as
        // hidden.
        HBITMAP hBack = m_pHost->GetBackBuffer(screen.Get());
        HDC hMem = CreateCompatibleDC(screen.Get());
        if (!hMem)
            RaiseError(Env::ESysFailure);
        HGDIOBJ hOld = SelectObject(hMem, hBack);
        if (!hOld) {
            DeleteDC(hMem);
            RaiseError(Env::ESysFailure);
        }
        RECT const kept = m_pHost->GetMainWindowRect();
        RECT now {};
        GetWindowRect(m_pHost->GetMainWindow(), &now);
        // The size comes from the host's stored rect and the origin from where the window stands
        // now.
        BitBlt(hMem, 0, 0, kept.right - kept.left, kept.bottom - kept.top, screen.Get(), now.left, now.top, SRCCOPY);
        // The bitmap must leave this context before it can be selected into another one.
        SelectObject(hMem, hOld);
        DeleteDC(hMem);
    }
    // Set ahead of the steps below, so a repeated call with the same value made from within them
    // ends at the early return.
    m_pHost->SetPopupShown(bShow);
    m_pHost->ShowChildWindows(!bShow);
    if (bShow)
        BuildMenu();
    else
        TakeDownMenu();
}

void COptionsPopup::TakeDownMenu()
{
    // Ended from outside while it still shows (closed at once, the screen turned, a
    // dialog opened): off the panel now, so that nothing holds it when the next showing
    // deletes it, and the frozen screen goes with it.
    if (m_pMenu && m_pMenu->GetParent())
        m_pMenu->Withdraw();
}

void COptionsPopup::BuildMenu()
{
    if (m_pHost) {
        m_imgBackground.Load(BackBuffer(), FALSE);
        // The picture control is made once and handed to the panel; later showings only exchange
        // its image.
        if (!m_pBackground) {
            m_pBackground = new CKyPicture(m_imgBackground, nullptr);
            m_pPanel->SetBackgroundControl(m_pBackground);
        } else {
            m_pBackground->SetImage(m_imgBackground);
        }
    }
    RECT client {};
    GetClientRect(m_hWnd, &client);
    m_pPanel->SetRect(client.left, client.top, client.right, client.bottom, true);
    // A menu left from the last showing is taken off the panel and released here, before its
    // pointer is overwritten.
    if (m_pMenu) {
        TakeDownMenu();
        m_pMenu->RemoveFromParent();
        m_pMenu->Release();
        m_pMenu = nullptr;
    }
    std::vector<BasicMenuItemDesc> items;
    items.reserve(m_entries.size());
    for (size_t i = 0; i < m_entries.size(); ++i) {
        BasicMenuItemDesc& item = items.emplace_back();
        item.text = m_entries[i].text;
        // Ids are list positions plus one, which keeps 0 free to mean no entry; RunItem subtracts
        // the one again. Changing the list while the menu is up therefore changes what an id
        // refers to.
        item.nID = static_cast<int>(i) + 1;
        item.nState = m_entries[i].bEnabled ? 0 : 1;
    }
    MenuSize const size = GetMenuSize();
    m_pMenu = new CBasicMenuEx(items.data(), static_cast<int>(items.size()), size.nWidth, size.nMaxWidth, size.nItemHeight);
    SetMenuTitle(m_pMenu, nullptr);
    items.clear();
    m_pMenu->SetRect(client.left, client.top, client.right, client.bottom, 0);
    // Click and press send the same message, so both ways of choosing take one path. The targets
    // are set before Open.
    m_pMenu->SetClickMessage(m_hWnd, WM_OPTIONS_CHOSEN, 0, 0);
    m_pMenu->SetCloseMessage(m_hWnd, WM_OPTIONS_CLOSED, 0, 0);
    m_pMenu->SetPressMessage(m_hWnd, WM_OPTIONS_CHOSEN, 0, 0);
    m_pMenu->Open(m_pPanel, 0, nullptr, nullptr);
}

void COptionsPopup::Dismiss()
{
    // Unlike TakeDownMenu this goes through the menu's own closing, and it does not itself touch
    // the host's flag or the child windows.
    if (m_pMenu && m_pMenu->GetParent())
        m_pMenu->Close(false, false);
}

void COptionsPopup::RunItem(int nCommandId)
{
    // With three entries, id 3 runs index 2, while 0 or 4 runs nothing; the popup is hidden in
    // either case.
    if (nCommandId > 0 && nCommandId <= static_cast<int>(m_entries.size())) {
        // The callback may clear or rebuild the entries, so it runs from a copy of its own.
        CDelegate callback = m_entries[static_cast<size_t>(nCommandId - 1)].callback;
        // The popup still counts as shown while the callback runs, so a call to show it from there
        // has no effect.
        callback.Invoke();
    }
    Show(false);
}

COptionsPopup& GetOptionsPopup()
{
    static COptionsPopup popup;
    return popup;
}

void AddOptionsPopupItem(const WCHAR* pszText, bool bEnabled, const CDelegate& callback)
{
    GetOptionsPopup().AddItem(pszText, bEnabled, callback);
}

void ClearOptionsPopupItems() { GetOptionsPopup().ClearItems(); }

void ShowOptionsPopup(bool bShow) { GetOptionsPopup().Show(bShow); }
