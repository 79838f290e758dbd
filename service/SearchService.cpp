/*
 * Runs the two ways to search: StartSearchUpload sends a recording through a CRecorder, and
 * SearchById repeats the last search by its search_id in the chosen language. The recorder reports
 * back through OnRecorderStatus, the request through SearchByIdReplyThunk to OnSearchReply. Either
 * reply goes through ReadResults into the model's m_results, after which the results view opens
 * unless a server message is shown instead. m_bSearchPending marks a search by id under way; it
 * decides whether a completed reply still counts and what Back does.
 */
#include "service/SearchService.h"

#include "audio/Recorder.h"
#include "net/HTTPListener.h"
#include "net/HTTPMemorySink.h"
#include "service/AppModel.h"
#include "service/ServerReply.h"
#include "service/ServiceHost.h"
#include "service/Settings.h"
#include "service/UrlBuilder.h"

namespace {

constexpr int32_t MESSAGE_SEARCH_FAILED = 44;
constexpr int32_t ICON_ERROR = 152;

// The HTTP status that the body came with; 0 when the sink does not know it.
int32_t ResponseStatusOf(CHTTPBodySink* pSink)
{
    auto* pMemory = dynamic_cast<CHTTPMemorySink*>(pSink);
    return pMemory ? pMemory->GetHttpStatus() : 0;
}

// Reads a reply body into the results; false when it carried a server message, which is
// then shown instead.
bool ReadResults(CAppModel& model, CHTTPBodySink* pBody)
{
    if (pBody && pBody->GetData()) {
        // A failed parse with no server message to show still returns true, so the results view
        // opens on the empty page that ParseBuffer left.
        if (!model.m_results.ParseBuffer(pBody->GetData(), pBody->GetLength()) && HandlePendingServerMessage())
            return false;
    } else {
        // Without a body an empty text is parsed, so that the previous results do not stay on the
        // page.
        model.m_results.Reparse("");
    }
    return true;
}

} // namespace

CSearchService::CSearchService(CServiceHost& host)
    : m_host(host)
{
}

CSearchService::~CSearchService()
{
    // The listeners go first, so that no event starts a search while the recorder and the request
    // are being closed.
    Unsubscribe();
    StopRecorder();
    CloseSearchRequest();
}

void CSearchService::Subscribe()
{
    m_recorderStatusListener.Subscribe();
    m_searchLanguageListener.Subscribe();
}

void CSearchService::Unsubscribe()
{
    m_recorderStatusListener.Unsubscribe();
    m_searchLanguageListener.Unsubscribe();
}

void CSearchService::OnRecorderStatusEvent(void* pPayload) { OnRecorderStatus(*static_cast<int32_t*>(pPayload)); }

void CSearchService::OnSearchLanguageEvent(void*) { SearchById(); }

void CSearchService::StopRecorder()
{
    if (!m_pRecorder)
        return;
    m_pRecorder->Shutdown();
    m_pRecorder.reset();
}

void CSearchService::StartSearchUpload()
{
    // Ends a recorder left from an earlier search before another one is given the same audio
    // buffer.
    StopRecorder();
    CAppModel* pModel = m_host.GetAppModel();
    CHTTPCore* pCore = m_host.GetHttpCore();
    CAudioBuffer* pBuffer = m_host.GetAudioBuffer();
    if (!pModel || !pCore || !pBuffer)
        return;
    m_pRecorder = std::make_unique<CRecorder>(*pCore, *pBuffer, *pModel);

    std::u16string baseUrl;
    const WCHAR* pszType = nullptr;
    if (pModel->m_nSearchMode == 0) {
        GetSettingString(u"singurl", baseUrl);
        pszType = u"singing";
    } else if (pModel->m_nSearchMode == 1) {
        GetSettingString(u"graburl", baseUrl);
        pszType = u"grabbing";
    } else {
        return;
    }
    // The upload always names the first search language; the index is the search by id's.
    const auto& codes = pModel->GetSearchLanguageCodes();
    CUrlBuilder builder(baseUrl, u"search", 1);
    builder.AddParam(u"type", pszType).AddParam(u"lang", codes.empty() ? std::u16string() : codes[0]);
    // A start that fails reports state 8 itself.
    m_pRecorder->Start(builder.GetUrl().c_str());
}

void CSearchService::OnRecorderStatus(int32_t nStatus)
{
    switch (nStatus) {
    case ERecorderResponseComplete: {
        DebugLog(u"[VIREKO] Recorder got responce from server\n");
        if (!m_pRecorder)
            return;
        CHTTPBodySink* pTaken = nullptr;
        m_pRecorder->TakeResponse(&pTaken);
        CRefPtr<CHTTPBodySink> body(pTaken);
        CAppModel* pModel = m_host.GetAppModel();
        if (!pModel)
            return;
        // Checked before ReadResults, so that the body of a failed reply does not replace the
        // results held.
        if (pTaken && ResponseStatusOf(pTaken) >= HTTP_FIRST_FAILED_STATUS) {
            FailUpload();
            return;
        }
        // On a server message the mode and language fields below keep their old values, although
        // m_results has already been replaced.
        if (!ReadResults(*pModel, pTaken))
            return;
        pModel->m_nLastSearchMode = pModel->m_nSearchMode;
        // The upload asked for codes[0], so the language choice goes back to index 0 to match the
        // new results.
        pModel->m_nSearchLanguageIndex = 0;
        m_host.ShowPreviewMenuItem(0);
        m_host.ShowView(EViewResults);
        break;
    }
    case ERecorderWaitingForNetwork:
    case ERecorderNetworkUp:
        CNetworkStateMessage::PostNew(nStatus == ERecorderNetworkUp ? 1 : 0);
        // Recording while another program has the screen is not what the user asked for.
        if (nStatus == ERecorderNetworkUp && !m_host.IsAppForeground())
            CRecordingAbortMessage::PostNew();
        break;
    case ERecorderFailed:
        FailUpload();
        break;
    default:
        break;
    }
}

