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

} // namespace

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
    DWORD version = (pData[1] >> 3) & 3; // 0 MPEG 2.5, 1 reserved, 2 MPEG 2, 3 MPEG 1
    DWORD layerBits = (pData[1] >> 1) & 3; // 1 III, 2 II, 3 I
    DWORD index = pData[2] >> 4;
    DWORD rateIndex = (pData[2] >> 2) & 3;
    if (version == 1 || layerBits == 0)
        return MP3_UNKNOWN_BYTE_RATE;
    bool bMpeg1 = version == 3;
    DWORD kbits = BIT_RATES[bMpeg1 ? 0 : 1][3 - layerBits][index];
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
    uint64_t sampleRate = SAMPLE_RATES[version][rateIndex];
    if (frames == 0 || bytes == 0)
        return byteRate;
    uint64_t average = bytes * sampleRate / (frames * samplesPerFrame);
    return average > 0 && average < 0x7FFFFFFF ? static_cast<DWORD>(average) : byteRate;
}
