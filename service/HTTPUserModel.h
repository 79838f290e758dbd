#pragma once
// What the detail views show of the item the user opened from a list (a track and the
// user recording that matched it) and of that recording's user: the model fetches the
// rest from the service through the request handles, keeps a history of opened items so
// that the views can go back, and hands each result to the views as a deferred message on
// a channel of its own, with an ok byte and the result. UI thread only.

#include "net/HTTPWrapper.h"
#include "service/ItemRecord.h"
#include "service/UserRecord.h"
#include "shell/Bitmap.h"
#include "shell/Events.h"

#include <string>
#include <vector>

// The payloads of the user model's channels; each begins with the ok byte.
struct SUserInformationResult {
    uint8_t m_bOk { 0 };
    std::u16string m_strUserName;
    std::u16string m_strPictureUrl;
    std::u16string m_strExtraText1;
    std::u16string m_strDisplayName;
    std::u16string m_strExtraText2;
    std::u16string m_strExtraText3;
    std::u16string m_strHomepageUrl;
};
// The current user's playlist or recordings; none when ok is 0. The user record is held
// so that the reader outlives a change of the current user while the message waits.
struct SUserListResult {
    uint8_t m_bOk { 0 };
    CReplyReader* m_pReader { nullptr };
    CRefPtr<CUserRecord> m_user;
};
// The first video's address, or the lyrics link's; empty when ok is 0.
struct STextResult {
    uint8_t m_bOk { 0 };
    std::u16string m_strText;
};
struct SBuyLinkResult {
    uint8_t m_bOk { 0 };
    std::u16string m_strStoreName;
    std::u16string m_strUrl;
};
// The decoded picture and its copy scaled to the last target; none when ok is 0.
struct SPictureResult {
    uint8_t m_bOk { 0 };
    CRefPtr<CBitmap> m_picture;
    CRefPtr<CScaledBitmap> m_scaled;
};

using CUserImageMessage = TChannelMessage<SPictureResult, GetUserImageChannel>;
using CAlbumImageMessage = TChannelMessage<SPictureResult, GetAlbumImageChannel>;

using CUserInformationMessage = TChannelMessage<SUserInformationResult, GetUserInformationChannel>;
using CUserPlaylistMessage = TChannelMessage<SUserListResult, GetUserPlaylistChannel>;
using CUserRecordingsMessage = TChannelMessage<SUserListResult, GetUserRecordingsChannel>;
using CVideosMessage = TChannelMessage<STextResult, GetVideosChannel>;
using CBuyLinksMessage = TChannelMessage<SBuyLinkResult, GetBuyLinksChannel>;
using CLyricsLinkMessage = TChannelMessage<STextResult, GetLyricsLinkChannel>;

// The list panel opens no further item while the history holds this many.
inline constexpr int32_t USER_HISTORY_LIMIT = 17;

// A target whose height is 0 or less gets the height that keeps the picture's proportions
// at the target's width; unchanged for a picture without width.
RECT KeepPictureProportions(const RECT& rcTarget, const RECT& rcPicture);

// What a preview of the item plays: the address and the track id (the cache's name).
struct TPreviewSource {
    std::u16string m_strUrl;
    std::u16string m_strTrackId;
};

class CUserModel : public CRefCounted {
public:
    // The kinds of request, in the order of their handles.
    enum TRequestKind : int32_t {
        EUserImage = 0,
        EAlbumImage,
        EUserInformation,
        EUserRecordings,
        EUserPlaylist,
        EVideos,
        EBuyLinks,
        ELyricsLink,
        REQUEST_KIND_COUNT,
    };

    CUserModel();
    ~CUserModel() override;

