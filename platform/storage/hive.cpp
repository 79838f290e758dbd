/*
 * Turns a registry hive into line-based text and back, and replaces a file on disk as a whole.
 * Serialise walks the keys and gives each value the most readable form that still keeps its exact
 * type and bytes; Parse reads the same forms line by line and rebuilds the tree through
 * Hive::Create. The two directions share the header, the end line and the quoting rules, so a
 * change to one needs the matching change in the other. Keys are stored under their root and
 * case-folded path, while each key also keeps its path as first spelled.
 */
#include "platform/storage/hive.h"

#include "platform/core/text.h"
#include "platform/storage/registry.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace platform::hive {

namespace {

// The index is the Root value: RootName and ParseKeyLine cast between the two, so the order here
// must follow the enum.
constexpr std::u16string_view ROOT_NAMES[ROOT_COUNT] = {
    u"HKEY_CLASSES_ROOT",
    u"HKEY_CURRENT_USER",
    u"HKEY_LOCAL_MACHINE",
    u"HKEY_USERS",
};

// Parse compares the whole line with this text, so a changed header makes existing hives
// unreadable.
constexpr std::string_view HEADER = "vireko-hive 1";
// Shows that the text is complete: Parse refuses a hive that stops before this line and its
// newline.
constexpr std::string_view END = "end";

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void AppendHex4(std::string& out, unsigned value)
{
    char buffer[8];
    std::snprintf(buffer, sizeof(buffer), "\\u%04x", value & 0xFFFFu);
    out += buffer;
}

// Quoted text whose every UTF-16 unit comes back unchanged, lone surrogates included.
std::string Quote(std::u16string_view text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        switch (c) {
        case u'\\': out += "\\\\"; continue;
        case u'"': out += "\\\""; continue;
        // Line breaks must be escaped because Parse cuts the text at every newline before it looks
        // at quotes, and drops a carriage return at a line's end.
        case u'\n': out += "\\n"; continue;
        case u'\r': out += "\\r"; continue;
        case u'\t': out += "\\t"; continue;
        default: break;
        }
        if (c < 0x20 || c == 0x7F) {
            AppendHex4(out, c);
        } else if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // A pair must be converted together, as its halves have no UTF-8 form of their own:
            // D83D DE00 becomes the four bytes F0 9F 98 80. The extra step skips the low half.
            out += Utf16ToUtf8(text.substr(i, 2));
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            AppendHex4(out, c);
        } else {
            out += Utf16ToUtf8(text.substr(i, 1));
        }
    }
    out += '"';
    return out;
}

// Takes both cases, though the writers here emit lower case, so that hand-edited hives load too.
// Gives -1 for any other character.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a quoted text at the start of in; in then begins after the closing quote.
bool Unquote(std::string_view& in, std::u16string& out)
{
    if (in.empty() || in.front() != '"')
        return false;
    in.remove_prefix(1);
    out.clear();
    std::string run; // plain UTF-8 bytes waiting to be converted
    // Converts whole runs, since a character of several UTF-8 bytes arrives here one byte at a
    // time and could not be converted in pieces.
    auto flush = [&] {
        out += Utf8ToUtf16(run);
        run.clear();
    };
    while (!in.empty()) {
        char c = in.front();
        in.remove_prefix(1);
        if (c == '"') {
            flush();
            return true;
        }
        if (c != '\\') {
            run += c;
            continue;
        }
        if (in.empty())
            return false;
        char e = in.front();
        in.remove_prefix(1);
        switch (e) {
        case '\\': run += '\\'; break;
        case '"': run += '"'; break;
        case 'n': run += '\n'; break;
        case 'r': run += '\r'; break;
        case 't': run += '\t'; break;
        case 'u': {
            if (in.size() < 4)
                return false;
            unsigned value = 0;
            for (int i = 0; i < 4; ++i) {
                int d = HexDigit(in[static_cast<size_t>(i)]);
                if (d < 0)
                    return false;
                value = value * 16 + static_cast<unsigned>(d);
            }
            in.remove_prefix(4);
            // The text before the escape must go out first, or the unit would land ahead of it.
            // The unit is then appended directly, without UTF-8, which is how a lone surrogate
            // gets through.
            flush();
            out += static_cast<char16_t>(value);
            break;
        }
        default: return false;
        }
    }
    // The input ended without a closing quote. On failure both in and out may be partly changed,
    // so callers must drop them.
    return false;
}

