#pragma once
// How a reply's text reaches TinyXML. Every value in a reply is UTF-8, so the text is read
// as UTF-8 unless its declaration names another encoding (TinyXML's own guess without a
// declaration would cut character references above U+00FF to one byte). The text comes
// from the network, so it is made safe for TinyXML first: it ends in enough zero bytes
// that no multi-byte sequence at its end can carry TinyXML past the copy, and a text
// nested deeper than any reply is refused before TinyXML's recursive parser could run out
// of stack on it.

#include <string>
#include <string_view>

class TiXmlDocument;

// Real replies nest fewer than ten elements deep.
inline constexpr int MAX_REPLY_DEPTH = 256;

// Parses the text (exactly these bytes; a NUL among them ends what TinyXML reads) into
// the document. False when TinyXML reports an error, and for a text nested deeper than
// MAX_REPLY_DEPTH, which leaves the document empty.
bool ParseReplyDocument(TiXmlDocument& document, std::string_view text);

// The two steps of ParseReplyDocument. What TinyXML reads of a text: the text, its
// terminator and the zero bytes behind it that end every run past the terminator.
std::string PrepareReplyText(std::string_view text);
// Parses a prepared text in place; nothing past the prepared bytes is read.
bool ParsePreparedReply(TiXmlDocument& document, const char* pszPrepared);

// How deep TinyXML's parser would nest elements on the text, walked without recursion:
// the deepest count of open elements, or MAX_REPLY_DEPTH + 1 once it goes beyond. Never
// less than TinyXML nests, and exactly as deep for a text TinyXML reads without an error;
// where TinyXML stops on an error, every '<' left in the text counts as one level more.
int MeasureReplyDepth(std::string_view text);
