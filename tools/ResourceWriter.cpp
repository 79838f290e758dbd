/*
 * Turns text entries and files into one binary container of typed, numbered resources. The line
 * readers split and check each entry and hand it to a CResourceWriter, whose two maps gather the
 * content of all input files. Build packs the strings into blocks and lays out header, directory
 * and payloads, and WriteFile puts the result on disk. It stores only what the maps hold at that
 * moment, so inputs have to be read first. Failures travel back as false with a message, to which
 * the reading loop adds path and line.
 */
#include "tools/ResourceWriter.h"

#include "platform/core/text.h"
#include "platform/storage/resource_format.h"
#include "platform/storage/resources.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace tools {

namespace {

namespace fmt = platform::resources::format;

// Appends the low byte first, so 0x1234 becomes 34 12. Bits above the lowest 16 are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// Overwrites four bytes that must already exist, where Put32 appends. Build needs this for
// directory entries, whose offsets are known only once the payloads are placed.
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The length prefix counts UTF-16 units, not bytes or characters, and no terminator follows. A
// text may therefore contain zero characters, but must not exceed 65535 units, which AddString
// checks.
void PutText(std::vector<uint8_t>& out, const std::u16string& text)
{
    Put16(out, static_cast<uint32_t>(text.size()));
    for (char16_t c : text)
        Put16(out, c);
}

std::string Located(const std::string& path, int nLine, const std::string& message)
{
    return path + ":" + std::to_string(nLine) + ": " + message;
}

// Drops '\r' only at the end, which lets files with CRLF line ends parse like those with LF. The
// result is a view into the caller's text and must not outlive it.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Accepts plain decimal digits only: no sign, no blanks, no empty text. On failure value may
// already have been changed.
bool ParseNumber(std::string_view text, uint32_t nMax, uint32_t& value)
{
    // Nine digits reach at most 999999999, which fits in 32 bits, so the loop cannot overflow
    // before the result is compared with nMax.
    if (text.empty() || text.size() > 9)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return value <= nMax;
}

// Strict UTF-8: what does not survive a round trip was not valid.
bool DecodeUtf8(std::string_view text, std::u16string& out)
{
    out = platform::Utf8ToUtf16(text);
    return platform::Utf16ToUtf8(out) == text;
}

bool ReadLines(const std::string& path, std::vector<std::string>& lines, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be opened";
        return false;
    }
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        // A UTF-8 byte order mark is dropped from the first line only; left in place, it would
        // become part of the first entry's head and make it unreadable.
        if (first && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        first = false;
        lines.push_back(line);
    }
    return true;
}

