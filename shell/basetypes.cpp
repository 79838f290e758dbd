#include "shell/basetypes.h"

#include "platform/kernel.h"
#include "platform/text.h"

#include <cstdarg>

void RaiseError(int nCode)
{
    throw static_cast<Env::TSysErrorCode>(nCode);
}

void CheckError(int nCode)
{
    if (nCode != 0)
        RaiseError(nCode);
}

void Panic(const WCHAR* pszFile, int32_t nLine)
{
    throw TPanic { nullptr, pszFile, nLine };
}

CRefCounted::~CRefCounted() = default;

void DebugLog(const WCHAR* pszFormat, ...)
{
    WCHAR buffer[256];
    va_list args;
    va_start(args, pszFormat);
    FormatWideV(buffer, 256, pszFormat, args);
    va_end(args);
    OutputDebugStringW(buffer);
}
