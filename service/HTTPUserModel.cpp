/*
 * Fetches what the views show of the opened item and its user, with one request handle for each
 * kind of request. A Request method answers at once from the user record or picture slot when it
 * can; otherwise OpenRequest sends the request and the handle's callback leads to a reply handler.
 * The handler lets TakeReply sort out failures and unfinished states, then parses or decodes the
 * body. Success and failure both end in a Post method, which fills the one message of that
 * channel. The current item, user and pictures are shared by all of this, so SelectUser closes
 * whatever is still running.
 */
#include "service/HTTPUserModel.h"

#include "net/HTTPListener.h"
#include "service/ServerReply.h"
#include "service/ServiceHost.h"
#include "service/Settings.h"
#include "service/UrlBuilder.h"
#include "service/UserReplies.h"
#include "shell/Resources.h"

#include <algorithm>
#include <climits>

namespace {

constexpr int32_t URL_VARIANT = 1;

constexpr int32_t TITLE_MESSAGE = 82;
constexpr int32_t TEXT_NETWORK_GONE = 50;
constexpr int32_t TEXT_REQUEST_FAILED = 85;

// A null body reads as a null pointer with length 0, so the reply handlers pass both on without a
// check of their own.
const BYTE* BodyData(const CRefPtr<CHTTPBodySink>& body) { return body ? body->GetData() : nullptr; }
int32_t BodyLength(const CRefPtr<CHTTPBodySink>& body) { return body ? body->GetLength() : 0; }

// A static message is posted again only once it has run; until then the new payload
// simply replaces the one it holds.
template <class TMessage>
void PostResult(TMessage& message)
{
    // Without the application UI nothing is posted, although the caller has already stored the
    // payload.
    if (AppUiExists() && !message.IsQueued())
        message.Post();
}

template <class TMessage>
void CancelResult(TMessage& message)
{
    if (AppUiExists() && message.IsQueued())
        message.Cancel();
}

std::u16string ServiceBaseUrl()
{
    // Read anew for each address that is built; the model keeps no copy of the setting.
    std::u16string base;
    GetSettingString(u"url", base);
    return base;
}

int32_t RectHeight(const RECT& rc) { return rc.bottom - rc.top; }
int32_t RectWidth(const RECT& rc) { return rc.right - rc.left; }

} // namespace

RECT KeepPictureProportions(const RECT& rcTarget, const RECT& rcPicture)
{
    RECT rc = rcTarget;
    int64_t const nPictureWidth = RectWidth(rcPicture);
    // A target with a height of its own is left alone. The width test also guards the division
    // below.
    if (RectHeight(rc) > 0 || nPictureWidth <= 0)
        return rc;
    // The product is formed in 64 bits, as two large sides would overflow 32. A target with top 10
    // and width 200 and a picture of 400 by 300 give 10 + 200 * 300 / 400 = 160.
    int64_t const nBottom = rc.top + int64_t(RectWidth(rc)) * RectHeight(rcPicture) / nPictureWidth;
    // A very narrow, tall picture can push the bottom past the range of LONG, so it is clamped
    // before the cast.
    rc.bottom = static_cast<LONG>(std::clamp<int64_t>(nBottom, INT32_MIN, INT32_MAX));
    return rc;
}

CUserModel* CreateUserModel() { return new CUserModel; }

// A record exists from the start, so the other methods use m_user without a null check; whatever
// replaces it must be a record too.
CUserModel::CUserModel()
    : m_user(new CUserRecord)
{
}

// The callbacks were made with this object, so the requests are closed before its members are
// destroyed.
CUserModel::~CUserModel() { CancelAll(); }

void CUserModel::SetUserImageUrl(const std::u16string& url)
{
    // Compared before the new address is stored: the decoded picture belongs to the old one. The
    // same address keeps it, and the next request needs no fetch.
    if (url != m_strUserPictureUrl)
        DropPicture(EUserImage);
    m_strUserPictureUrl = url;
}

void CUserModel::SetAlbumImageUrl(const std::u16string& url)
{
    m_item.m_strAlbumPictureUrl = url;
    DropPicture(EAlbumImage);
}

// Both copies must go together: RequestPicture answers from a scaled copy of the right size
// without looking whether the decoded picture is still there.
void CUserModel::DropPicture(TRequestKind nKind)
{
    m_pictures[nKind].m_picture = nullptr;
    m_pictures[nKind].m_scaled = nullptr;
}