// Splits "<head> = <text>": head and text, or false when there is no " = ".
bool SplitEntry(std::string_view line, std::string_view& head, std::string_view& value)
{
    // The first '=' divides the line and later ones belong to the text: "7 = a=b" gives head "7"
    // and value "a=b". Blanks around the value are lost, which is why a text needs \s to keep one
    // at either end.
    auto eq = line.find('=');
    if (eq == std::string_view::npos)
        return false;
    head = Trim(line.substr(0, eq));
    value = line.substr(eq + 1);
    if (!value.empty() && value.front() == ' ')
        value.remove_prefix(1);
    value = Trim(value);
    return true;
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& data)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// "res/app.txt" gives "res" and a bare "app.txt" gives ".". A file directly under the root gives
// an empty string, which still works because the caller puts "/" between folder and file name.
std::string FolderOf(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Writes a 16-bit button count, then a command and label pair for each button: "40000:103
// 40001:104" becomes the units 2, 40000, 103, 40001, 104. The buttons are collected first because
// the count precedes them, so data stays untouched on failure.
bool ParseMenuBar(std::string_view text, std::vector<uint8_t>& data)
{
    std::vector<std::pair<uint32_t, uint32_t>> buttons;
    std::istringstream words { std::string(text) };
    std::string word;
    while (words >> word) {
        auto colon = word.find(':');
        uint32_t command = 0, label = 0;
        if (colon == std::string::npos || !ParseNumber(std::string_view(word).substr(0, colon), 0xFFFF, command)
            || !ParseNumber(std::string_view(word).substr(colon + 1), 0xFFFF, label))
            return false;
        buttons.emplace_back(command, label);
    }
    if (buttons.empty())
        return false;
    Put16(data, static_cast<uint32_t>(buttons.size()));
    for (auto [command, label] : buttons) {
        Put16(data, command);
        Put16(data, label);
    }
    return true;
}

// Writes four 16-bit units per accelerator: flags, key, command and a zero. After a failure data
// may hold the entries before the bad one, so the caller must discard it.
bool ParseAccelerators(std::string_view text, std::vector<uint8_t>& data)
{
    std::vector<std::string> words;
    std::istringstream in { std::string(text) };
    std::string word;
    while (in >> word)
        words.push_back(word);
    if (words.empty())
        return false;
    for (size_t i = 0; i < words.size(); ++i) {
        auto colon = words[i].rfind(':');
        uint8_t flags = 0;
        uint16_t key = 0;
        uint32_t command = 0;
        if (colon == std::string::npos || !ParseAcceleratorKey(std::string_view(words[i]).substr(0, colon), flags, key)
            || !ParseNumber(std::string_view(words[i]).substr(colon + 1), 0xFFFF, command))
            return false;
        // No count is stored, so the flag on the last entry is what marks the end of the table.
        // This is why all words are gathered before any is written.
        uint32_t fullFlags = flags | (i + 1 == words.size() ? platform::resources::ACCELERATOR_LAST_ENTRY : 0);
        Put16(data, fullFlags);
        Put16(data, key);
        Put16(data, command);
        Put16(data, 0);
    }
    return true;
}

// Dispatches on the kind word, which is case-sensitive. Each branch turns the value into text or
// bytes and lets the writer check id and duplicates; message is replaced wherever a more exact
// reason is known.
bool AddManifestEntry(CResourceWriter& writer, const std::string& folder, std::string_view kind, uint32_t id,
                      std::string_view value, std::string& message)
{
    if (kind == "string") {
        std::u16string text;
        return DecodeText(value, text, message) && writer.AddString(id, std::move(text), message);
    }
    if (kind == "rcdata" || kind == "iimage") {
        // A relative name is resolved against the manifest's folder, not the working directory, so
        // the build may run from anywhere. An empty value is refused below, since it would name
        // the folder itself.
        std::string file = !value.empty() && value.front() == '/' ? std::string(value) : folder + "/" + std::string(value);
        std::vector<uint8_t> data;
        if (value.empty() || !ReadFileBytes(file, data)) {
            message = file + ": cannot be read";
            return false;
        }
        if (kind == "rcdata")
            return writer.AddData(RT_RCDATA_ID, u"", id, std::move(data), message);
        return writer.AddData(0, u"IIMAGE", id, std::move(data), message);
    }
    std::vector<uint8_t> data;
    if (kind == "menubar") {
        if (!ParseMenuBar(value, data)) {
            message = "expected buttons as <command>:<label string id>";
            return false;
        }
        return writer.AddData(RT_MENU_ID, u"", id, std::move(data), message);
    }
    if (kind == "accelerators") {
        if (!ParseAccelerators(value, data)) {
            message = "expected accelerators as <keys>:<command>, such as Ctrl+Q:40000";
            return false;
        }
        return writer.AddData(RT_ACCELERATOR_ID, u"", id, std::move(data), message);
    }
    message = "unknown kind \"" + std::string(kind) + "\"";
    return false;
}

} // namespace

