/*
 * Turns the XML bodies of four replies into records and reads single texts back out of them. Each
 * parser has FindReplyElement locate its element and fills its target only when that succeeds. The
 * three list parsers empty their list beforehand, so a failure leaves it empty instead of showing
 * an earlier reply's entries. The getters share EntryText, which does the range checks for them.
 */
#include "service/UserReplies.h"

#include "service/ReplyDocument.h"
#include "service/ServerReply.h"
#include "service/UserRecord.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdint>

namespace {

// The reader's element of the reply, or none. Whatever an earlier reply left pending is
// dropped first, so that a failure here hands on only this reply's own message.
const TiXmlElement* FindReplyElement(CReplyDocument& document, const BYTE* pData, int32_t nLength,
                                     const char* pszName)
{
    GetPendingServerReply() = CServerReply {};
    // Text that does not parse returns before ReadServerMessage, so no message is pending then.
    if (!ParseReplyDocument(document, ReplyText(pData, nLength)))
        return nullptr;
    const TiXmlElement* pRoot = document.FirstChildElement("brenvik");
    const TiXmlElement* pElement = pRoot ? pRoot->FirstChildElement(pszName) : nullptr;
    // The message is looked for only when the wanted element is missing, which includes a reply
    // with another root.
    if (!pElement)
        ReadServerMessage(document);
    // The element belongs to the document's tree, which is why the caller supplies the document
    // and has to keep it alive while reading.
    return pElement;
}

int32_t ReadInt(const TiXmlElement* pElement, const char* pszName)
{
    int nValue = 0;
    // A missing attribute and one that is not a number both give 0, so callers cannot tell them
    // from a real 0.
    return pElement->QueryIntAttribute(pszName, &nValue) == TIXML_SUCCESS ? nValue : 0;
}

float ReadFloat(const TiXmlElement* pElement, const char* pszName)
{
    double dValue = 0.0;
    // Read as a double and then narrowed; the fallback is 0 as in ReadInt.
    return pElement->QueryDoubleAttribute(pszName, &dValue) == TIXML_SUCCESS ? static_cast<float>(dValue) : 0.0f;
}

CVideoRecord ReadVideo(const TiXmlElement* pVideo)
{
    CVideoRecord video;
    video.m_strVideo = ReadAttributeValue(pVideo, "video");
    video.m_strTitle = ReadAttributeText(pVideo, "title");
    video.m_strDescription = ReadAttributeText(pVideo, "description");
    video.m_strCreated = ReadAttributeValue(pVideo, "created");
    video.m_nViewsCount = ReadInt(pVideo, "views_count");
    video.m_fRatingAverage = ReadFloat(pVideo, "rating_average");
    video.m_nDuration = ReadInt(pVideo, "duration");
    // Without a "thumbnails" element the list simply stays empty.
    if (const TiXmlElement* pThumbnails = pVideo->FirstChildElement("thumbnails"))
        for (const TiXmlElement* pThumbnail : ChildElements(pThumbnails, "thumbnail"))
            video.m_thumbnails.push_back({ ReadAttributeValue(pThumbnail, "url"), ReadAttributeValue(pThumbnail, "time") });
    return video;
}

template <class TEntry, class Field>
std::u16string EntryText(const std::vector<TEntry>* pEntries, int32_t i, Field field)
{
    // The test for a negative index has to precede the cast, which would turn -1 into a huge
    // number. With two entries, index 1 gives the second, while 2 and -1 give an empty text.
    if (!pEntries || i < 0 || static_cast<size_t>(i) >= pEntries->size())
        return std::u16string();
    return (*pEntries)[static_cast<size_t>(i)].*field;
}

} // namespace

// The comparison is exact, so case and surrounding blanks matter.
bool IsLinkNotFound(const std::u16string& status) { return status == u"not-found"; }

