#pragma once
// A message from the server in a reply that is not what was asked for: a text to show,
// perhaps with a link, and a command (show, exit, check for an update). The readers leave
// it pending in one process-wide record; the code that sent the request takes it and
// hands it on. UI thread only.

#include "platform/core/types.h"

#include <string>

class TiXmlDocument;

// Replies from 300 on are the service's or a proxy's error pages, never results.
inline constexpr int32_t HTTP_FIRST_FAILED_STATUS = 300;

struct CServerReply {
    // 1 while a message is waiting to be taken (only in the process-wide record).
    uint8_t m_bPending { 0 };
    // The command word, or the persistence value of an error reply.
    std::u16string m_strCommand;
    std::u16string m_strText;
    std::u16string m_strUrl;
    // The message must be acted on.
    uint8_t m_bForced { 0 };
};

// The process-wide pending reply.
CServerReply& GetPendingServerReply();

// Fills the pending reply from a reply document: the root's error attributes
// (message_type "error", "error_query" or "error_busy") or its "error" element. With the
// Korean interface the text is always the fixed Korean one.
void ReadServerMessage(const TiXmlDocument& document);
// Nothing pending any more (a reply was read as what was asked for).
void ClearServerMessage();
// When a message is pending: copies it into reply, consumes it and returns 1, so that it
// is never shown again for a later failure; else 0.
int32_t TakeServerMessage(CServerReply& reply);
// Takes the pending message, if any, and handles it as the reply of a request outside an
// update check; 1 when there was one.
int32_t HandlePendingServerMessage();
// Chooses the title and shows the message page. bInUpdateCheck is 1 only for the reply of
// an update check, which shows server messages and nothing else.
void HandleServerCommand(const CServerReply& reply, int32_t bInUpdateCheck);
// Stores the message in the application model and shows the message page (view 16) afresh.
void ShowServerMessage(const std::u16string& title, const std::u16string& text, uint8_t bForced,
                       const std::u16string& url);

// "error", "error_query" or "error_busy", compared exactly.
bool IsErrorMessageType(const char* pszType);
