// The chunk-size lines, chunk data, final chunk and trailer of a chunked body, behind a
// head that announces it.

#include "tests/fuzz/FuzzHttpFeed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    fuzz::FeedResponse("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", pData, nSize);
    return 0;
}
