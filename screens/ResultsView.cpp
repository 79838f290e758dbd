/*
 * Assembles the results page in one pass and then only follows the view's life cycle. Build makes
 * the title bar first because the track list is given the same caption binder, then sets the menu
 * items from the last search mode and the result reader. BindLayout passes bar and list to the
 * shared frame binder, and OnHidden informs the list before it hides two of those menu items.
 */
#include "screens/ResultsView.h"

#include "controls/ThemeColours.h"
#include "layouts/ScreenLayouts.h"
#include "screens/BuildOrDelete.h"
#include "screens/SoftKeyDefinitions.h"
#include "service/AppModel.h"
#include "service/ReplyReader.h"
#include "shell/AppServices.h"

namespace {

constexpr int32_t TITLE_BUTTON_FEEDBACK = 11;

} // namespace

CResultsView::CResultsView() { InitEnabled(); }

CResultsView::~CResultsView()
{
    BeginDestroy();
    m_caption = nullptr;
}

CResultsView* CResultsView::Create(CControl* pParent)
{
    return BuildOrDelete(new CResultsView, [&](CResultsView& view) { view.Build(pParent); });
}

void CResultsView::Build(CControl* pParent)
{
    if (uint8_t* pExpanded = GetDetailsExpandedFlag())
        *pExpanded = 0;
    // Qualified because the static Create of this class hides the inherited one.
    CControl::Create(pParent, nullptr, nullptr);
    m_caption = new CCaptionBinder;
    BuildTitleBar(m_caption.Get(), this, TITLE_TEXT);

    CAppServices* pServices = GetAppServices();
    int32_t* pLastMode = GetLastSearchMode();
    // Mode 0 is a singing search; without a stored mode the page gets no language button.
    bool const bSingSearch = pLastMode && *pLastMode == 0;
    if (bSingSearch) {
        // Another search language is offered only for a singing search.
        SetTitleButtonTextId(m_caption.Get(), LANGUAGE_BUTTON_TEXT);
        CtlButton* pButton = m_caption->GetRightButton();
        pButton->SetTextColor(GetTitleTextColour());
        if (pServices)
            ShowTitleButton(m_caption.Get(), MakeSearchLanguageDelegate(pServices));
        // Only the first feedback kind changes; the release kind is read back and passed in again.
        pButton->SetFeedbackKinds(TITLE_BUTTON_FEEDBACK, pButton->GetReleaseFeedback());
    }
    if (pServices)
        pServices->ShowPreviewMenuItem(0);

    CReplyReader* pResults = GetResultsList();
    m_pList = CTrackListPanel::Create(this, pResults, CTrackListPanel::EModeResults, m_caption.Get());

    SetSoftKeys(ESoftKeyNone, ESoftKeyMenu);
    ClearBackground();
    if (pServices) {
        int32_t* pLanguage = GetSearchLanguageIndex();
        // An empty result in language 2 still offers the language list, so the user can switch
        // back; an empty result in language 0 does not.
        bool const bOtherLanguage = GetTotalRecords(pResults) > 0 || (pLanguage && *pLanguage != 0);
        pServices->ShowSearchLanguageMenuItem(bSingSearch && bOtherLanguage ? 1 : 0);
        pServices->EnableResultsMenuItem(pResults && pResults->HasPage() ? 1 : 0);
    }
}

void CResultsView::BindLayout(CLayoutNode* pElement) { BindTrackListFrame(pElement, m_caption.Get(), m_pList); }

void CResultsView::OnHidden()
{
    if (m_pList)
        m_pList->OnViewHidden();
    if (CAppServices* pServices = GetAppServices()) {
        pServices->ShowSearchLanguageMenuItem(0);
        pServices->ShowPreviewMenuItem(0);
    }
}
