// The settings page and the three choice lists on the application object: the page's
// arrangement by the screen's proportions, its margins and focus; the interface language
// picked in the list and shown by the page afterwards; no tick for a language that is not
// in the list; the networks' rows writing the bytes Python's uuid.UUID(...).bytes_le gives
// and their kinds; letting the connection go while the HTTP worker sets one up; and a
// second search-language pick before the first one's message ran.

#include "catalogue/VirekoStrings.h"
#include "controls/DeviceServices.h"
#include "controls/History.h"
#include "net/Connection.h"
#include "net/HTTPWrapper.h"
#include "platform/net/connmgr.h"
#include "platform/storage/registry.h"
#include "screens/AppLanguageView.h"
#include "screens/NetworkView.h"
#include "screens/SearchLanguageView.h"
#include "screens/SettingsView.h"
#include "service/AppModel.h"
#include "service/ServiceHost.h"
#include "service/Settings.h"
#include "service/UpdateChecker.h"
#include "tests/screens/AppViewsTesting.h"
#include "tests/support/Peers.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using namespace appviewstest;

constexpr const WCHAR* SETTINGS_KEY = u"SOFTWARE\\Brenvik\\Vireko";

TEST(SettingsMargin, IsFifteenEighthundredthsOfTheLongerSideInWholePixels)
{
    // (int)(S x 15 x 0.00125), by hand.
    struct Case {
        int32_t nLongSide;
        int32_t nMargin;
    } const cases[] = { { 800, 15 }, { 684, 12 }, { 480, 9 }, { 320, 6 }, { 600, 11 }, { 0, 0 } };
    for (const Case& c : cases)
        EXPECT_EQ(GetSettingsTextMargin(c.nLongSide), c.nMargin) << c.nLongSide;
}

TEST(NetworkIds, LieInMemoryAsPythonsBytesLeGivesThem)
{
    // python3 -c "import uuid; print(uuid.UUID('7022E968-5A97-4051-BC1C-C578E2FBA5D9').bytes_le.hex())"
    std::array<BYTE, 16> const wap { 0x68, 0xe9, 0x22, 0x70, 0x97, 0x5a, 0x51, 0x40, 0xbc, 0x1c, 0xc5, 0x78, 0xe2, 0xfb,
        0xa5, 0xd9 };
    EXPECT_EQ(GetGuidBytes(IID_DestNetWAP), wap);
    GUID const mixed { 0x01020304, 0x0506, 0x0708, { 9, 10, 11, 12, 13, 14, 15, 16 } };
    std::array<BYTE, 16> const mixedBytes { 4, 3, 2, 1, 6, 5, 8, 7, 9, 10, 11, 12, 13, 14, 15, 16 };
    EXPECT_EQ(GetGuidBytes(mixed), mixedBytes);
}

class SettingsPage : public AppViewsTest, public ::testing::WithParamInterface<const char*> { };

TEST_P(SettingsPage, StacksOnATallScreenAndSitsSideBySideOtherwise)
{
    StartProgram(GetParam());
    CSettingsView* pView = Open<CSettingsView>(EViewSettings);
    ASSERT_NE(pView, nullptr);
    RECT const rcScreen = GetScreenRect();
    bool const bPortrait = RectWidth(rcScreen) < RectHeight(rcScreen);
    EXPECT_EQ(pView->IsPortrait(), bPortrait);

    RECT const rcPanel = pView->GetPanel()->GetScreenRect();
    RECT const rcButton = pView->GetUpdateButton().GetButton()->GetScreenRect();
    RECT const rcHeading = pView->GetUpdateText()->GetScreenRect();
    int32_t const nCentre = (rcPanel.left + rcPanel.right) / 2;
    if (bPortrait) {
        // The button under its heading, centred.
        EXPECT_GE(rcButton.top, rcHeading.bottom);
        EXPECT_EQ((rcButton.left + rcButton.right) / 2, nCentre);
    } else {
        // The heading on the left half, the button on the right.
        EXPECT_LE(rcHeading.right, nCentre);
        EXPECT_GE(rcButton.left, nCentre);
        EXPECT_LT(rcButton.top, rcHeading.bottom);
    }
    // The headings' margins follow the application window's longer side.
    RECT const rcWindow = GetAppWindowRect();
    int32_t const nMargin = GetSettingsTextMargin(std::max(RectWidth(rcWindow), RectHeight(rcWindow)));
    EXPECT_EQ(pView->GetUpdateText()->GetHorizontalMargin(), nMargin);
    EXPECT_EQ(pView->GetLanguageCaption()->GetVerticalMargin(), nMargin);
    // The update button has the focus; the right soft key is the menu.
    EXPECT_TRUE(pView->GetUpdateButton().GetButton()->HasFocus());
    EXPECT_EQ(App().GetSoftKeyPair(0)->m_right.m_strLabel, GetResourceString(15));
    EXPECT_EQ(pView->GetLanguageSelector().GetLabel()->GetText(), GetUiLanguageNameInUse());
    SaveScreen(std::string("settings_on_") + GetParam());

    // The button checks at once, as the user's own check: failures will be shown.
    CUpdateChecker* pChecker = App().GetUpdateChecker();
    ASSERT_NE(pChecker, nullptr);
    // A silent check first; the tap then starts one of the user's own (its request may
    // well have failed by the time the queue is empty, so its state tells nothing).
    pChecker->CheckForUpdate(0);
    pChecker->Cancel();
    ASSERT_EQ(pChecker->IsInteractive(), 0);
    TapOn(pView->GetUpdateButton().GetButton());
    Pump();
    EXPECT_EQ(pChecker->IsInteractive(), 1);
    pChecker->Cancel();
}

