#include "service/ReplyDocument.h"

#include "shell/basetypes.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// What the walk keeps ends in zero bytes enough that TinyXML, which steps up to three bytes
// past the terminator when a text ends inside a UTF-8 sequence, never reads past it.
constexpr size_t TEXT_PADDING = 16;

// TinyXML's own tests of bytes and characters.
class CTinyXml : public TiXmlBase {
public:
    using TiXmlBase::ConvertUTF32ToUTF8;
    using TiXmlBase::IsAlpha;
    using TiXmlBase::IsAlphaNum;
    using TiXmlBase::IsWhiteSpace;
    using TiXmlBase::StringEqual;
    using TiXmlBase::ToLower;
};

// A position in a reply's text; NONE where TinyXML's reader returns a null pointer.
using Pos = size_t;
constexpr Pos NONE = static_cast<Pos>(-1);

// A reply's text read in place as TinyXML's readers read a terminated copy of it: every
// position at its end or beyond, or at a NUL among its bytes, reads as the terminator, so
// that nothing past the text is read. Each reader does what TinyXML's reader of that name
// does, step by step.
class CReplyText {
public:
    CReplyText(std::string_view text, TiXmlEncoding encoding)
        : m_text(text.substr(0, text.find('\0')))
        , m_encoding(encoding)
    {
    }
    char At(Pos at) const { return at < m_text.size() ? m_text[at] : '\0'; }
    unsigned char Byte(Pos at) const { return static_cast<unsigned char>(At(at)); }
    // TinyXML's test for a null pointer or the terminator.
    bool Ends(Pos at) const { return at == NONE || !At(at); }
    std::string_view Span(Pos from, Pos to) const { return m_text.substr(from, to - from); }
    TiXmlEncoding Encoding() const { return m_encoding; }

    Pos SkipWhiteSpace(Pos at) const;
    // Whether the text at the position begins with the tag.
    bool StringEqual(Pos at, const char* pszTag, bool bIgnoreCase) const;
    // One character, an entity read as the character it stands for: up to four bytes of
    // it in value, their number in nLength; NONE for an entity TinyXML cannot read.
    Pos GetChar(Pos at, char* value, int& nLength) const;

private:
    Pos GetEntity(Pos at, char* value, int& nLength) const;

    std::string_view m_text;
    TiXmlEncoding m_encoding;
};

Pos CReplyText::SkipWhiteSpace(Pos at) const
{
    if (Ends(at))
        return NONE;
    if (m_encoding == TIXML_ENCODING_UTF8) {
        // UTF-8 byte-order marks, and the two noncharacters beside them, are white space.
        while (At(at)) {
            if (Byte(at) == 0xEF
                && ((Byte(at + 1) == 0xBB && Byte(at + 2) == 0xBF)
                    || (Byte(at + 1) == 0xBF && (Byte(at + 2) == 0xBE || Byte(at + 2) == 0xBF)))) {
                at += 3;
                continue;
            }
            if (!CTinyXml::IsWhiteSpace(At(at)))
                break;
            ++at;
        }
        return at;
    }
    while (At(at) && CTinyXml::IsWhiteSpace(At(at)))
        ++at;
    return at;
}

bool CReplyText::StringEqual(Pos at, const char* pszTag, bool bIgnoreCase) const
{
    if (Ends(at))
        return false;
    for (; At(at) && *pszTag; ++at, ++pszTag) {
        bool const bSame = bIgnoreCase ? CTinyXml::ToLower(At(at), m_encoding) == CTinyXml::ToLower(*pszTag, m_encoding)
                                       : At(at) == *pszTag;
        if (!bSame)
            break;
    }
    return !*pszTag;
}

Pos CReplyText::GetChar(Pos at, char* value, int& nLength) const
{
    nLength = m_encoding == TIXML_ENCODING_UTF8 ? TiXmlBase::utf8ByteTable[Byte(at)] : 1;
    if (nLength == 1) {
        if (At(at) == '&')
            return GetEntity(at, value, nLength);
        *value = At(at);
        return at + 1;
    }
    if (nLength == 0)
        return NONE;
    // A lead byte takes the bytes after it, whatever they are, up to the terminator.
    for (int i = 0; At(at + static_cast<Pos>(i)) && i < nLength; ++i)
        value[i] = At(at + static_cast<Pos>(i));
    return at + static_cast<Pos>(nLength);
}

