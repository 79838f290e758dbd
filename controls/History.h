#pragma once
// The navigation history: a stack of entries that the Back soft key and several menu
// commands walk. Each entry names the view to return to and two optional callbacks: back,
// run when Back leaves the current view through the entry, and pop, run when the entry is
// dropped without going back through it. A callback runs on a copy of its entry, before
// the entry is removed, and may push or pop other entries: while it runs its own entry is
// out of sight, and afterwards exactly that entry is removed. The application's history
// is kept by the shell (GetAppUi); UI thread only.

#include "shell/wrappers.h"

#include <cstdint>
#include <list>

struct HistoryEntry {
    int32_t m_nViewId { -1 };
    CDelegate m_back;
    CDelegate m_pop;
};

class CNavigationHistory {
public:
    // Appends an entry; the delegates are copied.
    void Push(int32_t nViewId, const CDelegate& back, const CDelegate& pop);
    // Takes the top entry away after running its back delegate (when it has one); false
    // when the history is empty. pEntry receives the entry.
    bool TakeBack(HistoryEntry* pEntry);
    // The same with the pop delegate, or the back delegate when there is no pop.
    bool TakePop(HistoryEntry* pEntry);
    int32_t Count(int32_t nViewId) const;
    size_t Size() const;
    bool IsEmpty() const { return Size() == 0; }
    // The view ids from the bottom to the top.
    std::list<int32_t> ViewIds() const;
    void Clear() { m_items.clear(); }

private:
    struct Item {
        HistoryEntry m_entry;
        uint8_t m_bRunning { 0 };
    };
    bool Take(HistoryEntry* pEntry, bool bPop);

    std::list<Item> m_items;
};

// On the application's history.
void PushHistory(int32_t nViewId, const CDelegate& back = CDelegate(), const CDelegate& pop = CDelegate());
// Empty: shows view 2 (home). Otherwise the top entry's back delegate runs, the entry goes
// and its view is shown.
void GoBack();
// Drops entries (each running its pop delegate, else its back delegate) until one with
// the view id went; that view is shown. When none had it, view 2 is shown.
void GoBackTo(int32_t nViewId);
// Drops the top entry (running its pop delegate, else its back delegate), no switch.
void PopHistory();
int32_t CountHistoryEntries(int32_t nViewId);
