#pragma once
// A start of the catalogues without the rest of the application: language modules written
// into a folder that stands for the program's, a host that records what the language
// choice asks of the settings, the identity and the model, and a fresh registry.

#include "catalogue/LanguageHost.h"
#include "catalogue/VirekoStrings.h"
#include "platform/core/settings.h"
#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "tests/support/ModuleImage.h"
#include "tests/support/Peers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

class CRecordingHost : public CLanguageHost {
public:
    void GetAppFolder(std::u16string& folder) override { folder = m_folder; }
    void GetSettingString(const WCHAR* pszName, std::u16string& value) override
    {
        auto it = m_settings.find(pszName);
        value = it == m_settings.end() ? std::u16string() : it->second;
    }
    void SetSettingString(const WCHAR* pszName, const WCHAR* pszValue) override
    {
        m_calls.push_back("set " + platform::Utf16ToUtf8(pszName) + "=" + platform::Utf16ToUtf8(pszValue) + " while "
                          + platform::Utf16ToUtf8(GetLanguageCode()));
        if (!m_bWritesFail)
            m_settings[pszName] = pszValue;
    }
    void RebuildClientIdentity() override { m_calls.push_back("identity LANG=" + platform::Utf16ToUtf8(GetLanguageCode())); }
    bool HasAppModel() override { return m_bModel; }
    void BuildUiLanguageList() override { m_calls.push_back("interface list in " + platform::Utf16ToUtf8(GetLanguageCode())); }
    void BuildSearchLanguageLists() override
    {
        m_calls.push_back("search lists in " + platform::Utf16ToUtf8(GetLanguageCode()));
    }

    // Handset style: only the file name counts beside the program.
    std::u16string m_folder { u"\\Program Files\\Vireko\\" };
    std::map<std::u16string, std::u16string> m_settings;
    std::vector<std::string> m_calls;
    bool m_bModel { false };
    bool m_bWritesFail { false };
};

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        catalogue::testing::ResetLanguageTable();
        platform::testing::SetDeviceSetting("PROGRAM_DIR", m_dir.Path());
        platform::testing::SetDeviceSetting("UI_LANGUAGE", "0x0409");
        SetLanguageHost(&m_host);
        CreateResourceRegistry();
    }
    void TearDown() override
    {
        ReleaseResourceRegistry();
        catalogue::testing::ResetLanguageTable();
        SetLanguageHost(nullptr);
        platform::testing::ClearDeviceSettings();
        EXPECT_EQ(platform::testing::LoadedModuleCount(), 0);
    }

    // A language module with the given module string ids and texts.
    void WriteModule(const char* pszFile, const std::map<uint32_t, std::u16string>& texts)
    {
        testsupport::CModuleImage::Write(m_dir.File(pszFile), testsupport::CModuleImage().Strings(texts).Bytes());
    }
    void SetDeviceLanguage(const char* pszLangId) { platform::testing::SetDeviceSetting("UI_LANGUAGE", pszLangId); }

    testsupport::CTempDir m_dir;
    CRecordingHost m_host;
};