void CUserModel::SelectUser(const std::u16string& userName)
{
    if (userName == m_user->m_strUserName)
        return;
    DropPicture(EUserImage);
    // A fresh record, not the old one emptied: the history or a waiting list message may still
    // hold the old one.
    CRefPtr<CUserRecord> user(new CUserRecord);
    user->m_strUserName = userName;
    m_user = user;
    m_item.m_nRecordingsRow = -1;
    m_item.m_nPlaylistRow = -1;
    // Closes the item's requests too, such as videos and buy links, so anything wanted for the new
    // user or item has to be requested after this call.
    CancelAll();
}

TPreviewSource CUserModel::GetPreviewSource() const
{
    TPreviewSource source;
    switch (m_item.m_nPreviewKind) {
    case 0:
        source.m_strUrl = m_item.m_strMatchedUrl;
        break;
    case 1:
        source.m_strUrl = m_item.m_strFullUrl;
        break;
    case 2:
        source.m_strUrl = m_item.m_strTrackPreviewUrl;
        break;
    // The address stays empty for another kind, but the track id is still filled in below.
    default:
        break;
    }
    source.m_strTrackId = m_item.m_strTrackId;
    return source;
}

// The user picture's address is kept outside the item, so it is copied in for PopItem to put back.
// The two histories grow and shrink together. The user record is held by reference, so lists
// already loaded are there again after the pop. The limit is not checked here; the caller asks
// IsHistoryFull first.
void CUserModel::PushItem()
{
    m_item.m_strSavedUserPictureUrl = m_strUserPictureUrl;
    m_userHistory.push_back(m_user);
    m_itemHistory.push_back(m_item);
}

void CUserModel::PopItem()
{
    Assert(!m_userHistory.empty() && !m_itemHistory.empty(), u"HTTPUserModel", __LINE__);
    m_user = m_userHistory.back();
    m_userHistory.pop_back();
    m_item = m_itemHistory.back();
    m_itemHistory.pop_back();
    m_strUserPictureUrl = m_item.m_strSavedUserPictureUrl;
    // The decoded album picture belongs to the item just left; the next request fetches the
    // restored item's own.
    DropPicture(EAlbumImage);
}

void CUserModel::SetHistoryPlaylistSelection(int32_t nRow)
{
    Assert(!m_itemHistory.empty(), u"HTTPUserModel", __LINE__);
    // Changes the saved copy and not the current item, so the row becomes the current selection
    // only after the next PopItem.
    m_itemHistory.back().m_nPlaylistRow = nRow;
}

void CUserModel::SetHistoryRecordingsSelection(int32_t nRow)
{
    Assert(!m_itemHistory.empty(), u"HTTPUserModel", __LINE__);
    m_itemHistory.back().m_nRecordingsRow = nRow;
}

void CUserModel::OpenRequest(TRequestKind nKind, const std::u16string& url, const CDelegate& callback)
{
    CServiceHost* pHost = GetServiceHost();
    CHTTPWrapper* pWrapper = pHost ? pHost->GetHttpWrapper() : nullptr;
    CHTTPRequest& request = m_requests[nKind];
    try {
        // Raised inside the try block, so a missing wrapper ends like a failed open: handle closed
        // and ok 0 posted. The caller learns of it from the channel, not from this call.
        if (!pWrapper)
            RaiseError(Env::ESysFailure);
        pWrapper->OpenRequest(&request, 0, url.c_str());
        // Set before the request is sent, so that no change of state goes unheard.
        request.SetCallback(callback);
        request.Send();
    } catch (Env::TSysErrorCode) {
        // A handle left open would make RequestUserMethod ignore later calls of this kind.
        request.Close();
        PostFailure(nKind);
    }
}

void CUserModel::RequestUserMethod(TRequestKind nKind, uint8_t bLoaded, const WCHAR* pszMethod,
                                   const CDelegate& callback)
{
    // The reply handlers set the loaded flag only after a successful parse, so after a failure the
    // next call asks the service again.
    if (bLoaded) {
        if (nKind == EUserInformation)
            PostUserInformation(1);
        else
            PostUserList(nKind, 1);
        return;
    }
    // Nothing is posted here: the reply of the running request answers this call as well.
    if (m_requests[nKind].IsOpen())
        return;
    CUrlBuilder builder(ServiceBaseUrl(), pszMethod, URL_VARIANT);
    builder.AddParam(u"username", m_user->m_strUserName);
    OpenRequest(nKind, builder.GetUrl(), callback);
}

