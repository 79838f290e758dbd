#pragma once
// The reader of the service's XML replies (one root element "brenvik") and the records it
// keeps: result pages of tracks with their artists, the matching user recording and the
// users who made it. The views ask the top page by row.

#include "shell/basetypes.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CReplyDocument;
class TiXmlDocument;
class TiXmlElement;

// A pair of texts: here a user's username and user_primary_image; other replies keep
// other pairs in it.
struct CUserEntry {
    std::u16string m_strFirst;
    std::u16string m_strSecond;
};

struct CRecordingRecord {
    std::u16string m_strRecordingId;
    std::u16string m_strFullUrl;
    std::u16string m_strMatchedUrl;
    std::vector<CUserEntry> m_users;
};

struct CArtistRecord {
    std::u16string m_strArtistId;
    std::u16string m_strArtistName;
    std::u16string m_strArtistImage;
};

struct CTrackRecord {
    std::u16string m_strTrackId;
    std::u16string m_strAlbumId;
    std::u16string m_strTrackName;
    std::u16string m_strAlbumName;
    std::u16string m_strPreviewUrl;
    std::u16string m_strVideoUrl;
    std::u16string m_strAlbumImage;
    std::vector<CArtistRecord> m_artists;
    // None or one: a track list gives every track its first recording, a single track none.
    std::vector<CRecordingRecord> m_recordings;
};

// Five texts: here a buy link's url, url_title, store, store_name and status; the update
// check keeps its offer in one as well.
struct CFiveStringRecord {
    std::u16string m_strFirst;
    std::u16string m_strSecond;
    std::u16string m_strThird;
    std::u16string m_strFourth;
    std::u16string m_strFifth;
};

// One video of a track's video list.
struct CVideoRecord {
    // Where the video is watched.
    std::u16string m_strVideo;
    std::u16string m_strTitle;
    std::u16string m_strDescription;
    std::u16string m_strCreated;
    // 0 when absent or not a number.
    int32_t m_nViewsCount { 0 };
    float m_fRatingAverage { 0.0f };
    int32_t m_nDuration { 0 };
    // Each thumbnail's url, then its time.
    std::vector<CUserEntry> m_thumbnails;
};

struct CResultPage {
    std::u16string m_strSearchId;
    int32_t m_nTotalRecords { 0 };
    int32_t m_nRecordsStart { 0 };
    int32_t m_nRecordsEnd { 0 };
    // The rows of a result list.
    int32_t m_nRecordingTrackCount { 0 };
    // How many tracks the reply's list holds, of which the page holds the first; 0 for a
    // page not read from a list.
    int32_t m_nListedTracks { 0 };
    std::vector<CTrackRecord> m_tracks;
    std::unique_ptr<CResultPage> m_pPrevious;
};

class CReplyReader : public CRefCounted {
public:
    CReplyReader() = default;
    ~CReplyReader() override;

    // Each returns 1 when the reply was a track list or a single track. Otherwise the
    // reader holds one empty page and the message the reply carried, if any, is pending
    // (TakeServerMessage). Either way the reader holds exactly one page afterwards.
    // Exactly nLength bytes are read; a NUL among them makes the reply invalid.
    int32_t ParseBuffer(const BYTE* pData, int32_t nLength);
    // A terminated text.
    int32_t Reparse(const char* pszText);
    // Parses on top of the pages held.
    int32_t Parse(const char* pszText);

    void PushPage();
    void PopPage();
    CResultPage* GetTopPage() const { return m_pTopPage.get(); }
    bool HasPage() const { return m_pTopPage != nullptr; }

    void ClearVideos()
    {
        m_videos.clear();
        m_nVideoCount = 0;
    }
    void ClearBuyLinks() { m_buyLinks.clear(); }
    void ClearLyricsLinks() { m_lyricsLinks.clear(); }

    // What the last video, buy-link and lyrics-link replies read into this reader; the
    // lyrics link is one entry {url, status} or none. Of a longer list the first entries
    // are read (MAX_PAGE_TRACKS, service/ReplyDocument.h); the video count counts them all.
    std::vector<CVideoRecord> m_videos;
    int32_t m_nVideoCount { 0 };
    std::vector<CFiveStringRecord> m_buyLinks;
    std::vector<CUserEntry> m_lyricsLinks;
    // The offer of the last update check: message_type, message_text, message_persistence,
    // message_id and message_url; none before a check read one (service/UpdateReply.h).
    std::unique_ptr<CFiveStringRecord> m_pUpdateMessage;

private:
    int32_t ParseText(std::string_view text);