    // The current item.
    void SetMatchedUrl(const std::u16string& url) { m_item.m_strMatchedUrl = url; }
    void SetFullUrl(const std::u16string& url) { m_item.m_strFullUrl = url; }
    void SetTrackPreviewUrl(const std::u16string& url) { m_item.m_strTrackPreviewUrl = url; }
    void SetTrackName(const std::u16string& name) { m_item.m_strTrackName = name; }
    void SetArtistName(const std::u16string& name) { m_item.m_strArtistName = name; }
    void SetAlbumName(const std::u16string& name) { m_item.m_strAlbumName = name; }
    void SetVideoUrl(const std::u16string& url) { m_item.m_strVideoUrl = url; }
    void SetTrackId(const std::u16string& id) { m_item.m_strTrackId = id; }
    void SetRecordingId(const std::u16string& id) { m_item.m_strRecordingId = id; }
    void SetPreviewKind(int32_t nKind) { m_item.m_nPreviewKind = nKind; }
    void SetPlaylistSelection(int32_t nRow) { m_item.m_nPlaylistRow = nRow; }
    void SetRecordingsSelection(int32_t nRow) { m_item.m_nRecordingsRow = nRow; }
    // Another URL drops the user picture and its scaled copy.
    void SetUserImageUrl(const std::u16string& url);
    // Always drops the album picture and its scaled copy.
    void SetAlbumImageUrl(const std::u16string& url);
    // Another user becomes current with an empty record: the user picture goes, both list
    // rows become -1 and everything under way is cancelled. The same name changes nothing.
    void SelectUser(const std::u16string& userName);

    std::u16string GetUserName() const { return m_user->m_strUserName; }
    std::u16string GetMatchedUrl() const { return m_item.m_strMatchedUrl; }
    std::u16string GetTrackPreviewUrl() const { return m_item.m_strTrackPreviewUrl; }
    std::u16string GetTrackName() const { return m_item.m_strTrackName; }
    std::u16string GetArtistName() const { return m_item.m_strArtistName; }
    std::u16string GetAlbumName() const { return m_item.m_strAlbumName; }
    std::u16string GetVideoUrl() const { return m_item.m_strVideoUrl; }
    std::u16string GetTrackId() const { return m_item.m_strTrackId; }
    std::u16string GetRecordingId() const { return m_item.m_strRecordingId; }
    int32_t GetPreviewKind() const { return m_item.m_nPreviewKind; }
    int32_t GetPlaylistSelection() const { return m_item.m_nPlaylistRow; }
    int32_t GetRecordingsSelection() const { return m_item.m_nRecordingsRow; }
    CReplyReader* GetPlaylistReply() { return &m_user->m_playlist; }
    CReplyReader* GetRecordingsReply() { return &m_user->m_recordings; }
    // Kind 0 the matched URL, 1 the full URL, 2 the track preview; any other kind nothing.
    TPreviewSource GetPreviewSource() const;
    const CItemRecord& GetItem() const { return m_item; }
    CUserRecord* GetCurrentUser() const { return m_user.Get(); }
    const std::u16string& GetUserImageUrl() const { return m_strUserPictureUrl; }

    // The item history. A pop needs an entry that a push made; it drops the album picture.
    void PushItem();
    void PopItem();
    int32_t GetHistoryDepth() const { return static_cast<int32_t>(m_itemHistory.size()); }
    // True once the history holds USER_HISTORY_LIMIT items: no further item may open.
    bool IsHistoryFull() const { return GetHistoryDepth() >= USER_HISTORY_LIMIT; }
    // A row of the newest history item; the history must not be empty.
    void SetHistoryPlaylistSelection(int32_t nRow);
    void SetHistoryRecordingsSelection(int32_t nRow);

    // Each result arrives on its channel. The user's information, playlist and recordings
    // answer from the record once read, and are not asked twice while a request runs.
    void RequestUserInformation();
    void RequestUserPlaylist();
    void RequestUserRecordings();
    void RequestVideos();
    void RequestBuyLinks();
    void RequestLyricsLink();
    // A picture at the size it is shown (fitted, white bars), decoded once and scaled
    // again for another target. A target of height 0 or less keeps the picture's
    // proportions.
    void RequestUserImage(const RECT& rcTarget);
    void RequestAlbumImage(const RECT& rcTarget);
    // Cancels the results still queued and closes every request.
    void CancelAll();

