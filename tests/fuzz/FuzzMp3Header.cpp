// The first bytes of a preview: the size of an ID3v2 tag in front of the audio, and the
// byte rate of the first frame (a Xing or Info frame's counts included).

#include "audio/MP3Header.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    std::vector<BYTE> bytes(pData, pData + nSize);
    MP3TagSize(bytes.data(), static_cast<DWORD>(bytes.size()));
    MP3ByteRate(bytes.data(), static_cast<DWORD>(bytes.size()));
    return 0;
}