    std::unique_ptr<CResultPage> m_pTopPage;
};

// The text the parser reads from exactly nLength bytes of a reply body: empty when a NUL
// lies among them, which would quietly cut the reply short.
std::string_view ReplyText(const BYTE* pData, int32_t nLength);

// The readers of a parsed reply; on failure the page each pushed is popped again. A page
// holds the first tracks of a longer list (MAX_PAGE_TRACKS, service/ReplyDocument.h), and
// counts all of them when the reply gives no total.
int32_t ParseTrackList(CReplyReader& reader, const CReplyDocument& document);
int32_t ParseSingleTrack(CReplyReader& reader, const TiXmlDocument& document);
// No "brenvik", an "error" child, or an error message_type.
bool IsFailedReply(const TiXmlDocument& document);
// The children of that name, in document order.
std::vector<const TiXmlElement*> ChildElements(const TiXmlElement* pParent, const char* pszName);
// The longest value a reply's attribute gives, in UTF-16 units. Real values are names,
// sentences and addresses of a few hundred characters at most, while a page lays out the
// text it shows at some 75 bytes a character: a message text of 32 MB, 32 KB of gzip,
// would have cost its page 2.3 GB and 11 s.
inline constexpr size_t MAX_REPLY_TEXT = 8192;

// A text the user is shown (a name, a message): the attribute's UTF-8 value as wide text,
// cut at MAX_REPLY_TEXT, never inside a surrogate pair; empty when the attribute is absent.
std::u16string ReadAttributeText(const TiXmlElement* pElement, const char* pszName);
// A value that is used, not shown (an address, an id, a command): whole, since a cut one
// would be another, or refused, empty, when it is longer than MAX_REPLY_TEXT, which the log
// says; empty when the attribute is absent.
std::u16string ReadAttributeValue(const TiXmlElement* pElement, const char* pszName);

// Queries on the top page. Without a page, or for a row outside it, texts are empty and
// counts 0.
std::u16string GetSearchId(const CReplyReader* pReader);
int32_t GetTotalRecords(const CReplyReader* pReader);
int32_t GetRecordingTrackCount(const CReplyReader* pReader);
// Whether the reply's list went on beyond the tracks its page holds.
bool IsPageCutShort(const CReplyReader* pReader);
std::u16string GetTrackId(const CReplyReader* pReader, int32_t nRow);
std::u16string GetTrackName(const CReplyReader* pReader, int32_t nRow);
std::u16string GetAlbumName(const CReplyReader* pReader, int32_t nRow);
std::u16string GetVideoUrl(const CReplyReader* pReader, int32_t nRow);
std::u16string GetPreviewUrl(const CReplyReader* pReader, int32_t nRow);
std::u16string GetTrackArtistName(const CReplyReader* pReader, int32_t nRow);
std::u16string GetAlbumImageUrl(const CReplyReader* pReader, int32_t nRow);
std::u16string GetRecordingId(const CReplyReader* pReader, int32_t nRow);
std::u16string GetRecordingFullUrl(const CReplyReader* pReader, int32_t nRow);
std::u16string GetRecordingMatchedUrl(const CReplyReader* pReader, int32_t nRow);
std::u16string GetRecordingUserName(const CReplyReader* pReader, int32_t nRow);
std::u16string GetRecordingUserImageUrl(const CReplyReader* pReader, int32_t nRow);

// The track of a row, or -1 for a row outside the page.
int32_t FindTrackOfRecording(const CReplyReader* pReader, int32_t nRow);
// The track and the recording inside it; recording -1 when the tracks carry none. False
// for a row outside the page.
bool SplitRecordingIndex(const CReplyReader* pReader, int32_t nRow, int32_t& nTrack, int32_t& nRecording);

// Pictures are asked for as PNG: the extension of the file name in the URL's path becomes
// ".png" (or ".png" is added); the host, the query and the fragment stay as they are.
std::u16string MakePictureUrl(const std::u16string& url);
