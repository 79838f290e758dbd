#pragma once
// Modules and resources of the handset: resource-only modules (the language modules)
// loaded by file name beside the program, the program's own resources, typed resources
// found by (type, id), string resources returned in place, and the device's user-interface
// language.
//
// Every module is a resource container file of ours (platform/storage/resource_format.h; tools/
// writes them). A module is read into memory as data and checked whole when it is loaded:
// a truncated or hostile file is refused with a log line, and no call below ever reads
// past the end of what was checked. Nothing in a module is ever run.

#include "platform/core/types.h"

#include <vector>

struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = void*;

// Resource names and types are either numbers (MAKEINTRESOURCEW) or wide texts.
inline LPCWSTR MAKEINTRESOURCEW(WORD nId)
{
    return reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(nId));
}
inline bool IS_INTRESOURCE(LPCWSTR pszName)
{
    return (reinterpret_cast<uintptr_t>(pszName) >> 16) == 0;
}

inline constexpr WORD RT_MENU_ID = 4;
inline constexpr WORD RT_STRING_ID = 6;
inline constexpr WORD RT_ACCELERATOR_ID = 9;
inline constexpr WORD RT_RCDATA_ID = 10;
inline LPCWSTR const RT_MENU = MAKEINTRESOURCEW(RT_MENU_ID);
inline LPCWSTR const RT_STRING = MAKEINTRESOURCEW(RT_STRING_ID);
inline LPCWSTR const RT_ACCELERATOR = MAKEINTRESOURCEW(RT_ACCELERATOR_ID);
inline LPCWSTR const RT_RCDATA = MAKEINTRESOURCEW(RT_RCDATA_ID);

// Loads a resource-only module. Modules live beside the program (platform::device::
// ProgramDir()): a bare file name, or a handset-style path such as the program's folder
// from GetAppFolder followed by the file name, is looked up there by its file name; an
// absolute Linux path is taken as it is. Loading the same file again returns the same
// handle with its count raised. Null on failure, with the last error set
// (ERROR_MOD_NOT_FOUND, or ERROR_INVALID_DATA for a refused file).
HMODULE LoadLibraryW(LPCWSTR pszFileName);
// Lowers the module's count and unloads it at 0; pointers into it are then gone.
BOOL FreeLibrary(HMODULE hModule);
// Null name: the program's own resources, the file "Vireko.res" beside the program (an
// empty module, with one log line, when the file is missing or refused). Otherwise a
// loaded module by its file name, or null.
HMODULE GetModuleHandleW(LPCWSTR pszModuleName);

// A string resource (a null module means the program's own). With a buffer and a size, as
// on every platform: copies at most cchBufferMax - 1 characters, terminates, and returns
// the number copied. With cchBufferMax 0, as on the handset: the text is returned in
// place, not terminated, the 16-bit word just before its first character holding its
// length; the result is the address of the text (also stored through pBuffer, taken as a
// WCHAR**, when pBuffer is not null). 0 when the module has no such string or it is empty.
LONG_PTR LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR pBuffer, int cchBufferMax);

// Typed resources. FindResourceW takes a numeric name (or "#123") and a numeric or named
// type (names compare without regard to ASCII case, as the handset does). The data stays
// valid until the module is freed.
HRSRC FindResourceW(HMODULE hModule, LPCWSTR pszName, LPCWSTR pszType);
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
LPVOID LockResource(HGLOBAL hResData);

// The user's interface language as the handset reports it: VIREKO_UI_LANGUAGE (a LANGID in
// hex such as "0x0407", or a locale name such as "de_DE"), else the Linux locale
// (LC_ALL, LC_MESSAGES, LANG), mapped to the handset's language ids; English (US) 0x0409
// for the C locale and for languages the handset has no id for.
LANGID GetUserDefaultUILanguage();

namespace platform::resources {

// The program's own resource file, beside the program.
inline constexpr const char* PROGRAM_RESOURCE_FILE = "Vireko.res";

// The menu-bar resource (type RT_MENU): a WORD count, then per button {WORD command,
// WORD string id of its label in the program's string table}.
struct MenuBarButton {
    WORD m_nCommand;
    WORD m_nLabelStringId;
};
// False (nothing read) when the resource is missing or its data does not hold exactly
// what its count announces.
bool ReadMenuBar(HMODULE hModule, WORD nId, std::vector<MenuBarButton>& buttons);

// The accelerator table (type RT_ACCELERATOR): 8-byte entries {WORD flags, WORD key,
// WORD command, WORD padding}; the low byte of the flags holds the handset's accelerator
// flags (virtual key 0x01, no invert 0x02, Shift 0x04, Ctrl 0x08, Alt 0x10) and 0x80
// marks the last entry.
inline constexpr WORD ACCELERATOR_LAST_ENTRY = 0x80;
struct Accelerator {
    BYTE m_nFlags;
    WORD m_nKey;
    WORD m_nCommand;
};
// False when the resource is missing, empty, not a whole number of entries, or its last
// entry is not marked last (or an earlier one is).
bool ReadAcceleratorTable(HMODULE hModule, WORD nId, std::vector<Accelerator>& entries);

// Maps a locale name ("pt_BR.UTF-8", "de", "zh_TW") to the handset's language id; 0 when
// the language is not known.
LANGID LanguageIdFromLocale(const char* pszLocale);

} // namespace platform::resources
