/*
 * Drives the update as a chain of asynchronous steps over the single request m_request: check,
 * package, signature. Each step opens the request again with its own callback, and between check
 * and download the chain waits for the question dialog, whose answer starts the download from the
 * offer kept in m_reply. m_nState says which step is pending, and Cancel reads it to decide
 * whether the package file must go. Init has to come first, since StartDownload uses the sink it
 * makes without testing for null.
 */
#include "service/UpdateChecker.h"

#include "net/HTTPListener.h"
#include "platform/windows/shell.h"
#include "service/PackageSignature.h"
#include "service/ServerReply.h"
#include "service/ServiceHost.h"
#include "service/Settings.h"
#include "service/UpdateReply.h"
#include "service/UrlBuilder.h"
#include "shell/Resources.h"

#include <algorithm>

namespace {

constexpr int32_t TEXT_NO = 9;
constexpr int32_t TEXT_YES = 14;
constexpr int32_t TEXT_NETWORK_FAILED = 50;
constexpr int32_t TEXT_SERVER_FAILED = 51;
constexpr int32_t TEXT_NO_UPDATE = 52;
constexpr int32_t TEXT_OFFER = 53;
constexpr int32_t TEXT_OFFER_QUESTION = 55;
constexpr int32_t TEXT_DOWNLOADING = 57;
constexpr int32_t TEXT_NOT_STORED = 58;

constexpr int32_t ICON_QUESTION = 103;
constexpr int32_t ICON_INFORMATION = 121;
constexpr int32_t ICON_ERROR = 152;
constexpr int32_t ICON_DOWNLOAD = 153;

constexpr int32_t URL_VARIANT = 1;

// Notification 4 with an answer that is not a success.
bool IsRefused(CHTTPRequest& request)
{
    // The status counts only in the headers-read notification, so a refusal ends the step before
    // the body is complete.
    return request.GetState() == EHttpHeadersRead && request.GetStatusCode() >= HTTP_FIRST_FAILED_STATUS;
}

} // namespace

CUpdateChecker* CreateUpdateChecker(CServiceHost& host)
{
    auto* pChecker = new CUpdateChecker(host);
    // Init can fail after construction has finished, so the destructor has to run here; its Cancel
    // tests the sink for null because Init may not have made it.
    try {
        pChecker->Init();
    } catch (...) {
        delete pChecker;
        throw;
    }
    return pChecker;
}

std::u16string PackageSignatureUrl(const std::u16string& packageUrl)
{
    size_t nScheme = packageUrl.find(u"://");
    // The search starts behind "://", otherwise the scheme's own slashes would pass for the start
    // of the path.
    size_t nAuthority = nScheme == std::u16string::npos ? 0 : nScheme + 3;
    size_t nPathEnd = packageUrl.find_first_of(u"?#", nAuthority);
    if (nPathEnd == std::u16string::npos)
        nPathEnd = packageUrl.size();
    size_t nPath = packageUrl.find(u'/', nAuthority);
    std::u16string url = packageUrl;
    // For "h/p.cab?v=2" the path ends at 7 and its slash is at 1, giving "h/p.cab.sig?v=2". For
    // "h?x=/a" the path ends at 1 and the first slash, at 4, belongs to the query, giving
    // "h/.sig?x=/a". Without a slash nPath is npos, the largest size_t, and takes the second
    // branch too.
    url.insert(nPathEnd, nPath < nPathEnd ? u".sig" : u"/.sig");
    return url;
}

CUpdateChecker::CUpdateChecker(CServiceHost& host)
    : m_host(host)
{
}

CUpdateChecker::~CUpdateChecker()
{
    m_progressListener.Unsubscribe();
    Cancel();
}

void CUpdateChecker::Init()
{
    m_packageSink = new CHTTPFileSink;
    // A package is never installed on a later start: whatever is left goes.
    CHTTPFileSink::DeleteFile(UPDATE_PACKAGE_NAME);
    m_progressListener.Subscribe();
}

