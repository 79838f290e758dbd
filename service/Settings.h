#pragma once
// The settings key HKEY_CURRENT_USER "SOFTWARE\Brenvik\Vireko": one process-wide handle
// and typed free functions on it. While the key is closed every value reads as absent.

#include "platform/core/types.h"

#include <string>

// Made by the application right before it opens the key and deleted at shutdown; readers
// ask for it before they read, the values themselves go through the functions below.
class CSettings {
public:
    CSettings() = default;
    CSettings(const CSettings&) = delete;
    CSettings& operator=(const CSettings&) = delete;
};

// Creates or opens the key for reading and writing and keeps the handle; it also becomes
// what the network set-up reads. Returns the registry's result.
LONG OpenSettingsKey();
void CloseSettingsKey();

// A REG_SZ of (length + 1) x 2 bytes, terminator included.
LONG SetSettingString(const WCHAR* pszName, const std::u16string& value);
LONG SetSettingDword(const WCHAR* pszName, DWORD dwValue);
LONG SetSettingBinary(const WCHAR* pszName, const BYTE* pData, DWORD cbData);

// The text up to its terminator (or all of it when it has none); empty when absent.
void GetSettingString(const WCHAR* pszName, std::u16string& out);
// The stored number; an absent value, or one that is not a 4-byte number, reads as the
// value's default. "maximum_search_length" and "minimum_search_length" always read
// within 5..30 seconds.
DWORD GetSettingDword(const WCHAR* pszName);
// 1 when the value exists, else 0.
int HasSetting(const WCHAR* pszName);

// The folder of the program, ending in "\".
void GetAppFolder(std::u16string& out);
// The name of the storage card that holds the program (no leading "\"), or empty.
void GetAppStorageCard(std::u16string& out);
