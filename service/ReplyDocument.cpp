#include "service/ReplyDocument.h"

#include <tinyxml.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// TinyXML may step up to three bytes beyond the terminator when the text ends inside a
// UTF-8 sequence, and then over an end quote or "]]>" it did not find; zero bytes behind
// the terminator end every such run.
constexpr size_t TEXT_PADDING = 16;

// TinyXML's own choice of the node that begins at a position: an element, a text (CDATA),
// a comment, a declaration or an unknown node.
class CNodeChooser : public TiXmlDocument {
public:
    std::unique_ptr<TiXmlNode> Choose(const char* p, TiXmlEncoding encoding)
    {
        return std::unique_ptr<TiXmlNode>(Identify(p, encoding));
    }
};

// TinyXML's own readers of white space, names and fixed texts.
class CTinyXml : public TiXmlBase {
public:
    using TiXmlBase::ReadName;
    using TiXmlBase::SkipWhiteSpace;
    using TiXmlBase::StringEqual;
};

// A text as TinyXML reads it, which tells whether TinyXML keeps it as a node.
class CTextReader : public TiXmlText {
public:
    CTextReader()
        : TiXmlText("")
    {
    }
    bool IsKept() const { return !Blank(); }
};

// The walk of TinyXML's parser over a text, step by step as its document, element and
// content readers take it, with TinyXML's own choice of node and its own readers for
// names, attributes, texts, comments, declarations and unknown nodes. The nesting of
// elements, which TinyXML follows by recursion, is followed here by a count; so are the
// nodes and attributes TinyXML makes, each of which costs it a few hundred bytes however
// few bytes of the text it takes, and the attributes of each element, which TinyXML
// compares with every one before it.
//
// No count falls below TinyXML's own, by construction rather than by following every
// error TinyXML knows. A level ends only where TinyXML's own end tag rule ends it.
// Where the walk stops following the parser, because it takes TinyXML to stop there on an
// error, rightly or not, every '<' left in the text counts as one more level and two more
// nodes (the one it begins and a text before it), and every '=' as one more attribute of
// one element: TinyXML begins no element or other node without a '<', and reads no
// attribute without a '='. A text TinyXML reads without an error has no such stop and is
// measured exactly. The walk ends once a count goes beyond its bound.
class CReplyWalk {
public:
    // The encoding TinyXML is to read the text in: UTF-8, unless a declaration before the
    // root names another encoding; then TinyXML decides, as it does after a declaration.
    static TiXmlEncoding ChooseEncoding(const char* p);
    // The counts, each at most one beyond its bound.
    static ReplyMeasure Measure(const char* p, TiXmlEncoding encoding);

private:
    explicit CReplyWalk(TiXmlEncoding encoding)
        : m_encoding(encoding)
    {
    }
    bool IsBeyond() const
    {
        return m_measure.nDepth > MAX_REPLY_DEPTH || m_measure.nNodes > MAX_REPLY_NODES
            || m_measure.nMostAttributes > MAX_ELEMENT_ATTRIBUTES;
    }
    // Up to the end of a start tag: bOpen tells ">" from "/>"; null where TinyXML fails
    // and where the element's attributes go beyond their bound.
    const char* ReadStartTag(const char* p, std::string& name, bool& bOpen);
    // Past the end tag of the element named; null where TinyXML fails.
    const char* ReadEndTag(const char* p, const std::string& name);
    // An element with everything inside it; null where TinyXML stops.
    const char* WalkElement(const char* p);
    // What TinyXML can still make from nOpen levels at p on, counted into the measure.
    void CountAhead(const char* p, int nOpen);
    static TiXmlEncoding EncodingAfter(const std::string& declared);
    static bool StartsWithMark(const char* p);

    TiXmlEncoding m_encoding;
    ReplyMeasure m_measure;
};

bool CReplyWalk::StartsWithMark(const char* p)
{
    const auto* pU = reinterpret_cast<const unsigned char*>(p);
    return pU[0] == 0xEF && pU[1] == 0xBB && pU[2] == 0xBF;
}

TiXmlEncoding CReplyWalk::EncodingAfter(const std::string& declared)
{
    if (declared.empty() || CTinyXml::StringEqual(declared.c_str(), "UTF-8", true, TIXML_ENCODING_UNKNOWN)
        || CTinyXml::StringEqual(declared.c_str(), "UTF8", true, TIXML_ENCODING_UNKNOWN))
        return TIXML_ENCODING_UTF8;
    return TIXML_ENCODING_LEGACY;
}

