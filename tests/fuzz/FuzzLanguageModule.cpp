// A language module (or the program's resource file) as it lies beside the program:
// loaded, and every string and resource its directory names looked up and read whole.

#include "platform/storage/resource_format.h"
#include "platform/storage/resources.h"
#include "tests/fuzz/FuzzModule.h"

#include <string>

namespace {

namespace fmt = platform::resources::format;

// Little-endian: the bytes 01 02 00 00 read as 513. The last byte is widened to unsigned before
// its shift, since 0x80 or more shifted by 24 would not fit an int. The caller must have four
// bytes at p.
uint32_t Read32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// Reads every byte of a resource, so that the sanitizers see a read past its end.
void ReadWhole(HMODULE hModule, HRSRC hInfo)
{
    if (!hInfo)
        return;
    DWORD nSize = SizeofResource(hModule, hInfo);
    const auto* pBytes = static_cast<const uint8_t*>(LockResource(LoadResource(hModule, hInfo)));
    // Volatile, so that the compiler cannot drop the reads whose sum nobody uses.
    volatile uint8_t sum = 0;
    for (DWORD i = 0; pBytes && i < nSize; ++i)
        sum = static_cast<uint8_t>(sum + pBytes[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    HMODULE hModule = fuzz::LoadModuleBytes(pData, nSize, "module.mui");
    if (!hModule)
        return 0;
    uint32_t nCount = nSize >= fmt::HEADER_SIZE ? Read32(pData + 12) : 0;
    // The count comes from the input itself, so the walk also ends at the first entry that does
    // not lie whole within the bytes.
    for (uint32_t i = 0; i < nCount && fmt::HEADER_SIZE + (i + 1) * fmt::ENTRY_SIZE <= nSize; ++i) {
        const uint8_t* pEntry = pData + fmt::HEADER_SIZE + i * fmt::ENTRY_SIZE;
        uint32_t nType = Read32(pEntry), nTypeName = Read32(pEntry + 4), nId = Read32(pEntry + 8);
        if (nType == RT_STRING_ID) {
            // Block nId holds the strings from (nId - 1) * STRINGS_PER_BLOCK on; an id of 0 wraps
            // round to the highest numbers.
            for (uint32_t nString = 0; nString < fmt::STRINGS_PER_BLOCK; ++nString) {
                WCHAR buffer[64];
                LoadStringW(hModule, (nId - 1) * fmt::STRINGS_PER_BLOCK + nString, buffer, 64);
                const WCHAR* pText = nullptr;
                // With a size of 0, LoadStringW stores a pointer to the text through the buffer
                // argument instead of copying it.
                LoadStringW(hModule, (nId - 1) * fmt::STRINGS_PER_BLOCK + nString, reinterpret_cast<LPWSTR>(&pText), 0);
            }
        }
        std::u16string typeName;
        // Summed in 64 bits, as an offset near the top of 32 bits would wrap and pass the test.
        if (nType == 0 && uint64_t { nTypeName } + 2 <= nSize) {
            uint32_t nChars = pData[nTypeName] | (pData[nTypeName + 1] << 8);
            for (uint32_t c = 0; c < nChars && uint64_t { nTypeName } + 4 + 2 * c <= nSize; ++c)
                typeName += static_cast<char16_t>(pData[nTypeName + 2 + 2 * c] | (pData[nTypeName + 3 + 2 * c] << 8));
        }
        // pszType may point into typeName, which therefore has to outlive the lookup.
        LPCWSTR pszType = nType ? MAKEINTRESOURCEW(static_cast<WORD>(nType)) : typeName.c_str();
        ReadWhole(hModule, FindResourceW(hModule, MAKEINTRESOURCEW(static_cast<WORD>(nId)), pszType));
    }
    FreeLibrary(hModule);
    return 0;
}
