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

// The walk of TinyXML's parser over a text, step by step as its document, element and
// content readers take it, with TinyXML's own choice of node and its own readers for
// names, attributes, texts, comments, declarations and unknown nodes. Only the nesting of
// elements, which TinyXML follows by recursion, is followed here by a count.
//
// The count never falls below TinyXML's own, by construction rather than by following
// every error TinyXML knows. A level ends only where TinyXML's own end tag rule ends it.
// Where the walk stops following the parser, because it takes TinyXML to stop there on an
// error, rightly or not, every '<' left in the text counts as one more level: TinyXML
// begins no element without one. A text TinyXML reads without an error has no such stop
// and is measured exactly.
class CNestingWalk : public TiXmlBase {
public:
    // The encoding TinyXML is to read the text in: UTF-8, unless a declaration before the
    // root names another encoding; then TinyXML decides, as it does after a declaration.
    static TiXmlEncoding ChooseEncoding(const char* p);
    // The deepest nesting, or nLimit + 1 once the walk goes beyond nLimit.
    static int Measure(const char* p, TiXmlEncoding encoding, int nLimit);

private:
    // Up to the end of a start tag: bOpen tells ">" from "/>"; null where TinyXML fails.
    static const char* ReadStartTag(const char* p, TiXmlEncoding encoding, std::string& name, bool& bOpen);
    // Past the end tag of the element named; null where TinyXML fails.
    static const char* ReadEndTag(const char* p, const std::string& name, TiXmlEncoding encoding);
    // An element with everything inside it; null where TinyXML stops.
    static const char* WalkElement(const char* p, TiXmlEncoding encoding, int nLimit, int& nDeepest);
    // The deepest TinyXML can get from nOpen levels at p on: one more level for every '<'
    // it could still read, or nLimit + 1 once that goes beyond nLimit.
    static int DeepestAhead(const char* p, int nOpen, int nLimit);
    static TiXmlEncoding EncodingAfter(const std::string& declared);
    static bool StartsWithMark(const char* p);
};

bool CNestingWalk::StartsWithMark(const char* p)
{
    const auto* pU = reinterpret_cast<const unsigned char*>(p);
    return pU[0] == 0xEF && pU[1] == 0xBB && pU[2] == 0xBF;
}

TiXmlEncoding CNestingWalk::EncodingAfter(const std::string& declared)
{
    if (declared.empty() || StringEqual(declared.c_str(), "UTF-8", true, TIXML_ENCODING_UNKNOWN)
        || StringEqual(declared.c_str(), "UTF8", true, TIXML_ENCODING_UNKNOWN))
        return TIXML_ENCODING_UTF8;
    return TIXML_ENCODING_LEGACY;
}

TiXmlEncoding CNestingWalk::ChooseEncoding(const char* p)
{
    if (!*p || StartsWithMark(p))
        return TIXML_ENCODING_UTF8;
    CNodeChooser chooser;
    p = SkipWhiteSpace(p, TIXML_ENCODING_UNKNOWN);
    while (p && *p) {
        std::unique_ptr<TiXmlNode> pNode = chooser.Choose(p, TIXML_ENCODING_UNKNOWN);
        if (!pNode || pNode->ToElement())
            break;
        p = pNode->Parse(p, nullptr, TIXML_ENCODING_UNKNOWN);
        if (const TiXmlDeclaration* pDeclaration = pNode->ToDeclaration())
            return EncodingAfter(pDeclaration->Encoding()) == TIXML_ENCODING_UTF8 ? TIXML_ENCODING_UTF8
                                                                                 : TIXML_ENCODING_UNKNOWN;
        p = SkipWhiteSpace(p, TIXML_ENCODING_UNKNOWN);
    }
    return TIXML_ENCODING_UTF8;
}

const char* CNestingWalk::ReadStartTag(const char* p, TiXmlEncoding encoding, std::string& name, bool& bOpen)
{
    bOpen = false;
    p = SkipWhiteSpace(p, encoding);
    if (!p || !*p || *p != '<')
        return nullptr;
    p = SkipWhiteSpace(p + 1, encoding);
    p = ReadName(p, &name, encoding);
    if (!p || !*p)
        return nullptr;
    // A second attribute of one name stops TinyXML; the walk reads on, which can only
    // count more.
    while (p && *p) {
        p = SkipWhiteSpace(p, encoding);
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
        p = attribute.Parse(p, nullptr, encoding);
        if (!p || !*p)
            return nullptr;
    }
    return p;
}

const char* CNestingWalk::ReadEndTag(const char* p, const std::string& name, TiXmlEncoding encoding)
{
    // "</", the name and then '>' behind white space, which in UTF-8 takes in the
    // byte-order marks as well: "</a\n>" ends <a> as "</a>" does.
    std::string endTag = "</" + name;
    if (!StringEqual(p, endTag.c_str(), false, encoding))
        return nullptr;
    p = SkipWhiteSpace(p + endTag.size(), encoding);
    return p && *p == '>' ? p + 1 : nullptr;
}

