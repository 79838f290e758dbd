#pragma once
// The table of the program's pictures (resources/images/images.csv) as the image tests
// read it, and PNG decoding through Debian's libpng for checking what the build packed.

#include <png.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace imagetable {

// How a row's resource serves an image id: for both values of property 0, or only while
// property 0 is not 0 (the first resource of a pair), or only while it is 0 (the second).
enum class Use { Both, First, Second };

struct Row {
    std::string type; // "RCDATA" or "IIMAGE"
    int id { 0 };
    std::vector<std::pair<int, Use>> images;
    int width { 0 };
    int height { 0 };
    bool opaque { false };
    std::string theme, orientation, corner, part, state, art;
};

inline std::vector<std::string> SplitCsvLine(const std::string& line)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"')
                fields.back() += line[++i];
            else if (c == '"')
                quoted = false;
            else
                fields.back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

inline std::vector<Row> Read(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::string line;
    std::getline(in, line);
    std::vector<std::string> header = SplitCsvLine(line);
    std::vector<Row> rows;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        std::vector<std::string> f = SplitCsvLine(line);
        if (f.size() != header.size())
            throw std::runtime_error("bad row: " + line);
        std::map<std::string, std::string> v;
        for (size_t i = 0; i < f.size(); ++i)
            v[header[i]] = f[i];
        Row row;
        row.type = v["type"];
        row.id = std::stoi(v["id"]);
        std::istringstream uses(v["images"]);
        for (std::string use; uses >> use;) {
            if (use == "-")
                continue;
            auto colon = use.find(':');
            Use kind = colon == std::string::npos ? Use::Both : use.substr(colon + 1) == "1" ? Use::First : Use::Second;
            row.images.emplace_back(std::stoi(use.substr(0, colon)), kind);
        }
        row.width = std::stoi(v["width"]);
        row.height = std::stoi(v["height"]);
        row.opaque = v["alpha"] == "opaque";
        row.theme = v["theme"];
        row.orientation = v["orientation"];
        row.corner = v["corner"];
        row.part = v["part"];
        row.state = v["state"];
        row.art = v["art"];
        rows.push_back(std::move(row));
    }
    return rows;
}

inline const std::vector<Row>& Table()
{
    static const std::vector<Row> rows = Read(VIREKO_SOURCE_DIR "/resources/images/images.csv");
    return rows;
}

// The image ids drawn opaque (alpha flag 0), as the catalogue lists them.
inline const std::set<int>& OpaqueImageIds()
{
    static const std::set<int> ids = { 6, 7, 8, 9, 14, 23, 32, 210, 251, 260, 269, 287, 296, 305, 314, 337, 346, 355, 364, 373 };
    return ids;
}

// The RCDATA resource of an image id for a value of property 0, from the table; 0 when the
// table has none.
inline int ResourceOf(int nImageId, int nProperty0)
{
    for (const Row& row : Table()) {
        if (row.type != "RCDATA")
            continue;
        for (auto [image, use] : row.images)
            if (image == nImageId
                && (use == Use::Both || (use == Use::First) == (nProperty0 != 0)))
                return row.id;
    }
    return 0;
}

struct Picture {
    bool ok { false };
    int width { 0 };
    int height { 0 };
    bool alphaChannel { false };
    std::vector<uint8_t> rgba;

    bool HasTransparency() const
    {
        for (size_t i = 3; i < rgba.size(); i += 4)
            if (rgba[i] != 0xFF)
                return true;
        return false;
    }
};

inline Picture Decode(const void* pData, size_t nSize)
{
    Picture picture;
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, pData, nSize))
        return picture;
    picture.alphaChannel = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return picture;
    }
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.ok = true;
    return picture;
}

} // namespace imagetable