// An empty text is accepted. When an id comes twice the first text stays and the call fails, also
// when the two come from different input files.
bool CResourceWriter::AddString(uint32_t nId, std::u16string text, std::string& error)
{
    if (nId > 0xFFFF) {
        error = "string id " + std::to_string(nId) + " out of range";
        return false;
    }
    if (text.size() > 0xFFFF) {
        error = "string " + std::to_string(nId) + " is too long";
        return false;
    }
    if (!m_strings.emplace(nId, std::move(text)).second) {
        error = "string " + std::to_string(nId) + " given twice";
        return false;
    }
    return true;
}

bool CResourceWriter::AddData(uint16_t nTypeId, const std::u16string& typeName, uint32_t nId, std::vector<uint8_t> data,
                              std::string& error)
{
    // Exactly one of number and name must identify the type: 0 with an empty name and a number
    // with a name are both refused. String tables are refused too, because Build makes them from
    // m_strings and a second source could collide with its blocks.
    if (nId > 0xFFFF || (nTypeId == 0) == typeName.empty() || nTypeId == RT_STRING_ID
        || typeName.size() > fmt::MAX_TYPE_NAME) {
        error = "resource " + std::to_string(nId) + " has a bad type or id";
        return false;
    }
    for (char16_t c : typeName)
        if (c < 0x21 || c > 0x7E || (c >= u'a' && c <= u'z')) {
            error = "type names are upper-case ASCII";
            return false;
        }
    if (data.size() > fmt::MAX_FILE_SIZE) {
        error = "resource " + std::to_string(nId) + " is too large";
        return false;
    }
    // The key is type and id together, so the same id may be used once under each type.
    if (!m_data.emplace(std::make_pair(TypeKey(nTypeId, typeName), nId), std::move(data)).second) {
        error = "resource " + std::to_string(nId) + " of that type given twice";
        return false;
    }
    return true;
}

// Lays out magic, version, entry count, a directory of fixed-size entries, then names and
// payloads. Offsets count from the start of the container. Items only point at bytes held in the
// maps, whose elements do not move, so nothing is copied until the output is written.
std::vector<uint8_t> CResourceWriter::Build() const
{
    struct Item {
        uint16_t m_nTypeId;
        const std::u16string* m_pTypeName;
        uint32_t m_nId;
        const std::vector<uint8_t>* m_pBytes;
    };
    std::vector<Item> items;
    static const std::u16string noName;
    std::map<uint32_t, std::vector<uint8_t>> blocks;
    // Indexing creates the block on first use, so only blocks with at least one string are
    // written.
    for (const auto& [id, text] : m_strings)
        blocks[fmt::StringBlockOf(id)];
    // Strings have no ids of their own in the output; a string is found by its position in the
    // block. Each slot must therefore be written, and an unused id gets a zero length, the same
    // bytes as an empty string. Block 1 starts at id 0.
    for (auto& [block, bytes] : blocks)
        for (uint32_t i = 0; i < fmt::STRINGS_PER_BLOCK; ++i) {
            auto it = m_strings.find((block - 1) * fmt::STRINGS_PER_BLOCK + i);
            PutText(bytes, it == m_strings.end() ? noName : it->second);
        }
    // The order carries no meaning (the reader sorts); the string table comes first.
    for (auto& [block, bytes] : blocks)
        items.push_back({ RT_STRING_ID, &noName, block, &bytes });
    for (const auto& [key, bytes] : m_data)
        items.push_back({ key.first.first, &key.first.second, key.second, &bytes });

    std::vector<uint8_t> out(fmt::MAGIC, fmt::MAGIC + sizeof(fmt::MAGIC));
    Put32(out, fmt::VERSION);
    Put32(out, static_cast<uint32_t>(items.size()));
    size_t directory = out.size();
    // Reserves the whole directory as zeros before any payload is appended, so that payload
    // offsets are final when they are taken.
    out.resize(directory + items.size() * fmt::ENTRY_SIZE);
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        size_t entry = directory + i * fmt::ENTRY_SIZE;
        // Zero stands for "no name"; it cannot be a real name offset, since the magic is there.
        uint32_t nameOffset = 0;
        if (item.m_nTypeId == 0) {
            nameOffset = static_cast<uint32_t>(out.size());
            PutText(out, *item.m_pTypeName);
        }
        uint32_t offset = static_cast<uint32_t>(out.size());
        out.insert(out.end(), item.m_pBytes->begin(), item.m_pBytes->end());
        // Padding keeps the next item's parity unchanged, and names add an even number of bytes.
        // The directory records the unpadded size: a payload of 5 bytes takes up 6 but is listed
        // as 5.
        if (out.size() % 2)
            out.push_back(0);
        Set32(out, entry, item.m_nTypeId);
        Set32(out, entry + 4, nameOffset);
        Set32(out, entry + 8, item.m_nId);
        Set32(out, entry + 12, offset);
        Set32(out, entry + 16, static_cast<uint32_t>(item.m_pBytes->size()));
    }
    return out;
}

