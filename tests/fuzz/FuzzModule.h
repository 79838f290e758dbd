#pragma once
// Fuzz bytes as a module file: written to the temporary folder, loaded by its absolute
// path as a module beside the program would be, and removed again. Null when refused.

#include "platform/core/text.h"
#include "platform/storage/resources.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace fuzz {

inline HMODULE LoadModuleBytes(const uint8_t* pData, size_t nSize, const char* pszName)
{
    const char* pszTemp = std::getenv("TMPDIR");
    std::string path = std::string(pszTemp && *pszTemp ? pszTemp : "/tmp") + "/vireko-fuzz-" + std::to_string(getpid())
        + "-" + pszName;
    FILE* pFile = std::fopen(path.c_str(), "wb");
    if (!pFile)
        return nullptr;
    std::fwrite(pData, 1, nSize, pFile);
    std::fclose(pFile);
    HMODULE hModule = LoadLibraryW(platform::Utf8ToUtf16(path).c_str());
    std::remove(path.c_str());
    return hModule;
}

} // namespace fuzz