Pos CReplyText::GetEntity(Pos at, char* value, int& nLength) const
{
    nLength = 0;
    if (At(at + 1) == '#' && At(at + 2)) {
        // A character reference runs to the first ';' after it, whatever lies between, and
        // its digits are read back from there to the 'x' or the '#'.
        bool const bHex = At(at + 2) == 'x';
        if (bHex && !At(at + 3))
            return NONE;
        size_t const nSemicolon = m_text.find(';', at + (bHex ? 3 : 2));
        if (nSemicolon == std::string_view::npos)
            return NONE;
        unsigned long ucs = 0;
        unsigned mult = 1;
        for (Pos q = nSemicolon - 1; At(q) != (bHex ? 'x' : '#'); --q) {
            char const c = At(q);
            if (c >= '0' && c <= '9')
                ucs += mult * static_cast<unsigned>(c - '0');
            else if (bHex && c >= 'a' && c <= 'f')
                ucs += mult * static_cast<unsigned>(c - 'a' + 10);
            else if (bHex && c >= 'A' && c <= 'F')
                ucs += mult * static_cast<unsigned>(c - 'A' + 10);
            else
                return NONE;
            mult *= bHex ? 16 : 10;
        }
        if (m_encoding == TIXML_ENCODING_UTF8) {
            CTinyXml::ConvertUTF32ToUTF8(ucs, value, &nLength);
        } else {
            *value = static_cast<char>(ucs);
            nLength = 1;
        }
        return nSemicolon + 1;
    }
    // XML's five named entities; any other '&' TinyXML passes over without a character.
    static const struct {
        const char* pszText;
        char c;
    } named[] = { { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' }, { "&quot;", '"' }, { "&apos;", '\'' } };
    for (const auto& entity : named) {
        size_t const n = std::strlen(entity.pszText);
        if (m_text.compare(at, n, entity.pszText) == 0) {
            *value = entity.c;
            nLength = 1;
            return at + n;
        }
    }
    *value = At(at);
    return at + 1;
}

// The kinds of node TinyXML tells apart at a '<'.
enum class ENode { None, Declaration, Comment, CData, Unknown, Element };

// TinyXML's choice of the node that begins at a position, without making one.
ENode Identify(const CReplyText& text, Pos at)
{
    at = text.SkipWhiteSpace(at);
    if (text.Ends(at) || text.At(at) != '<')
        return ENode::None;
    if (text.StringEqual(at, "<?xml", true))
        return ENode::Declaration;
    if (text.StringEqual(at, "<!--", false))
        return ENode::Comment;
    if (text.StringEqual(at, "<![CDATA[", false))
        return ENode::CData;
    if (text.StringEqual(at, "<!", false))
        return ENode::Unknown;
    char const next = text.At(at + 1);
    if (CTinyXml::IsAlpha(static_cast<unsigned char>(next), text.Encoding()) || next == '_')
        return ENode::Element;
    return ENode::Unknown;
}

// Past a name, as TinyXML's name reader takes it; NONE where none begins.
Pos ScanName(const CReplyText& text, Pos at)
{
    if (text.Ends(at) || !(CTinyXml::IsAlpha(text.Byte(at), text.Encoding()) || text.Byte(at) == '_'))
        return NONE;
    auto inName = [&](unsigned char b) {
        return CTinyXml::IsAlphaNum(b, text.Encoding()) || b == '_' || b == '-' || b == '.' || b == ':';
    };
    while (text.Byte(at) && inName(text.Byte(at)))
        ++at;
    return at;
}

// An attribute as TinyXML's attribute reader takes it, and where its pieces lie.
struct CAttributeScan {
    Pos name { NONE };
    Pos nameEnd { NONE };
    // Where the value's text ends: at its end quote, or behind a value without quotes.
    Pos valueEnd { NONE };
    // Where the value has come to MAX_REPLY_VALUE bytes, at a character, if it has.
    Pos cut { NONE };
    char cQuote { 0 };
    size_t nValue { 0 };
    // The first bytes of the value as TinyXML reads it.
    char prefix[8] {};
    size_t nPrefix { 0 };

    void Add(const char* pBytes, int nBytes, Pos after)
    {
        for (int i = 0; i < nBytes && nPrefix < sizeof prefix; ++i)
            prefix[nPrefix++] = pBytes[i];
        nValue += static_cast<size_t>(nBytes);
        if (cut == NONE && nValue >= MAX_REPLY_VALUE)
            cut = after;
    }
};

// Returns what TinyXML's attribute reader returns, reading the value character by
// character as it does, without keeping it.
Pos ScanAttribute(const CReplyText& text, Pos at, CAttributeScan& scan)
{
    scan = CAttributeScan {};
    at = text.SkipWhiteSpace(at);
    if (text.Ends(at))
        return NONE;
    scan.name = at;
    at = ScanName(text, at);
    if (text.Ends(at))
        return NONE;
    scan.nameEnd = at;
    at = text.SkipWhiteSpace(at);
    if (text.Ends(at) || text.At(at) != '=')
        return NONE;
    at = text.SkipWhiteSpace(at + 1);
    if (text.Ends(at))
        return NONE;
    if (text.At(at) == '\'' || text.At(at) == '"') {
        const char end[2] = { text.At(at), 0 };
        scan.cQuote = end[0];
        ++at;
        while (!text.Ends(at) && !text.StringEqual(at, end, false)) {
            char value[4] = { 0, 0, 0, 0 };
            int nLength = 0;
            at = text.GetChar(at, value, nLength);
            scan.Add(value, nLength, at);
        }
        scan.valueEnd = at;
        if (!text.Ends(at))
            ++at;
        return text.Ends(at) ? NONE : at;
    }
    while (text.At(at) && !CTinyXml::IsWhiteSpace(text.At(at)) && text.At(at) != '/' && text.At(at) != '>') {
        if (text.At(at) == '\'' || text.At(at) == '"')
            return NONE;
        char const c = text.At(at);
        scan.Add(&c, 1, at + 1);
        ++at;
    }
    scan.valueEnd = at;
    return at;
}

// Past a comment; at the terminator when it has no end.
Pos SkipComment(const CReplyText& text, Pos at)
{
    at += 4;
    while (text.At(at) && !text.StringEqual(at, "-->", false))
        ++at;
    return text.At(at) ? at + 3 : at;
}

// Past a "<!" or other node TinyXML does not know, up to its first '>'.
Pos SkipUnknown(const CReplyText& text, Pos at)
{
    ++at;
    while (text.At(at) && text.At(at) != '>')
        ++at;
    return text.At(at) ? at + 1 : at;
}

// Past a CDATA section; NONE without its end or with nothing behind it.
Pos SkipCData(const CReplyText& text, Pos at)
{
    at += 9;
    while (text.At(at) && !text.StringEqual(at, "]]>", false))
        ++at;
    if (!text.At(at) || !text.At(at + 3))
        return NONE;
    return at + 3;
}

// Up to the '<' that ends a text, reading it character by character as TinyXML does, its
// entities too; NONE where TinyXML fails.
Pos SkipText(const CReplyText& text, Pos at)
{
    auto next = [&text](Pos k) {
        char value[4];
        int nLength = 0;
        return text.GetChar(k, value, nLength);
    };
    if (TiXmlBase::IsWhiteSpaceCondensed()) {
        at = text.SkipWhiteSpace(at);
        while (!text.Ends(at) && !text.StringEqual(at, "<", false))
            at = CTinyXml::IsWhiteSpace(text.At(at)) ? at + 1 : next(at);
    } else {
        while (!text.Ends(at) && !text.StringEqual(at, "<", false))
            at = next(at);
    }
    if (text.Ends(at) || !text.At(at + 1))
        return NONE;
    return at;
}

// Past a declaration's '>', or NONE; *pDeclared gets the first bytes of its last
// "encoding" value, as TinyXML keeps it.
Pos SkipDeclaration(const CReplyText& text, Pos at, std::string* pDeclared)
{
    at += 5;
    while (!text.Ends(at)) {
        if (text.At(at) == '>')
            return at + 1;
        at = text.SkipWhiteSpace(at);
        if (text.Ends(at))
            break;
        bool const bEncoding = text.StringEqual(at, "encoding", true);
        if (bEncoding || text.StringEqual(at, "version", true) || text.StringEqual(at, "standalone", true)) {
            CAttributeScan scan;
            at = ScanAttribute(text, at, scan);
            if (bEncoding && pDeclared)
                pDeclared->assign(scan.prefix, scan.nPrefix);
        } else {
            while (!text.Ends(at) && text.At(at) != '>' && !CTinyXml::IsWhiteSpace(text.At(at)))
                ++at;
        }
    }
    return NONE;
}

// Past any node but an element, as TinyXML's reader of its kind returns.
Pos SkipNode(const CReplyText& text, ENode kind, Pos at)
{
    switch (kind) {
    case ENode::Declaration:
        return SkipDeclaration(text, at, nullptr);
    case ENode::Comment:
        return SkipComment(text, at);
    case ENode::CData:
        return SkipCData(text, at);
    case ENode::Unknown:
        return SkipUnknown(text, at);
    default:
        return NONE;
    }
}

// The encoding TinyXML takes after a declaration that names this one, read as a C text
// as TinyXML reads it.
TiXmlEncoding EncodingAfter(const std::string& declared)
{
    const char* pszDeclared = declared.c_str();
    if (!*pszDeclared || CTinyXml::StringEqual(pszDeclared, "UTF-8", true, TIXML_ENCODING_UNKNOWN)
        || CTinyXml::StringEqual(pszDeclared, "UTF8", true, TIXML_ENCODING_UNKNOWN))
        return TIXML_ENCODING_UTF8;
    return TIXML_ENCODING_LEGACY;
}

// Where an element stands on the paths of the lists.
enum class EPath : uint8_t {
    Other,
    Root,
    // The elements that hold a list's entries, level by level.
    ListTracks,
    Grouped,
    TrackNameGroup,
    ArtistNameGroup,
    GroupedTracks,
    Videos,
    BuyLinks,
    // One entry of a list: a track, a video, a buy link.
    Entry,
};

// The walk of TinyXML's parser over a text, step by step as its document, element and
// content readers take it. The nesting of elements, which TinyXML follows by recursion, is
// followed here by a list of the open elements. What TinyXML is to build is kept as it
// goes: each element's name and attributes, as they stand in the text (a value beyond
// MAX_REPLY_VALUE bytes up to there), and its end. Where TinyXML would stop on an error,
// the walk stops with what it kept, so that TinyXML then reads as far and fails as well.
class CReplyWalk {
public:
    explicit CReplyWalk(std::string_view text);
    // Parses what was kept into the document; false where TinyXML fails on the text or on
    // what it was given, and for a text beyond a bound, which it leaves unbuilt.
    bool Build(CReplyDocument& document);
    const ReplyMeasure& Measure() const { return m_measure; }

private:
    struct COpen {
        std::string_view name;
        EPath path;
        EReplyList list;
        bool bKept;
    };
    // How far a list's page has come.
    struct CListPage {
        CReplyListLength length;
        // What was built when its first entry began.
        long nNodesBefore { 0 };
        size_t nBuiltBefore { 0 };
        // Whether the element that holds the list was met, where only the first is read.
        bool bFound { false };
    };

    bool Fail()
    {
        m_bFailed = true;
        return false;
    }
    bool Keep(std::string_view piece);
    // The element's place on the lists' paths, and whether TinyXML is given it. An entry
    // is counted here.
    COpen Place(std::string_view name);
    bool PageFull(CListPage& page);
    // A start tag at the position and, when it opens the element, the element on the list
    // of the open ones; false where the walk stops.
    bool BeginElement(Pos& at, bool& bOpen);
    // The end tag of the innermost open element.
    bool EndElement(Pos& at);
    // An element with everything inside it.
    bool WalkElement(Pos& at);

    CReplyText m_text;
    ReplyMeasure m_measure;
    std::string m_kept;
    std::vector<COpen> m_open;
    std::vector<std::string_view> m_attributeNames;
    bool m_bFailed { false };
    // Whether what was kept ends inside a start tag.
    bool m_bInStartTag { false };
    bool m_bRootFound { false };
    bool m_bWhole { true };
    CListPage m_pages[static_cast<size_t>(EReplyList::Count)];
};

bool CReplyWalk::Keep(std::string_view piece)
{
    if (piece.size() > MAX_REPLY_BUILT - m_kept.size()) {
        m_measure.nBuilt = MAX_REPLY_BUILT + 1;
        return false;
    }
    m_kept.append(piece);
    m_measure.nBuilt = m_kept.size();
    return true;
}

CReplyWalk::COpen CReplyWalk::Place(std::string_view name)
{
    COpen place { name, EPath::Other, EReplyList::Count, true };
    if (m_open.empty()) {
        if (name == "brenvik" && !std::exchange(m_bRootFound, true))
            place.path = EPath::Root;
        return place;
    }
    COpen const& parent = m_open.back();
    place.bKept = parent.bKept;
    // Each step along a path: the parent's place, the child's name, the child's place, and
    // whether only the first such child is on it.
    static const struct {
        EPath parent;
        const char* pszName;
        EPath child;
        EReplyList list;
        bool bFirstOnly;
    } steps[] = {
        { EPath::Root, "tracks", EPath::ListTracks, EReplyList::Tracks, false },
        { EPath::ListTracks, "track", EPath::Entry, EReplyList::Tracks, false },
        { EPath::Root, "tracks_grouped", EPath::Grouped, EReplyList::GroupedTracks, true },
        { EPath::Grouped, "track_name_group", EPath::TrackNameGroup, EReplyList::GroupedTracks, false },
        { EPath::TrackNameGroup, "artist_name_group", EPath::ArtistNameGroup, EReplyList::GroupedTracks, false },
        { EPath::ArtistNameGroup, "tracks", EPath::GroupedTracks, EReplyList::GroupedTracks, false },
        { EPath::GroupedTracks, "track", EPath::Entry, EReplyList::GroupedTracks, false },
        { EPath::Root, "videos", EPath::Videos, EReplyList::Videos, true },
        { EPath::Videos, "video", EPath::Entry, EReplyList::Videos, false },
        { EPath::Root, "buy_links", EPath::BuyLinks, EReplyList::BuyLinks, true },
        { EPath::BuyLinks, "buy_link", EPath::Entry, EReplyList::BuyLinks, false },
    };
    for (const auto& step : steps) {
        if (step.parent != parent.path || name != step.pszName)
            continue;
        if (step.bFirstOnly && std::exchange(m_pages[static_cast<size_t>(step.list)].bFound, true))
            break;
        place.path = step.child;
        place.list = step.list;
        break;
    }
    // Whatever lies inside a list, its entries apart, belongs to the list as well.
    if (place.list == EReplyList::Count && parent.path != EPath::Root && parent.path != EPath::Entry)
        place.list = parent.list;
    if (place.list == EReplyList::Count)
        return place;
    CListPage& page = m_pages[static_cast<size_t>(place.list)];
    if (place.path == EPath::Entry)
        ++page.length.nEntries;
    if (!place.bKept || PageFull(page)) {
        place.bKept = false;
        return place;
    }
    if (place.path == EPath::Entry && page.length.nBuilt++ == 0) {
        page.nNodesBefore = m_measure.nNodes;
        page.nBuiltBefore = m_kept.size();
    }
    return place;
}

// Entries are most of what a reply builds, and a list may hold entries of many artists
// and attributes. Once its first entry is built, a list goes on being built only while a
// quarter of what each bound left it then is left for what follows; after that its page is
// full and the rest of it is counted, so that a list of large entries fills a shorter page
// instead of being refused whole, wherever in the reply it begins.
bool CReplyWalk::PageFull(CListPage& page)
{
    if (page.length.nBuilt >= MAX_PAGE_TRACKS || page.length.bBounded)
        return true;
    if (page.length.nBuilt > 0
        && (m_measure.nNodes - page.nNodesBefore > (MAX_REPLY_NODES - page.nNodesBefore) / 4 * 3
            || m_kept.size() - page.nBuiltBefore > (MAX_REPLY_BUILT - page.nBuiltBefore) / 4 * 3))
        page.length.bBounded = true;
    return page.length.bBounded;
}

bool CReplyWalk::BeginElement(Pos& at, bool& bOpen)
{
    bOpen = false;
    Pos const name = m_text.SkipWhiteSpace(at + 1);
    at = ScanName(m_text, name);
    if (at == NONE)
        return Fail();
    std::string_view const elementName = m_text.Span(name, at);
    COpen const place = Place(elementName);
    bool const bKept = place.bKept;
    m_bWhole = m_bWhole && bKept;
    m_measure.nDepth = std::max(m_measure.nDepth, static_cast<int>(m_open.size()) + 1);
    m_measure.nNodes += bKept;
    if (m_measure.Beyond() != ReplyMeasure::EBound::None || (bKept && !(Keep("<") && Keep(elementName))))
        return false;
    m_bInStartTag = bKept;
    if (m_text.Ends(at))
        return Fail();
    // TinyXML compares each attribute's name with those before it on the element.
    m_attributeNames.clear();
    for (;;) {
        at = m_text.SkipWhiteSpace(at);
        if (m_text.Ends(at))
            return Fail();
        if (m_text.At(at) == '/') {
            if (m_text.At(at + 1) != '>')
                return Fail();
            at += 2;
            m_bInStartTag = false;
            return !bKept || Keep("/>");
        }
        if (m_text.At(at) == '>') {
            ++at;
            m_open.push_back(place);
            bOpen = true;
            m_bInStartTag = false;
            return !bKept || Keep(">");
        }
        CAttributeScan attribute;
        at = ScanAttribute(m_text, at, attribute);
        if (m_text.Ends(at))
            return Fail();
        std::string_view const attributeName = m_text.Span(attribute.name, attribute.nameEnd);
        if (std::find(m_attributeNames.begin(), m_attributeNames.end(), attributeName) != m_attributeNames.end())
            return Fail();
        m_attributeNames.push_back(attributeName);
        m_measure.nMostAttributes = std::max(m_measure.nMostAttributes, static_cast<int>(m_attributeNames.size()));
        m_measure.nNodes += bKept;
        if (m_measure.Beyond() != ReplyMeasure::EBound::None)
            return false;
        Pos const kept = attribute.cut != NONE ? attribute.cut : attribute.valueEnd;
        if (bKept
            && !(Keep(" ") && Keep(m_text.Span(attribute.name, kept))
                 && (!attribute.cQuote || Keep(std::string_view(&attribute.cQuote, 1)))))
            return false;
    }
}

bool CReplyWalk::EndElement(Pos& at)
{
    // "</", the name and then '>' behind white space, which in UTF-8 takes in the
    // byte-order marks as well: "</a\n>" ends <a> as "</a>" does.
    COpen const open = m_open.back();
    for (size_t i = 0; i < open.name.size(); ++i)
        if (m_text.At(at + 2 + i) != open.name[i])
            return Fail();
    at = m_text.SkipWhiteSpace(at + 2 + open.name.size());
    if (m_text.Ends(at) || m_text.At(at) != '>')
        return Fail();
    ++at;
    m_open.pop_back();
    return !open.bKept || (Keep("</") && Keep(open.name) && Keep(">"));
}

bool CReplyWalk::WalkElement(Pos& at)
{
    bool bOpen = false;
    if (!BeginElement(at, bOpen))
        return false;
    if (!bOpen)
        return true;
    // The content of the innermost open element: texts and nodes until its end tag.
    Pos withWhiteSpace = at;
    at = m_text.SkipWhiteSpace(at);
    for (;;) {
        // Content that runs out before its end tag fails every open element.
        if (m_text.Ends(at))
            return Fail();
        if (m_text.At(at) != '<') {
            at = SkipText(m_text, TiXmlBase::IsWhiteSpaceCondensed() ? at : withWhiteSpace);
        } else if (m_text.StringEqual(at, "</", false)) {
            if (!EndElement(at))
                return false;
            if (m_open.empty())
                return true;
        } else if (ENode const kind = Identify(m_text, at); kind == ENode::Element) {
            if (!BeginElement(at, bOpen))
                return false;
        } else {
            at = SkipNode(m_text, kind, at);
        }
        withWhiteSpace = at;
        at = m_text.SkipWhiteSpace(at);
    }
}

CReplyWalk::CReplyWalk(std::string_view text)
    // TinyXML reads a declared encoding other than UTF-8 as it reads an unknown one.
    : m_text(text, ChooseReplyEncoding(text) == TIXML_ENCODING_UTF8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY)
{
    Pos at = m_text.SkipWhiteSpace(0);
    bool bAnyNode = false;
    // Where no node begins, TinyXML ends the document without an error.
    while (!m_text.Ends(at)) {
        ENode const kind = Identify(m_text, at);
        if (kind == ENode::None)
            break;
        bAnyNode = true;
        if (kind != ENode::Element)
            at = SkipNode(m_text, kind, at);
        else if (!WalkElement(at))
            return;
        at = m_text.SkipWhiteSpace(at);
    }
    // A document without a node is an error to TinyXML.
    m_bFailed = m_bFailed || !bAnyNode;
}

bool CReplyWalk::Build(CReplyDocument& document)
{
    for (size_t i = 0; i < std::size(m_pages); ++i)
        document.m_lengths[i] = m_pages[i].length;
    document.m_bWhole = m_bWhole;
    switch (m_measure.Beyond()) {
    case ReplyMeasure::EBound::None:
        break;
    case ReplyMeasure::EBound::Depth:
        DebugLog(u"[VIREKO] Reply refused: it nests elements deeper than %d\n", MAX_REPLY_DEPTH);
        return false;
    case ReplyMeasure::EBound::Nodes:
        DebugLog(u"[VIREKO] Reply refused: it would build more than %ld elements and attributes\n", MAX_REPLY_NODES);
        return false;
    case ReplyMeasure::EBound::Attributes:
        DebugLog(u"[VIREKO] Reply refused: an element of it has more than %d attributes\n", MAX_ELEMENT_ATTRIBUTES);
        return false;
    case ReplyMeasure::EBound::Built:
        DebugLog(u"[VIREKO] Reply refused: it would give the XML parser more than %lu bytes to build\n",
                 static_cast<unsigned long>(MAX_REPLY_BUILT));
        return false;
    }
    if (m_kept.empty())
        return !m_bFailed;
    // Where the walk stopped on an error inside a start tag, TinyXML is to stop there as
    // well, with the last attribute it read: it drops one whose value ends the text.
    if (m_bFailed && m_bInStartTag)
        m_kept += '/';
    m_kept.append(TEXT_PADDING, '\0');
    document.Parse(m_kept.c_str(), nullptr, m_text.Encoding());
    // The walk is to read as TinyXML does; where TinyXML still finds an error the walk did
    // not, its word holds.
    if (document.Error() && !m_bFailed)
        DebugLog(u"[VIREKO] Reply refused: the XML parser found an error the walk did not: %hs\n", document.ErrorDesc());
    return !m_bFailed && !document.Error();
}

} // namespace

ReplyMeasure::EBound ReplyMeasure::Beyond() const
{
    if (nDepth > MAX_REPLY_DEPTH)
        return EBound::Depth;
    if (nNodes > MAX_REPLY_NODES)
        return EBound::Nodes;
    if (nMostAttributes > MAX_ELEMENT_ATTRIBUTES)
        return EBound::Attributes;
    if (nBuilt > MAX_REPLY_BUILT)
        return EBound::Built;
    return EBound::None;
}

TiXmlEncoding ChooseReplyEncoding(std::string_view bytes)
{
    CReplyText const text(bytes, TIXML_ENCODING_UNKNOWN);
    if (!text.At(0) || (text.Byte(0) == 0xEF && text.Byte(1) == 0xBB && text.Byte(2) == 0xBF))
        return TIXML_ENCODING_UTF8;
    Pos at = text.SkipWhiteSpace(0);
    while (!text.Ends(at)) {
        ENode const kind = Identify(text, at);
        if (kind == ENode::None || kind == ENode::Element)
            break;
        if (kind == ENode::Declaration) {
            std::string declared;
            SkipDeclaration(text, at, &declared);
            return EncodingAfter(declared) == TIXML_ENCODING_UTF8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_UNKNOWN;
        }
        at = text.SkipWhiteSpace(SkipNode(text, kind, at));
    }
    return TIXML_ENCODING_UTF8;
}

bool ParseReplyDocument(CReplyDocument& document, std::string_view text) { return CReplyWalk(text).Build(document); }

ReplyMeasure MeasureReply(std::string_view text) { return CReplyWalk(text).Measure(); }