void CUserModel::RequestUserInformation()
{
    RequestUserMethod(EUserInformation, m_user->m_bInformationLoaded, u"getUserInformation",
                      CDelegate::MakeSimple<CUserModel, &CUserModel::OnUserInformationReply>(this));
}

void CUserModel::RequestUserPlaylist()
{
    RequestUserMethod(EUserPlaylist, m_user->m_bPlaylistLoaded, u"getUserPlaylist",
                      CDelegate::MakeSimple<CUserModel, &CUserModel::OnUserPlaylistReply>(this));
}

void CUserModel::RequestUserRecordings()
{
    RequestUserMethod(EUserRecordings, m_user->m_bRecordingsLoaded, u"getUserRecordings",
                      CDelegate::MakeSimple<CUserModel, &CUserModel::OnUserRecordingsReply>(this));
}

// The item's video address leads to a list that OnVideosReply parses, not to a video itself, and
// is requested as it stands, without the URL builder.
void CUserModel::RequestVideos()
{
    // The address came with the track: only an http one is fetched.
    if (!IsHttpUrlWithHost(m_item.m_strVideoUrl)) {
        PostVideos(0, std::u16string());
        return;
    }
    OpenRequest(EVideos, m_item.m_strVideoUrl, CDelegate::MakeSimple<CUserModel, &CUserModel::OnVideosReply>(this));
}

void CUserModel::RequestBuyLinks()
{
    CUrlBuilder builder(ServiceBaseUrl(), u"getTrackBuyLinks", URL_VARIANT);
    // Without an id the artist and track names have to do; the parameter is left out rather than
    // sent empty.
    if (!m_item.m_strTrackId.empty())
        builder.AddParam(u"track_id", m_item.m_strTrackId);
    builder.AddParam(u"artist_name", m_item.m_strArtistName);
    builder.AddParam(u"track_name", m_item.m_strTrackName);
    OpenRequest(EBuyLinks, builder.GetUrl(), CDelegate::MakeSimple<CUserModel, &CUserModel::OnBuyLinksReply>(this));
}

void CUserModel::RequestLyricsLink()
{
    // Unlike the buy links, the lyrics are asked for by id alone, so without one the answer is ok
    // 0 and no request is made.
    if (m_item.m_strTrackId.empty()) {
        PostLyricsLink(0, std::u16string());
        return;
    }
    CUrlBuilder builder(ServiceBaseUrl(), u"getTrackLyricsLink", URL_VARIANT);
    builder.AddParam(u"track_id", m_item.m_strTrackId);
    OpenRequest(ELyricsLink, builder.GetUrl(), CDelegate::MakeSimple<CUserModel, &CUserModel::OnLyricsLinkReply>(this));
}

void CUserModel::RequestUserImage(const RECT& rcTarget)
{
    RequestPicture(EUserImage, rcTarget, CDelegate::MakeSimple<CUserModel, &CUserModel::OnUserImageReply>(this));
}

void CUserModel::RequestAlbumImage(const RECT& rcTarget)
{
    RequestPicture(EAlbumImage, rcTarget, CDelegate::MakeSimple<CUserModel, &CUserModel::OnAlbumImageReply>(this));
}

void CUserModel::RequestPicture(TRequestKind nKind, const RECT& rcTarget, const CDelegate& callback)
{
    TPicture& picture = m_pictures[nKind];
    RECT rc = rcTarget;
    // Once the picture is decoded, a target without height can be completed and compared with the
    // scaled copy: 200 by 0 becomes 200 by 150 for a picture of 400 by 300.
    if (picture.m_picture)
        rc = KeepPictureProportions(rc, picture.m_picture->GetRect());
    // Only the size counts, so a target that merely moved is answered from the scaled copy.
    if (picture.m_scaled && picture.m_scaled->GetResultWidth() == RectWidth(rc)
        && picture.m_scaled->GetResultHeight() == RectHeight(rc)) {
        PostPicture(nKind, 1);
        return;
    }
    if (picture.m_picture) {
        ScalePicture(nKind, rc);
        return;
    }
    // The height may still be 0 here; OnPictureReply completes it when the picture's proportions
    // are known.
    picture.m_rcTarget = rc;
    const std::u16string& url = nKind == EUserImage ? m_strUserPictureUrl : m_item.m_strAlbumPictureUrl;
    // The address came with a reply: only an http one is fetched.
    if (!IsHttpUrlWithHost(url)) {
        PostPicture(nKind, 0);
        return;
    }
    OpenRequest(nKind, url, callback);
}

