#pragma once
// How a reply's text reaches TinyXML. Every value in a reply is UTF-8, so the text is read
// as UTF-8 unless its declaration names another encoding (TinyXML's own guess without a
// declaration would cut character references above U+00FF to one byte). The text comes
// from the network, so it is made safe for TinyXML first: it ends in enough zero bytes
// that no multi-byte sequence at its end can carry TinyXML past the copy, and a text
// nested deeper than any reply is refused before TinyXML's recursive parser could run out
// of stack on it. So is a text of more nodes or attributes than any reply holds: TinyXML
// spends some 200 bytes on each however short it is, so 32 MB of "<a/>" would cost it
// 1.7 GB, and it compares each attribute with all before it on its element, so that a
// single element of 100000 attributes would take it half a minute.

#include <string>
#include <string_view>

class TiXmlDocument;

// Real replies nest fewer than ten elements deep, hold a few thousand nodes and
// attributes in all, and fewer than ten attributes on an element.
inline constexpr int MAX_REPLY_DEPTH = 256;
inline constexpr long MAX_REPLY_NODES = 1L << 18;
inline constexpr int MAX_ELEMENT_ATTRIBUTES = 64;

// Parses the text (exactly these bytes; a NUL among them ends what TinyXML reads) into
// the document. False when TinyXML reports an error, and for a text beyond one of the
// bounds above, which leaves the document empty.
bool ParseReplyDocument(TiXmlDocument& document, std::string_view text);

// The two steps of ParseReplyDocument. What TinyXML reads of a text: the text, its
// terminator and the zero bytes behind it that end every run past the terminator.
std::string PrepareReplyText(std::string_view text);
// Parses a prepared text in place; nothing past the prepared bytes is read.
bool ParsePreparedReply(TiXmlDocument& document, const char* pszPrepared);

// What TinyXML's parser would make of the text, walked without recursion. Each count is
// never less than TinyXML's and exact for a text TinyXML reads without an error; where
// TinyXML stops on an error, every '<' left in the text counts as one level and two nodes
// more, and every '=' as one attribute more, of one element. Once a count goes beyond its
// bound the walk ends, with that count one beyond.
struct ReplyMeasure {
    int nDepth { 0 }; // the deepest count of open elements
    long nNodes { 0 }; // the nodes (elements, texts, comments and the rest) and attributes
    int nMostAttributes { 0 }; // the most attributes on one element
};
ReplyMeasure MeasureReply(std::string_view text);
int MeasureReplyDepth(std::string_view text);