TiXmlEncoding CReplyWalk::ChooseEncoding(const char* p)
{
    if (!*p || StartsWithMark(p))
        return TIXML_ENCODING_UTF8;
    CNodeChooser chooser;
    p = CTinyXml::SkipWhiteSpace(p, TIXML_ENCODING_UNKNOWN);
    while (p && *p) {
        std::unique_ptr<TiXmlNode> pNode = chooser.Choose(p, TIXML_ENCODING_UNKNOWN);
        if (!pNode || pNode->ToElement())
            break;
        p = pNode->Parse(p, nullptr, TIXML_ENCODING_UNKNOWN);
        if (const TiXmlDeclaration* pDeclaration = pNode->ToDeclaration())
            return EncodingAfter(pDeclaration->Encoding()) == TIXML_ENCODING_UTF8 ? TIXML_ENCODING_UTF8
                                                                                 : TIXML_ENCODING_UNKNOWN;
        p = CTinyXml::SkipWhiteSpace(p, TIXML_ENCODING_UNKNOWN);
    }
    return TIXML_ENCODING_UTF8;
}

const char* CReplyWalk::ReadStartTag(const char* p, std::string& name, bool& bOpen)
{
    bOpen = false;
    p = CTinyXml::SkipWhiteSpace(p, m_encoding);
    if (!p || !*p || *p != '<')
        return nullptr;
    p = CTinyXml::SkipWhiteSpace(p + 1, m_encoding);
    p = CTinyXml::ReadName(p, &name, m_encoding);
    if (!p || !*p)
        return nullptr;
    // A second attribute of one name stops TinyXML; the walk reads on, which can only
    // count more.
    int nAttributes = 0;
    while (p && *p) {
        p = CTinyXml::SkipWhiteSpace(p, m_encoding);
        if (!p || !*p)
            return nullptr;
        if (*p == '/') {
            ++p;
            return *p == '>' ? p + 1 : nullptr;
        }
        if (*p == '>') {
            bOpen = true;
            return p + 1;
        }
        TiXmlAttribute attribute;
        p = attribute.Parse(p, nullptr, m_encoding);
        if (!p || !*p)
            return nullptr;
        ++m_measure.nNodes;
        m_measure.nMostAttributes = std::max(m_measure.nMostAttributes, ++nAttributes);
        if (IsBeyond())
            return nullptr;
    }
    return p;
}

const char* CReplyWalk::ReadEndTag(const char* p, const std::string& name)
{
    // "</", the name and then '>' behind white space, which in UTF-8 takes in the
    // byte-order marks as well: "</a\n>" ends <a> as "</a>" does.
    std::string endTag = "</" + name;
    if (!CTinyXml::StringEqual(p, endTag.c_str(), false, m_encoding))
        return nullptr;
    p = CTinyXml::SkipWhiteSpace(p + endTag.size(), m_encoding);
    return p && *p == '>' ? p + 1 : nullptr;
}

void CReplyWalk::CountAhead(const char* p, int nOpen)
{
    // TinyXML steps over three bytes at most, the longest tail of a UTF-8 sequence: it
    // reads nothing behind four zero bytes in a row, and the padding holds more.
    long nTags = 0;
    long nEquals = 0;
    for (int nZeros = 0; nZeros < 4; ++p) {
        nZeros = *p ? 0 : nZeros + 1;
        nTags += *p == '<';
        nEquals += *p == '=';
        if (nOpen + nTags > MAX_REPLY_DEPTH || m_measure.nNodes + 2 * nTags + nEquals > MAX_REPLY_NODES
            || nEquals > MAX_ELEMENT_ATTRIBUTES)
            break;
    }
    m_measure.nDepth = std::max(m_measure.nDepth, nOpen + static_cast<int>(nTags));
    m_measure.nNodes += 2 * nTags + nEquals;
    m_measure.nMostAttributes = std::max(m_measure.nMostAttributes, static_cast<int>(nEquals));
}

