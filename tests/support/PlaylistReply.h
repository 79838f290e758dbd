#pragma once

// A user's playlist as the service sends it: one track a row, "Song 1" to "Song N" by
// "Artist 1" to "Artist N", each with the user's recording of it.

#include <string>

namespace testsupport {

struct PlaylistShape {
    int nRows { 0 };
    // total_records on the root; the list's own length is its count otherwise.
    bool bTotal { true };
    // Where the recordings' full_url points, up to the row's number.
    const char* pszUrlStem { "http://127.0.0.1:9/f" };
};

inline std::string PlaylistReply(const PlaylistShape& shape)
{
    std::string xml = shape.bTotal ? "<brenvik total_records=\"" + std::to_string(shape.nRows) + "\"><tracks>"
                                   : std::string("<brenvik><tracks>");
    for (int i = 1; i <= shape.nRows; ++i) {
        std::string const n = std::to_string(i);
        xml += "<track track_id=\"t" + n + "\" track_name=\"Song " + n + "\" album_name=\"Album " + n
            + "\"><artists><artist artist_name=\"Artist " + n + "\"/></artists><recordings><recording recording_id=\"r" + n
            + "\" full_url=\"" + shape.pszUrlStem + n + ".mp3\"><users><user username=\"alice\"/></users></recording>"
            + "</recordings></track>";
    }
    return xml + "</tracks></brenvik>";
}

} // namespace testsupport
