/*
 * Turns an XML reply into a page of track records and answers row queries on the page at the top
 * of a stack. ParseBuffer, Reparse and Parse all end in ParseText, which tries ParseTrackList,
 * then ParseSingleTrack, and leaves an empty page plus the server's message when both fail. A
 * parser pushes its page before it reads and pops it through Fail, so a failed attempt leaves the
 * stack as it was. The getters map a row to a track and recording through SplitRecordingIndex and
 * return copies, so a text stays valid after its page is popped.
 */
#include "service/ReplyReader.h"

#include "net/UTF8.h"
#include "service/ReplyDocument.h"
#include "service/ServerReply.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

// The track elements along the path, every element of each level in document order, so
// that the tracks of all groups read as one list.
std::vector<const TiXmlElement*> CollectTracks(const TiXmlElement* pRoot)
{
    std::vector<const TiXmlElement*> tracks;
    auto addTracks = [&tracks](const TiXmlElement* pTracks) {
        for (const TiXmlElement* pTrack : ChildElements(pTracks, "track"))
            tracks.push_back(pTrack);
    };
    // When "tracks_grouped" is present, "tracks" elements directly under the root are ignored.
    // ParseTrackList makes the same choice when it picks the list length; the two must agree, or
    // the count would belong to another list.
    if (const TiXmlElement* pGrouped = pRoot->FirstChildElement("tracks_grouped")) {
        for (const TiXmlElement* pTrackGroup : ChildElements(pGrouped, "track_name_group"))
            for (const TiXmlElement* pArtistGroup : ChildElements(pTrackGroup, "artist_name_group"))
                for (const TiXmlElement* pTracks : ChildElements(pArtistGroup, "tracks"))
                    addTracks(pTracks);
    } else {
        for (const TiXmlElement* pTracks : ChildElements(pRoot, "tracks"))
            addTracks(pTracks);
    }
    return tracks;
}

// Names go through ReadAttributeText, which may shorten them for display; ids and addresses go
// through ReadAttributeValue, which gives them whole or empty. An absent attribute leaves its
// field empty and does not fail the track.
void ReadTrackAttributes(const TiXmlElement* pTrack, CTrackRecord& track)
{
    track.m_strTrackId = ReadAttributeValue(pTrack, "track_id");
    track.m_strAlbumId = ReadAttributeValue(pTrack, "album_id");
    track.m_strTrackName = ReadAttributeText(pTrack, "track_name");
    track.m_strAlbumName = ReadAttributeText(pTrack, "album_name");
    track.m_strPreviewUrl = ReadAttributeValue(pTrack, "audio_preview_url");
    track.m_strVideoUrl = ReadAttributeValue(pTrack, "video_url");
    track.m_strAlbumImage = ReadAttributeValue(pTrack, "album_primary_image");
}

// False without an "artists" element or without any "artist" in it.
bool ReadArtists(const TiXmlElement* pTrack, CTrackRecord& track)
{
    const TiXmlElement* pArtists = pTrack->FirstChildElement("artists");
    if (!pArtists)
        return false;
    for (const TiXmlElement* pArtist : ChildElements(pArtists, "artist"))
        track.m_artists.push_back({ ReadAttributeValue(pArtist, "artist_id"), ReadAttributeText(pArtist, "artist_name"),
                                    ReadAttributeValue(pArtist, "artist_primary_image") });
    return !track.m_artists.empty();
}

// Only the first recording counts; it must have at least one user.
bool ReadRecording(const TiXmlElement* pTrack, CTrackRecord& track)
{
    const TiXmlElement* pRecordings = pTrack->FirstChildElement("recordings");
    if (!pRecordings)
        return false;
    const TiXmlElement* pRecording = pRecordings->FirstChildElement("recording");
    if (!pRecording)
        return false;
    // Built aside and moved into the track once a user is found, so that a failure adds no
    // half-filled recording.
    CRecordingRecord recording;
    recording.m_strRecordingId = ReadAttributeValue(pRecording, "recording_id");
    recording.m_strFullUrl = ReadAttributeValue(pRecording, "full_url");
    recording.m_strMatchedUrl = ReadAttributeValue(pRecording, "matched_url");
    const TiXmlElement* pUsers = pRecording->FirstChildElement("users");
    if (!pUsers)
        return false;
    for (const TiXmlElement* pUser : ChildElements(pUsers, "user"))
        recording.m_users.push_back({ ReadAttributeText(pUser, "username"), ReadAttributeValue(pUser, "user_primary_image") });
    if (recording.m_users.empty())
        return false;
    track.m_recordings.push_back(std::move(recording));
    return true;
}

