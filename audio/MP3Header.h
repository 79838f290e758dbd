#pragma once
// What the first bytes of an MP3 stream tell before it is decoded: the size of an ID3v2
// tag in front of the audio, and the stream's byte rate for durations and the start rule.

#include "platform/core/types.h"

// Bytes of the stream's start that the two questions below may look at.
inline constexpr DWORD MP3_TAG_HEADER_SIZE = 10;
inline constexpr DWORD MP3_FRAME_PROBE_SIZE = 64;

// The whole size of an ID3v2 tag at pData (header, body and footer), 0 when the bytes do
// not begin one. Needs MP3_TAG_HEADER_SIZE bytes.
DWORD MP3TagSize(const BYTE* pData, DWORD nCount);

// Bytes per second of the stream whose first frame begins at pData: the header's bit rate
// (kbit/s x 1000 / 8), or, when that frame is a Xing or Info frame with frame and byte
// counts, the stream's average. 1024 when the bytes do not begin a frame whose rate is
// known (no sync, free format, a reserved version, layer or bit-rate index); the sampling
// rate plays no part in the rate, so a reserved one still gives the header's. Looks at up
// to MP3_FRAME_PROBE_SIZE bytes.
DWORD MP3ByteRate(const BYTE* pData, DWORD nCount);

inline constexpr DWORD MP3_UNKNOWN_BYTE_RATE = 1024;

// The four bytes at pData are a frame header as libmad takes one: the sync, and no reserved
// version, layer, bit-rate index or sampling rate. A decoder that looks for a frame passes
// over every byte before the first such header.
bool MP3IsFrameHeader(const BYTE* pData);
// A header of a free-format stream (bit-rate index 0), whose rate only the distance to the
// next header tells.
bool MP3IsFreeFormat(const BYTE* pData);

// How far behind a free-format header the next one is looked for: the sound core's block
// of input, in which libmad must find it too.
inline constexpr DWORD MP3_FREE_FRAME_WINDOW = 10240;
// Bytes from a frame's start that MP3FindFirstFrame needs to tell whether a frame begins
// there: its header, the next and the one after, at the longest a free frame may be.
inline constexpr DWORD MP3_FRAME_CHECK_SIZE = 2 * MP3_FREE_FRAME_WINDOW + 8;
// How far behind an ID3v2 tag the first frame is looked for.
inline constexpr DWORD MP3_FRAME_SEARCH_SIZE = 65536;

struct MP3FirstFrame {
    // Where the first frame begins; while none is found, where the search goes on.
    DWORD nOffset;
    // The stream's bytes per second, 0 while no frame is found.
    DWORD nByteRate;
};

// The stream's first frame in the bytes at pData, the bytes before it passed over as a
// decoder passes them. A frame is a header that the next frame's header follows where the
// first says (for free format: the first header further on with the same version, layer
// and sampling rate, and then the one after, at the rate their distance gives); bEnd says
// that the stream ends with the bytes, so that nothing more can follow. The rate is that
// of MP3ByteRate, or for free format the whole kbit/s of the distance, as libmad takes it.
MP3FirstFrame MP3FindFirstFrame(const BYTE* pData, DWORD nCount, bool bEnd);
