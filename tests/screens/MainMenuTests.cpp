// The main menu as the application builds it and the options popup shows it (a popup of
// the test's own that keeps the entries and sets the shell's shown byte): the entries'
// order and states, a choice run from the queue after the popup's work, the setters'
// single rebuild, and what closes the popup.

#include "layouts/ScreenLayouts.h"
#include "screens/OptionMenuDialog.h"
#include "shell/Resources.h"
#include "tests/support/VirekoAppTesting.h"

#include <gtest/gtest.h>

namespace pt = platform::testing;
using vireko_testing::VirekoAppTest;

namespace {

// A modal dialog of the plainest kind, with the base's flags.
class CPlainDialog : public CModalDialog {
public:
    static CPlainDialog* Make()
    {
        auto* p = new CPlainDialog;
        p->CControl::Create(GetAppUi(), nullptr, nullptr);
        p->Open();
        return p;
    }
};

class MainMenu : public VirekoAppTest {
protected:
    void SetUp() override
    {
        VirekoAppTest::SetUp();
        Start();
        UsePopupDouble();
    }
    COptionMenuDialog* Menu() { return App().GetMainMenu(); }
    std::vector<std::u16string> Strings(std::initializer_list<int32_t> ids)
    {
        std::vector<std::u16string> texts;
        for (int32_t nId : ids)
            texts.push_back(GetResourceString(nId));
        return texts;
    }
    std::vector<int> Enabled()
    {
        std::vector<int> flags;
        for (const PopupItemRecord& item : m_popup.GetItems())
            flags.push_back(item.m_bEnabled);
        return flags;
    }
    // The menu chooses the 1-based entry, as the framework posts it.
    void Choose(int32_t nCommand)
    {
        PostMessageW(App().GetWindow(), WM_APP_POPUP_ITEM, 0, nCommand);
        PostMessageW(App().GetWindow(), WM_APP_POPUP_CLOSED, 0, 0);
        Pump();
    }
};

TEST_F(MainMenu, ShowsSettingsHomeResultsUpdateNetworkHelpTermsAndExit)
{
    App().ToggleMainMenu();
    ASSERT_TRUE(App().IsOptionsPopupShown());
    // Entries 2, 3, 5, 6, 7, 9, 8, 10; the results (5) disabled until a view enables them.
    EXPECT_EQ(m_popup.Texts(), Strings({ 4, 25, 26, 46, 28, 29, 30, 31 }));
    EXPECT_EQ(Enabled(), (std::vector<int> { 1, 1, 0, 1, 1, 1, 1, 1 }));
    // The right soft key again closes it.
    App().ToggleMainMenu();
    Pump();
    EXPECT_FALSE(App().IsOptionsPopupShown());
    EXPECT_EQ(m_popup.m_log, (std::vector<std::string> { "clear", "add", "add", "add", "add", "add", "add", "add", "add",
                                                         "open", "dismiss", "close" }));
}

TEST_F(MainMenu, TheSettingsEntryOpensTheSettingsAndHelpTheHelp)
{
    App().ToggleMainMenu();
    Choose(1);
    EXPECT_EQ(App().GetCurrentViewId(), EViewSettings);
    EXPECT_FALSE(App().IsOptionsPopupShown());
    App().ToggleMainMenu();
    Choose(6);
    EXPECT_EQ(App().GetCurrentViewId(), EViewHelp);
    // Help and the settings push nothing on each other: back leads home.
    App().ToggleMainMenu();
    Choose(1);
    EXPECT_EQ(App().GetCurrentViewId(), EViewSettings);
    GoBack();
    Pump();
    EXPECT_EQ(App().GetCurrentViewId(), HOME_VIEW_ID);
}

TEST_F(MainMenu, AChoiceRunsFromTheQueueOnceThePopupHasDoneItsWork)
{
    App().ToggleMainMenu();
    // The popup runs the entry and closes itself; the entry's action waits for the queue.
    GetFrameworkBridge()->RunPopupItem(1);
    EXPECT_EQ(App().GetCurrentViewId(), HOME_VIEW_ID);
    EXPECT_TRUE(Menu()->IsChosen());
    Pump();
    EXPECT_EQ(App().GetCurrentViewId(), EViewSettings);
    EXPECT_FALSE(Menu()->IsChosen());
    EXPECT_FALSE(Menu()->IsSelfVisible());
    // Command 0 and one beyond the last entry run nothing.
    App().ToggleMainMenu();
    GetFrameworkBridge()->RunPopupItem(0);
    GetFrameworkBridge()->RunPopupItem(9);
    Pump();
    EXPECT_EQ(App().GetCurrentViewId(), EViewSettings);
}

TEST_F(MainMenu, HiddenEntriesAreLeftOutAndShowAgainInTheirPlace)
{
    App().ShowPreviewMenuItem(1);
    App().ShowSearchLanguageMenuItem(1);
    App().EnableResultsMenuItem(1);
    App().ShowTermsMenuItem(0);
    App().ShowNetworkMenuItem(0);
    App().ToggleMainMenu();
    EXPECT_EQ(m_popup.Texts(), Strings({ 20, 22, 4, 25, 26, 46, 29, 31 }));
    EXPECT_EQ(Enabled(), (std::vector<int> { 1, 1, 1, 1, 1, 1, 1, 1 }));
    App().HideMenu();
    App().ShowPreviewMenuItem(0);
    App().ShowNetworkMenuItem(1);
    App().ShowTermsMenuItem(1);
    App().EnableResultsMenuItem(0);
    App().ToggleMainMenu();
    EXPECT_EQ(m_popup.Texts(), Strings({ 22, 4, 25, 26, 46, 28, 29, 30, 31 }));
    EXPECT_EQ(Enabled(), (std::vector<int> { 1, 1, 1, 0, 1, 1, 1, 1, 1 }));
}

TEST_F(MainMenu, ATextIdOfMinusOneKeepsTheTextAndSeparatorsAreLeftOut)
{
    COptionMenuItem* pHome = FindMenuItem(Menu(), CVirekoAppUi::EMenuHome);
    App().ToggleMainMenu();
    App().HideMenu();
    SetMenuItemText(pHome, -1);
    AddMenuItem(Menu(), -1, -1)->m_strText = u"kept";
    AddMenuItem(Menu(), 77, 31)->m_bSeparator = 1;
    App().ToggleMainMenu();
    std::vector<std::u16string> expected = Strings({ 4, 25, 26, 46, 28, 29, 30, 31 });
    expected.push_back(u"kept");
    EXPECT_EQ(m_popup.Texts(), expected);
    EXPECT_EQ(FindMenuItem(Menu(), -1), nullptr);
    EXPECT_NE(FindMenuItem(Menu(), 77), nullptr);
    EXPECT_EQ(FindMenuItem(Menu(), 4), nullptr);
}

TEST_F(MainMenu, ShowWhileOpenChangesNothing)
{
    App().ToggleMainMenu();
    m_popup.m_log.clear();
    App().ShowPreviewMenuItem(1);
    Menu()->Show();
    EXPECT_TRUE(m_popup.m_log.empty());
    EXPECT_EQ(m_popup.Texts(), Strings({ 4, 25, 26, 46, 28, 29, 30, 31 }));
}

TEST_F(MainMenu, SettersCostOneRebuildAPass)
{
    Pump();
    EXPECT_FALSE(Menu()->IsRebuildPending());
    EXPECT_FALSE(Menu()->IsRebuildQueued());
    // The first setter posts the message; the others find it queued (a second post of a
    // queued message would be a panic).
    App().ShowPreviewMenuItem(1);
    EXPECT_TRUE(Menu()->IsRebuildQueued());
    App().ShowTermsMenuItem(0);
    App().SetPreviewMenuItem(1);
    EXPECT_TRUE(Menu()->IsRebuildPending());
    Pump();
    EXPECT_FALSE(Menu()->IsRebuildPending());
    EXPECT_FALSE(Menu()->IsRebuildQueued());
}

TEST_F(MainMenu, ADialogAViewSwitchOrARotationClosesIt)
{
    App().ToggleMainMenu();
    ASSERT_TRUE(App().IsOptionsPopupShown());
    CPlainDialog* pDialog = CPlainDialog::Make();
    EXPECT_FALSE(App().IsOptionsPopupShown());
    delete pDialog;

    App().ToggleMainMenu();
    App().ShowView(EViewResults);
    EXPECT_FALSE(App().IsOptionsPopupShown());

    App().ToggleMainMenu();
    SetScreenAngle(90);
    Pump();
    EXPECT_FALSE(App().IsOptionsPopupShown());
    SetScreenAngle(0);
    Pump();
}

TEST_F(MainMenu, TheMenuDialogStaysHiddenInItsSlotWithTheMenuKey)
{
    COptionMenuDialog* pMenu = Menu();
    EXPECT_FALSE(pMenu->IsSelfVisible());
    EXPECT_EQ(pMenu->GetLayoutElementId(), ROOT_LAYOUT_OPTION_MENU);
    EXPECT_TRUE(pMenu->IsOptionMenu());
    EXPECT_TRUE(pMenu->ClosesOnTap());
    EXPECT_FALSE(pMenu->ClosesMainMenu());
    EXPECT_NE(FindLayoutElement(pMenu->GetLayoutRoot(), 55, 254), nullptr);
    EXPECT_EQ(FindLayoutElement(pMenu->GetLayoutRoot(), 55, 255), nullptr);
    ASSERT_NE(App().GetSoftKeyPair(pMenu->GetFocusLayer()), nullptr);
    EXPECT_EQ(App().GetSoftKeyPair(pMenu->GetFocusLayer())->m_right.m_strLabel, GetResourceString(15));
    EXPECT_EQ(pMenu->GetLayout(), FindLayoutElement(App().GetRootLayout(), ROOT_LAYOUT_OPTION_MENU, -1));
}

} // namespace