int32_t ParseUserInformation(const BYTE* pData, int32_t nLength, CUserRecord& user)
{
    CReplyDocument document;
    const TiXmlElement* pInformation = FindReplyElement(document, pData, nLength, "user_information");
    if (!pInformation)
        return 0;
    // Nothing is written before this point, so after a failure the record keeps its earlier
    // values. Setting m_bInformationLoaded is left to the caller.
    user.m_strHomepageUrl = ReadAttributeValue(pInformation, "homepage_url");
    user.m_strPictureUrl = MakePictureUrl(ReadAttributeValue(pInformation, "user_primary_image"));
    user.m_strDisplayName.clear();
    user.m_strExtraText1.clear();
    user.m_strExtraText2.clear();
    user.m_strExtraText3.clear();
    return 1;
}

int32_t ParseVideos(CReplyReader& reader, const BYTE* pData, int32_t nLength)
{
    reader.ClearVideos();
    CReplyDocument document;
    const TiXmlElement* pVideos = FindReplyElement(document, pData, nLength, "videos");
    if (!pVideos)
        return 0;
    for (const TiXmlElement* pVideo : ChildElements(pVideos, "video"))
        reader.m_videos.push_back(ReadVideo(pVideo));
    // The count comes from the document's list length and not from the size of m_videos. It is
    // capped before the cast, because a wider long could exceed int32_t.
    reader.m_nVideoCount = static_cast<int32_t>(std::min<long>(document.Length(EReplyList::Videos).nEntries, INT32_MAX));
    return 1;
}

int32_t ParseBuyLinks(CReplyReader& reader, const BYTE* pData, int32_t nLength)
{
    reader.ClearBuyLinks();
    CReplyDocument document;
    const TiXmlElement* pLinks = FindReplyElement(document, pData, nLength, "buy_links");
    if (!pLinks)
        return 0;
    // The fields are filled by position, and the getters depend on it: the url is m_strFirst, the
    // store name m_strFourth and the status m_strFifth.
    for (const TiXmlElement* pLink : ChildElements(pLinks, "buy_link"))
        reader.m_buyLinks.push_back({ ReadAttributeValue(pLink, "url"), ReadAttributeText(pLink, "url_title"),
                                      ReadAttributeValue(pLink, "store"), ReadAttributeText(pLink, "store_name"),
                                      ReadAttributeValue(pLink, "status") });
    // Only a lone entry is tested: two links are kept even if one is "not-found", and an empty
    // "buy_links" element succeeds with no links.
    if (reader.m_buyLinks.size() == 1 && IsLinkNotFound(reader.m_buyLinks[0].m_strFifth)) {
        reader.ClearBuyLinks();
        return 0;
    }
    return 1;
}

int32_t ParseLyricsLink(CReplyReader& reader, const BYTE* pData, int32_t nLength)
{
    reader.ClearLyricsLinks();
    CReplyDocument document;
    const TiXmlElement* pLink = FindReplyElement(document, pData, nLength, "lyrics_link");
    if (!pLink)
        return 0;
    // Built as a local, so a link that fails the test below never reaches the reader.
    CUserEntry link { ReadAttributeValue(pLink, "url"), ReadAttributeValue(pLink, "status") };
    // A link without its address is as good as none.
    if (IsLinkNotFound(link.m_strSecond) || link.m_strFirst.empty())
        return 0;
    // The list was emptied above, so it holds exactly this one link, at index 0.
    reader.m_lyricsLinks.push_back(std::move(link));
    return 1;
}

std::u16string GetVideoLink(const CReplyReader* pReader, int32_t i)
{
    // A null reader is passed on as a null list, for which EntryText returns an empty text.
    return EntryText(pReader ? &pReader->m_videos : nullptr, i, &CVideoRecord::m_strVideo);
}

std::u16string GetBuyLinkUrl(const CReplyReader* pReader, int32_t i)
{
    return EntryText(pReader ? &pReader->m_buyLinks : nullptr, i, &CFiveStringRecord::m_strFirst);
}

std::u16string GetBuyLinkStoreName(const CReplyReader* pReader, int32_t i)
{
    return EntryText(pReader ? &pReader->m_buyLinks : nullptr, i, &CFiveStringRecord::m_strFourth);
}

std::u16string GetLyricsLinkUrl(const CReplyReader* pReader, int32_t i)
{
    return EntryText(pReader ? &pReader->m_lyricsLinks : nullptr, i, &CUserEntry::m_strFirst);
}
