/*
 * Keeps the stack of views to return to and runs an entry's callback as the entry is taken off.
 * Both ways of taking go through Take, which hides the entry, runs the callback and then erases
 * it. The free functions below apply this to the shell's history and switch the view only after
 * the entry has gone.
 */
#include "controls/History.h"

#include "controls/AppUi.h"

#include <algorithm>
#include <iterator>

void CNavigationHistory::Push(int32_t nViewId, const CDelegate& back, const CDelegate& pop)
{
    Item& item = m_items.emplace_back();
    item.m_entry.m_nViewId = nViewId;
    item.m_entry.m_back = back;
    item.m_entry.m_pop = pop;
}

bool CNavigationHistory::Take(HistoryEntry* pEntry, bool bPop)
{
    // The top entry, leaving out those whose delegates are running.
    auto rit = std::find_if(m_items.rbegin(), m_items.rend(), [](const Item& item) { return !item.m_bRunning; });
    if (rit == m_items.rend())
        return false;
    // A reverse iterator's base lies one past its element, so for the last entry base is end() and
    // the step back lands on that entry.
    auto it = std::prev(rit.base());
    HistoryEntry copy;
    copy.m_nViewId = it->m_entry.m_nViewId;
    copy.m_back = it->m_entry.m_back;
    copy.m_pop = it->m_entry.m_pop;
    // List iterators stay valid while the delegate pushes or pops other entries.
    it->m_bRunning = 1;
    // Erases on every way out, even when a callback throws. It goes by iterator because the entry
    // need not be the last any more: one pushed by the callback lies above it and stays.
    struct Remove {
        std::list<Item>& items;
        std::list<Item>::iterator it;
        ~Remove() { items.erase(it); }
    } remove { m_items, it };
    if (bPop && !copy.m_pop.IsEmpty())
        copy.m_pop.Invoke();
    else if (!copy.m_back.IsEmpty())
        copy.m_back.Invoke();
    if (pEntry) {
        pEntry->m_nViewId = copy.m_nViewId;
        pEntry->m_back = copy.m_back;
        pEntry->m_pop = copy.m_pop;
    }
    return true;
}

bool CNavigationHistory::TakeBack(HistoryEntry* pEntry) { return Take(pEntry, false); }
bool CNavigationHistory::TakePop(HistoryEntry* pEntry) { return Take(pEntry, true); }

// Called from within a callback, the count already leaves out the entry being taken.
int32_t CNavigationHistory::Count(int32_t nViewId) const
{
    int32_t n = 0;
    for (const Item& item : m_items)
        if (!item.m_bRunning && item.m_entry.m_nViewId == nViewId)
            ++n;
    return n;
}

size_t CNavigationHistory::Size() const
{
    size_t n = 0;
    for (const Item& item : m_items)
        if (!item.m_bRunning)
            ++n;
    return n;
}

std::list<int32_t> CNavigationHistory::ViewIds() const
{
    std::list<int32_t> ids;
    for (const Item& item : m_items)
        if (!item.m_bRunning)
            ids.push_back(item.m_entry.m_nViewId);
    return ids;
}

namespace {

CNavigationHistory& History()
{
    CAppUi* pShell = GetAppUi();
    Assert(pShell != nullptr, u"AppUi", 1552);
    return pShell->GetHistory();
}

constexpr int32_t HOME_VIEW = 2;

} // namespace

void PushHistory(int32_t nViewId, const CDelegate& back, const CDelegate& pop) { History().Push(nViewId, back, pop); }

void GoBack()
{
    HistoryEntry entry;
    if (!History().TakeBack(&entry)) {
        GetAppUi()->ShowView(HOME_VIEW);
        return;
    }
    GetAppUi()->ShowView(entry.m_nViewId);
}

void GoBackTo(int32_t nViewId)
{
    HistoryEntry entry;
    // The matching entry is dropped too: with views 2, 5, 9 from bottom to top, going back to 5
    // drops 9 and 5, shows 5 and leaves 2.
    while (History().TakePop(&entry)) {
        if (entry.m_nViewId == nViewId) {
            GetAppUi()->ShowView(nViewId);
            return;
        }
    }
    GetAppUi()->ShowView(HOME_VIEW);
}

void PopHistory() { History().TakePop(nullptr); }

int32_t CountHistoryEntries(int32_t nViewId) { return History().Count(nViewId); }