bool CResourceWriter::WriteFile(const std::string& path, std::string& error) const
{
    std::vector<uint8_t> bytes = Build();
    // The temporary file lies in the target's folder because rename does not work across file
    // systems. The process id keeps parallel runs from writing to the same one.
    std::string temporary = path + ".tmp" + std::to_string(getpid());
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        error = temporary + ": cannot be created";
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the expression so that the file is closed even after a short write.
    // Its result counts as well, since buffered data may fail to reach the disk only then.
    ok = std::fclose(file) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        error = path + ": cannot be written";
        return false;
    }
    return true;
}

// Checks the UTF-8 as a whole, then resolves escapes unit by unit. On a bad escape text is left
// with the part decoded so far.
bool DecodeText(std::string_view raw, std::u16string& text, std::string& error)
{
    std::u16string decoded;
    if (!DecodeUtf8(raw, decoded)) {
        error = "text is not valid UTF-8";
        return false;
    }
    text.clear();
    for (size_t i = 0; i < decoded.size(); ++i) {
        char16_t c = decoded[i];
        if (c != u'\\') {
            text.push_back(c);
            continue;
        }
        if (++i == decoded.size()) {
            error = "text ends in a lone backslash";
            return false;
        }
        switch (decoded[i]) {
        case u'n': text.push_back(u'\n'); break;
        case u't': text.push_back(u'\t'); break;
        case u's': text.push_back(u' '); break;
        case u'\\': text.push_back(u'\\'); break;
        case u'0': text.push_back(u'\0'); break;
        case u'u': {
            uint32_t unit = 0;
            for (int k = 0; k < 4; ++k) {
                // Past the end a '?' stands in, which is no hexadecimal digit, so a cut-off escape
                // fails like a wrong one.
                char16_t h = ++i < decoded.size() ? decoded[i] : u'?';
                int digit = h >= u'0' && h <= u'9' ? h - u'0'
                    : h >= u'a' && h <= u'f'       ? h - u'a' + 10
                    : h >= u'A' && h <= u'F'       ? h - u'A' + 10
                                                   : -1;
                if (digit < 0) {
                    error = "\\u needs four hexadecimal digits";
                    return false;
                }
                unit = unit * 16 + static_cast<uint32_t>(digit);
            }
            text.push_back(static_cast<char16_t>(unit));
            break;
        }
        default:
            error = "unknown escape";
            return false;
        }
    }
    return true;
}

