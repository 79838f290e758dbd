#pragma once
// What the three choice lists (search language, interface language, network) share: a
// title bar over a scroll panel of choice rows, a tick on the current entry and a pick
// when a row is tapped. Each list builds its rows once, into the panel's own tree, so they
// keep their elements when the root tree is rebuilt; only the frame is declared again at
// each binding. Vertical drags on a row scroll the list. UI thread only.

#include "controls/CtlScrollPanel.h"
#include "controls/View.h"
#include "screens/CaptionBinder.h"
#include "screens/ChoiceRowHolder.h"

#include <functional>
#include <vector>

class CChoiceListView : public CAppView {
public:
    ~CChoiceListView() override;

    // The frame builder on the element; the title bar and the list bound to its two ids.
    void BindLayout(CLayoutNode* pElement) override;
    void OnHidden() override { }

    CCaptionBinder& GetTitleBar() { return m_titleBar; }
    CtlScrollPanel* GetList() const { return m_pList; }
    int32_t GetRowCount() const { return static_cast<int32_t>(m_rows.size()); }
    CChoiceRowHolder* GetRow(int32_t nRow) const { return m_rows[static_cast<size_t>(nRow)].Get(); }
    // The row whose tick shows, or -1.
    int32_t GetCheckedRow() const;

protected:
    struct Frame {
        void (*m_pfnBuild)(CLayoutNode* pContext);
        int32_t m_nTitleElement;
        int32_t m_nListElement;
    };
    struct Rows {
        void (*m_pfnDeclare)(CLayoutNode* pContext, int32_t nCount);
        int32_t m_nElement;
        int32_t m_nCount;
        // Gives row i its text.
        std::function<void(CChoiceRowHolder* pRow, int32_t nRow)> m_setText;
        // The current entry, or -1: its tick shows, and with m_bFocusCurrent it takes the focus.
        int32_t m_nCurrent;
        bool m_bFocusCurrent;
    };

    explicit CChoiceListView(const Frame& frame)
        : m_frame(frame)
    {
    }
    // The common build: the window (soft keys none and none), the title bar, the list and
    // its rows, each row's click running Pick with its index.
    void BuildList(CControl* pParent, int32_t nTitleId, const Rows& rows);
    virtual void Pick(int32_t nRow) = 0;

private:
    static void OnRowClicked(CDelegate* pDelegate, void* pTarget);

    Frame m_frame;
    CCaptionBinder m_titleBar;
    CtlScrollPanel* m_pList { nullptr };
    std::vector<CRefPtr<CChoiceRowHolder>> m_rows;
};
