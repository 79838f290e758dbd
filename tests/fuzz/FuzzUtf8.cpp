// Text between the wire's UTF-8 and the program's UTF-16, both ways, broken sequences and
// lone surrogates included: once converted, a text converts back and forth unchanged.

#include "net/UTF8.h"
#include "platform/core/text.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    using fuzz::Check;
    std::string bytes(reinterpret_cast<const char*>(pData), nSize);
    std::u16string wide;
    FromUTF8(bytes.c_str(), wide);
    std::string narrow;
    ToUTF8(wide.c_str(), narrow);
    std::u16string again;
    FromUTF8(narrow.c_str(), again);
    Check(again == wide, "FromUTF8 and ToUTF8 do not agree");

    std::u16string counted = platform::Utf8ToUtf16(bytes);
    Check(platform::Utf8ToUtf16(platform::Utf16ToUtf8(counted)) == counted, "Utf8ToUtf16 and Utf16ToUtf8 do not agree");

    std::u16string units = fuzz::CInput::Units(bytes);
    std::string encoded = platform::Utf16ToUtf8(units);
    Check(platform::Utf16ToUtf8(platform::Utf8ToUtf16(encoded)) == encoded, "UTF-8 made from UTF-16 does not read back");
    std::string terminated;
    ToUTF8(units.c_str(), terminated);
    FromUTF8(terminated.c_str(), again);
    std::string twice;
    ToUTF8(again.c_str(), twice);
    Check(twice == terminated, "UTF-8 made by ToUTF8 does not read back");
    return 0;
}