const char* CReplyWalk::WalkElement(const char* p)
{
    CNodeChooser chooser;
    // The names of the open elements, innermost last.
    std::vector<std::string> open;
    // Where the walk leaves off at p with what is open.
    auto leaveOff = [&](const char* pAt) -> const char* {
        if (!IsBeyond())
            CountAhead(pAt, static_cast<int>(open.size()));
        return nullptr;
    };
    // Every element TinyXML begins to read is one level and one node, whether it ends in
    // "/>", in an end tag or in an error.
    auto begin = [&](const char* pAt) -> const char* {
        m_measure.nDepth = std::max(m_measure.nDepth, static_cast<int>(open.size()) + 1);
        ++m_measure.nNodes;
        if (IsBeyond())
            return nullptr;
        std::string name;
        bool bOpen = false;
        const char* pEnd = ReadStartTag(pAt, name, bOpen);
        if (!pEnd)
            return leaveOff(pAt);
        if (bOpen)
            open.push_back(std::move(name));
        return pEnd;
    };
    p = begin(p);
    if (!p || open.empty())
        return p;
    // The content of the innermost element: texts and nodes until its end tag.
    const char* pWithWhiteSpace = p;
    p = CTinyXml::SkipWhiteSpace(p, m_encoding);
    for (;;) {
        // Content that runs out before its end tag fails every open element.
        if (!p || !*p)
            return leaveOff(pWithWhiteSpace);
        const char* pAt = p;
        if (*p != '<') {
            // A text of white space alone (after its entities) is dropped.
            CTextReader text;
            p = text.Parse(TiXmlBase::IsWhiteSpaceCondensed() ? p : pWithWhiteSpace, nullptr, m_encoding);
            m_measure.nNodes += text.IsKept();
        } else if (CTinyXml::StringEqual(p, "</", false, m_encoding)) {
            p = ReadEndTag(p, open.back());
            if (p) {
                open.pop_back();
                if (open.empty())
                    return p;
            }
        } else if (std::unique_ptr<TiXmlNode> pNode = chooser.Choose(p, m_encoding); !pNode) {
            p = nullptr;
        } else if (pNode->ToElement()) {
            p = begin(p);
            if (!p)
                return nullptr;
        } else {
            p = pNode->Parse(p, nullptr, m_encoding);
            ++m_measure.nNodes;
        }
        if (IsBeyond())
            return nullptr;
        if (!p)
            return leaveOff(pAt);
        pWithWhiteSpace = p;
        p = CTinyXml::SkipWhiteSpace(p, m_encoding);
    }
}

ReplyMeasure CReplyWalk::Measure(const char* p, TiXmlEncoding encoding)
{
    if (!*p)
        return {};
    if (encoding == TIXML_ENCODING_UNKNOWN && StartsWithMark(p))
        encoding = TIXML_ENCODING_UTF8;
    CReplyWalk walk(encoding);
    CNodeChooser chooser;
    p = CTinyXml::SkipWhiteSpace(p, walk.m_encoding);
    // Where no node begins, TinyXML ends the document without an error.
    while (p && *p && !walk.IsBeyond()) {
        std::unique_ptr<TiXmlNode> pNode = chooser.Choose(p, walk.m_encoding);
        if (!pNode)
            break;
        if (pNode->ToElement()) {
            p = walk.WalkElement(p);
        } else {
            p = pNode->Parse(p, nullptr, walk.m_encoding);
            ++walk.m_measure.nNodes;
            if (pNode->ToDeclaration() && walk.m_encoding == TIXML_ENCODING_UNKNOWN)
                walk.m_encoding = EncodingAfter(pNode->ToDeclaration()->Encoding());
        }
        p = CTinyXml::SkipWhiteSpace(p, walk.m_encoding);
    }
    ReplyMeasure& measure = walk.m_measure;
    measure.nDepth = std::min(measure.nDepth, MAX_REPLY_DEPTH + 1);
    measure.nNodes = std::min(measure.nNodes, MAX_REPLY_NODES + 1);
    measure.nMostAttributes = std::min(measure.nMostAttributes, MAX_ELEMENT_ATTRIBUTES + 1);
    return measure;
}

} // namespace

std::string PrepareReplyText(std::string_view text)
{
    // Made at its whole length at once: a copy grown afterwards would be a second copy
    // of up to 32 MB for a moment.
    std::string padded;
    padded.reserve(text.size() + TEXT_PADDING);
    padded.append(text).append(TEXT_PADDING, '\0');
    return padded;
}

bool ParsePreparedReply(TiXmlDocument& document, const char* pszPrepared)
{
    TiXmlEncoding encoding = CReplyWalk::ChooseEncoding(pszPrepared);
    ReplyMeasure measure = CReplyWalk::Measure(pszPrepared, encoding);
    if (measure.nDepth > MAX_REPLY_DEPTH || measure.nNodes > MAX_REPLY_NODES
        || measure.nMostAttributes > MAX_ELEMENT_ATTRIBUTES)
        return false;
    document.Parse(pszPrepared, nullptr, encoding);
    return !document.Error();
}

bool ParseReplyDocument(TiXmlDocument& document, std::string_view text)
{
    return ParsePreparedReply(document, PrepareReplyText(text).c_str());
}

ReplyMeasure MeasureReply(std::string_view text)
{
    std::string prepared = PrepareReplyText(text);
    return CReplyWalk::Measure(prepared.c_str(), CReplyWalk::ChooseEncoding(prepared.c_str()));
}

int MeasureReplyDepth(std::string_view text) { return MeasureReply(text).nDepth; }