void CUpdateChecker::CheckForUpdate(uint8_t bInteractive)
{
    // The request object and the offer are reused, so an earlier run has to end before they are
    // overwritten.
    Cancel();
    m_bInteractive = bInteractive;
    std::u16string base;
    GetSettingString(u"url", base);
    CUrlBuilder builder(base, u"checkForUpdate", URL_VARIANT);
    CHTTPWrapper* pWrapper = m_host.GetHttpWrapper();
    if (!pWrapper)
        RaiseError(Env::ESysFailure);
    // The wrapper names the client identity as the request's User-Agent.
    pWrapper->OpenRequest(&m_request, 0, builder.GetUrl().c_str());
    m_request.SetCallback(CDelegate(this, 0, &CUpdateChecker::CheckReplyThunk));
    m_request.Send();
    // Until here the state is the EIdle that Cancel set, so an exception on the way needs no
    // undoing.
    m_nState = ECheckSent;
}

void CUpdateChecker::Cancel()
{
    // The request goes first, so that it is closed before the sink it writes to is let go and the
    // file deleted.
    m_request.Close();
    DeleteQuestionDialog();
    DeleteProgressDialog();
    if (m_packageSink)
        m_packageSink->Free();
    // Only a verified package is ever opened; one not verified yet is not kept either.
    if (m_nState == EDownloadRunning)
        CHTTPFileSink::DeleteFile(UPDATE_PACKAGE_NAME);
    m_nState = EIdle;
}

void CUpdateChecker::CheckReplyThunk(CDelegate*, void* pTarget) { static_cast<CUpdateChecker*>(pTarget)->OnCheckReply(); }

void CUpdateChecker::DownloadReplyThunk(CDelegate*, void* pTarget)
{
    static_cast<CUpdateChecker*>(pTarget)->OnDownloadReply();
}

void CUpdateChecker::SignatureReplyThunk(CDelegate*, void* pTarget)
{
    static_cast<CUpdateChecker*>(pTarget)->OnSignatureReply();
}

void CUpdateChecker::OnCheckReply()
{
    // Read before Close, because the choice of message below still needs the state in which the
    // request failed.
    int32_t nState = m_request.GetState();
    if (nState >= HTTP_FIRST_FAILURE || IsRefused(m_request)) {
        m_request.Close();
        m_nState = EIdle;
        if (m_bInteractive)
            m_host.ShowMessage(nState >= HTTP_FIRST_FAILURE ? TEXT_NETWORK_FAILED : TEXT_SERVER_FAILED, ICON_ERROR);
        return;
    }
    // The callback runs for intermediate notifications as well; they leave the step pending.
    if (nState != EHttpComplete)
        return;
    m_request.Close();
    m_nState = EIdle;
    // ParseUpdateReply returns early on a failed or "no-update" reply without touching the old
    // offer, whose address GetUpdateUrl would then still return.
    ClearUpdateMessage(m_reply);
    CHTTPBodySink* pBody = m_request.GetResponse();
    int32_t bOffer = ParseUpdateReply(m_reply, pBody ? pBody->GetData() : nullptr, pBody ? pBody->GetLength() : 0);
    if (bOffer) {
        std::u16string text = GetResourceString(TEXT_OFFER) + u"\n" + GetResourceString(TEXT_OFFER_QUESTION);
        DeleteQuestionDialog();
        m_pQuestionDialog = m_host.ShowMessageDialogText(TEXT_YES, CDelegate::MakeSimple<CUpdateChecker, &CUpdateChecker::OnAnswerYes>(this),
                                                         TEXT_NO, CDelegate::MakeSimple<CUpdateChecker, &CUpdateChecker::OnAnswerNo>(this),
                                                         text, ICON_QUESTION);
        m_nState = EQuestionShown;
        return;
    }
    // A message from the server takes precedence over the "no update" text and is handled even
    // when the check is not interactive.
    CServerReply reply;
    if (TakeServerMessage(reply))
        HandleServerCommand(reply, 1);
    else if (m_bInteractive)
        m_host.ShowMessage(TEXT_NO_UPDATE, ICON_INFORMATION);
}

