#include "audio/MP3Header.h"

namespace {

// kbit/s by [MPEG 1 or not][layer I, II, III][index].
constexpr WORD BIT_RATES[2][3][16] = {
    { { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0 },
      { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0 },
      { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 } },
    { { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0 },
      { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0 },
      { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0 } },
};
// Hz by version bits (2.5, reserved, 2, 1) and index.
constexpr DWORD SAMPLE_RATES[4][3] = { { 11025, 12000, 8000 }, { 0, 0, 0 }, { 22050, 24000, 16000 }, { 44100, 48000, 32000 } };

DWORD ReadBE32(const BYTE* p) { return (static_cast<DWORD>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

DWORD VersionBits(const BYTE* p) { return (p[1] >> 3) & 3; } // 0 MPEG 2.5, 1 reserved, 2 MPEG 2, 3 MPEG 1
DWORD LayerBits(const BYTE* p) { return (p[1] >> 1) & 3; } // 1 III, 2 II, 3 I
DWORD SampleRate(const BYTE* p) { return SAMPLE_RATES[VersionBits(p)][(p[2] >> 2) & 3]; }
DWORD Padding(const BYTE* p) { return (p[2] >> 1) & 1; }
// The kbit/s the header names: 0 for free format and the reserved index. Not for the
// reserved layer.
DWORD HeaderKbits(const BYTE* p) { return BIT_RATES[VersionBits(p) == 3 ? 0 : 1][3 - LayerBits(p)][p[2] >> 4]; }

// A layer II or III frame holds this many bytes times its bit rate over its sampling rate;
// an MPEG 2 or 2.5 layer III frame holds half the samples.
DWORD SlotsPerFrame(const BYTE* p) { return LayerBits(p) == 1 && VersionBits(p) != 3 ? 72 : 144; }

// Version, layer and sampling rate: what stays from frame to frame of one stream.
bool SameStream(const BYTE* a, const BYTE* b)
{
    return (a[1] & 0x1E) == (b[1] & 0x1E) && (a[2] & 0x0C) == (b[2] & 0x0C);
}

// Bytes of the frame whose header is at p, at kbits kbit/s; layer I counts 4-byte slots.
DWORD FrameLength(const BYTE* p, DWORD kbits)
{
    if (LayerBits(p) == 3)
        return (12 * kbits * 1000 / SampleRate(p) + Padding(p)) * 4;
    return SlotsPerFrame(p) * kbits * 1000 / SampleRate(p) + Padding(p);
}

// The whole kbit/s of a free-format frame nLength bytes long, as libmad works it out.
DWORD FreeFormatKbits(const BYTE* p, DWORD nLength)
{
    if (LayerBits(p) == 3)
        return SampleRate(p) * (nLength - 4 * Padding(p) + 4) / 48 / 1000;
    return SampleRate(p) * (nLength - Padding(p) + 1) / SlotsPerFrame(p) / 1000;
}

bool FollowsAt(const BYTE* p, DWORD nAt, bool bFree)
{
    return MP3IsFrameHeader(p + nAt) && SameStream(p, p + nAt) && MP3IsFreeFormat(p + nAt) == bFree;
}

enum class TFrameCheck { No, Yes, Undecided };

// Whether a frame begins at p, whose header is one: nCount bytes from p are there.
TFrameCheck CheckFrame(const BYTE* p, DWORD nCount, bool bEnd, DWORD& nByteRate)
{
    if (!MP3IsFreeFormat(p)) {
        DWORD next = FrameLength(p, HeaderKbits(p));
        if (next + 4 > nCount)
            return bEnd ? TFrameCheck::No : TFrameCheck::Undecided;
        if (!FollowsAt(p, next, false))
            return TFrameCheck::No;
        nByteRate = MP3ByteRate(p, nCount);
        return TFrameCheck::Yes;
    }
    // libmad takes the first header of the same layer and rate, and decodes the frame only
    // when the next begins where that rate says; the third header tells a header in the
    // frame's data from the next frame's.
    for (DWORD second = 4; second < MP3_FREE_FRAME_WINDOW; ++second) {
        if (second + 4 > nCount)
            return bEnd ? TFrameCheck::No : TFrameCheck::Undecided;
        if (!FollowsAt(p, second, true))
            continue;
        // Nor does libmad take a rate below 8 kbit/s, or a layer III one above 640.
        DWORD kbits = FreeFormatKbits(p, second);
        if (kbits < 8 || (LayerBits(p) == 1 && kbits > 640))
            continue;
        DWORD third = second + FrameLength(p + second, kbits);
        if (third + 4 > nCount) {
            if (!bEnd)
                return TFrameCheck::Undecided;
            if (third != nCount)
                continue;
        } else if (!FollowsAt(p, third, true)) {
            continue;
        }
        nByteRate = kbits * 1000 / 8;
        return TFrameCheck::Yes;
    }
    return TFrameCheck::No;
}

} // namespace

bool MP3IsFrameHeader(const BYTE* pData)
{
    return pData[0] == 0xFF && (pData[1] & 0xE0) == 0xE0 && VersionBits(pData) != 1 && LayerBits(pData) != 0 &&
           (pData[2] >> 4) != 15 && ((pData[2] >> 2) & 3) != 3;
}

bool MP3IsFreeFormat(const BYTE* pData) { return (pData[2] >> 4) == 0; }

MP3FirstFrame MP3FindFirstFrame(const BYTE* pData, DWORD nCount, bool bEnd)
{
    for (DWORD at = 0; at + 4 <= nCount; ++at) {
        if (!MP3IsFrameHeader(pData + at))
            continue;
        DWORD byteRate = 0;
        switch (CheckFrame(pData + at, nCount - at, bEnd, byteRate)) {
        case TFrameCheck::Yes:
            return { at, byteRate };
        case TFrameCheck::Undecided:
            return { at, 0 };
        case TFrameCheck::No:
            break;
        }
    }
    // The last three bytes may begin a header that the next bytes complete.
    if (bEnd)
        return { nCount, 0 };
    return { nCount > 3 ? nCount - 3 : 0, 0 };
}

DWORD MP3TagSize(const BYTE* pData, DWORD nCount)
{
    if (nCount < MP3_TAG_HEADER_SIZE || pData[0] != 'I' || pData[1] != 'D' || pData[2] != '3' || pData[3] == 0xFF ||
        pData[4] == 0xFF)
        return 0;
    DWORD size = 0;
    for (int i = 6; i < 10; ++i) {
        if (pData[i] & 0x80)
            return 0;
        size = (size << 7) | pData[i];
    }
    bool bFooter = (pData[5] & 0x10) != 0;
    return MP3_TAG_HEADER_SIZE + size + (bFooter ? MP3_TAG_HEADER_SIZE : 0);
}

DWORD MP3ByteRate(const BYTE* pData, DWORD nCount)
{
    if (nCount < 4 || pData[0] != 0xFF || pData[1] <= 0xDF)
        return MP3_UNKNOWN_BYTE_RATE;
    DWORD version = VersionBits(pData);
    DWORD layerBits = LayerBits(pData);
    DWORD rateIndex = (pData[2] >> 2) & 3;
    if (version == 1 || layerBits == 0)
        return MP3_UNKNOWN_BYTE_RATE;
    bool bMpeg1 = version == 3;
    DWORD kbits = HeaderKbits(pData);
    if (kbits == 0)
        return MP3_UNKNOWN_BYTE_RATE;
    DWORD byteRate = kbits * 1000 / 8;

    // A Xing (variable) or Info (constant) frame of layer III carries the stream's counts
    // behind its side information; its own header often names another rate.
    if (layerBits != 1 || rateIndex == 3)
        return byteRate;
    bool bMono = (pData[3] >> 6) == 3;
    DWORD offset = 4 + (bMpeg1 ? (bMono ? 17 : 32) : (bMono ? 9 : 17));
    if (offset + 16 > nCount)
        return byteRate;
    const BYTE* pTag = pData + offset;
    bool bXing = pTag[0] == 'X' && pTag[1] == 'i' && pTag[2] == 'n' && pTag[3] == 'g';
    bool bInfo = pTag[0] == 'I' && pTag[1] == 'n' && pTag[2] == 'f' && pTag[3] == 'o';
    DWORD flags = ReadBE32(pTag + 4);
    if ((!bXing && !bInfo) || (flags & 3) != 3)
        return byteRate;
    uint64_t frames = ReadBE32(pTag + 8);
    uint64_t bytes = ReadBE32(pTag + 12);
    uint64_t samplesPerFrame = bMpeg1 ? 1152 : 576;
    uint64_t sampleRate = SampleRate(pData);
    if (frames == 0 || bytes == 0)
        return byteRate;
    uint64_t average = bytes * sampleRate / (frames * samplesPerFrame);
    return average > 0 && average < 0x7FFFFFFF ? static_cast<DWORD>(average) : byteRate;
}