// Drops the page that the calling parser pushed and gives its failure result. References into that
// page dangle afterwards, so the callers return at once.
int32_t Fail(CReplyReader& reader)
{
    reader.PopPage();
    return 0;
}

const CResultPage* TopPage(const CReplyReader* pReader) { return pReader ? pReader->GetTopPage() : nullptr; }

// The row's track, or none for a row outside the page.
const CTrackRecord* TrackOfRow(const CReplyReader* pReader, int32_t nRow)
{
    int32_t nTrack = FindTrackOfRecording(pReader, nRow);
    return nTrack < 0 ? nullptr : &TopPage(pReader)->m_tracks[static_cast<size_t>(nTrack)];
}

const CRecordingRecord* RecordingOfRow(const CReplyReader* pReader, int32_t nRow)
{
    int32_t nTrack = 0, nRecording = -1;
    // A single track's page yields recording -1, which ends here as no recording, while TrackOfRow
    // still finds the track for the same row.
    if (!SplitRecordingIndex(pReader, nRow, nTrack, nRecording) || nRecording < 0)
        return nullptr;
    const CTrackRecord& track = TopPage(pReader)->m_tracks[static_cast<size_t>(nTrack)];
    if (static_cast<size_t>(nRecording) >= track.m_recordings.size())
        return nullptr;
    return &track.m_recordings[static_cast<size_t>(nRecording)];
}

template <class Field>
std::u16string TrackText(const CReplyReader* pReader, int32_t nRow, Field field)
{
    const CTrackRecord* pTrack = TrackOfRow(pReader, nRow);
    return pTrack ? pTrack->*field : std::u16string();
}

template <class Field>
std::u16string RecordingText(const CReplyReader* pReader, int32_t nRow, Field field)
{
    const CRecordingRecord* pRecording = RecordingOfRow(pReader, nRow);
    return pRecording ? pRecording->*field : std::u16string();
}

} // namespace

CReplyReader::~CReplyReader()
{
    // One page at a time, so that a long chain never recurses deeply.
    while (m_pTopPage)
        PopPage();
}

void CReplyReader::PushPage()
{
    // The old top goes into the new page before the new page becomes the top; the other way round,
    // the assignment to m_pTopPage would destroy the old chain.
    auto pPage = std::make_unique<CResultPage>();
    pPage->m_pPrevious = std::move(m_pTopPage);
    m_pTopPage = std::move(pPage);
}

void CReplyReader::PopPage()
{
    // The move empties m_pPrevious before the old top is deleted, so just that one page goes and
    // the chain beneath it survives. On an empty stack nothing happens.
    if (m_pTopPage)
        m_pTopPage = std::move(m_pTopPage->m_pPrevious);
}

int32_t CReplyReader::ParseBuffer(const BYTE* pData, int32_t nLength)
{
    // The old result goes before the new reply is parsed, so it is lost even when that reply
    // proves unreadable.
    PopPage();
    return ParseText(ReplyText(pData, nLength));
}

std::string_view ReplyText(const BYTE* pData, int32_t nLength)
{
    size_t nCount = pData && nLength > 0 ? static_cast<size_t>(nLength) : 0;
    // The parser reads up to a terminator.
    if (nCount && std::memchr(pData, 0, nCount))
        return std::string_view();
    return std::string_view(reinterpret_cast<const char*>(pData), nCount);
}

int32_t CReplyReader::Reparse(const char* pszText)
{
    PopPage();
    return Parse(pszText);
}

int32_t CReplyReader::Parse(const char* pszText) { return ParseText(pszText ? pszText : ""); }

int32_t CReplyReader::ParseText(std::string_view text)
{
    CReplyDocument document;
    // The list is tried first because ParseSingleTrack would also accept an ungrouped list and
    // keep just its first track. A track without recordings fails as a list, has its page popped,
    // and is then read as a single one.
    if (!ParseReplyDocument(document, text)
        || (!ParseTrackList(*this, document) && !ParseSingleTrack(*this, document))) {
        // Both parsers have popped their own page by now, so this empty one leaves the stack one
        // page higher, just as a success does.
        PushPage();
        ReadServerMessage(document);
        return 0;
    }
    ClearServerMessage();
    return 1;
}

// The document holds enough of every value to tell one beyond MAX_REPLY_TEXT.
static_assert(MAX_REPLY_VALUE > 4 * (MAX_REPLY_TEXT + 1));

