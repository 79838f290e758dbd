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
// known (no sync, free format, reserved values). Looks at up to MP3_FRAME_PROBE_SIZE bytes.
DWORD MP3ByteRate(const BYTE* pData, DWORD nCount);

inline constexpr DWORD MP3_UNKNOWN_BYTE_RATE = 1024;
