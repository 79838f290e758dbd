/*
 * A server message passes from a parsed reply document, through one process-wide record, to the
 * message page. ReadServerMessage fills the record and raises its pending flag; TakeServerMessage
 * copies it out and lowers the flag, so a message is handled once. HandleServerCommand then
 * derives title, link and forced flag from the command word, and ShowServerMessage writes them to
 * the application model before it rebuilds the view.
 */
#include "service/ServerReply.h"

#include "catalogue/VirekoStrings.h"
#include "service/AppModel.h"
#include "service/ReplyReader.h"
#include "service/ServiceHost.h"
#include "shell/Resources.h"

#include <tinyxml.h>

#include <cstring>

namespace {

constexpr uint32_t KOREAN_ROW = 18;
constexpr const WCHAR* KOREAN_TEXT = u"녹음길이가 너무 짧습니다. 5초 이상 녹음 해 주세요.";

constexpr int32_t TITLE_MESSAGE = 82;
constexpr int32_t TITLE_LINK = 83;
constexpr int32_t TITLE_FORCED_LINK = 84;

// Just these two spellings match; "SERVERMESSAGE", for example, counts as an unknown command.
bool IsOneOf(const std::u16string& command, const WCHAR* pszLower, const WCHAR* pszUpper)
{
    return command == pszLower || command == pszUpper;
}

} // namespace

CServerReply& GetPendingServerReply()
{
    static CServerReply s_pending;
    return s_pending;
}

bool IsErrorMessageType(const char* pszType)
{
    return pszType
        && (std::strcmp(pszType, "error") == 0 || std::strcmp(pszType, "error_query") == 0
            || std::strcmp(pszType, "error_busy") == 0);
}

void ReadServerMessage(const TiXmlDocument& document)
{
    // Everything is reset first, so a document without an error leaves nothing pending and no link
    // of an earlier message survives.
    CServerReply& pending = GetPendingServerReply();
    pending.m_strText.clear();
    pending.m_strCommand.clear();
    pending.m_strUrl.clear();
    pending.m_bForced = 0;
    pending.m_bPending = 0;

    if (const TiXmlElement* pRoot = document.FirstChildElement("brenvik")) {
        // The root's attributes win: when they report an error, an "error" child is not looked at,
        // and the link stays empty and the forced flag 0.
        if (IsErrorMessageType(pRoot->Attribute("message_type"))) {
            pending.m_strCommand = ReadAttributeValue(pRoot, "message_persistence");
            pending.m_strText = ReadAttributeText(pRoot, "message_text");
            pending.m_bPending = 1;
        } else if (const TiXmlElement* pError = pRoot->FirstChildElement("error")) {
            pending.m_strCommand = ReadAttributeValue(pError, "type");
            pending.m_strText = ReadAttributeText(pError, "display_text");
            pending.m_strUrl = ReadAttributeValue(pError, "url");
            const char* pszRequired = pError->Attribute("required");
            // The first letter alone decides: "true" and "T" give 1, while "1", "yes" or a missing
            // attribute give 0.
            pending.m_bForced = pszRequired && (pszRequired[0] == 't' || pszRequired[0] == 'T') ? 1 : 0;
            pending.m_bPending = 1;
        }
    }

    if (*GetLanguageIndex() == KOREAN_ROW)
        pending.m_strText = KOREAN_TEXT;
}

// The strings stay behind until the next ReadServerMessage; the flag alone decides whether they
// count.
void ClearServerMessage() { GetPendingServerReply().m_bPending = 0; }

int32_t TakeServerMessage(CServerReply& reply)
{
    CServerReply& pending = GetPendingServerReply();
    if (!pending.m_bPending)
        return 0;
    reply.m_strCommand = pending.m_strCommand;
    reply.m_strText = pending.m_strText;
    reply.m_strUrl = pending.m_strUrl;
    reply.m_bForced = pending.m_bForced;
    pending.m_bPending = 0;
    return 1;
}

int32_t HandlePendingServerMessage()
{
    CServerReply reply;
    if (!TakeServerMessage(reply))
        return 0;
    HandleServerCommand(reply, 0);
    return 1;
}

void HandleServerCommand(const CServerReply& reply, int32_t bInUpdateCheck)
{
    const std::u16string& command = reply.m_strCommand;
    int32_t nTitle = TITLE_MESSAGE;
    std::u16string url = reply.m_strUrl;
    uint8_t bForced = reply.m_bForced;
    if (IsOneOf(command, u"serverMessage", u"ServerMessage")) {
        if (!url.empty())
            nTitle = bForced ? TITLE_FORCED_LINK : TITLE_LINK;
    } else if (bInUpdateCheck) {
        // During an update check other commands end here, which also keeps such a reply from
        // starting another check.
        return;
    } else if (IsOneOf(command, u"checkForUpdate", u"CheckForUpdate")) {
        url.clear();
        bForced = 1;
        if (CServiceHost* pHost = GetServiceHost())
            pHost->StartUpdateCheck(0);
    } else if (IsOneOf(command, u"exit", u"Exit")) {
        url.clear();
        bForced = 1;
    }
    // An unknown command, such as a persistence value, arrives here with title 82 and its link and
    // forced flag unchanged.
    ShowServerMessage(GetResourceString(nTitle), reply.m_strText, bForced, url);
}

void ShowServerMessage(const std::u16string& title, const std::u16string& text, uint8_t bForced,
                       const std::u16string& url)
{
    CServiceHost* pHost = GetServiceHost();
    CAppModel* pModel = GetAppModel();
    if (!pHost || !pModel)
        return;
    *GetMessageTitle() = title;
    *GetMessageText() = text;
    *GetMessageUrl() = url;
    *GetMessageSetFlag() = 1;
    *GetMessageForcedFlag() = bForced;

    // Read before the rebuild below, which replaces the current view.
    int32_t nView = pHost->GetCurrentViewId();
    switch (nView) {
    case EViewRecorder:
    case EViewResults:
    case EViewSettings:
    case EViewTerms:
    case EViewSearchLanguage:
    case EViewUserRecordings:
    case EViewUserPlaylist:
    case EViewHelp:
    case EViewAbout:
    case EViewAppLanguage:
        // Leaving the message page comes back here.
        pHost->PushHistory(nView);
        break;
    case EViewRecordingDetails:
    case EViewTrackDetails:
    case EViewUserInfo:
        pHost->StopPreview();
        break;
    default:
        break;
    }
    // ShowView would do nothing if the message page were already current, and a second message
    // would not appear.
    pHost->RebuildView(EViewServerMessage);
}
