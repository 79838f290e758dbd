#pragma once
// The resource registry: the one place where the application's string ids and image ids
// are resolved. It keeps one source per id, which knows where the text or the picture
// comes from, and a small table of integer properties (property 0 selects which of an
// image source's two resources is used). A process-wide singleton, created by the shell
// before the catalogues register their sources; UI thread only, no lock.

#include "shell/basetypes.h"

#include <map>
#include <string>

// A string source: a counted object whose GetText replaces the content of text with the
// source's current text.
class CStringSource : public CRefCounted {
public:
    virtual void GetText(std::u16string& text) = 0;
};

class CResourceRegistry : public CRefCounted {
public:
    // Error code 3 when the id has a source already (the first stays), 2 when it cannot
    // be stored.
    void RegisterStringSource(int32_t nId, CStringSource* pSource);
    // Asks the id's source at every call (nothing is cached); error code 1 without one.
    void GetString(std::u16string& text, int32_t nId);

    // The image half (image sources, the decoded and the scaled images, and clearing
    // them) sits between the string sources and the properties.

    int32_t GetValue(int32_t nKey, int32_t nDefault) const;
    void SetValue(int32_t nKey, int32_t nValue);

private:
    std::map<int32_t, CRefPtr<CStringSource>> m_stringSources;
    std::map<int32_t, int32_t> m_properties;
};

// Each fails an assertion (source "Resources") while no registry exists.
void CreateResourceRegistry();
void ReleaseResourceRegistry();
CResourceRegistry* GetResourceRegistry();

void RegisterStringSource(int32_t nId, CStringSource* pSource);
void GetResourceString(std::u16string& text, int32_t nId);
std::u16string GetResourceString(int32_t nId);
int32_t GetResourceValue(int32_t nKey, int32_t nDefault);
void SetResourceValue(int32_t nKey, int32_t nValue);