std::u16string ReadAttributeText(const TiXmlElement* pElement, const char* pszName)
{
    std::u16string text;
    if (const char* pszValue = pElement->Attribute(pszName))
        FromUTF8(pszValue, text);
    if (text.size() > MAX_REPLY_TEXT) {
        // A high surrogate as the last unit kept would lose its partner. With the limit of 8192, a
        // high surrogate at index 8191 cuts the text to 8191 units; otherwise 8192 stay.
        bool const bPairCut = text[MAX_REPLY_TEXT - 1] >= 0xD800 && text[MAX_REPLY_TEXT - 1] <= 0xDBFF;
        text.resize(bPairCut ? MAX_REPLY_TEXT - 1 : MAX_REPLY_TEXT);
        text.shrink_to_fit();
    }
    return text;
}

std::u16string ReadAttributeValue(const TiXmlElement* pElement, const char* pszName)
{
    std::u16string value;
    if (const char* pszValue = pElement->Attribute(pszName))
        FromUTF8(pszValue, value);
    if (value.size() <= MAX_REPLY_TEXT)
        return value;
    DebugLog(u"[VIREKO] Reply value %hs refused: longer than %d UTF-16 units\n", pszName,
             static_cast<int>(MAX_REPLY_TEXT));
    return std::u16string();
}

std::vector<const TiXmlElement*> ChildElements(const TiXmlElement* pParent, const char* pszName)
{
    // pParent is dereferenced at once and must not be null. The pointers collected belong to the
    // document and are valid as long as it lives.
    std::vector<const TiXmlElement*> children;
    for (const TiXmlElement* pChild = pParent->FirstChildElement(pszName); pChild;
         pChild = pChild->NextSiblingElement(pszName))
        children.push_back(pChild);
    return children;
}

bool IsFailedReply(const TiXmlDocument& document)
{
    // A false result also proves that the root exists, which both parsers rely on when they fetch
    // it again without a check.
    const TiXmlElement* pRoot = document.FirstChildElement("brenvik");
    if (!pRoot || pRoot->FirstChildElement("error"))
        return true;
    return IsErrorMessageType(pRoot->Attribute("message_type"));
}

int32_t ParseTrackList(CReplyReader& reader, const CReplyDocument& document)
{
    reader.PushPage();
    CResultPage& page = *reader.GetTopPage();
    if (IsFailedReply(document))
        return Fail(reader);
    const TiXmlElement* pRoot = document.FirstChildElement("brenvik");
    page.m_strSearchId = ReadAttributeValue(pRoot, "search_id");
    int nValue = 0;
    if (pRoot->QueryIntAttribute("total_records", &nValue) == TIXML_SUCCESS)
        page.m_nTotalRecords = nValue;
    if (pRoot->QueryIntAttribute("records_end", &nValue) == TIXML_SUCCESS) {
        page.m_nRecordsEnd = nValue;
        if (pRoot->QueryIntAttribute("records_start", &nValue) == TIXML_SUCCESS) {
            page.m_nRecordsStart = nValue;
            // With both bounds given and an end of 0 the result list is empty: the parse succeeds
            // without looking at the tracks.
            if (page.m_nRecordsEnd == 0)
                return 1;
        }
    }

    // The document holds the first tracks of the list and counts them all.
    std::vector<const TiXmlElement*> const elements = CollectTracks(pRoot);
    const CReplyListLength& listed
        = document.Length(pRoot->FirstChildElement("tracks_grouped") ? EReplyList::GroupedTracks : EReplyList::Tracks);
    if (elements.empty())
        return 1;
    // The count is a long, which can be wider than the field, so it is capped at INT32_MAX. If a
    // list names 300 tracks and 100 were built, m_nListedTracks is 300, and IsPageCutShort finds
    // 300 > 100.
    page.m_nListedTracks = static_cast<int32_t>(std::min<long>(listed.nEntries, INT32_MAX));
    // A total of 0 is treated like a missing one and replaced by the count of the list.
    if (page.m_nTotalRecords == 0)
        page.m_nTotalRecords = page.m_nListedTracks;
    if (listed.nEntries > static_cast<long>(elements.size()))
        DebugLog(listed.bBounded
                     ? u"[VIREKO] A list of %ld tracks: its page holds the first %d, as many as the reply's bounds let it build\n"
                     : u"[VIREKO] A list of %ld tracks: its page holds the first %d\n",
                 listed.nEntries, static_cast<int32_t>(elements.size()));
    page.m_tracks.resize(elements.size());
    for (size_t i = 0; i < elements.size(); ++i) {
        CTrackRecord& track = page.m_tracks[i];
        ReadTrackAttributes(elements[i], track);
        // One track without an artist or a usable recording rejects the whole page, including the
        // tracks read before it.
        if (!ReadArtists(elements[i], track) || !ReadRecording(elements[i], track))
            return Fail(reader);
        // Ends equal to the number of tracks. As each carries exactly one recording, rows and
        // tracks correspond one to one.
        ++page.m_nRecordingTrackCount;
    }
    return 1;
}

