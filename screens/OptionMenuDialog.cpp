/*
 * Keeps the menu entries and lends them to the framework's popup whenever it is shown. Show copies
 * the visible entries into the popup, each bound to its index; a tap comes back through
 * ChooseThunk to Choose, which stores the callback and posts the message whose RunRebuild invokes
 * it. The vector holds the references that keep entries alive, while the id map and the
 * previous/next links are plain pointers into it. That is why entries must not be removed or
 * reordered while a popup built from them can still report a choice.
 */
#include "screens/OptionMenuDialog.h"

#include "controls/AppUi.h"
#include "layouts/ScreenLayouts.h"
#include "shell/FrameworkBridge.h"
#include "shell/Resources.h"

#include <memory>

COptionMenuDialog::COptionMenuDialog() { SetIsOptionMenu(true); }

COptionMenuDialog::~COptionMenuDialog()
{
    BeginDestroy();
    m_screenSizeListener.Unsubscribe();
    m_rebuildMessage.Cancel();
    // Entries are reference counted and may outlive the menu. With the back pointer cleared, a
    // later setter call stores its value and skips the rebuild request.
    for (CRefPtr<COptionMenuItem>& item : m_items)
        item->m_pMenu = nullptr;
    m_itemsById.clear();
    m_items.clear();
}

COptionMenuDialog* COptionMenuDialog::Create()
{
    // The unique_ptr owns the menu until every step has succeeded, so an exception on the way
    // deletes the half-built one.
    auto pMenu = std::make_unique<COptionMenuDialog>();
    pMenu->Build();
    pMenu->SetLayoutElementId(ROOT_LAYOUT_OPTION_MENU);
    LayoutPopupMenu(pMenu->GetLayoutRoot(), MENU_ROWS);
    COptionMenuDialog* pSelf = pMenu.get();
    pMenu->SetRightSoftKey(GetResourceString(STRING_MENU),
                           CDelegate(pSelf, 0, [](CDelegate*, void* p) { static_cast<COptionMenuDialog*>(p)->SetShown(false); }));
    pMenu->m_screenSizeListener.Subscribe();
    return pMenu.release();
}

void COptionMenuDialog::Show()
{
    CAppUi* pShell = GetAppUi();
    if (!pShell || pShell->IsOptionsPopupShown())
        return;
    CFrameworkBridge* pPopup = GetFrameworkBridge();
    pPopup->ClearOptionsPopupItems();
    for (size_t i = 0; i < m_items.size(); ++i) {
        COptionMenuItem* pItem = m_items[i].Get();
        if (!pItem->m_bVisible || pItem->m_bSeparator)
            continue;
        // The entry's own string is overwritten, so an entry with id -1 shows whatever text was
        // last stored in it.
        if (pItem->m_nTextId != -1)
            GetResourceString(pItem->m_strText, pItem->m_nTextId);
        // The bound argument names the entry by its place: entries are never removed.
        pPopup->AddOptionsPopupItem(pItem->m_strText, pItem->m_bEnabled, CDelegate(this, static_cast<int32_t>(i), &ChooseThunk));
    }
    pPopup->ShowOptionsPopup(true);
    pShell->RefreshSoftKeys(pShell->GetTopLayer(), pShell->GetModalLayer());
}

void COptionMenuDialog::Hide()
{
    CAppUi* pShell = GetAppUi();
    if (pShell && pShell->IsOptionsPopupShown())
        GetFrameworkBridge()->DismissOptionsPopup();
}

void COptionMenuDialog::Close()
{
    GetFrameworkBridge()->ShowOptionsPopup(false);
    if (CAppUi* pShell = GetAppUi())
        pShell->RefreshSoftKeys(pShell->GetTopLayer(), pShell->GetModalLayer());
}

void COptionMenuDialog::RequestRebuild()
{
    // The flag is set even when nothing can be posted because there is no application window; a
    // later request tries to post again.
    m_bRebuildPending = 1;
    if (!m_rebuildMessage.IsQueued() && GetAppUi())
        m_rebuildMessage.Post();
}