void CUserModel::ScalePicture(TRequestKind nKind, const RECT& rcTarget)
{
    TPicture& picture = m_pictures[nKind];
    picture.m_rcTarget = rcTarget;
    try {
        picture.m_scaled = ScaleImage(picture.m_picture.Get(), rcTarget, SCALE_FIT);
    } catch (Env::TSysErrorCode) {
        // The decoded picture stays, so another target can be tried without a new fetch.
        picture.m_scaled = nullptr;
        PostPicture(nKind, 0);
        return;
    }
    PostPicture(nKind, 1);
}

// Both halves are needed: a finished request may have left its message waiting, while a running
// one has no message yet.
void CUserModel::CancelAll()
{
    // The messages differ in type and are named one by one, so a new channel needs a line here;
    // the loop below takes in a new request kind by itself.
    CancelResult(m_userImageMessage);
    CancelResult(m_albumImageMessage);
    CancelResult(m_userInformationMessage);
    CancelResult(m_userRecordingsMessage);
    CancelResult(m_userPlaylistMessage);
    CancelResult(m_videosMessage);
    CancelResult(m_buyLinksMessage);
    CancelResult(m_lyricsLinkMessage);
    for (CHTTPRequest& request : m_requests)
        request.Close();
}

// Runs for intermediate states as well. False means either that the failure has been posted
// already or that the request is still under way, so in both cases the handler just returns.
bool CUserModel::TakeReply(TRequestKind nKind, CRefPtr<CHTTPBodySink>& body)
{
    CHTTPRequest& request = m_requests[nKind];
    int32_t const nState = request.GetState();
    // Relies on the numbering of the states: failures, cancellation included, lie at
    // EHttpNotResolved and above.
    if (nState >= EHttpNotResolved) {
        request.Close();
        PostFailure(nKind);
        // The handles cancel everything only when the program ends: nothing to tell then.
        if (nState != HTTP_REQUEST_CANCELLED)
            ShowRequestFailure(nState);
        return false;
    }
    // A failed status is acted on as soon as the headers are in, without waiting for the body. The
    // views get ok 0, but no failure page is shown.
    if (nState == EHttpHeadersRead && request.GetStatusCode() >= HTTP_FIRST_FAILED_STATUS) {
        request.Close();
        PostFailure(nKind);
        return false;
    }
    if (nState != EHttpComplete)
        return false;
    // The handle is closed before the body is parsed, so the kind can be requested again. The
    // response is fetched after that, so Close must leave it in place.
    request.Close();
    body = request.GetResponse();
    return true;
}

void CUserModel::PostFailure(TRequestKind nKind)
{
    switch (nKind) {
    case EUserImage:
    case EAlbumImage:
        PostPicture(nKind, 0);
        break;
    case EUserInformation:
        PostUserInformation(0);
        break;
    case EUserRecordings:
        PostUserRecordings(0);
        break;
    case EUserPlaylist:
        PostUserPlaylist(0);
        break;
    case EVideos:
        PostVideos(0, std::u16string());
        break;
    case EBuyLinks:
        PostBuyLinks(0, std::u16string(), std::u16string());
        break;
    case ELyricsLink:
        PostLyricsLink(0, std::u16string());
        break;
    // A new request kind needs a case above, or its failures reach no view.
    default:
        break;
    }
}

void CUserModel::OnUserInformationReply()
{
    CRefPtr<CHTTPBodySink> body;
    if (!TakeReply(EUserInformation, body))
        return;
    if (ParseUserInformation(BodyData(body), BodyLength(body), *m_user)) {
        // Cleared after the parse, so the message posted below carries an empty display name
        // whatever the parser stored.
        m_user->m_strDisplayName.clear();
        m_user->m_bInformationLoaded = 1;
        PostUserInformation(1);
    } else {
        PostUserInformation(0);
        HandlePendingServerMessage();
    }
}

void CUserModel::OnUserPlaylistReply() { OnUserListReply(EUserPlaylist); }

