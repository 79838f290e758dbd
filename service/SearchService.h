#pragma once
// The searches that the application object runs on the UI thread: the sing or grab
// upload through a recorder, the reaction to the recorder's states (among them reading the
// reply into the model), and the last singing search asked again in another search
// language. The application object owns one; it holds the current recorder, the search
// request and the search-pending flag.

#include "net/HTTPWrapper.h"
#include "shell/Events.h"

#include <memory>

class CRecorder;
class CServiceHost;

class CSearchService {
public:
    explicit CSearchService(CServiceHost& host);
    CSearchService(const CSearchService&) = delete;
    CSearchService& operator=(const CSearchService&) = delete;
    // Stops the recorder and closes the search request.
    ~CSearchService();

    // The listeners of the recorder-status and search-language channels.
    void Subscribe();
    void Unsubscribe();

    // A new recorder on the search URL of the model's search mode.
    void StartSearchUpload();
    // A recorder state (1 to 8).
    void OnRecorderStatus(int32_t nStatus);
    // The last singing search again, in the search language at the model's index.
    void SearchById();
    // The search request's callback.
    void OnSearchReply();

    // Shuts the current recorder down and deletes it.
    void StopRecorder();
    CRecorder* GetRecorder() const { return m_pRecorder.get(); }
    // Back from the searching view: a search by id is cancelled (back to the language
    // choice), anything else goes back in the history.
    void GoBackOrCancelSearch();
    void CloseSearchRequest();
    bool IsSearchPending() const { return m_bSearchPending != 0; }
    CHTTPRequest& GetSearchRequest() { return m_searchRequest; }

private:
    static void SearchByIdReplyThunk(CDelegate* pDelegate, void* pTarget);
    void OnRecorderStatusEvent(void* pPayload);
    void OnSearchLanguageEvent(void* pPayload);
    // What the user sees of a search that got no usable reply.
    void FailUpload();
    void FailSearchById();

    CServiceHost& m_host;
    TChannelListener<CSearchService> m_recorderStatusListener { this, GetRecorderStatusChannel,
                                                                &CSearchService::OnRecorderStatusEvent };
    TChannelListener<CSearchService> m_searchLanguageListener { this, GetSearchLanguageChannel,
                                                                &CSearchService::OnSearchLanguageEvent };
    std::unique_ptr<CRecorder> m_pRecorder;
    CHTTPRequest m_searchRequest;
    uint8_t m_bSearchPending { 0 };
};
