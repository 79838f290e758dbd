#pragma once
// The item the user opened from a list: a track and the user recording that matched it.
// The user model keeps the current one and a history of copies.

#include <string>

struct CItemRecord {
    // Which preview the item plays: 0 the matched part of the user recording, 1 the full
    // user recording, 2 the track preview.
    int m_nPreviewKind { 0 };
    std::u16string m_strAlbumPictureUrl;
    std::u16string m_strSavedUserPictureUrl;
    std::u16string m_strMatchedUrl;
    std::u16string m_strTrackPreviewUrl;
    std::u16string m_strFullUrl;
    std::u16string m_strVideoUrl;
    std::u16string m_strTrackName;
    std::u16string m_strArtistName;
    std::u16string m_strAlbumName;
    std::u16string m_strTrackId;
    std::u16string m_strRecordingId;
    int m_nRecordingsRow { -1 };
    int m_nPlaylistRow { -1 };
};
