#pragma once
// The reply of the update check (root "brenvik"): an offer in the root's attributes, the
// server's limits for grab recordings and four feature switches under
// "update_information". The reader keeps the offer until the next check replaces it.

#include "service/ReplyReader.h"

// Reads exactly the given bytes. An error reply leaves its server message pending; a
// "no-update" child ends the reading before anything is stored. Otherwise the limits
// (each clamped to 5..30) and the switches present are stored in the settings. 1 when an
// offer was read: the root's message_url is an http or https URL with a host.
int32_t ParseUpdateReply(CReplyReader& reader, const BYTE* pData, int32_t nLength);
// The offer's message_url, the package's address; empty without an offer.
std::u16string GetUpdateUrl(const CReplyReader& reader);
void ClearUpdateMessage(CReplyReader& reader);