// Reads pairs of digits separated by single commas, as HexList writes them. An empty list is valid
// and gives no bytes; trailing spaces are ignored. A trailing comma fails, as "0a," leaves no pair
// after the comma.
bool ParseHexList(std::string_view in, std::vector<BYTE>& out)
{
    out.clear();
    while (!in.empty() && in.back() == ' ')
        in.remove_suffix(1);
    if (in.empty())
        return true;
    for (;;) {
        if (in.size() < 2)
            return false;
        int hi = HexDigit(in[0]);
        int lo = HexDigit(in[1]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(static_cast<BYTE>(hi * 16 + lo));
        in.remove_prefix(2);
        if (in.empty())
            return true;
        if (in.front() != ',')
            return false;
        in.remove_prefix(1);
    }
}

std::string HexList(const std::vector<BYTE>& data)
{
    std::string out;
    // Two digits and a comma for each byte: 0A FF becomes "0a,ff".
    out.reserve(data.size() * 3);
    static const char DIGITS[] = "0123456789abcdef";
    for (size_t i = 0; i < data.size(); ++i) {
        if (i)
            out += ',';
        out += DIGITS[data[i] >> 4];
        out += DIGITS[data[i] & 15];
    }
    return out;
}

// A REG_SZ that is one string and its terminator: size even, last unit 0, no other 0.
bool IsPlainString(const Value& value, std::u16string& text)
{
    const auto& d = value.data;
    if (value.type != REG_SZ || d.size() < 2 || d.size() % 2 != 0)
        return false;
    text.clear();
    for (size_t i = 0; i + 1 < d.size(); i += 2) {
        char16_t c = static_cast<char16_t>(d[i] | (d[i + 1] << 8));
        // The last unit decides: 41 00 00 00 gives "A", and 00 00 alone gives the empty string.
        // Without a final zero the value is not plain.
        if (i + 2 == d.size())
            return c == 0;
        if (c == 0)
            return false;
        text += c;
    }
    return false;
}

// The short forms are used only when they can restore the exact bytes. A REG_SZ of 41 00, lacking
// its terminator, is written as "hex(1):41,00", because reading it back from "sz:" would add two
// bytes. A REG_DWORD that is not four bytes long takes the same way out.
std::string SerialiseValue(const Value& value)
{
    std::string line = Quote(value.name) + "=";
    std::u16string text;
    if (IsPlainString(value, text)) {
        line += "sz:" + Quote(text);
    } else if (value.type == REG_DWORD && value.data.size() == 4) {
        // The lowest byte comes first in the data but the number is written highest digit first:
        // 78 56 34 12 becomes "dword:12345678". DwordBytes reverses this.
        DWORD v = static_cast<DWORD>(value.data[0]) | (static_cast<DWORD>(value.data[1]) << 8) |
                  (static_cast<DWORD>(value.data[2]) << 16) | (static_cast<DWORD>(value.data[3]) << 24);
        char buffer[16];
        std::snprintf(buffer, sizeof(buffer), "dword:%08x", v);
        line += buffer;
    } else if (value.type == REG_BINARY) {
        line += "hex:" + HexList(value.data);
    } else {
        char buffer[24];
        std::snprintf(buffer, sizeof(buffer), "hex(%x):", value.type);
        line += buffer + HexList(value.data);
    }
    return line;
}

bool ParseValueSpec(std::string_view spec, Value& value)
{
    // A match also removes the prefix, so each branch below sees only what follows it.
    auto starts = [&](std::string_view prefix) {
        if (spec.substr(0, prefix.size()) != prefix)
            return false;
        spec.remove_prefix(prefix.size());
        return true;
    };
    if (starts("sz:")) {
        std::u16string text;
        // Nothing may follow the closing quote, not even a space.
        if (!Unquote(spec, text) || !spec.empty())
            return false;
        value.type = REG_SZ;
        value.data = StringBytes(text);
        return true;
    }
    if (starts("dword:")) {
        if (spec.size() != 8)
            return false;
        DWORD v = 0;
        for (char c : spec) {
            int d = HexDigit(c);
            if (d < 0)
                return false;
            v = v * 16 + static_cast<DWORD>(d);
        }
        value.type = REG_DWORD;
        value.data = DwordBytes(v);
        return true;
    }
    if (starts("hex:")) {
        value.type = REG_BINARY;
        return ParseHexList(spec, value.data);
    }
    if (starts("hex(")) {
        size_t close = spec.find("):");
        // One to eight hex digits, so the type cannot overflow 32 bits.
        if (close == std::string_view::npos || close == 0 || close > 8)
            return false;
        DWORD type = 0;
        for (char c : spec.substr(0, close)) {
            int d = HexDigit(c);
            if (d < 0)
                return false;
            type = type * 16 + static_cast<DWORD>(d);
        }
        value.type = type;
        return ParseHexList(spec.substr(close + 2), value.data);
    }
    return false;
}

bool ParseKeyLine(std::string_view line, Root& root, std::u16string& path)
{
    if (line.size() < 2 || line.front() != '[' || line.back() != ']')
        return false;
    std::u16string full = Utf8ToUtf16(line.substr(1, line.size() - 2));
    // Empty parts vanish, so "[]" has no root name and is refused, and doubled separators do no
    // harm.
    auto parts = SplitKeyPath(full);
    if (parts.empty())
        return false;
    int found = -1;
    for (int i = 0; i < ROOT_COUNT; ++i)
        if (Fold(parts[0]) == Fold(ROOT_NAMES[i]))
            found = i;
    if (found < 0)
        return false;
    root = static_cast<Root>(found);
    path.clear();
    // The rest is joined again without the root name; a line with the root alone gives an empty
    // path, which is the root's own key.
    for (size_t i = 1; i < parts.size(); ++i) {
        if (i > 1)
            path += u'\\';
        path += parts[i];
    }
    return true;
}

} // namespace

