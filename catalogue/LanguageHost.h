#pragma once
// What the language choice needs of the layers above it: the settings key, the program's
// folder, the client identity and the application model. The application installs its
// implementation before RegisterStrings runs; without one the modules are looked for
// beside the program, nothing is stored, and there is no identity or model to update.

#include "platform/core/types.h"

#include <string>

class CLanguageHost {
public:
    virtual ~CLanguageHost() = default;

    // The executable's folder ending with a backslash (GetAppFolder).
    virtual void GetAppFolder(std::u16string& folder) = 0;
    // The settings key's string values (GetSettingString, SetSettingString); an absent
    // value reads as empty.
    virtual void GetSettingString(const WCHAR* pszName, std::u16string& value) = 0;
    virtual void SetSettingString(const WCHAR* pszName, const WCHAR* pszValue) = 0;
    // Rebuilds the client identity line with the new LANG; nothing while none exists.
    virtual void RebuildClientIdentity() = 0;
    // Whether the application model exists yet (GetAppModel), and its language lists.
    virtual bool HasAppModel() = 0;
    virtual void BuildUiLanguageList() = 0;
    virtual void BuildSearchLanguageLists() = 0;
};

// The host in use, or none. The caller keeps the host alive while it is installed.
void SetLanguageHost(CLanguageHost* pHost);
CLanguageHost* GetLanguageHost();