    // Store the ok byte and the payload in the kind's message and post it unless it is
    // still queued, where it is then overwritten.
    void PostUserInformation(uint8_t bOk);
    void PostUserPlaylist(uint8_t bOk);
    void PostUserRecordings(uint8_t bOk);
    void PostVideos(uint8_t bOk, const std::u16string& video);
    void PostBuyLinks(uint8_t bOk, const std::u16string& storeName, const std::u16string& url);
    void PostLyricsLink(uint8_t bOk, const std::u16string& url);
    void PostUserImage(uint8_t bOk);
    void PostAlbumImage(uint8_t bOk);

    const CHTTPRequest& GetRequest(TRequestKind nKind) const { return m_requests[nKind]; }
    // Of EUserImage or EAlbumImage: the decoded picture, its scaled copy, the last target.
    CBitmap* GetPicture(TRequestKind nKind) const { return m_pictures[nKind].m_picture.Get(); }
    CScaledBitmap* GetScaledPicture(TRequestKind nKind) const { return m_pictures[nKind].m_scaled.Get(); }
    const RECT& GetPictureTarget(TRequestKind nKind) const { return m_pictures[nKind].m_rcTarget; }

private:
    struct TPicture {
        CRefPtr<CBitmap> m_picture;
        CRefPtr<CScaledBitmap> m_scaled;
        RECT m_rcTarget {};
    };

    // Opens a GET request of the kind and sends it; ok 0 when it cannot be opened.
    void OpenRequest(TRequestKind nKind, const std::u16string& url, const CDelegate& callback);
    // The common part of every reply: true with the body once the request completed. A
    // failure closes the request and posts ok 0 (PostFailure); a transfer failure also
    // shows the failure page.
    bool TakeReply(TRequestKind nKind, CRefPtr<CHTTPBodySink>& body);
    void PostFailure(TRequestKind nKind);

    void OnUserInformationReply();
    void OnUserPlaylistReply();
    void OnUserRecordingsReply();
    void OnUserListReply(TRequestKind nKind);
    // A request of the user's: answered from the record once read, not sent twice.
    void RequestUserMethod(TRequestKind nKind, uint8_t bLoaded, const WCHAR* pszMethod, const CDelegate& callback);
    void OnVideosReply();
    void OnBuyLinksReply();
    void OnLyricsLinkReply();
    void OnUserImageReply();
    void OnAlbumImageReply();
    void RequestPicture(TRequestKind nKind, const RECT& rcTarget, const CDelegate& callback);
    void OnPictureReply(TRequestKind nKind);
    // Scales the decoded picture to the target and posts ok 1; ok 0 when that fails.
    void ScalePicture(TRequestKind nKind, const RECT& rcTarget);
    void DropPicture(TRequestKind nKind);
    void PostPicture(TRequestKind nKind, uint8_t bOk);
    void PostUserList(TRequestKind nKind, uint8_t bOk);

    std::vector<CRefPtr<CUserRecord>> m_userHistory;
    CRefPtr<CUserRecord> m_user;
    std::vector<CItemRecord> m_itemHistory;
    CItemRecord m_item;
    std::u16string m_strUserPictureUrl;
    // The user picture, then the album picture.
    TPicture m_pictures[2];
    CHTTPRequest m_requests[REQUEST_KIND_COUNT];
    CUserImageMessage m_userImageMessage;
    CAlbumImageMessage m_albumImageMessage;
    CUserInformationMessage m_userInformationMessage;
    CUserRecordingsMessage m_userRecordingsMessage;
    CUserPlaylistMessage m_userPlaylistMessage;
    CVideosMessage m_videosMessage;
    CBuyLinksMessage m_buyLinksMessage;
    CLyricsLinkMessage m_lyricsLinkMessage;
};

// A new model with an empty first user.
CUserModel* CreateUserModel();

// The failure page of a request that could not be carried out: title 82, text 50 when the
// network is gone (state 25), else 85.
void ShowRequestFailure(int32_t nState);
