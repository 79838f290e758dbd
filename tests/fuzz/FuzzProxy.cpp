// The proxy setting ("host:port", typed by the user or set by the network): split into the
// host and the port the requests go through.

#include "net/Connection.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    std::u16string text = fuzz::CInput::Units(std::string_view(reinterpret_cast<const char*>(pData), nSize));
    ParseProxy(text.c_str());
    std::u16string host = GetProxyHost();
    fuzz::Check(std::u16string_view(text.c_str()).substr(0, host.size()) == host, "the proxy host is not the setting's");
    GetProxyPort();
    ParseProxy(nullptr);
    return 0;
}
