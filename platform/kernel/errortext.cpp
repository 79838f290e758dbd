// The system's texts of error codes and result codes (FormatMessageW).

#include "platform/core/text.h"
#include "platform/kernel/kernel.h"

#include <cstring>
#include <string>

namespace {

struct ErrorText {
    DWORD m_nCode;
    const char16_t* m_pszText;
};

// Error codes; a result code 0x8007xxxx shows the text of error code xxxx.
constexpr ErrorText g_errorTexts[] = {
    { ERROR_SUCCESS, u"The operation completed successfully." },
    { ERROR_INVALID_FUNCTION, u"The function is not valid." },
    { ERROR_FILE_NOT_FOUND, u"The file was not found." },
    { ERROR_PATH_NOT_FOUND, u"The path was not found." },
    { ERROR_TOO_MANY_OPEN_FILES, u"Too many files are open." },
    { ERROR_ACCESS_DENIED, u"Access is denied." },
    { ERROR_INVALID_HANDLE, u"The handle is not valid." },
    { ERROR_NOT_ENOUGH_MEMORY, u"There is not enough memory for this operation." },
    { ERROR_INVALID_DATA, u"The data is not valid." },
    { ERROR_OUTOFMEMORY, u"There is not enough storage for this operation." },
    { ERROR_GEN_FAILURE, u"A device attached to the system is not working." },
    { ERROR_SHARING_VIOLATION, u"The file is in use by another process." },
    { ERROR_HANDLE_EOF, u"The end of the file was reached." },
    { ERROR_NOT_SUPPORTED, u"The request is not supported." },
    { ERROR_INVALID_PARAMETER, u"A parameter is not valid." },
    { ERROR_INSUFFICIENT_BUFFER, u"The buffer is too small for the data." },
    { ERROR_INVALID_NAME, u"The name is not valid." },
    { ERROR_MOD_NOT_FOUND, u"The module was not found." },
    { ERROR_RESOURCE_DATA_NOT_FOUND, u"The resource data was not found in the image file." },
    { ERROR_RESOURCE_TYPE_NOT_FOUND, u"The resource type was not found in the image file." },
    { ERROR_RESOURCE_NAME_NOT_FOUND, u"The resource name was not found in the image file." },
};

// Result codes outside the error-code facility.
constexpr ErrorText g_resultTexts[] = {
    { 0x80004001u, u"The operation is not implemented." },
    { 0x80004002u, u"The interface is not supported." },
    { 0x80004003u, u"The pointer is not valid." },
    { 0x80004005u, u"Unspecified error." },
    { 0x80040154u, u"The class is not registered." },
    { 0x800401F0u, u"COM has not been started on this thread." },
};

// Scans in table order and returns the first match, or null when the code isn't listed. The text
// is a literal, so the caller doesn't free it.
const char16_t* Find(const ErrorText* pTable, size_t nCount, DWORD nCode)
{
    for (size_t i = 0; i < nCount; ++i)
        if (pTable[i].m_nCode == nCode)
            return pTable[i].m_pszText;
    return nullptr;
}

const char16_t* TextOf(DWORD nCode)
{
    // 0x80070005 is cut to 5 and gives the text of ERROR_ACCESS_DENIED. A low half that isn't
    // listed ends here with null; the result table isn't tried.
    if ((nCode & 0xFFFF0000u) == 0x80070000u)
        return Find(g_errorTexts, std::size(g_errorTexts), nCode & 0xFFFF);
    if (const char16_t* pszText = Find(g_resultTexts, std::size(g_resultTexts), nCode))
        return pszText;
    // What is left is taken as a plain error code and compared whole, so other high bits find
    // nothing.
    return Find(g_errorTexts, std::size(g_errorTexts), nCode);
}

} // namespace

// Returns the length in characters without the terminator, or 0 with the last error set. Only
// system texts are served; the source, language and argument parameters are ignored.
DWORD FormatMessageW(DWORD dwFlags, LPCVOID, DWORD dwMessageId, DWORD, LPWSTR pBuffer, DWORD nSize, void*)
{
    const char16_t* pszText = (dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) ? TextOf(dwMessageId) : nullptr;
    if (!pszText || !pBuffer) {
        // A missing text is reported ahead of a missing buffer when both apply.
        SetLastError(pszText ? ERROR_INVALID_PARAMETER : ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    std::u16string text = std::u16string(pszText) + u"\r\n";
    // Here pBuffer is really the address of a pointer, which receives the new block; nSize is not
    // looked at. The block then belongs to the caller, who releases it with LocalFree.
    if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // One more for the terminator: "Access is denied." has 17 characters, 19 with the line
        // break, so 20 units or 40 bytes are allocated and 19 is returned.
        size_t const nBytes = (text.size() + 1) * sizeof(WCHAR);
        auto* pText = static_cast<WCHAR*>(LocalAlloc(LMEM_FIXED, nBytes));
        if (!pText) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        std::memcpy(pText, text.c_str(), nBytes);
        *reinterpret_cast<WCHAR**>(pBuffer) = pText;
        return static_cast<DWORD>(text.size());
    }
    // Equal is too small as well, since the terminator needs a place: a text of 19 characters
    // takes an nSize of at least 20. On failure the caller's buffer is left untouched.
    if (nSize <= text.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    CopyWide(pBuffer, nSize, text);
    return static_cast<DWORD>(text.size());
}