std::u16string_view RootName(Root root) { return ROOT_NAMES[static_cast<int>(root)]; }

// Gives the registry's form of a string: UTF-16, low byte first, with a two-byte terminator. "A"
// becomes 41 00 00 00.
std::vector<BYTE> StringBytes(std::u16string_view text)
{
    std::vector<BYTE> data;
    data.reserve((text.size() + 1) * 2);
    for (char16_t c : text) {
        data.push_back(static_cast<BYTE>(c & 0xFF));
        data.push_back(static_cast<BYTE>(c >> 8));
    }
    data.push_back(0);
    data.push_back(0);
    return data;
}

std::vector<BYTE> DwordBytes(DWORD value)
{
    return { static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24) };
}

// Leading, trailing and doubled backslashes leave no parts: "\a\\b\" gives "a" and "b", and an
// empty path gives none.
std::vector<std::u16string> SplitKeyPath(std::u16string_view path)
{
    std::vector<std::u16string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(u'\\', start);
        if (end == std::u16string_view::npos)
            end = path.size();
        if (end > start)
            parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The match is exact, so the caller must fold the path first and leave out outer backslashes. An
// empty path means the root's own key.
Key* Hive::Find(Root root, std::u16string_view foldedPath)
{
    auto it = m_keys.find(KeyId(static_cast<int>(root), std::u16string(foldedPath)));
    return it == m_keys.end() ? nullptr : &it->second;
}

const Key* Hive::Find(Root root, std::u16string_view foldedPath) const
{
    auto it = m_keys.find(KeyId(static_cast<int>(root), std::u16string(foldedPath)));
    return it == m_keys.end() ? nullptr : &it->second;
}

// Walks from the root down and makes each missing key on the way. New parents get bVolatile as
// well, while existing keys keep their own setting. bCreated is set anew at every level, so in the
// end it tells only whether the last key is new.
Key& Hive::Create(Root root, std::u16string_view path, bool bVolatile, bool& bCreated)
{
    auto parts = SplitKeyPath(path);
    std::u16string display;
    std::u16string folded;
    Key* key = nullptr;
    bCreated = false;
    // The root itself is a key too, so that values may sit on it.
    auto ensure = [&] {
        KeyId id(static_cast<int>(root), folded);
        auto it = m_keys.find(id);
        if (it == m_keys.end()) {
            Key fresh;
            fresh.root = root;
            fresh.path = display;
            fresh.bVolatile = bVolatile;
            it = m_keys.emplace(id, std::move(fresh)).first;
            bCreated = true;
        } else {
            bCreated = false;
            // New subkeys thereby continue the stored spelling: with "Software" present, creating
            // "SOFTWARE\App" stores the path "Software\App".
            display = it->second.path; // keep the case the key was created with
        }
        key = &it->second;
    };
    ensure();
    for (const auto& part : parts) {
        if (!display.empty()) {
            display += u'\\';
            folded += u'\\';
        }
        display += part;
        folded += Fold(part);
        ensure();
    }
    return *key;
}

bool Hive::Remove(Root root, std::u16string_view foldedPath)
{
    bool removed = false;
    // The backslash limits the match to true subkeys: removing "a\app" takes "a\app\x" but leaves
    // "a\apple".
    std::u16string prefix = std::u16string(foldedPath) + u"\\";
    for (auto it = m_keys.begin(); it != m_keys.end();) {
        const auto& [r, p] = it->first;
        if (r == static_cast<int>(root) && (p == foldedPath || p.starts_with(prefix))) {
            it = m_keys.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    return removed;
}

std::string Serialise(const Hive& hive)
{
    std::string out = "; Vireko registry hive, written by the program at every change.\n"
                      "; Edit it only while the program is not running.\n";
    out += HEADER;
    out += "\n";
    for (const auto& [id, key] : hive.Keys()) {
        // Volatile keys live only in memory and are gone after the next load.
        if (key.bVolatile)
            continue;
        out += "\n[";
        std::u16string full(RootName(key.root));
        if (!key.path.empty())
            full += u"\\" + key.path;
        out += Utf16ToUtf8(full);
        out += "]\n";
        for (const auto& [name, value] : key.values) {
            out += SerialiseValue(value);
            out += '\n';
        }
    }
    out += "\n";
    out += END;
    out += "\n";
    return out;
}

bool Parse(std::string_view text, Hive& hive, std::string& error)
{
    hive.Clear();
    bool header = false;
    bool ended = false;
    Key* current = nullptr;
    int lineNo = 0;
    // A failed parse leaves the hive empty, never half filled.
    auto fail = [&](const char* what) {
        error = "line " + std::to_string(lineNo) + ": " + what;
        hive.Clear();
        return false;
    };
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        bool terminated = end != std::string_view::npos;
        if (!terminated)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = terminated ? end + 1 : end;
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == ';')
            continue;
        // Blank and comment lines were skipped above, so this check covers only lines that carry
        // data.
        if (line.find('\0') != std::string_view::npos)
            return fail("a zero byte");
        if (ended)
            return fail("text after the end line");
        if (!header) {
            if (line != HEADER)
                return fail("not a Vireko registry hive");
            header = true;
            continue;
        }
        if (line == END) {
            // A file cut just before its last newline still shows the word, so the newline is
            // required too.
            if (!terminated)
                return fail("the end line is cut");
            ended = true;
            continue;
        }
        if (line.front() == '[') {
            Root root;
            std::u16string path;
            if (!ParseKeyLine(line, root, path))
                return fail("a bad key line");
            bool created = false;
            // A key line that appears twice leads to the same key, and its values are merged.
            current = &hive.Create(root, path, false, created);
            continue;
        }
        if (line.front() == '"') {
            if (!current)
                return fail("a value before any key");
            std::string_view rest = line;
            Value value;
            if (!Unquote(rest, value.name) || rest.empty() || rest.front() != '=')
                return fail("a bad value name");
            rest.remove_prefix(1);
            if (!ParseValueSpec(rest, value))
                return fail("a bad value");
            std::u16string folded = Fold(value.name);
            // Names differing only in case share one entry, and the later line wins.
            current->values.insert_or_assign(folded, std::move(value));
            continue;
        }
        return fail("a line of unknown form");
    }
    if (!header)
        return fail("not a Vireko registry hive");
    if (!ended)
        return fail("the hive ends before its end line");
    return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    // The temporary file sits in the target's folder, because rename cannot cross file systems.
    // The process id keeps two processes from writing to the same one.
    std::string temporary = path + ".tmp-" + std::to_string(getpid());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Removes the temporary file (closing it first while it is open), keeping the errno.
    auto abandon = [&](bool bOpen) {
        int saved = errno;
        if (bOpen)
            ::close(fd);
        ::unlink(temporary.c_str());
        errno = saved;
        return false;
    };
    size_t written = 0;
    while (written < bytes.size()) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped; an
        // interrupted call is simply repeated.
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return abandon(true);
        }
        written += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a power loss could leave the final name
    // on an incomplete file.
    if (::fsync(fd) != 0)
        return abandon(true);
    if (::close(fd) != 0)
        return abandon(false);
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return abandon(false);
    // The rename is durable only once the folder's entry is on the disk.
    std::string folder = path.substr(0, path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

} // namespace platform::hive
