// The first bytes of a preview: the size of an ID3v2 tag in front of the audio, the byte
// rate of the first frame (a Xing or Info frame's counts included), and the first frame
// further in with its rate (for free format, from the distance between headers), as the
// bytes end the stream and as more may follow.

#include "audio/MP3Header.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    std::vector<BYTE> bytes(pData, pData + nSize);
    MP3TagSize(bytes.data(), static_cast<DWORD>(bytes.size()));
    MP3ByteRate(bytes.data(), static_cast<DWORD>(bytes.size()));
    for (bool bEnd : { false, true }) {
        MP3FirstFrame first = MP3FindFirstFrame(bytes.data(), static_cast<DWORD>(bytes.size()), bEnd);
        if (first.nOffset > bytes.size())
            __builtin_trap();
    }
    return 0;
}
