#include "service/ReplyDocument.h"

#include <tinyxml.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// TinyXML may step up to three bytes beyond the terminator when the text ends inside a
// UTF-8 sequence, and then over an end quote or "]]>" it did not find; zero bytes behind
// the terminator end every such run.
constexpr size_t TEXT_PADDING = 16;

// The walk of TinyXML's parser over a text, step by step as its document, element and
// content readers take it, with TinyXML's own readers for names, attributes, texts,
// comments, declarations and unknown nodes. Only the nesting of elements, which TinyXML
// follows by recursion, is followed here by a count.
class CNestingWalk : public TiXmlBase {
public:
    // The encoding TinyXML is to read the text in: UTF-8, unless a declaration before the
    // root names another encoding; then TinyXML decides, as it does after a declaration.
    static TiXmlEncoding ChooseEncoding(const char* p);
    // The deepest nesting, or nLimit + 1 once the walk goes beyond nLimit.
    static int Measure(const char* p, TiXmlEncoding encoding, int nLimit);

private:
    enum TNode { ENone, EDeclaration, EComment, EText, EUnknown, EElement };

    static TNode Identify(const char* p, TiXmlEncoding encoding);
    // A node other than an element; pDeclared gets a declaration's encoding.
    static const char* ParseLeaf(TNode node, const char* p, TiXmlEncoding encoding, std::string* pDeclared);
    // Up to the end of a start tag: bOpen tells ">" from "/>"; null where TinyXML fails.
    static const char* ParseStartTag(const char* p, TiXmlEncoding encoding, std::string& endTag, bool& bOpen);
    // An element with everything inside it; null where TinyXML fails.
    static const char* ParseElement(const char* p, TiXmlEncoding encoding, int nLimit, int& nDeepest);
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
    p = SkipWhiteSpace(p, TIXML_ENCODING_UNKNOWN);
    while (p && *p) {
        TNode node = Identify(p, TIXML_ENCODING_UNKNOWN);
        if (node == ENone || node == EElement)
            break;
        std::string declared;
        p = ParseLeaf(node, p, TIXML_ENCODING_UNKNOWN, &declared);
        if (node == EDeclaration)
            return EncodingAfter(declared) == TIXML_ENCODING_UTF8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_UNKNOWN;
        p = SkipWhiteSpace(p, TIXML_ENCODING_UNKNOWN);
    }
    return TIXML_ENCODING_UTF8;
}

CNestingWalk::TNode CNestingWalk::Identify(const char* p, TiXmlEncoding encoding)
{
    p = SkipWhiteSpace(p, encoding);
    if (!p || !*p || *p != '<')
        return ENone;
    if (StringEqual(p, "<?xml", true, encoding))
        return EDeclaration;
    if (StringEqual(p, "<!--", false, encoding))
        return EComment;
    if (StringEqual(p, "<![CDATA[", false, encoding))
        return EText;
    if (StringEqual(p, "<!", false, encoding))
        return EUnknown;
    if (IsAlpha(static_cast<unsigned char>(p[1]), encoding) || p[1] == '_')
        return EElement;
    return EUnknown;
}

const char* CNestingWalk::ParseLeaf(TNode node, const char* p, TiXmlEncoding encoding, std::string* pDeclared)
{
    switch (node) {
    case EDeclaration: {
        TiXmlDeclaration declaration;
        p = declaration.Parse(p, nullptr, encoding);
        if (pDeclared)
            *pDeclared = declaration.Encoding();
        return p;
    }
    case EComment:
        return TiXmlComment().Parse(p, nullptr, encoding);
    case EText:
        return TiXmlText("").Parse(p, nullptr, encoding);
    case EUnknown:
        return TiXmlUnknown().Parse(p, nullptr, encoding);
    case ENone:
    case EElement:
        break;
    }
    return nullptr;
}

const char* CNestingWalk::ParseStartTag(const char* p, TiXmlEncoding encoding, std::string& endTag, bool& bOpen)
{
    bOpen = false;
    p = SkipWhiteSpace(p, encoding);
    if (!p || !*p || *p != '<')
        return nullptr;
    p = SkipWhiteSpace(p + 1, encoding);
    std::string name;
    p = ReadName(p, &name, encoding);
    if (!p || !*p)
        return nullptr;
    endTag = "</" + name + ">";
    std::set<std::string> names;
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
        // A second attribute of the same name ends the parse as well.
        if (!p || !*p || !names.insert(attribute.NameTStr()).second)
            return nullptr;
    }
    return p;
}

const char* CNestingWalk::ParseElement(const char* p, TiXmlEncoding encoding, int nLimit, int& nDeepest)
{
    // Every element TinyXML begins to read is one level, whether it ends in "/>", in an end
    // tag or in an error.
    nDeepest = std::max(nDeepest, 1);
    std::string endTag;
    bool bOpen = false;
    p = ParseStartTag(p, encoding, endTag, bOpen);
    if (!p || !bOpen)
        return p;
    // The end tags of the open elements, innermost last.
    std::vector<std::string> open { std::move(endTag) };
    // The content of the innermost element: texts and nodes until its end tag.
    const char* pWithWhiteSpace = p;
    p = SkipWhiteSpace(p, encoding);
    for (;;) {
        // Content that runs out before its end tag fails every open element.
        if (!p || !*p)
            return nullptr;
        if (*p != '<') {
            p = TiXmlText("").Parse(IsWhiteSpaceCondensed() ? p : pWithWhiteSpace, nullptr, encoding);
        } else if (StringEqual(p, "</", false, encoding)) {
            if (!StringEqual(p, open.back().c_str(), false, encoding))
                return nullptr;
            p += open.back().size();
            open.pop_back();
            if (open.empty())
                return p;
        } else {
            TNode node = Identify(p, encoding);
            if (node == ENone)
                return nullptr;
            if (node == EElement) {
                nDeepest = std::max(nDeepest, static_cast<int>(open.size()) + 1);
                if (nDeepest > nLimit)
                    return nullptr;
                p = ParseStartTag(p, encoding, endTag, bOpen);
                if (p && bOpen)
                    open.push_back(std::move(endTag));
            } else {
                p = ParseLeaf(node, p, encoding, nullptr);
            }
        }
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
    int nDeepest = 0;
    p = SkipWhiteSpace(p, encoding);
    while (p && *p && nDeepest <= nLimit) {
        TNode node = Identify(p, encoding);
        if (node == ENone)
            break;
        if (node == EElement) {
            p = ParseElement(p, encoding, nLimit, nDeepest);
        } else {
            std::string declared;
            p = ParseLeaf(node, p, encoding, &declared);
            if (node == EDeclaration && encoding == TIXML_ENCODING_UNKNOWN)
                encoding = EncodingAfter(declared);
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
