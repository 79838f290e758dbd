// The registry hive's text form as a damaged or edited file may hold it: read, and when
// it reads, written and read again to the same text.

#include "platform/storage/hive.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    using namespace platform::hive;
    std::string_view text(reinterpret_cast<const char*>(pData), nSize);
    Hive hive;
    std::string error;
    if (!Parse(text, hive, error))
        return 0;
    std::string written = Serialise(hive);
    Hive again;
    fuzz::Check(Parse(written, again, error), "a hive as written does not read");
    fuzz::Check(Serialise(again) == written, "a hive does not write the same text twice");
    return 0;
}
