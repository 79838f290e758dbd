/*
 * Fills a choice list with the model's language names and turns a pick into a queued message. View
 * and message point at each other while the message waits, and whichever goes first clears the
 * other's pointer: the message through Release, the view through Forget.
 */
#include "screens/SearchLanguageView.h"

#include "layouts/ScreenLayouts.h"
#include "screens/BuildOrDelete.h"
#include "service/AppModel.h"

#include <memory>

namespace {

constexpr int32_t TITLE_SEARCH_LANGUAGE = 212;

} // namespace

// The pick's CSearchLanguageMessage, which also tells its view when it has run (or gone
// unrun), so that the view takes picks again.
class CSearchLanguageView::CPickMessage : public CSearchLanguageMessage {
public:
    explicit CPickMessage(CSearchLanguageView* pView)
        : CSearchLanguageMessage(false)
        , m_pView(pView)
    {
    }
    // Covers a message that is deleted without having run; after Execute this second Release finds
    // no view and does nothing.
    ~CPickMessage() override { Release(); }
    void Execute() override
    {
        // Comes before the search starts, because that leads to this view being replaced and the
        // view must not be touched afterwards.
        Release();
        CSearchLanguageMessage::Execute();
    }
    void Forget() { m_pView = nullptr; }

private:
    void Release()
    {
        // The comparison keeps a message that was never recorded as pending from clearing the
        // entry of another one.
        if (m_pView && m_pView->m_pPendingPick == this)
            m_pView->m_pPendingPick = nullptr;
        m_pView = nullptr;
    }

    CSearchLanguageView* m_pView;
};

CSearchLanguageView::CSearchLanguageView()
    : CChoiceListView({ &LayoutSearchLanguageFrame, 200, 201 })
{
}

CSearchLanguageView::~CSearchLanguageView()
{
    BeginDestroy();
    if (m_pPendingPick)
        m_pPendingPick->Forget();
}

CSearchLanguageView* CSearchLanguageView::Create(CControl* pParent)
{
    return BuildOrDelete(new CSearchLanguageView, [&](CSearchLanguageView& view) { view.Build(pParent); });
}

void CSearchLanguageView::Build(CControl* pParent)
{
    CAppModel* pModel = GetAppModel();
    std::vector<std::u16string> names;
    if (pModel)
        names = pModel->GetSearchLanguageNames();
    const int32_t* pIndex = GetSearchLanguageIndex();
    // The row filler holds the local names by reference, so it may be called only while Build is
    // running. Without a model the list has 0 rows, and without an index the current row is -1, so
    // none is marked.
    Rows rows { &LayoutChoiceRows, 229, static_cast<int32_t>(names.size()),
        [&names](CChoiceRowHolder* pRow, int32_t nRow) { SetChoiceRowText(pRow, names[static_cast<size_t>(nRow)]); },
        pIndex ? *pIndex : -1, true };
    BuildList(pParent, TITLE_SEARCH_LANGUAGE, rows);
}

void CSearchLanguageView::Pick(int32_t nRow)
{
    if (m_pPendingPick)
        return;
    m_nPicked = nRow;
    // Stored before the message is posted, so whoever handles it already finds the new language.
    if (int32_t* pIndex = GetSearchLanguageIndex())
        *pIndex = nRow;
    // The unique_ptr owns the message until Post has returned. After release the view keeps a
    // plain pointer for the pending check and for Forget, and must not delete it.
    auto pMessage = std::make_unique<CPickMessage>(this);
    pMessage->Post();
    m_pPendingPick = pMessage.release();
}
