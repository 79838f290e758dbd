/*
 * Builds a scrolling list of choice rows under a title bar and turns a click on a row into a call
 * of Pick. BuildList must come first, since BindLayout uses the bar and the list it creates. The
 * rows are bound once, inside the list's own content tree, so BindLayout places only the bar and
 * the list. No separate record of the choice is kept: GetCheckedRow reads it back from the rows'
 * check icons.
 */
#include "screens/ChoiceListView.h"

#include "controls/ThemeColours.h"
#include "screens/SoftKeyDefinitions.h"

CChoiceListView::~CChoiceListView()
{
    BeginDestroy();
    // The rows' buttons go before the list that holds them.
    m_rows.clear();
}

void CChoiceListView::BuildList(CControl* pParent, int32_t nTitleId, const Rows& rows)
{
    CControl::Create(pParent, nullptr, nullptr);
    InitEnabled();
    SetSoftKeys(ESoftKeyNone, ESoftKeyNone);
    BuildTitleBar(&m_titleBar, this, nTitleId);
    m_titleBar.GetBar()->SetTransparent(1);

    m_pList = CtlScrollPanel::Create(this);
    m_pList->SetBackgroundColor(GetBackgroundColour());
    m_pList->SetScrollBarImages(37, 38, 39, -1, -1, -1);
    m_pList->SetTransparent(1);
    m_pList->GetContent()->SetTransparent(1);

    CLayoutNode* pContent = m_pList->GetContentLayout();
    rows.m_pfnDeclare(pContent, rows.m_nCount);
    // A negative count is taken as 0, because cast to size_t it would ask for an enormous reserve;
    // the loops below then add no rows.
    m_rows.reserve(static_cast<size_t>(rows.m_nCount > 0 ? rows.m_nCount : 0));
    for (int32_t i = 0; i < rows.m_nCount; ++i)
        m_rows.emplace_back(new CChoiceRowHolder);

    for (int32_t i = 0; i < rows.m_nCount; ++i) {
        CChoiceRowHolder* pRow = m_rows[static_cast<size_t>(i)].Get();
        pRow->Create(m_pList->GetContent());
        rows.m_setText(pRow, i);
        CtlAdvButton* pButton = pRow->GetButton();
        // The index travels as the delegate's argument, and OnRowClicked hands it to Pick: a click
        // on the third row gives Pick(2).
        pButton->SetClickHandler(CDelegate(this, i, &CChoiceListView::OnRowClicked));
        CControl::SetScrollHandler(pButton, m_pList->MakeScrollHandler(), true);
        // A current entry of -1 matches no index, so no row is ticked or focused.
        if (i == rows.m_nCurrent) {
            SetChoiceRowChecked(pRow, true);
            if (rows.m_bFocusCurrent)
                pButton->SetFocus();
        }
        pButton->SetTransparent(1);
        // Row i takes the element with the shared id and index i, which m_pfnDeclare must have
        // declared above.
        pButton->BindLayout(FindLayoutElement(pContent, rows.m_nElement, i));
    }
}

void CChoiceListView::BindLayout(CLayoutNode* pElement)
{
    m_frame.m_pfnBuild(pElement);
    m_titleBar.GetBar()->CControl::BindLayout(FindLayoutElement(pElement, m_frame.m_nTitleElement, -1));
    m_pList->BindLayout(FindLayoutElement(pElement, m_frame.m_nListElement, -1));
}

int32_t CChoiceListView::GetCheckedRow() const
{
    // The first ticked row wins: with rows 2 and 4 both ticked the answer is 2.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i]->GetCheckIcon()->IsSelfVisible())
            return static_cast<int32_t>(i);
    return -1;
}

void CChoiceListView::OnRowClicked(CDelegate* pDelegate, void* pTarget)
{
    static_cast<CChoiceListView*>(pTarget)->Pick(pDelegate->GetArg());
}
