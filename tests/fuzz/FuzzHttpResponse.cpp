// The status line, the headers and a counted or chunked body of a response from the
// network, through the slot's readers.

#include "tests/fuzz/FuzzHttpFeed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    fuzz::FeedResponse({}, pData, nSize);
    return 0;
}
