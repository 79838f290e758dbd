// A reply of the search service through every XML reader: results, the single track, the
// server message, the user's information, videos, buy links, the lyrics link and the
// update offer. Besides: TinyXML reads nothing past the prepared text (a read past it
// faults on a guard page, although TinyXML is not built with the sanitizers), and it
// nests no deeper, makes no more nodes and attributes, and puts no more attributes on an
// element than the walk before it measured, nor beyond the bounds; a text it reads without
// an error the walk measured exactly, so that no valid reply is refused.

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
#include <utility>
#include <vector>

namespace {

struct Tree {
    int nDepth { 0 };
    long nNodes { 0 };
    int nMostAttributes { 0 };
};

// The document's deepest nesting of elements, its nodes and attributes, and the most
// attributes on one element, walked without recursion.
Tree Measure(const TiXmlNode& document)
{
    Tree tree;
    std::vector<std::pair<const TiXmlNode*, int>> pending { { &document, 0 } };
    while (!pending.empty()) {
        auto [pNode, nDepth] = pending.back();
        pending.pop_back();
        for (const TiXmlNode* pChild = pNode->FirstChild(); pChild; pChild = pChild->NextSibling()) {
            int nChild = pChild->ToElement() ? nDepth + 1 : nDepth;
            tree.nDepth = std::max(tree.nDepth, nChild);
            ++tree.nNodes;
            if (const TiXmlElement* pElement = pChild->ToElement()) {
                int nAttributes = 0;
                for (const TiXmlAttribute* pAttribute = pElement->FirstAttribute(); pAttribute;
                     pAttribute = pAttribute->Next())
                    ++nAttributes;
                tree.nNodes += nAttributes;
                tree.nMostAttributes = std::max(tree.nMostAttributes, nAttributes);
            }
            pending.push_back({ pChild, nChild });
        }
    }
    return tree;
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
    std::string prepared = PrepareReplyText(text);
    testsupport::CGuardedBytes guarded(prepared.data(), prepared.size());
    TiXmlDocument document;
    bool bRead = ParsePreparedReply(document, guarded.Text());
    Tree tree = Measure(document);
    ReplyMeasure measured = MeasureReply(text);
    fuzz::Check(tree.nDepth <= MAX_REPLY_DEPTH, "TinyXML nested beyond the bound");
    fuzz::Check(tree.nNodes <= MAX_REPLY_NODES, "TinyXML made more nodes than the bound");
    fuzz::Check(tree.nMostAttributes <= MAX_ELEMENT_ATTRIBUTES, "TinyXML put more attributes on an element than the bound");
    fuzz::Check(tree.nDepth <= measured.nDepth, "TinyXML nested deeper than the walk measured");
    fuzz::Check(tree.nNodes <= measured.nNodes, "TinyXML made more nodes than the walk measured");
    fuzz::Check(tree.nMostAttributes <= measured.nMostAttributes, "TinyXML put more attributes on an element than the walk measured");
    fuzz::Check(!bRead
                    || (tree.nDepth == measured.nDepth && tree.nNodes == measured.nNodes
                        && tree.nMostAttributes == measured.nMostAttributes),
                "the walk measured a text TinyXML read without an error otherwise");
    return 0;
}