void CUpdateChecker::OnUserAnswer(bool bYes)
{
    // The dialog deletes itself once its answer has run.
    m_pQuestionDialog = nullptr;
    // With the pointer already cleared, a Cancel reached through StartDownload cannot delete the
    // dialog whose answer is still running.
    if (m_nState == EQuestionShown)
        m_nState = EIdle;
    if (bYes)
        StartDownload(GetUpdateUrl(m_reply));
}

void CUpdateChecker::StartDownload(const std::u16string& url)
{
    m_request.Close();
    try {
        // The file is opened before the request, so a storage failure is reported without anything
        // having been sent.
        m_packageSink->Open(UPDATE_PACKAGE_NAME);
    } catch (Env::TSysErrorCode) {
        Cancel();
        m_host.ShowMessage(TEXT_NOT_STORED, ICON_ERROR);
        return;
    }
    // From here on there is a file to remove, and this state is what makes Cancel delete it.
    m_nState = EDownloadRunning;
    try {
        CHTTPWrapper* pWrapper = m_host.GetHttpWrapper();
        if (!pWrapper)
            RaiseError(Env::ESysFailure);
        // The offered address as it stands: the signature, not the address, is the check.
        pWrapper->OpenRequest(&m_request, 0, url.c_str());
    } catch (Env::TSysErrorCode) {
        // No slot, or an address the core does not fetch (https).
        FailDownload(TEXT_NETWORK_FAILED);
        return;
    }
    // Kept because OnDownloadReply derives the signature's address from it.
    m_strPackageUrl = url;
    m_request.SetCallback(CDelegate(this, 0, &CUpdateChecker::DownloadReplyThunk));
    m_request.SetBody(m_packageSink.Get());

    DeleteProgressDialog();
    // No first button, but its soft key closes the dialog as well: both ways cancel.
    CDelegate closed = CDelegate::MakeSimple<CUpdateChecker, &CUpdateChecker::OnProgressClosed>(this);
    m_pProgressDialog = m_host.ShowProgressDialog(0, closed, TEXT_NO, closed, TEXT_DOWNLOADING, ICON_DOWNLOAD);
    m_host.SetProgress(m_pProgressDialog, 0, 100);
    // Sent last, when the callback, the file sink and the dialog are all in place.
    m_request.Send();
}

void CUpdateChecker::OnDownloadReply()
{
    int32_t nState = m_request.GetState();
    if (nState >= HTTP_FIRST_FAILURE || IsRefused(m_request)) {
        FailDownload(nState >= HTTP_FIRST_FAILURE ? TEXT_NETWORK_FAILED : TEXT_SERVER_FAILED);
        return;
    }
    if (nState != EHttpComplete)
        return;
    m_request.Close();
    // The sink is let go before the signature is requested, so the package is no longer being
    // written when it is verified. The state stays EDownloadRunning, so closing the dialog during
    // the signature request still deletes the file.
    m_packageSink->Free();
    // The signature is part of the download: the dialog stays until it is in.
    try {
        CHTTPWrapper* pWrapper = m_host.GetHttpWrapper();
        if (!pWrapper)
            RaiseError(Env::ESysFailure);
        pWrapper->OpenRequest(&m_request, 0, PackageSignatureUrl(m_strPackageUrl).c_str());
    } catch (Env::TSysErrorCode) {
        FailDownload(TEXT_NETWORK_FAILED);
        return;
    }
    m_request.SetCallback(CDelegate(this, 0, &CUpdateChecker::SignatureReplyThunk));
    m_request.Send();
}

