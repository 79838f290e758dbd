#pragma once
// The update check: asks the service whether a newer version exists (the same reply sets
// the server's grab limits and four feature switches), offers it, downloads the package
// "update.cab" into the storage folder with a progress dialog, fetches its detached
// signature from the package's address with ".sig" after the path, and hands on only a
// package whose signature verifies with the publisher key of the setting
// "update_public_key": the shell opens it with its default action (the installer) and the
// program quits. The application object makes the one checker (CreateUpdateChecker) and
// deletes it at shutdown. UI thread only.

#include "net/HTTPFileSink.h"
#include "net/HTTPWrapper.h"
#include "service/ReplyReader.h"
#include "shell/Events.h"

#include <string>

class CModalDialog;
class CServiceHost;

class CUpdateChecker {
public:
    enum TState : int32_t {
        EIdle = 0,
        ECheckSent = 1,
        EQuestionShown = 2,
        // From the package's first byte to its verified signature.
        EDownloadRunning = 3,
    };

    explicit CUpdateChecker(CServiceHost& host);
    CUpdateChecker(const CUpdateChecker&) = delete;
    CUpdateChecker& operator=(const CUpdateChecker&) = delete;
    // Unsubscribes and cancels, so that no dialog of the checker outlives it.
    ~CUpdateChecker();

    // Makes the package sink, deletes a package left from an earlier run and starts hearing
    // the download's progress.
    void Init();
    // Cancels whatever runs and sends a check; an interactive one reports its failures and
    // the absence of an offer. An error code from opening the request passes to the caller,
    // with the checker idle.
    void CheckForUpdate(uint8_t bInteractive);
    // Closes the request and the dialogs, and deletes a package that is not verified yet.
    void Cancel();

    // The request's callbacks, one per step.
    void OnCheckReply();
    void OnDownloadReply();
    void OnSignatureReply();
    // The question's answer.
    void OnUserAnswer(bool bYes);
    void StartDownload(const std::u16string& url);

    int32_t GetState() const { return m_nState; }
    CReplyReader& GetReply() { return m_reply; }
    uint8_t IsInteractive() const { return m_bInteractive; }

private:
    static void CheckReplyThunk(CDelegate* pDelegate, void* pTarget);
    static void DownloadReplyThunk(CDelegate* pDelegate, void* pTarget);
    static void SignatureReplyThunk(CDelegate* pDelegate, void* pTarget);
    void OnAnswerYes() { OnUserAnswer(true); }
    void OnAnswerNo() { OnUserAnswer(false); }
    // Both ways out of the progress dialog: it has closed itself.
    void OnProgressClosed();
    void OnProgress(void* pPayload);

    void DeleteQuestionDialog();
    void DeleteProgressDialog();
    // The package is given up: request, sink and dialog closed, file deleted, idle.
    void DropPackage();
    void FailDownload(int32_t nTextId);
    void HandOnPackage();

    CServiceHost& m_host;
    TChannelListener<CUpdateChecker> m_progressListener { this, GetDownloadProgressChannel,
                                                          &CUpdateChecker::OnProgress };
    int32_t m_nState { EIdle };
    CModalDialog* m_pQuestionDialog { nullptr };
    CModalDialog* m_pProgressDialog { nullptr };
    CRefPtr<CHTTPFileSink> m_packageSink;
    CHTTPRequest m_request;
    uint8_t m_bInteractive { 0 };
    // The dialogs' mandatory form (string 56, button 3, quitting on refusal) is never chosen.
    uint8_t m_bMandatory { 0 };
    CReplyReader m_reply;
    // The address the package came from, for its signature.
    std::u16string m_strPackageUrl;
};

// A new checker, initialised.
CUpdateChecker* CreateUpdateChecker(CServiceHost& host);

// The package's address with ".sig" after its path ("/.sig" for an address without one);
// the query and the fragment stay behind it.
std::u16string PackageSignatureUrl(const std::u16string& packageUrl);

// The name of the package in the storage folder.
inline constexpr const WCHAR* UPDATE_PACKAGE_NAME = u"update.cab";