void COptionMenuDialog::ChooseThunk(CDelegate* pDelegate, void* pTarget)
{
    auto* pMenu = static_cast<COptionMenuDialog*>(pTarget);
    int32_t const nIndex = pDelegate->GetArg();
    // An index outside the list becomes a null entry, which Choose accepts: the message is still
    // posted, but no new callback is recorded.
    COptionMenuItem* pItem = nIndex >= 0 && static_cast<size_t>(nIndex) < pMenu->m_items.size()
        ? pMenu->m_items[static_cast<size_t>(nIndex)].Get()
        : nullptr;
    pMenu->Choose(pItem);
}

void COptionMenuDialog::Choose(COptionMenuItem* pItem)
{
    if (pItem) {
        m_bChosen = 1;
        // The callback is copied now, so changing the entry's handler before the message runs does
        // not alter what this choice does.
        m_chosenCallback = pItem->m_callback;
    }
    // Runs after the popup has finished its own work.
    m_rebuildMessage.Repost();
}

void COptionMenuDialog::RunRebuild()
{
    // Only the flag needs clearing, since Show refills the popup from the entries each time.
    if (m_bRebuildPending)
        m_bRebuildPending = 0;
    if (m_bChosen) {
        // The flag is cleared first and a local copy invoked, so a callback that records another
        // choice neither loses it nor overwrites the delegate that is running.
        m_bChosen = 0;
        SetShown(false);
        CDelegate callback = m_chosenCallback;
        callback.Invoke();
    }
}

void COptionMenuDialog::OnScreenSize(void*) { Close(); }

// A repeated id makes the map point to the newer entry, while the older one stays in the list and
// is still shown.
COptionMenuItem* AddMenuItem(COptionMenuDialog* pMenu, int32_t nId, int32_t nTextId)
{
    CRefPtr<COptionMenuItem> item(new COptionMenuItem);
    item->m_nTextId = nTextId;
    item->m_pMenu = pMenu;
    item->m_pPrevious = pMenu->m_pLastItem;
    try {
        pMenu->m_items.push_back(item);
        if (nId != -1)
            pMenu->m_itemsById[nId] = item.Get();
    } catch (const std::bad_alloc&) {
        // The list may have grown before the map insertion failed. Comparing the last element
        // tells the two cases apart: if push_back itself failed, the last entry is an older one
        // and must stay.
        if (!pMenu->m_items.empty() && pMenu->m_items.back().Get() == item.Get())
            pMenu->m_items.pop_back();
        RaiseError(Env::ESysInsertFailed);
    }
    // Neighbours are linked only after both insertions, so a failed one leaves the existing chain
    // untouched.
    if (pMenu->m_pLastItem)
        pMenu->m_pLastItem->m_pNext = item.Get();
    pMenu->m_pLastItem = item.Get();
    return item.Get();
}

COptionMenuItem* FindMenuItem(COptionMenuDialog* pMenu, int32_t nId)
{
    // Lookup by find, as operator[] would insert a null entry for an unknown id.
    auto it = pMenu->m_itemsById.find(nId);
    return it == pMenu->m_itemsById.end() ? nullptr : it->second;
}

namespace {

COptionMenuItem* Changed(COptionMenuItem* pItem)
{
    if (pItem->m_pMenu)
        pItem->m_pMenu->RequestRebuild();
    return pItem;
}

} // namespace

COptionMenuItem* SetMenuItemText(COptionMenuItem* pItem, int32_t nTextId)
{
    if (!pItem)
        return nullptr;
    pItem->m_nTextId = nTextId;
    return Changed(pItem);
}

COptionMenuItem* SetMenuItemVisible(COptionMenuItem* pItem, uint8_t bVisible)
{
    if (!pItem)
        return nullptr;
    pItem->m_bVisible = bVisible;
    return Changed(pItem);
}

COptionMenuItem* SetMenuItemEnabled(COptionMenuItem* pItem, uint8_t bEnabled)
{
    if (!pItem)
        return nullptr;
    pItem->m_bEnabled = bEnabled;
    return Changed(pItem);
}

COptionMenuItem* SetMenuItemHandler(COptionMenuItem* pItem, const CDelegate& callback)
{
    if (!pItem)
        return nullptr;
    pItem->m_callback = callback;
    return Changed(pItem);
}