void CUpdateChecker::OnSignatureReply()
{
    int32_t nState = m_request.GetState();
    // A missing signature is a failure like any other: the package is dropped, never opened
    // unsigned.
    if (nState >= HTTP_FIRST_FAILURE || IsRefused(m_request)) {
        DebugLog(u"[VIREKO] The update package has no signature; deleted\n");
        FailDownload(TEXT_SERVER_FAILED);
        return;
    }
    if (nState != EHttpComplete)
        return;
    m_request.Close();
    DeleteProgressDialog();
    // From here Cancel leaves the file alone. That matters after a successful hand-on: the
    // destructor's Cancel must not delete the package that the shell has just been told to open.
    m_nState = EIdle;
    CHTTPBodySink* pBody = m_request.GetResponse();
    std::u16string key;
    GetSettingString(u"update_public_key", key);
    std::u16string path = CHTTPFileSink::BuildPath(UPDATE_PACKAGE_NAME);
    // The length is raised to at least 0 before the cast, since -1 would become the largest
    // size_t. An absent body counts as a failed verification.
    if (!pBody || !VerifyPackageSignature(path, pBody->GetData(), static_cast<size_t>(std::max(pBody->GetLength(), 0)), key)) {
        DebugLog(u"[VIREKO] The update package's signature does not verify; deleted\n");
        // Deleting the file is enough here: the request and dialog are closed above, and the sink
        // was freed in OnDownloadReply.
        CHTTPFileSink::DeleteFile(UPDATE_PACKAGE_NAME);
        m_host.ShowMessage(TEXT_SERVER_FAILED, ICON_ERROR);
        return;
    }
    HandOnPackage();
}

void CUpdateChecker::HandOnPackage()
{
    std::u16string path = CHTTPFileSink::BuildPath(UPDATE_PACKAGE_NAME);
    // Zeroed, so that lpVerb is null and the shell takes the default action. lpFile points into
    // path, which therefore has to live until the call returns.
    SHELLEXECUTEINFO info {};
    info.cbSize = sizeof(info);
    info.lpFile = path.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteEx(&info)) {
        // Quitting now would leave the user with neither the old program nor the new one.
        DebugLog(u"[VIREKO] The update package could not be opened; deleted\n");
        CHTTPFileSink::DeleteFile(UPDATE_PACKAGE_NAME);
        m_host.ShowMessage(TEXT_SERVER_FAILED, ICON_ERROR);
        return;
    }
    m_host.QuitApplication();
}

void CUpdateChecker::FailDownload(int32_t nTextId)
{
    // Cleaning up first means the message appears with the checker already idle.
    DropPackage();
    m_host.ShowMessage(nTextId, ICON_ERROR);
}

void CUpdateChecker::DropPackage()
{
    // Unlike Cancel, this deletes the file whatever the state is, and it leaves the question
    // dialog alone.
    m_request.Close();
    DeleteProgressDialog();
    m_packageSink->Free();
    CHTTPFileSink::DeleteFile(UPDATE_PACKAGE_NAME);
    m_nState = EIdle;
}

void CUpdateChecker::OnProgressClosed()
{
    // The dialog deletes itself once this has run.
    m_pProgressDialog = nullptr;
    // The pointer is null by now, so Cancel does not delete the closing dialog a second time.
    Cancel();
}

void CUpdateChecker::OnProgress(void* pPayload)
{
    const auto& progress = *static_cast<const SDownloadProgress*>(pPayload);
    // The subscription lasts from Init to the destructor, so progress may arrive while no dialog
    // is open.
    if (m_pProgressDialog)
        m_host.SetProgress(m_pProgressDialog, progress.m_nWritten, progress.m_nTotal);
}

void CUpdateChecker::DeleteQuestionDialog()
{
    if (CModalDialog* pDialog = m_pQuestionDialog) {
        // Cleared before the deletion, so that a nested call finds nothing left to delete;
        // repeated calls do nothing.
        m_pQuestionDialog = nullptr;
        m_host.DeleteDialog(pDialog);
    }
}

void CUpdateChecker::DeleteProgressDialog()
{
    if (CModalDialog* pDialog = m_pProgressDialog) {
        // Same order as for the question dialog, for the same reason.
        m_pProgressDialog = nullptr;
        m_host.DeleteDialog(pDialog);
    }
}