int32_t ParseSingleTrack(CReplyReader& reader, const TiXmlDocument& document)
{
    reader.PushPage();
    CResultPage& page = *reader.GetTopPage();
    if (IsFailedReply(document))
        return Fail(reader);
    const TiXmlElement* pRoot = document.FirstChildElement("brenvik");
    int nTotal = 0;
    // An explicit total of 0 is a successful, empty result. When the total is missing or not a
    // number, reading goes on.
    if (pRoot->QueryIntAttribute("total_records", &nTotal) == TIXML_SUCCESS && nTotal == 0)
        return 1;
    const TiXmlElement* pTracks = pRoot->FirstChildElement("tracks");
    if (!pTracks)
        return Fail(reader);
    const TiXmlElement* pTrack = pTracks->FirstChildElement("track");
    // An empty "tracks" element succeeds with no tracks, whereas a missing one fails above.
    if (!pTrack)
        return 1;
    page.m_nTotalRecords = page.m_nRecordsStart = page.m_nRecordsEnd = 1;
    page.m_nRecordingTrackCount = 1;
    page.m_tracks.resize(1);
    ReadTrackAttributes(pTrack, page.m_tracks[0]);
    // Recordings are not read here, so m_recordings stays empty; SplitRecordingIndex takes that as
    // the sign of a page without recordings.
    if (!ReadArtists(pTrack, page.m_tracks[0]))
        return Fail(reader);
    return 1;
}

std::u16string GetSearchId(const CReplyReader* pReader)
{
    const CResultPage* pPage = TopPage(pReader);
    return pPage ? pPage->m_strSearchId : std::u16string();
}

int32_t GetTotalRecords(const CReplyReader* pReader)
{
    const CResultPage* pPage = TopPage(pReader);
    return pPage ? pPage->m_nTotalRecords : 0;
}

int32_t GetRecordingTrackCount(const CReplyReader* pReader)
{
    const CResultPage* pPage = TopPage(pReader);
    return pPage ? pPage->m_nRecordingTrackCount : 0;
}

bool IsPageCutShort(const CReplyReader* pReader)
{
    const CResultPage* pPage = TopPage(pReader);
    return pPage && pPage->m_nListedTracks > static_cast<int32_t>(pPage->m_tracks.size());
}

int32_t FindTrackOfRecording(const CReplyReader* pReader, int32_t nRow)
{
    int32_t nTrack = 0, nRecording = 0;
    return SplitRecordingIndex(pReader, nRow, nTrack, nRecording) ? nTrack : -1;
}

bool SplitRecordingIndex(const CReplyReader* pReader, int32_t nRow, int32_t& nTrack, int32_t& nRecording)
{
    const CResultPage* pPage = TopPage(pReader);
    // Past this check the page has a first track, which the next test reads. nTrack and nRecording
    // stay untouched when the result is false.
    if (!pPage || pPage->m_tracks.empty() || nRow < 0 || nRow >= pPage->m_nRecordingTrackCount)
        return false;
    // The first track speaks for the page: one read by ParseSingleTrack has a single row, so track
    // 0 is the answer.
    if (pPage->m_tracks[0].m_recordings.empty()) {
        nTrack = 0;
        nRecording = -1;
        return true;
    }
    // Walks the tracks and takes each one's recordings off the row. With one recording per track,
    // row 2 leaves 2 - 1 = 1 after track 0 and 1 - 1 = 0 after track 1; then 0 - 1 < 0 stops at
    // track 2, recording 0.
    int32_t nRest = nRow;
    for (size_t i = 0; i < pPage->m_tracks.size(); ++i) {
        auto nCount = static_cast<int32_t>(pPage->m_tracks[i].m_recordings.size());
        if (nRest - nCount < 0) {
            nTrack = static_cast<int32_t>(i);
            nRecording = nRest;
            return true;
        }
        nRest -= nCount;
    }
    return false;
}

std::u16string GetTrackId(const CReplyReader* pReader, int32_t nRow)
{
    return TrackText(pReader, nRow, &CTrackRecord::m_strTrackId);
}

std::u16string GetTrackName(const CReplyReader* pReader, int32_t nRow)
{
    return TrackText(pReader, nRow, &CTrackRecord::m_strTrackName);
}

