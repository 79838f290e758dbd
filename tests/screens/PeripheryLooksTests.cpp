// The pages and lists as the user sees them: the program on its own pictures, texts and
// fonts, each view upright and turned (the terms, help and about pages on the small screen
// too), and the settings and about pages in every interface language. With
// VIREKO_SCREENSHOT_DIR set each screen is written there as PNG for a person to look at.

#include "catalogue/VirekoStrings.h"
#include "screens/AboutView.h"
#include "screens/AppLanguageView.h"
#include "screens/HelpView.h"
#include "screens/NetworkView.h"
#include "screens/SearchLanguageView.h"
#include "screens/ServerMessageView.h"
#include "screens/SettingsView.h"
#include "screens/TermsView.h"
#include "service/ServerReply.h"
#include "service/ServiceHost.h"
#include "shell/Resources.h"
#include "tests/screens/AppViewsTesting.h"

#include <gtest/gtest.h>

namespace {

using namespace appviewstest;

std::string NameOf(const char* pszScreen) { return std::string(pszScreen).replace(3, 1, "x"); }

class PeripheryLooks : public AppViewsTest, public ::testing::WithParamInterface<const char*> { };

TEST_P(PeripheryLooks, EveryPageAndList)
{
    StartProgram(GetParam());
    std::string const screen = NameOf(GetParam());
    struct Page {
        int32_t nViewId;
        const char* name;
    } const pages[] = {
        { EViewSettings, "settings" },
        { EViewTerms, "terms" },
        { EViewHelp, "help" },
        { EViewAbout, "about" },
        { EViewSearchLanguage, "search_languages" },
        { EViewAppLanguage, "interface_languages" },
        { EViewNetwork, "networks" },
    };
    for (const Page& page : pages) {
        App().RebuildView(page.nViewId);
        Pump();
        ASSERT_EQ(App().GetCurrentViewId(), page.nViewId) << page.name;
        CAppView* pView = App().GetCurrentView();
        ASSERT_NE(pView, nullptr);
        EXPECT_EQ(BoxOf(pView->GetScreenRect()), BoxOf(GetAppWindowRect())) << page.name;
        SaveScreen(std::string("view_") + page.name + "_" + screen);
        // The help page's end, scrolled to.
        if (CHelpView* pHelp = Current<CHelpView>()) {
            pHelp->GetPanel()->ScrollBy(5000);
            Pump();
            EXPECT_GT(pHelp->GetPanel()->GetScrollOffset(), 0);
            SaveScreen("view_help_end_" + screen);
        }
    }
    ShowServerMessage(GetResourceString(82),
        u"A newer version of Vireko is ready. Open the page to read what has changed, then install it.", 1,
        u"http://example.com/vireko");
    Pump();
    ASSERT_EQ(App().GetCurrentViewId(), EViewServerMessage);
    SaveScreen("view_message_forced_" + screen);
    ShowServerMessage(GetResourceString(82), u"The service is busy. Please try again in a minute.", 0, u"");
    Pump();
    SaveScreen("view_message_" + screen);
}

INSTANTIATE_TEST_SUITE_P(Screens, PeripheryLooks, ::testing::Values("480x800", "800x480", "240x320"),
    [](const auto& info) { return std::string(info.param).replace(3, 1, "by"); });

TEST_F(AppViewsTest, TheSettingsAndAboutPagesInEveryInterfaceLanguage)
{
    StartProgram("480x800");
    for (uint32_t nRow = 0; nRow < LANGUAGE_COUNT; ++nRow) {
        ASSERT_TRUE(IsLanguageAvailable(nRow)) << nRow;
        SetLanguage(nRow);
        std::string code;
        for (const WCHAR* p = GetLanguageCode(); *p; ++p)
            code.push_back(static_cast<char>(*p));
        CSettingsView* pSettings = Open<CSettingsView>(EViewSettings);
        ASSERT_NE(pSettings, nullptr) << code;
        // The selector names the language in use, in that language.
        EXPECT_EQ(pSettings->GetLanguageSelector().GetLabel()->GetText(), GetUiLanguageNameInUse()) << code;
        EXPECT_FALSE(GetUiLanguageNameInUse().empty()) << code;
        SaveScreen("settings_" + code);
        CAboutView* pAbout = Open<CAboutView>(EViewAbout);
        ASSERT_NE(pAbout, nullptr) << code;
        EXPECT_EQ(pAbout->GetCaption()->GetText(), GetResourceString(204)) << code;
        SaveScreen("about_" + code);
    }
    SetLanguage(0);
}

} // namespace
