#pragma once
// How a reply's text reaches TinyXML. Every value in a reply is UTF-8, so the text is
// read as UTF-8 unless its declaration names another encoding (TinyXML's own guess
// without a declaration would cut character references above U+00FF to one byte). The
// text comes from the network, so TinyXML is given only what the readers can use, walked
// first in place, step by step as TinyXML reads it: the elements with their attributes,
// without texts, comments, declarations and the like, which no reader reads, and without
// what a list holds past its page, whose entries are counted instead. TinyXML spends
// some 200 bytes on each node however short it is and copies every value, so a reply that
// costs it more than a page of results is refused before it builds anything: one nested
// too deep for its recursive parser, one of more nodes or attributes than any reply
// holds, an element of more attributes than it compares in good time, or one of more
// bytes to build. A value longer than any reader takes whole is built only up to
// MAX_REPLY_VALUE bytes.

#include <tinyxml.h>

#include <cstddef>
#include <string>
#include <string_view>

// Real replies nest fewer than ten elements deep, hold a few tens of thousands of nodes
// and attributes in a full page of tracks, and fewer than ten attributes on an element.
inline constexpr int MAX_REPLY_DEPTH = 256;
inline constexpr long MAX_REPLY_NODES = 1L << 16;
inline constexpr int MAX_ELEMENT_ATTRIBUTES = 64;
// What TinyXML is given of a reply, in bytes of text: some four times a full page of
// tracks.
inline constexpr size_t MAX_REPLY_BUILT = 4u << 20;
// The most bytes of one attribute value the document holds; a longer value is cut there,
// at a character of the text, and still reads as more than any text or address a reader
// takes (UTF-8 spends at most four bytes on a UTF-16 unit).
inline constexpr size_t MAX_REPLY_VALUE = 40u << 10;

// The most entries a page holds of a list: the tracks of a longer list after these are
// counted but not built, as are the videos and buy links. Each track is a row of a list,
// which costs the row's controls some 15 KB and its building more time the more rows there
// are: 5000 rows took 73 MB and 4 s. A page of results is a few tens of tracks.
inline constexpr long MAX_PAGE_TRACKS = 1000;

// The lists the readers read, each along its path of elements from the root "brenvik":
// "tracks", then "track"; the first "tracks_grouped", then "track_name_group",
// "artist_name_group", "tracks" and "track"; the first "videos", then "video"; the first
// "buy_links", then "buy_link". Every element of each level is visited, in document order.
enum class EReplyList { Tracks, GroupedTracks, Videos, BuyLinks, Count };

// The length of a list, however many of its entries the document holds. The document
// holds its first entries: up to MAX_PAGE_TRACKS of them, or fewer where a quarter of what
// the bounds above left when the first began would no longer be left for what follows.
// Once that page is full, nothing more of the list is built, not even the elements that
// hold its entries, but its entries are still counted.
struct CReplyListLength {
    long nEntries { 0 };
    long nBuilt { 0 };
    // The page is full before MAX_PAGE_TRACKS because of the bounds.
    bool bBounded { false };
};

// A reply's document, with the length of each of its lists.
class CReplyDocument : public TiXmlDocument {
public:
    const CReplyListLength& Length(EReplyList list) const { return m_lengths[static_cast<size_t>(list)]; }
    CReplyListLength m_lengths[static_cast<size_t>(EReplyList::Count)];
    // Whether the document holds every element of the text, none passed over.
    bool m_bWhole { true };
};

// Parses the text (exactly these bytes, read in place; a NUL among them ends what TinyXML
// reads) into the document. False when TinyXML would report an error on the text, which
// leaves in the document what TinyXML would have read of it before the error, when
// TinyXML reports one on what it was given, and for a text beyond one of the bounds above,
// which leaves the document empty and says so in the log.
bool ParseReplyDocument(CReplyDocument& document, std::string_view text);

// The encoding a reply is read in, as TinyXML is told it: UTF-8, unless a declaration
// before the root names another encoding; then TinyXML takes the declared one, as it does
// after a declaration.
TiXmlEncoding ChooseReplyEncoding(std::string_view text);

// What the walk gives TinyXML of a text. Each count is exact for the document it builds;
// where TinyXML would stop on an error the walk stops too, with what it read so far. Once
// a count goes beyond its bound the walk ends, with that count one beyond.
struct ReplyMeasure {
    enum class EBound { None, Depth, Nodes, Attributes, Built };

    int nDepth { 0 }; // the deepest count of open elements, kept or passed over
    long nNodes { 0 }; // the elements and attributes built
    int nMostAttributes { 0 }; // the most attributes on one element, kept or passed over
    size_t nBuilt { 0 }; // the bytes of text TinyXML is given

    // The bound the counts went beyond, if any.
    EBound Beyond() const;
};
ReplyMeasure MeasureReply(std::string_view text);