std::u16string GetAlbumName(const CReplyReader* pReader, int32_t nRow)
{
    return TrackText(pReader, nRow, &CTrackRecord::m_strAlbumName);
}

std::u16string GetVideoUrl(const CReplyReader* pReader, int32_t nRow)
{
    return TrackText(pReader, nRow, &CTrackRecord::m_strVideoUrl);
}

std::u16string GetPreviewUrl(const CReplyReader* pReader, int32_t nRow)
{
    return TrackText(pReader, nRow, &CTrackRecord::m_strPreviewUrl);
}

std::u16string GetTrackArtistName(const CReplyReader* pReader, int32_t nRow)
{
    const CTrackRecord* pTrack = TrackOfRow(pReader, nRow);
    return pTrack && !pTrack->m_artists.empty() ? pTrack->m_artists[0].m_strArtistName : std::u16string();
}

std::u16string GetAlbumImageUrl(const CReplyReader* pReader, int32_t nRow)
{
    // A row without a picture gives an empty text, which MakePictureUrl returns unchanged instead
    // of making a bare ".png" of it.
    return MakePictureUrl(TrackText(pReader, nRow, &CTrackRecord::m_strAlbumImage));
}

std::u16string GetRecordingId(const CReplyReader* pReader, int32_t nRow)
{
    return RecordingText(pReader, nRow, &CRecordingRecord::m_strRecordingId);
}

std::u16string GetRecordingFullUrl(const CReplyReader* pReader, int32_t nRow)
{
    return RecordingText(pReader, nRow, &CRecordingRecord::m_strFullUrl);
}

std::u16string GetRecordingMatchedUrl(const CReplyReader* pReader, int32_t nRow)
{
    return RecordingText(pReader, nRow, &CRecordingRecord::m_strMatchedUrl);
}

std::u16string GetRecordingUserName(const CReplyReader* pReader, int32_t nRow)
{
    const CRecordingRecord* pRecording = RecordingOfRow(pReader, nRow);
    // m_strFirst is the username and m_strSecond the picture's address, in the order in which
    // ReadRecording fills them.
    return pRecording && !pRecording->m_users.empty() ? pRecording->m_users[0].m_strFirst : std::u16string();
}

std::u16string GetRecordingUserImageUrl(const CReplyReader* pReader, int32_t nRow)
{
    const CRecordingRecord* pRecording = RecordingOfRow(pReader, nRow);
    if (!pRecording || pRecording->m_users.empty())
        return std::u16string();
    return MakePictureUrl(pRecording->m_users[0].m_strSecond);
}

std::u16string MakePictureUrl(const std::u16string& url)
{
    if (url.empty())
        return url;
    // Only the path names the file: it begins after the host and ends at the query or the
    // fragment.
    size_t nPathEnd = url.find_first_of(u"?#");
    if (nPathEnd == std::u16string::npos)
        nPathEnd = url.size();
    size_t nPathStart = 0;
    size_t nAuthority = url.find(u"://");
    // A "://" beyond the path's end belongs to a query or fragment and is not taken for the
    // scheme's. A text that starts with "//" has a host but no scheme; with neither mark,
    // everything up to nPathEnd is path.
    if (nAuthority != std::u16string::npos && nAuthority < nPathEnd)
        nAuthority += 3;
    else if (url.compare(0, 2, u"//") == 0)
        nAuthority = 2;
    else
        nAuthority = std::u16string::npos;
    if (nAuthority != std::u16string::npos) {
        nPathStart = url.find(u'/', nAuthority);
        // A URL without a path names no file.
        if (nPathStart == std::u16string::npos || nPathStart > nPathEnd)
            return url;
    }
    std::u16string_view path(url.data() + nPathStart, nPathEnd - nPathStart);
    size_t nDot = path.rfind(u'.');
    size_t nSlash = path.rfind(u'/');
    std::u16string result = url.substr(0, nPathStart);
    // A dot before the last slash sits in a folder name, not in an extension: "/v1.2/cover" has
    // its dot at 3 and its slash at 5 and becomes "/v1.2/cover.png". In "/img/a.jpg?v=1.2" the dot
    // at 6 follows the slash at 4, which gives "/img/a.png?v=1.2".
    if (nDot == std::u16string_view::npos || (nSlash != std::u16string_view::npos && nSlash > nDot))
        result += path;
    else
        result += path.substr(0, nDot);
    result += u".png";
    // Without a query or fragment nPathEnd equals the length, and substr gives an empty view
    // there.
    result += std::u16string_view(url).substr(nPathEnd);
    return result;
}
