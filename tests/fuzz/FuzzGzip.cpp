// A body that says it is gzip: inflated when it is complete, or kept as it came.

#include "net/HTTPGzipSink.h"
#include "tests/fuzz/FuzzInput.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    fuzz::CInput input(pData, nSize);
    bool bAnnounced = input.Byte() & 1;
    std::string_view body = input.Rest();
    std::vector<BYTE> bytes(body.begin(), body.end());
    CHTTPGzipSink sink;
    sink.Begin(bAnnounced ? static_cast<int32_t>(bytes.size()) : -1, 200);
    for (size_t at = 0; at < bytes.size(); at += 1000)
        sink.Append(bytes.data() + at, static_cast<int32_t>(std::min<size_t>(1000, bytes.size() - at)));
    CHTTPHeaderMap headers;
    headers[u"Content-Encoding"] = u"gzip";
    if (sink.OnComplete(headers) == 0) {
        fuzz::Check(sink.GetData() != nullptr && static_cast<size_t>(sink.GetLength()) <= CHTTPGzipSink::MAX_INFLATED_LENGTH,
                    "an inflated body beyond the limit");
        // The spare byte behind the data is there, and every byte of the body reads.
        volatile BYTE sum = 0;
        for (int32_t i = 0; i <= sink.GetLength(); ++i)
            sum = static_cast<BYTE>(sum + sink.GetData()[i]);
    } else {
        fuzz::Check(static_cast<size_t>(sink.GetLength()) == bytes.size(), "a body that did not inflate was not kept");
    }
    return 0;
}
