#pragma once
// Text at the platform's edges: the printf-style wide formatter, UTF-8/UTF-16
// conversion and the wide-string routines of the handset's C runtime (for WCHAR).

#include "platform/core/types.h"

#include <cstdarg>
#include <string>
#include <string_view>
#include <vector>

// Formats like the handset's wide printf: %s and %ls take a wide string, %S and %hs a
// narrow one, %c a wide character; d i u x X o c p e f g and %% with flags, width,
// precision, '*' and the length modifiers h l ll I64. Writes at most nCapacity - 1
// characters and always a terminator (when nCapacity > 0); longer output is cut.
// Returns the number of characters written, without the terminator.
int FormatWideV(WCHAR* pBuffer, size_t nCapacity, const WCHAR* pszFormat, va_list args);
int FormatWide(WCHAR* pBuffer, size_t nCapacity, const WCHAR* pszFormat, ...);
std::u16string FormatWideString(const WCHAR* pszFormat, ...);
std::u16string FormatWideStringV(const WCHAR* pszFormat, va_list args);

namespace platform {

// Invalid input (lone surrogates, bad UTF-8 sequences, overlong forms) becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
inline std::string Utf16ToUtf8(const WCHAR* text)
{
    return text ? Utf16ToUtf8(std::u16string_view(text)) : std::string();
}

// ASCII case folding (WideToLower on every unit), as the handset compares the names of
// files, registry keys and values, and window classes.
std::u16string Fold(std::u16string_view text);

// The entries of a list such as "a,b,,c" in their order, the empty ones left out; no
// entry is trimmed.
std::vector<std::string> SplitList(std::string_view text, char separator = ',');

} // namespace platform

// The wide C runtime routines of the handset, for WCHAR strings.
size_t wcslen(const WCHAR* s);
int wcscmp(const WCHAR* a, const WCHAR* b);
int wcsncmp(const WCHAR* a, const WCHAR* b, size_t n);
// Case-insensitive for ASCII letters, as the handset's runtime compares in the C locale.
int _wcsicmp(const WCHAR* a, const WCHAR* b);
int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t n);
WCHAR* wcscpy(WCHAR* dst, const WCHAR* src);
WCHAR* wcsncpy(WCHAR* dst, const WCHAR* src, size_t n);
const WCHAR* wcschr(const WCHAR* s, WCHAR c);
const WCHAR* wcsrchr(const WCHAR* s, WCHAR c);
const WCHAR* wcsstr(const WCHAR* s, const WCHAR* needle);
// ASCII-only case mapping, as the C locale has it.
WCHAR WideToLower(WCHAR c);
WCHAR WideToUpper(WCHAR c);
long wcstol(const WCHAR* s, WCHAR** end, int base);
unsigned long wcstoul(const WCHAR* s, WCHAR** end, int base);
int _wtoi(const WCHAR* s);

// Bounded copy that always terminates, for the fixed WCHAR buffers the program keeps.
// Returns the number of characters copied.
size_t CopyWide(WCHAR* dst, size_t nCapacity, std::u16string_view src);
