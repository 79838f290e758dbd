#pragma once
// The handset's registry: keys under four roots, typed values and change notifications,
// kept in one persistent hive file (ConfigRoot()/registry.hive, a text format of ours).
// Every change is written through at once and atomically, so a crash leaves either the
// old or the new hive. Safe to use from any thread.

#include "platform/kernel/kernel.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u));
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000003u));

// Access rights. The handset does not enforce them and neither does this layer; they are
// accepted so that callers pass what they always passed.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_EXECUTE = 0x20019;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;

// RegCreateKeyExW options and dispositions. Volatile keys live only until the program ends.
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_OPTION_VOLATILE = 1;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Change-notification filters.
inline constexpr DWORD REG_NOTIFY_CHANGE_NAME = 0x1;       // subkeys created or deleted
inline constexpr DWORD REG_NOTIFY_CHANGE_ATTRIBUTES = 0x2; // never raised here
inline constexpr DWORD REG_NOTIFY_CHANGE_LAST_SET = 0x4;   // values set or deleted
inline constexpr DWORD REG_NOTIFY_CHANGE_SECURITY = 0x8;   // never raised here

// Key and value names are compared without regard to case; a leading or doubled "\" in a
// key path is ignored. The functions return ERROR_SUCCESS or a system error code:
// ERROR_FILE_NOT_FOUND for a missing key or value, ERROR_MORE_DATA when the buffer is too
// small (the size then holds what is needed), ERROR_INVALID_HANDLE for an unknown key,
// ERROR_KEY_DELETED for a key deleted while open, ERROR_CANTWRITE when the hive file
// could not be written (the change still holds in memory and is written with the next one).
LONG RegOpenKeyExW(HKEY hKey, LPCWSTR pszSubKey, DWORD dwOptions, REGSAM samDesired, PHKEY phkResult);
LONG RegCreateKeyExW(HKEY hKey, LPCWSTR pszSubKey, DWORD dwReserved, LPWSTR pszClass, DWORD dwOptions, REGSAM samDesired,
                     SECURITY_ATTRIBUTES* pSecurity, PHKEY phkResult, LPDWORD pdwDisposition);
LONG RegCloseKey(HKEY hKey);
// Stores the bytes as given, whatever the type says: a REG_SZ keeps its size exactly.
LONG RegSetValueExW(HKEY hKey, LPCWSTR pszValueName, DWORD dwReserved, DWORD dwType, const BYTE* pData, DWORD cbData);
// pData null with pcbData: the size only. Both null: existence only. pType may be null.
LONG RegQueryValueExW(HKEY hKey, LPCWSTR pszValueName, LPDWORD pReserved, LPDWORD pType, LPBYTE pData, LPDWORD pcbData);
LONG RegDeleteValueW(HKEY hKey, LPCWSTR pszValueName);
// Deletes the key with all its subkeys, as the handset does.
LONG RegDeleteKeyW(HKEY hKey, LPCWSTR pszSubKey);

// Change notifications of the handset: a waitable handle that is signalled when the key
// (or, with bWatchSubtree, a key below it) changes as the filter asks. The wait that sees
// the signal consumes it, so a change between that wait and the re-arm is not lost;
// CeFindNextRegChange re-arms and CeFindCloseRegChange (or CloseHandle) ends the watch.
HANDLE CeFindFirstRegChange(HKEY hKey, BOOL bWatchSubtree, DWORD dwNotifyFilter);
BOOL CeFindNextRegChange(HANDLE hNotify);
BOOL CeFindCloseRegChange(HANDLE hNotify);
// The desktop form: hEvent is signalled once, at the next matching change. Without
// fAsynchronous the call blocks until that change.
LONG RegNotifyChangeKeyValue(HKEY hKey, BOOL bWatchSubtree, DWORD dwNotifyFilter, HANDLE hEvent, BOOL fAsynchronous);

// The handset's short form for one number: pszSubKey may be null for hKey itself. S_OK, or
// a failure when the key or value is missing or the value is not a 4-byte REG_DWORD.
HRESULT RegistryGetDWORD(HKEY hKey, LPCWSTR pszSubKey, LPCWSTR pszValueName, DWORD* pdwData);

namespace platform::registry {

// Short forms for the layer's simulations (slide keyboard, Wi-Fi, rotation) and tests:
// each creates the key when needed and goes through the same store and notifications.
LONG SetValue(HKEY hRoot, std::u16string_view key, std::u16string_view name, DWORD dwType, std::span<const BYTE> data);
LONG SetDword(HKEY hRoot, std::u16string_view key, std::u16string_view name, DWORD dwValue);
// A REG_SZ with its terminator, (length + 1) x 2 bytes.
LONG SetString(HKEY hRoot, std::u16string_view key, std::u16string_view name, std::u16string_view value);
LONG DeleteValue(HKEY hRoot, std::u16string_view key, std::u16string_view name);
std::optional<DWORD> GetDword(HKEY hRoot, std::u16string_view key, std::u16string_view name);

} // namespace platform::registry

namespace platform::testing {

// Forgets the registry in memory (open keys and watches included); the next call loads the
// hive of the ConfigRoot() then in force, or seeds a fresh one.
void ReloadRegistry();

} // namespace platform::testing
