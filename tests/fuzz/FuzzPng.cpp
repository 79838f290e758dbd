// A picture from the network or a resource file through the PNG decoder.

#include "platform/gdi/gdi.h"
#include "shell/readpng2.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    std::vector<uint8_t> bytes(pData, pData + nSize);
    if (HBITMAP hBitmap = DecodePNG(bytes.data(), bytes.size()))
        DeleteObject(hBitmap);
    return 0;
}