INSTANTIATE_TEST_SUITE_P(Screens, SettingsPage, ::testing::Values("480x800", "800x480", "600x600"),
    [](const auto& info) { return std::string(info.param).replace(3, 1, "by"); });

class ChoiceLists : public AppViewsTest {
protected:
    void SetUp() override
    {
        AppViewsTest::SetUp();
        pt::ResetConnectionManager();
    }
    void TearDown() override
    {
        AppViewsTest::TearDown();
        pt::ResetConnectionManager();
    }
    static void SetWifi(DWORD dwState)
    {
        platform::registry::SetDword(HKEY_LOCAL_MACHINE, u"System\\State\\Hardware", u"Wifi", dwState);
    }
    // The row's button is tapped.
    static void TapRow(CChoiceListView* pList, int32_t nRow) { TapOn(pList->GetRow(nRow)->GetButton()); }
    static int32_t FocusedRow(CChoiceListView* pList)
    {
        for (int32_t i = 0; i < pList->GetRowCount(); ++i)
            if (pList->GetRow(i)->GetButton()->HasFocus())
                return i;
        return -1;
    }
    static bool AnyRowFocused(CChoiceListView* pList) { return FocusedRow(pList) != -1; }
    // The setting's bytes when it is a binary value.
    static std::vector<BYTE> StoredNetworkId()
    {
        HKEY hKey = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, SETTINGS_KEY, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
            return {};
        std::vector<BYTE> bytes(64);
        DWORD type = 0;
        DWORD size = static_cast<DWORD>(bytes.size());
        LONG const result = RegQueryValueExW(hKey, u"virekoGUID", nullptr, &type, bytes.data(), &size);
        RegCloseKey(hKey);
        if (result != ERROR_SUCCESS || type != REG_BINARY)
            return {};
        bytes.resize(size);
        return bytes;
    }
};

TEST_F(ChoiceLists, APickedInterfaceLanguageShowsOnTheSettingsPageAfterwards)
{
    StartProgram();
    ASSERT_EQ(*GetLanguageIndex(), 0u);
    App().OpenSettingsView();
    Pump();
    CSettingsView* pSettings = Current<CSettingsView>();
    ASSERT_NE(pSettings, nullptr);
    EXPECT_EQ(pSettings->GetLanguageSelector().GetLabel()->GetText(), u"English");

    TapOn(pSettings->GetLanguageSelector().GetButton());
    Pump();
    CAppLanguageView* pList = Current<CAppLanguageView>();
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(CountHistoryEntries(EViewSettings), 1);
    // Every module is there: 22 rows, English ticked and focused.
    ASSERT_EQ(pList->GetRowCount(), 22);
    EXPECT_EQ(pList->GetCheckedRow(), 0);
    EXPECT_TRUE(pList->GetRow(0)->GetButton()->HasFocus());

    // German is row 3 of the table and of the list.
    TapRow(pList, 3);
    Pump();
    EXPECT_EQ(*GetLanguageIndex(), 3u);
    pSettings = Current<CSettingsView>();
    ASSERT_NE(pSettings, nullptr);
    // The name as the German module writes it (resources/strings/de-DE.txt).
    EXPECT_EQ(pSettings->GetLanguageSelector().GetLabel()->GetText(), u"Deutsch");
    SetLanguage(0);
}