void CUserModel::OnUserRecordingsReply() { OnUserListReply(EUserRecordings); }

void CUserModel::OnUserListReply(TRequestKind nKind)
{
    CRefPtr<CHTTPBodySink> body;
    if (!TakeReply(nKind, body))
        return;
    CUserRecord& user = *m_user;
    bool const bPlaylist = nKind == EUserPlaylist;
    // The reply is parsed into the record's own reader, not a local one, because the posted
    // message only points to it.
    CReplyReader& reader = bPlaylist ? user.m_playlist : user.m_recordings;
    if (reader.ParseBuffer(BodyData(body), BodyLength(body))) {
        (bPlaylist ? user.m_nPlaylistTotal : user.m_nRecordingsTotal) = GetTotalRecords(&reader);
        (bPlaylist ? user.m_bPlaylistLoaded : user.m_bRecordingsLoaded) = 1;
        PostUserList(nKind, 1);
    } else {
        HandlePendingServerMessage();
        PostUserList(nKind, 0);
    }
}

void CUserModel::OnVideosReply()
{
    CRefPtr<CHTTPBodySink> body;
    if (!TakeReply(EVideos, body))
        return;
    CReplyReader reader;
    // A copy, because the records are cleared before the result is posted. It stays empty if the
    // parse fails, the list is empty or no address qualifies.
    std::u16string video;
    if (ParseVideos(reader, BodyData(body), BodyLength(body))) {
        // The first video that can be watched: an address of another kind is not offered.
        for (const CVideoRecord& record : reader.m_videos) {
            if (IsHttpUrlWithHost(record.m_strVideo)) {
                video = record.m_strVideo;
                break;
            }
        }
    }
    reader.ClearVideos();
    if (!video.empty()) {
        PostVideos(1, video);
    } else {
        PostVideos(0, std::u16string());
        HandlePendingServerMessage();
    }
}

void CUserModel::OnBuyLinksReply()
{
    CRefPtr<CHTTPBodySink> body;
    if (!TakeReply(EBuyLinks, body))
        return;
    CReplyReader reader;
    // Points into the reader's list, so the links may be cleared only after the values have been
    // posted.
    const CFiveStringRecord* pLink = nullptr;
    if (ParseBuyLinks(reader, BodyData(body), BodyLength(body))) {
        // The first store that has the track: a link found in none is not offered.
        for (const CFiveStringRecord& link : reader.m_buyLinks) {
            // Both tests must hold: if the first store lacks the track and the second has an
            // address of another kind, the third is the first that can be offered.
            if (!IsLinkNotFound(link.m_strFifth) && IsHttpUrlWithHost(link.m_strFirst)) {
                pLink = &link;
                break;
            }
        }
    }
    if (pLink) {
        // The fourth string goes out as the store name and the first as the address.
        PostBuyLinks(1, pLink->m_strFourth, pLink->m_strFirst);
    } else {
        PostBuyLinks(0, std::u16string(), std::u16string());
        HandlePendingServerMessage();
    }
    reader.ClearBuyLinks();
}

void CUserModel::OnLyricsLinkReply()
{
    CRefPtr<CHTTPBodySink> body;
    if (!TakeReply(ELyricsLink, body))
        return;
    CReplyReader reader;
    std::u16string url;
    // Only the first link, index 0, is used. A failed parse leaves the address empty, which ends
    // in the failure branch below.
    if (ParseLyricsLink(reader, BodyData(body), BodyLength(body)))
        url = GetLyricsLinkUrl(&reader, 0);
    reader.ClearLyricsLinks();
    if (IsHttpUrlWithHost(url)) {
        PostLyricsLink(1, url);
    } else {
        PostLyricsLink(0, std::u16string());
        HandlePendingServerMessage();
    }
}

void CUserModel::OnUserImageReply() { OnPictureReply(EUserImage); }

void CUserModel::OnAlbumImageReply() { OnPictureReply(EAlbumImage); }

void CUserModel::OnPictureReply(TRequestKind nKind)
{
    CRefPtr<CHTTPBodySink> body;
    if (!TakeReply(nKind, body))
        return;
    TPicture& picture = m_pictures[nKind];
    // Dropped before decoding, so that no copy of an earlier picture is left beside the new one or
    // after a failure.
    picture.m_scaled = nullptr;
    try {
        picture.m_picture = DecodeImageBytes(BodyData(body), static_cast<size_t>(BodyLength(body)));
    } catch (Env::TSysErrorCode) {
        // Not a picture: the view hears of it like of any other failure.
        picture.m_picture = nullptr;
        PostPicture(nKind, 0);
        return;
    }
    // The stored target may lack a height, which can be worked out only now. ScalePicture then
    // stores the completed target and posts the result.
    ScalePicture(nKind, KeepPictureProportions(picture.m_rcTarget, picture.m_picture->GetRect()));
}

