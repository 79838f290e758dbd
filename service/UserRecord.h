#pragma once
// One user of the service as the detail views show it: what the user-information reply
// says, and the user's playlist and recordings as result pages. The user model keeps the
// current user and the users of its item history.

#include "service/ReplyReader.h"

#include <string>

class CUserRecord : public CRefCounted {
public:
    // The key of the user requests.
    std::u16string m_strUserName;
    // The user-information reply leaves it and the three extra texts empty.
    std::u16string m_strDisplayName;
    std::u16string m_strExtraText1;
    std::u16string m_strExtraText2;
    // user_primary_image, asked for as PNG.
    std::u16string m_strPictureUrl;
    std::u16string m_strExtraText3;
    std::u16string m_strHomepageUrl;
    CReplyReader m_playlist;
    CReplyReader m_recordings;
    // Once a reply was read, later requests of the same user answer from it.
    uint8_t m_bInformationLoaded { 0 };
    uint8_t m_bPlaylistLoaded { 0 };
    uint8_t m_bRecordingsLoaded { 0 };
    int32_t m_nRecordingsTotal { 0 };
    int32_t m_nPlaylistTotal { 0 };
};
