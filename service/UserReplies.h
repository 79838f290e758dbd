#pragma once
// The readers of the user model's replies: a user's information, a track's videos, its
// buy links and its lyrics link. Each reads exactly the given bytes of a body under the
// root "brenvik" and returns 1 on success, 0 on failure. A failed reply leaves its own
// server message pending (TakeServerMessage), or none: text that is not XML, a missing
// element without an error part, and a link reply that found nothing carry none.

#include "service/ReplyReader.h"

class CUserRecord;

// The element "user_information": the homepage and the picture URL (asked for as PNG);
// the display name and the three extra texts are emptied.
int32_t ParseUserInformation(const BYTE* pData, int32_t nLength, CUserRecord& user);
// The "video" children of "videos"; none is a success.
int32_t ParseVideos(CReplyReader& reader, const BYTE* pData, int32_t nLength);
// The "buy_link" children of "buy_links"; a lone link with the status "not-found" fails.
int32_t ParseBuyLinks(CReplyReader& reader, const BYTE* pData, int32_t nLength);
// The element "lyrics_link"; the status "not-found" or an empty url fails.
int32_t ParseLyricsLink(CReplyReader& reader, const BYTE* pData, int32_t nLength);

// The status of a link that the service looked for and did not find.
bool IsLinkNotFound(const std::u16string& status);

// Texts of entry i; empty for an entry the reader does not hold.
std::u16string GetVideoLink(const CReplyReader* pReader, int32_t i);
std::u16string GetBuyLinkUrl(const CReplyReader* pReader, int32_t i);
std::u16string GetBuyLinkStoreName(const CReplyReader* pReader, int32_t i);
std::u16string GetLyricsLinkUrl(const CReplyReader* pReader, int32_t i);
