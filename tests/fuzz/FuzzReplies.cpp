// A reply of the search service through every XML reader: results, the single track, the
// server message, the user's information, videos, buy links, the lyrics link and the
// update offer. Besides: the walk before TinyXML reads nothing past the text (a read past
// it faults on a guard page), and TinyXML only what the walk kept;
// the document it builds holds only elements, within the bounds, and exactly what the walk
// measured; and, within the bounds, it holds the elements and attributes TinyXML makes of
// the whole text, and it is read whenever TinyXML reads the text without an error and only
// then, so that no valid reply is refused and no invalid one taken.

#include "service/ReplyDocument.h"
#include "service/ReplyReader.h"
#include "service/ServerReply.h"
#include "service/UpdateReply.h"
#include "service/UserRecord.h"
#include "service/UserReplies.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/support/GuardedBytes.h"

#include <tinyxml.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Tree {
    int nDepth { 0 };
    long nNodes { 0 };
    int nMostAttributes { 0 };
    bool bElementsOnly { true };
};

// The document's deepest nesting of elements, its elements and attributes, and the most
// attributes on one element, walked without recursion.
Tree Measure(const TiXmlNode& document)
{
    Tree tree;
    std::vector<std::pair<const TiXmlNode*, int>> pending { { &document, 0 } };
    while (!pending.empty()) {
        auto [pNode, nDepth] = pending.back();
        pending.pop_back();
        for (const TiXmlNode* pChild = pNode->FirstChild(); pChild; pChild = pChild->NextSibling()) {
            const TiXmlElement* pElement = pChild->ToElement();
            if (!pElement) {
                tree.bElementsOnly = false;
                continue;
            }
            tree.nDepth = std::max(tree.nDepth, nDepth + 1);
            ++tree.nNodes;
            int nAttributes = 0;
            for (const TiXmlAttribute* pAttribute = pElement->FirstAttribute(); pAttribute; pAttribute = pAttribute->Next())
                ++nAttributes;
            tree.nNodes += nAttributes;
            tree.nMostAttributes = std::max(tree.nMostAttributes, nAttributes);
            pending.push_back({ pChild, nDepth + 1 });
        }
    }
    return tree;
}

// The next element among the nodes from pNode on; one without a name (TinyXML makes one
// of a '<' whose name it cannot read, and stops there) is none.
const TiXmlElement* NextElement(const TiXmlNode* pNode)
{
    for (; pNode; pNode = pNode->NextSibling())
        if (const TiXmlElement* pElement = pNode->ToElement(); pElement && *pElement->Value())
            return pElement;
    return nullptr;
}

// Whether the elements under the two nodes are the same, with their names and attributes
// in order; a value the built one holds MAX_REPLY_VALUE bytes of is compared so far.
bool SameElements(const TiXmlNode& built, const TiXmlNode& whole)
{
    const TiXmlElement* pBuilt = NextElement(built.FirstChild());
    const TiXmlElement* pWhole = NextElement(whole.FirstChild());
    for (; pBuilt && pWhole; pBuilt = NextElement(pBuilt->NextSibling()), pWhole = NextElement(pWhole->NextSibling())) {
        if (std::strcmp(pBuilt->Value(), pWhole->Value()) != 0)
            return false;
        const TiXmlAttribute* pA = pBuilt->FirstAttribute();
        const TiXmlAttribute* pB = pWhole->FirstAttribute();
        for (; pA && pB; pA = pA->Next(), pB = pB->Next()) {
            std::string const a = pA->ValueStr();
            std::string const b = pB->ValueStr();
            if (pA->NameTStr() != pB->NameTStr()
                || (a != b && !(a.size() >= MAX_REPLY_VALUE && b.compare(0, a.size(), a) == 0)))
                return false;
        }
        if (pA || pB || !SameElements(*pBuilt, *pWhole))
            return false;
    }
    return !pBuilt && !pWhole;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    std::vector<BYTE> body(pData, pData + nSize);
    const BYTE* pBody = body.data();
    auto nLength = static_cast<int32_t>(body.size());
    CReplyReader reader;
    reader.ParseBuffer(pBody, nLength);
    GetSearchId(&reader);
    for (int32_t nRow = 0; nRow < GetRecordingTrackCount(&reader); ++nRow) {
        GetAlbumImageUrl(&reader, nRow);
        GetRecordingUserImageUrl(&reader, nRow);
        GetTrackArtistName(&reader, nRow);
    }
    CUserRecord user;
    ParseUserInformation(pBody, nLength, user);
    ParseVideos(reader, pBody, nLength);
    ParseBuyLinks(reader, pBody, nLength);
    ParseLyricsLink(reader, pBody, nLength);
    ParseUpdateReply(reader, pBody, nLength);
    ClearServerMessage();

    std::string_view text(reinterpret_cast<const char*>(pData), nSize);
    if (nSize == 0 || std::memchr(pData, 0, nSize))
        return 0;
    testsupport::CGuardedBytes guarded(text.data(), text.size());
    CReplyDocument document;
    bool const bRead = ParseReplyDocument(document, std::string_view(guarded.Text(), text.size()));
    Tree const tree = Measure(document);
    ReplyMeasure const measured = MeasureReply(text);
    fuzz::Check(tree.bElementsOnly, "the document holds more than elements");
    fuzz::Check(tree.nDepth <= MAX_REPLY_DEPTH, "TinyXML nested beyond the bound");
    fuzz::Check(tree.nNodes <= MAX_REPLY_NODES, "TinyXML made more nodes than the bound");
    fuzz::Check(tree.nMostAttributes <= MAX_ELEMENT_ATTRIBUTES, "TinyXML put more attributes on an element than the bound");
    if (measured.Beyond() != ReplyMeasure::EBound::None) {
        fuzz::Check(!bRead && !document.FirstChild(), "a reply beyond a bound was built");
        return 0;
    }
    // A page holds the first entries of its list, at least one of a list that has any.
    for (const CReplyListLength& length : document.m_lengths)
        fuzz::Check(length.nBuilt <= MAX_PAGE_TRACKS && length.nBuilt <= length.nEntries
                        && (length.nBuilt > 0 || length.nEntries == 0 || !bRead),
                    "a list's page holds other than its first entries");
    // The walk's depth and most attributes take in what it passed over, unbuilt.
    bool const bWhole = document.m_bWhole;
    fuzz::Check(tree.nNodes == measured.nNodes && tree.nDepth <= measured.nDepth
                    && tree.nMostAttributes <= measured.nMostAttributes
                    && (!bWhole || (tree.nDepth == measured.nDepth && tree.nMostAttributes == measured.nMostAttributes)),
                "TinyXML built otherwise than the walk measured");
    // The whole text as TinyXML reads it, which a text within the bounds does not take
    // out of stack; compared where no list went beyond a page.
    if (!bWhole)
        return 0;
    // TinyXML's own parse of a copy padded against its runs past the terminator.
    std::string padded(text);
    padded.append(16, '\0');
    TiXmlDocument whole;
    whole.Parse(padded.c_str(), nullptr, ChooseReplyEncoding(text));
    fuzz::Check(bRead == !whole.Error(), "the walk and TinyXML disagree whether the text reads");
    fuzz::Check(SameElements(document, whole), "the document holds other elements than TinyXML makes of the text");
    return 0;
}