int CNestingWalk::DeepestAhead(const char* p, int nOpen, int nLimit)
{
    // TinyXML steps over three bytes at most, the longest tail of a UTF-8 sequence: it
    // reads nothing behind four zero bytes in a row, and the padding holds more.
    int nDeepest = nOpen;
    for (int nZeros = 0; nZeros < 4 && nDeepest <= nLimit; ++p) {
        nZeros = *p ? 0 : nZeros + 1;
        if (*p == '<')
            ++nDeepest;
    }
    return std::min(nDeepest, nLimit + 1);
}

const char* CNestingWalk::WalkElement(const char* p, TiXmlEncoding encoding, int nLimit, int& nDeepest)
{
    CNodeChooser chooser;
    // The names of the open elements, innermost last.
    std::vector<std::string> open;
    // Where the walk leaves off at p with what is open.
    auto leaveOff = [&](const char* pAt) -> const char* {
        nDeepest = std::max(nDeepest, DeepestAhead(pAt, static_cast<int>(open.size()), nLimit));
        return nullptr;
    };
    // Every element TinyXML begins to read is one level, whether it ends in "/>", in an end
    // tag or in an error.
    auto begin = [&](const char* pAt) -> const char* {
        nDeepest = std::max(nDeepest, static_cast<int>(open.size()) + 1);
        if (nDeepest > nLimit)
            return nullptr;
        std::string name;
        bool bOpen = false;
        const char* pEnd = ReadStartTag(pAt, encoding, name, bOpen);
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
    p = SkipWhiteSpace(p, encoding);
    for (;;) {
        // Content that runs out before its end tag fails every open element.
        if (!p || !*p)
            return leaveOff(pWithWhiteSpace);
        const char* pAt = p;
        if (*p != '<') {
            p = TiXmlText("").Parse(IsWhiteSpaceCondensed() ? p : pWithWhiteSpace, nullptr, encoding);
        } else if (StringEqual(p, "</", false, encoding)) {
            p = ReadEndTag(p, open.back(), encoding);
            if (p) {
                open.pop_back();
                if (open.empty())
                    return p;
            }
        } else if (std::unique_ptr<TiXmlNode> pNode = chooser.Choose(p, encoding); !pNode) {
            p = nullptr;
        } else if (pNode->ToElement()) {
            p = begin(p);
            if (!p)
                return nullptr;
        } else {
            p = pNode->Parse(p, nullptr, encoding);
        }
        if (!p)
            return leaveOff(pAt);
        pWithWhiteSpace = p;
        p = SkipWhiteSpace(p, encoding);
    }
}

int CNestingWalk::Measure(const char* p, TiXmlEncoding encoding, int nLimit)
{
    if (!*p)
        return 0;
    if (encoding == TIXML_ENCODING_UNKNOWN && StartsWithMark(p))
        encoding = TIXML_ENCODING_UTF8;
    CNodeChooser chooser;
    int nDeepest = 0;
    p = SkipWhiteSpace(p, encoding);
    // Where no node begins, TinyXML ends the document without an error.
    while (p && *p && nDeepest <= nLimit) {
        std::unique_ptr<TiXmlNode> pNode = chooser.Choose(p, encoding);
        if (!pNode)
            break;
        if (pNode->ToElement()) {
            p = WalkElement(p, encoding, nLimit, nDeepest);
        } else {
            p = pNode->Parse(p, nullptr, encoding);
            if (pNode->ToDeclaration() && encoding == TIXML_ENCODING_UNKNOWN)
                encoding = EncodingAfter(pNode->ToDeclaration()->Encoding());
        }
        p = SkipWhiteSpace(p, encoding);
    }
    return std::min(nDeepest, nLimit + 1);
}

} // namespace

std::string PrepareReplyText(std::string_view text)
{
    std::string padded(text);
    padded.resize(text.size() + TEXT_PADDING, '\0');
    return padded;
}

bool ParsePreparedReply(TiXmlDocument& document, const char* pszPrepared)
{
    TiXmlEncoding encoding = CNestingWalk::ChooseEncoding(pszPrepared);
    if (CNestingWalk::Measure(pszPrepared, encoding, MAX_REPLY_DEPTH) > MAX_REPLY_DEPTH)
        return false;
    document.Parse(pszPrepared, nullptr, encoding);
    return !document.Error();
}

bool ParseReplyDocument(TiXmlDocument& document, std::string_view text)
{
    return ParsePreparedReply(document, PrepareReplyText(text).c_str());
}

int MeasureReplyDepth(std::string_view text)
{
    std::string prepared = PrepareReplyText(text);
    return CNestingWalk::Measure(prepared.c_str(), CNestingWalk::ChooseEncoding(prepared.c_str()), MAX_REPLY_DEPTH);
}
