#pragma once
// Search replies for the views' tests, written the way the service writes a track list:
// each row a track with its first recording and that recording's user.

#include <string>
#include <vector>

namespace searchtest {

struct ReplyRow {
    std::string m_strName;
    // Empty: the track has no preview, the recording no matched part or no full recording.
    std::string m_strPreviewUrl;
    std::string m_strMatchedUrl;
    std::string m_strFullUrl;
    std::string m_strUser { "singer" };
};

// A track list reply of the rows with the total the page reports.
inline std::string TrackListReply(const std::vector<ReplyRow>& rows, int nTotal)
{
    std::string xml = "<brenvik search_id=\"s-1\" total_records=\"" + std::to_string(nTotal) + "\" records_start=\"1\" records_end=\""
        + std::to_string(rows.size()) + "\"><tracks>";
    int nIndex = 0;
    for (const ReplyRow& row : rows) {
        std::string const n = std::to_string(nIndex++);
        xml += "<track track_id=\"t" + n + "\" album_id=\"a" + n + "\" track_name=\"" + row.m_strName + "\" album_name=\"Album " + n
            + "\" audio_preview_url=\"" + row.m_strPreviewUrl + "\" video_url=\"http://svc/videos/" + n
            + "\" album_primary_image=\"http://svc/pictures/album/a" + n + ".jpg\">"
            + "<artists><artist artist_id=\"ar" + n + "\" artist_name=\"Artist " + n + "\"/></artists>"
            + "<recordings><recording recording_id=\"r" + n + "\" full_url=\"" + row.m_strFullUrl + "\" matched_url=\""
            + row.m_strMatchedUrl + "\"><users><user username=\"" + row.m_strUser
            + "\" user_primary_image=\"http://svc/pictures/user/" + row.m_strUser + ".jpg\"/></users></recording></recordings></track>";
    }
    return xml + "</tracks></brenvik>";
}

// Rows "Track 0" to "Track n-1", each with a preview, a matched part and a full recording.
inline std::vector<ReplyRow> PlayableRows(int nCount)
{
    std::vector<ReplyRow> rows;
    for (int i = 0; i < nCount; ++i) {
        std::string const n = std::to_string(i);
        rows.push_back({ "Track " + n, "http://svc/previews/p" + n + ".mp3", "http://svc/previews/m" + n + ".mp3",
            "http://svc/previews/f" + n + ".mp3" });
    }
    return rows;
}

} // namespace searchtest