void CUserModel::PostUserInformation(uint8_t bOk)
{
    SUserInformationResult& result = m_userInformationMessage.m_payload;
    // The message keeps its last payload, so it is emptied before the fields are set.
    result = SUserInformationResult {};
    result.m_bOk = bOk;
    result.m_strUserName = m_user->m_strUserName;
    // A failure shows the new name alone: nothing of an earlier user stays under it.
    if (bOk) {
        result.m_strPictureUrl = m_user->m_strPictureUrl;
        result.m_strExtraText1 = m_user->m_strExtraText1;
        result.m_strDisplayName = m_user->m_strDisplayName;
        result.m_strExtraText2 = m_user->m_strExtraText2;
        result.m_strExtraText3 = m_user->m_strExtraText3;
        result.m_strHomepageUrl = m_user->m_strHomepageUrl;
    }
    PostResult(m_userInformationMessage);
}

void CUserModel::PostUserList(TRequestKind nKind, uint8_t bOk)
{
    bool const bPlaylist = nKind == EUserPlaylist;
    SUserListResult& result = bPlaylist ? m_userPlaylistMessage.m_payload : m_userRecordingsMessage.m_payload;
    result.m_bOk = bOk;
    result.m_pReader = bOk ? (bPlaylist ? &m_user->m_playlist : &m_user->m_recordings) : nullptr;
    // The assignment also lets go of the record held for the previous message; after a failure
    // none is held.
    result.m_user = bOk ? m_user : CRefPtr<CUserRecord>();
    if (bPlaylist)
        PostResult(m_userPlaylistMessage);
    else
        PostResult(m_userRecordingsMessage);
}

void CUserModel::PostUserPlaylist(uint8_t bOk) { PostUserList(EUserPlaylist, bOk); }

void CUserModel::PostUserRecordings(uint8_t bOk) { PostUserList(EUserRecordings, bOk); }

void CUserModel::PostVideos(uint8_t bOk, const std::u16string& video)
{
    m_videosMessage.m_payload = STextResult { bOk, video };
    PostResult(m_videosMessage);
}

void CUserModel::PostBuyLinks(uint8_t bOk, const std::u16string& storeName, const std::u16string& url)
{
    m_buyLinksMessage.m_payload = SBuyLinkResult { bOk, storeName, url };
    PostResult(m_buyLinksMessage);
}

void CUserModel::PostLyricsLink(uint8_t bOk, const std::u16string& url)
{
    m_lyricsLinkMessage.m_payload = STextResult { bOk, url };
    PostResult(m_lyricsLinkMessage);
}

void CUserModel::PostPicture(TRequestKind nKind, uint8_t bOk)
{
    // There are two slots, so only EUserImage and EAlbumImage may be passed; below, whatever is
    // not the user image goes to the album channel.
    TPicture& picture = m_pictures[nKind];
    // With ok 0 neither bitmap is sent, even if the decoded picture is still held, as after a
    // failed scaling.
    SPictureResult result { bOk, bOk ? picture.m_picture : CRefPtr<CBitmap>(),
                            bOk ? picture.m_scaled : CRefPtr<CScaledBitmap>() };
    if (nKind == EUserImage) {
        m_userImageMessage.m_payload = result;
        PostResult(m_userImageMessage);
    } else {
        m_albumImageMessage.m_payload = result;
        PostResult(m_albumImageMessage);
    }
}

void CUserModel::PostUserImage(uint8_t bOk) { PostPicture(EUserImage, bOk); }

void CUserModel::PostAlbumImage(uint8_t bOk) { PostPicture(EAlbumImage, bOk); }

void ShowRequestFailure(int32_t nState)
{
    ShowServerMessage(GetResourceString(TITLE_MESSAGE),
                      GetResourceString(nState == EHttpNetworkGone ? TEXT_NETWORK_GONE : TEXT_REQUEST_FAILED), 0,
                      std::u16string());
}