void CSearchService::FailUpload()
{
    m_host.ShowMessage(MESSAGE_SEARCH_FAILED, ICON_ERROR);
    StopRecorder();
    // The user may have left the searching view already; going back then would leave some other
    // view.
    if (m_host.GetCurrentViewId() == EViewSearching)
        m_host.GoBack();
}

void CSearchService::SearchById()
{
    m_host.StopPreview();
    m_bSearchPending = 1;
    // The entry that opening the language choice pushed.
    m_host.PopHistory();
    m_host.ShowView(EViewSearching);
    CAppModel* pModel = m_host.GetAppModel();
    CHTTPWrapper* pWrapper = m_host.GetHttpWrapper();
    if (!pModel || pModel->m_nLastSearchMode != 0)
        return;

    std::u16string baseUrl;
    GetSettingString(u"singurl", baseUrl);
    const auto& codes = pModel->GetSearchLanguageCodes();
    int32_t nIndex = pModel->m_nSearchLanguageIndex;
    // An index outside the list gives an empty lang instead of a read past the end of codes.
    std::u16string code = nIndex >= 0 && static_cast<size_t>(nIndex) < codes.size() ? codes[static_cast<size_t>(nIndex)]
                                                                                     : std::u16string();
    CUrlBuilder builder(baseUrl, u"search", 1);
    // The id comes from the top page of the results held, so it has to be read before the reply
    // replaces that page.
    builder.AddParam(u"search_id", GetSearchId(&pModel->m_results)).AddParam(u"lang", code);
    try {
        // A missing wrapper is raised as an error too, so that it ends in the same catch as a
        // failed OpenRequest.
        if (!pWrapper)
            RaiseError(Env::ESysFailure);
        pWrapper->OpenRequest(&m_searchRequest, 0, builder.GetUrl().c_str());
    } catch (Env::TSysErrorCode) {
        // No request to wait for: the searching view would never be left.
        FailSearchById();
        return;
    }
    // Set before Send, so that no completion is missed.
    m_searchRequest.SetCallback(CDelegate(this, 0, &CSearchService::SearchByIdReplyThunk));
    m_searchRequest.Send();
}

void CSearchService::SearchByIdReplyThunk(CDelegate*, void* pTarget)
{
    // pTarget is the service that SearchById put into the CDelegate.
    static_cast<CSearchService*>(pTarget)->OnSearchReply();
}

void CSearchService::OnSearchReply()
{
    int32_t nState = m_searchRequest.GetState();
    if (nState >= HTTP_FIRST_FAILURE) {
        m_searchRequest.Close();
        // Cancelled requests end with the program or the connection; that is no news.
        if (nState == HTTP_REQUEST_CANCELLED) {
            m_bSearchPending = 0;
            m_host.ShowView(EViewRecorder);
        } else {
            FailSearchById();
        }
        return;
    }
    if (nState != EHttpComplete)
        return;
    // The status is saved before Close and judged later, once the pending flag has been checked.
    int32_t nHttpStatus = m_searchRequest.GetStatusCode();
    m_searchRequest.Close();
    // GoBackOrCancelSearch clears the flag, so a completed reply that arrives after Back is
    // dropped here.
    if (!m_bSearchPending)
        return;
    // Cleared on every completion, so that Back never cancels a search that has ended.
    m_bSearchPending = 0;
    CAppModel* pModel = m_host.GetAppModel();
    if (!pModel)
        return;
    if (nHttpStatus >= HTTP_FIRST_FAILED_STATUS) {
        FailSearchById();
        return;
    }
    // m_nLastSearchMode and the language index stay as they are, so the user can pick another
    // language and search by id again.
    if (ReadResults(*pModel, m_searchRequest.GetResponse()))
        m_host.ShowView(EViewResults);
}

void CSearchService::FailSearchById()
{
    m_bSearchPending = 0;
    m_host.ShowView(EViewRecorder);
    m_host.ShowMessage(MESSAGE_SEARCH_FAILED, ICON_ERROR);
}

void CSearchService::GoBackOrCancelSearch()
{
    if (m_bSearchPending) {
        // Cleared before Close, so that a completion arriving meanwhile no longer opens the
        // results view.
        m_bSearchPending = 0;
        m_searchRequest.Close();
        m_host.ShowView(EViewSearchLanguage);
    } else {
        m_host.GoBack();
    }
}

void CSearchService::CloseSearchRequest() { m_searchRequest.Close(); }