// Strips modifiers from the front, in any order, until only the key name is left. "Ctrl+Shift+F5"
// gives flags 0x01 | 0x08 | 0x04 = 0x0D and key 0x70 + 5 - 1 = 0x74. Names are case-sensitive, and
// nFlags may be changed even when the result is false.
bool ParseAcceleratorKey(std::string_view keys, uint8_t& nFlags, uint16_t& nKey)
{
    constexpr uint8_t VIRTKEY = 0x01, SHIFT = 0x04, CONTROL = 0x08, ALT = 0x10;
    nFlags = VIRTKEY;
    for (;;) {
        auto plus = keys.find('+');
        // A plus at the very end is not taken as a separator; it stays in the key name, which then
        // matches nothing.
        if (plus == std::string_view::npos || plus + 1 == keys.size())
            break;
        std::string_view modifier = keys.substr(0, plus);
        if (modifier == "Ctrl")
            nFlags |= CONTROL;
        else if (modifier == "Shift")
            nFlags |= SHIFT;
        else if (modifier == "Alt")
            nFlags |= ALT;
        else
            return false;
        keys.remove_prefix(plus + 1);
    }
    // Virtual-key codes of letters and digits equal their ASCII codes, upper case only. A lone "F"
    // is caught here as the letter, before the function keys are tried.
    if (keys.size() == 1 && ((keys[0] >= 'A' && keys[0] <= 'Z') || (keys[0] >= '0' && keys[0] <= '9'))) {
        nKey = static_cast<uint16_t>(keys[0]);
        return true;
    }
    uint32_t number = 0;
    if (keys.size() >= 2 && keys[0] == 'F' && ParseNumber(keys.substr(1), 24, number) && number >= 1) {
        nKey = static_cast<uint16_t>(0x70 + number - 1);
        return true;
    }
    static const std::pair<std::string_view, uint16_t> names[] = {
        { "Back", 0x08 }, { "Tab", 0x09 }, { "Enter", 0x0D }, { "Esc", 0x1B }, { "Space", 0x20 },
        { "Left", 0x25 }, { "Up", 0x26 }, { "Right", 0x27 }, { "Down", 0x28 }, { "Delete", 0x2E },
    };
    for (auto [name, key] : names)
        if (keys == name) {
            nKey = key;
            return true;
        }
    return false;
}

namespace {

// Runs entry(head, value, message) for every "<head> = <value>" line, skipping blank lines
// and comments; the first line that is not an entry, or whose entry fails, ends it with
// the message located at that line.
template <class Entry>
bool ForEachEntry(const std::string& path, const char* pszExpected, std::string& error, Entry entry)
{
    std::vector<std::string> lines;
    if (!ReadLines(path, lines, error))
        return false;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = Trim(lines[i]);
        if (line.empty() || line.front() == '#')
            continue;
        std::string_view head, value;
        // Preset with the expected form, so an entry that returns false without touching message
        // still yields a useful error. Entries accepted before the failing line remain in the
        // writer.
        std::string message = pszExpected;
        if (!SplitEntry(line, head, value) || !entry(head, value, message)) {
            error = Located(path, static_cast<int>(i + 1), message);
            return false;
        }
    }
    return true;
}

} // namespace

// May be called for several files with one writer; their strings add up.
bool ReadStringsFile(const std::string& path, CResourceWriter& writer, std::string& error)
{
    return ForEachEntry(path, "expected \"<string id> = <text>\"", error,
                        [&](std::string_view head, std::string_view value, std::string& message) {
                            uint32_t id = 0;
                            if (!ParseNumber(head, 0xFFFF, id))
                                return false;
                            std::u16string text;
                            return DecodeText(value, text, message) && writer.AddString(id, std::move(text), message);
                        });
}

bool ReadManifest(const std::string& path, CResourceWriter& writer, std::string& error)
{
    const std::string folder = FolderOf(path);
    return ForEachEntry(path, "expected \"<kind> <id> = <value>\"", error,
                        [&](std::string_view head, std::string_view value, std::string& message) {
                            auto blank = head.find(' ');
                            std::string_view kind = head.substr(0, blank);
                            uint32_t id = 0;
                            // The test for a missing blank must come first, as substr would throw
                            // on npos. Trim then allows extra blanks between kind and id.
                            if (blank == std::string_view::npos || !ParseNumber(Trim(head.substr(blank)), 0xFFFF, id))
                                return false;
                            return AddManifestEntry(writer, folder, kind, id, value, message);
                        });
}

} // namespace tools