TEST_F(ChoiceLists, ALanguageInUseThatIsNotInTheListHasNoTickAndNoFocus)
{
    // The program's folder without the German module.
    testsupport::CTempDir folder;
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(VIREKO_PROGRAM_OUTPUT_DIR))
        if (entry.path().filename() != "Vireko.exe.0407.mui")
            fs::create_symlink(entry.path(), fs::path(folder.Path()) / entry.path().filename());
    pt::SetDeviceSetting("PROGRAM_DIR", folder.Path());
    StartProgram();
    ASSERT_FALSE(IsLanguageAvailable(3));

    uint32_t const nInUse = *GetLanguageIndex();
    *GetLanguageIndex() = 3;
    CAppLanguageView* pList = Open<CAppLanguageView>(EViewAppLanguage);
    *GetLanguageIndex() = nInUse;
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(pList->GetRowCount(), 21);
    EXPECT_EQ(pList->GetCheckedRow(), -1);
    EXPECT_FALSE(AnyRowFocused(pList));
}

TEST_F(ChoiceLists, EachNetworkRowStoresItsIdAndKind)
{
    // python3 -c "import uuid; print(uuid.UUID('<id>').bytes_le.hex())" for each network.
    struct Row {
        int32_t nRow;
        DWORD nType;
        std::vector<BYTE> bytes;
        const char* log;
    } const rows[] = {
        { 0, 1, { 0x44, 0xf1, 0x6e, 0x43, 0xfb, 0xb4, 0x63, 0x48, 0xa0, 0x41, 0x8f, 0x90, 0x5a, 0x62, 0xc5, 0x72 },
            "44,f1,6e,43,fb,b4,63,48,a0,41,8f,90,5a,62,c5,72" },
        { 1, 3, { 0x68, 0xe9, 0x22, 0x70, 0x97, 0x5a, 0x51, 0x40, 0xbc, 0x1c, 0xc5, 0x78, 0xe2, 0xfb, 0xa5, 0xd9 },
            "68,e9,22,70,97,5a,51,40,bc,1c,c5,78,e2,fb,a5,d9" },
        { 2, 2, { 0x88, 0x29, 0x18, 0xa1, 0x73, 0x0d, 0x9e, 0x43, 0x87, 0xad, 0x2a, 0x5b, 0x36, 0x9f, 0x80, 0x8b },
            "88,29,18,a1,73,0d,9e,43,87,ad,2a,5b,36,9f,80,8b" },
        { 3, 4, { 0x74, 0x1f, 0x8d, 0xf2, 0xbe, 0x72, 0x94, 0x43, 0xa4, 0xa7, 0x4e, 0x29, 0x62, 0x19, 0x39, 0x0c },
            "74,1f,8d,f2,be,72,94,43,a4,a7,4e,29,62,19,39,0c" },
    };
    StartProgram();
    // Nothing chosen yet: no Wi-Fi, no kind, no external path, a service address that maps
    // nowhere.
    SetWifi(0);
    pt::SetUrlMapping(std::nullopt);
    for (const Row& row : rows) {
        App().OpenNetworkView();
        Pump();
        CNetworkView* pList = Current<CNetworkView>();
        ASSERT_NE(pList, nullptr);
        // The ticked row, the one picked before, has the focus; none at first.
        EXPECT_EQ(FocusedRow(pList), pList->GetCheckedRow());
        pt::DebugCapture log;
        TapRow(pList, row.nRow);
        Pump();
        EXPECT_EQ(App().GetCurrentViewId(), HOME_VIEW_ID) << row.nRow;
        EXPECT_EQ(StoredNetworkId(), row.bytes) << row.nRow;
        EXPECT_TRUE(HasSetting(u"virekoGUIDType"));
        EXPECT_EQ(GetSettingDword(u"virekoGUIDType"), row.nType) << row.nRow;
        EXPECT_TRUE(log.Contains(std::string("[VIREKO] Network GUID set from options: ") + row.log + "\n")) << log.Text();
        // Opened again, the list ticks the network just stored.
        App().OpenNetworkView();
        Pump();
        pList = Current<CNetworkView>();
        ASSERT_NE(pList, nullptr);
        EXPECT_EQ(pList->GetCheckedRow(), row.nRow);
        App().GoBack();
        Pump();
    }
}

