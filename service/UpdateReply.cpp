#include "service/UpdateReply.h"

#include "service/AppModel.h"
#include "service/ReplyDocument.h"
#include "service/ServerReply.h"
#include "service/Settings.h"
#include "service/UrlBuilder.h"
#include "shell/basetypes.h"

#include <tinyxml.h>

#include <algorithm>

namespace {

constexpr int LIMIT_LOW = 5;
constexpr int LIMIT_HIGH = 30;

void StoreLimit(const TiXmlElement* pGrab, const char* pszName, const WCHAR* pszSetting)
{
    int nValue = 0;
    if (pGrab->QueryIntAttribute(pszName, &nValue) == TIXML_SUCCESS)
        SetSettingDword(pszSetting, static_cast<DWORD>(std::clamp(nValue, LIMIT_LOW, LIMIT_HIGH)));
}

void StoreSwitch(const TiXmlElement* pInformation, const char* pszName, void (*pfnSet)(DWORD))
{
    const TiXmlElement* pElement = pInformation->FirstChildElement(pszName);
    int nValue = 0;
    if (pElement && pElement->QueryIntAttribute("enabled", &nValue) == TIXML_SUCCESS)
        pfnSet(nValue != 0 ? 1 : 0);
}

} // namespace

int32_t ParseUpdateReply(CReplyReader& reader, const BYTE* pData, int32_t nLength)
{
    // What an earlier reply left pending is not this reply's to hand on.
    ClearServerMessage();
    CReplyDocument document;
    if (!ParseReplyDocument(document, ReplyText(pData, nLength)))
        return 0;
    if (IsFailedReply(document)) {
        ReadServerMessage(document);
        return 0;
    }
    const TiXmlElement* pRoot = document.FirstChildElement("brenvik");
    if (pRoot->FirstChildElement("no-update"))
        return 0;

    reader.m_pUpdateMessage = std::make_unique<CFiveStringRecord>();
    int32_t nResult = 0;
    // The package is fetched by the HTTP core and, once its signature verifies, installed:
    // only an address the core fetches (plain http with a host) is an offer at all, so that
    // the user is never asked about an update that can only fail.
    std::u16string url = ReadAttributeValue(pRoot, "message_url");
    if (!pRoot->Attribute("message_url")) {
        // No address, no offer.
    } else if (!IsHttpUrlWithHost(url)) {
        DebugLog(u"[VIREKO] Update offer ignored: its package address is no http address with a host, the only kind "
                 u"fetched here: %s\n",
                 url.c_str());
    } else {
        CFiveStringRecord& offer = *reader.m_pUpdateMessage;
        offer.m_strFirst = ReadAttributeValue(pRoot, "message_type");
        offer.m_strSecond = ReadAttributeText(pRoot, "message_text");
        offer.m_strThird = ReadAttributeValue(pRoot, "message_persistence");
        offer.m_strFourth = ReadAttributeValue(pRoot, "message_id");
        offer.m_strFifth = url;
        nResult = 1;
    }

    if (const TiXmlElement* pInformation = pRoot->FirstChildElement("update_information")) {
        if (const TiXmlElement* pGrab = pInformation->FirstChildElement("grab")) {
            StoreLimit(pGrab, "minimum_search_length", u"minimum_search_length");
            StoreLimit(pGrab, "maximum_search_length", u"maximum_search_length");
        }
        StoreSwitch(pInformation, "license_logo", SetIsAMG);
        StoreSwitch(pInformation, "videos", SetIsVideo);
        StoreSwitch(pInformation, "previews", SetIsPreview);
        StoreSwitch(pInformation, "lyrics_search", SetIsLyrics);
    }
    return nResult;
}

std::u16string GetUpdateUrl(const CReplyReader& reader)
{
    return reader.m_pUpdateMessage ? reader.m_pUpdateMessage->m_strFifth : std::u16string();
}

void ClearUpdateMessage(CReplyReader& reader) { reader.m_pUpdateMessage.reset(); }