TEST_F(ChoiceLists, TheNetworkListTicksWhatTheConnectionWouldUseNow)
{
    StartProgram();
    SetWifi(0);
    pt::SetUrlMapping(std::nullopt);
    CNetworkView* pList = Open<CNetworkView>(EViewNetwork);
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(pList->GetCheckedRow(), -1);

    SetSettingDword(u"virekoGUIDType", 3);
    pList = Open<CNetworkView>(EViewNetwork);
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(pList->GetCheckedRow(), 1);
    // As in the other lists, the ticked row takes the focus.
    EXPECT_EQ(FocusedRow(pList), 1);

    // On Wi-Fi the service's address decides, whatever the kind says.
    SetWifi(0x10);
    pt::SetUrlMapping(IID_DestNetInternet);
    pList = Open<CNetworkView>(EViewNetwork);
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(pList->GetCheckedRow(), 0);
    pt::SetUrlMapping(std::nullopt);
    pList = Open<CNetworkView>(EViewNetwork);
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(pList->GetCheckedRow(), -1);
}

TEST_F(ChoiceLists, APickDoesNotWaitBehindAConnectionTheWorkerIsSettingUp)
{
    // The connection manager keeps every connection waiting, and the test clock stands
    // still: the worker would wait for ever.
    pt::EnableFakeClock();
    pt::SetNetworkMode(pt::NetworkMode::Waiting);
    StartProgram();
    // A request makes the worker set a connection up. (Not the update check's: the pick
    // cancels that one, whose close would cut the wait short by itself.)
    int const nLiveBefore = pt::GetConnectionManagerRecord().nLive;
    CHTTPRequest request;
    App().GetHttpWrapper()->OpenRequest(&request, 0, u"http://127.0.0.1:9/user");
    request.Send();
    ASSERT_TRUE(WaitUntil([&] { return pt::GetConnectionManagerRecord().nLive == nLiveBefore + 1; }, 20000));

    CNetworkView* pList = Open<CNetworkView>(EViewNetwork);
    ASSERT_NE(pList, nullptr);
    // A guard for the case where the pick does wait: after a while the clock moves on, so
    // the worker's wait ends and the test fails instead of hanging.
    std::atomic<bool> bPicked { false }, bWaited { false };
    std::thread guard([&] {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!bPicked && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!bPicked) {
            bWaited = true;
            pt::AdvanceClock(60000);
        }
    });
    TapRow(pList, 1);
    Pump();
    bPicked = true;
    guard.join();
    EXPECT_FALSE(bWaited);
    EXPECT_EQ(App().GetCurrentViewId(), HOME_VIEW_ID);
    EXPECT_EQ(GetSettingDword(u"virekoGUIDType"), 3u);
    // The connection being set up is dropped once the worker sees the release.
    EXPECT_TRUE(WaitUntil([&] { return pt::GetConnectionManagerRecord().nLive == nLiveBefore; }, 20000));
    EXPECT_FALSE(IsConnectionUp(false));
    request.Close();
}

TEST_F(ChoiceLists, ASecondSearchLanguagePickBeforeTheFirstsMessageRanIsIgnored)
{
    StartProgram();
    // The last search was a grab: the search by id shows the searching view and sends
    // nothing.
    *GetLastSearchMode() = 1;
    // An entry that has nothing to do with the language list.
    PushHistory(EViewSettings);
    App().OpenSearchLanguageView();
    Pump();
    CSearchLanguageView* pList = Current<CSearchLanguageView>();
    ASSERT_NE(pList, nullptr);
    ASSERT_EQ(pList->GetRowCount(), 42);
    EXPECT_EQ(pList->GetCheckedRow(), 0);
    EXPECT_TRUE(pList->GetRow(0)->GetButton()->HasFocus());
    ASSERT_EQ(CountHistoryEntries(HOME_VIEW_ID), 1);

    // Both taps arrive before the first pick's message runs.
    TapRow(pList, 2);
    TapRow(pList, 4);
    Pump();
    EXPECT_EQ(App().GetCurrentViewId(), EViewSearching);
    // The second pick changed nothing.
    EXPECT_EQ(*GetSearchLanguageIndex(), 2);
    // One search by id: the list's own entry went, the settings entry stays.
    EXPECT_EQ(CountHistoryEntries(HOME_VIEW_ID), 0);
    EXPECT_EQ(CountHistoryEntries(EViewSettings), 1);
}

} // namespace
