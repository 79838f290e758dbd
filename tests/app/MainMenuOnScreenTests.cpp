// The main menu as the program opens it in the framework's look, on the views that give it
// different entries (the home view, a singing search's results with a row that previews,
// a grabbing search's results, a result's page, a track's page, a user's page and lists),
// at the handset screens the program runs on, upright and turned, at their own density and
// at densities set apart from the screen: the open menu lies inside the screen above the
// soft-key bar, and every entry can be reached, by the arrow keys (paging on) and by a tap
// (after tapping page-down as often as needed). With VIREKO_SCREENSHOT_DIR set every open
// menu is saved there as a PNG, as it opens, with its last entry focused and with it pressed
// (menu-<size>_<dpi or own>-<view>-skin<n>[-last-focused|-last-pressed].png), to be looked
// at. On the pixels, every open menu's captions, page buttons and the focused row's focus
// frame and pressed pictures lie on its body, the focus frame leaves the caption whole, and
// the captions read no smaller than the rows of the results behind it.

#include "app/FrameworkSide.h"
#include "controls/DeviceServices.h"
#include "framework/CBasicMenuEx.h"
#include "framework/CBasicMenuItem.h"
#include "framework/CBasicMenuItemEx.h"
#include "framework/CKyButton.h"
#include "framework/CKyLabel.h"
#include "framework/CKyMenu.h"
#include "framework/COptionsPopup.h"
#include "framework/FrameworkTesting.h"
#include "platform/net/connmgr.h"
#include "service/AppModel.h"
#include "screens/ResultsView.h"
#include "screens/TrackListPanel.h"
#include "screens/TrackRowHolder.h"
#include "shell/Resources.h"
#include "tests/screens/SearchReplies.h"
#include "tests/support/Ink.h"
#include "tests/support/VirekoAppTesting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pt = platform::testing;
using namespace vireko_testing;

namespace {

// The application, all of whose views are the program's own; the entry a menu posts as
// chosen is written down and runs nothing (it only hides the popup), so that one showing
// after the other chooses every entry.
class CMenuApp : public CTestVirekoApp {
public:
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override
    {
        if (uMsg == WM_APP_POPUP_ITEM && lParam != 0) {
            m_chosen.push_back(static_cast<int>(lParam));
            lParam = 0;
        }
        return CTestVirekoApp::HandleMessage(uMsg, wParam, lParam);
    }
    std::vector<int> m_chosen;
};

struct Screen {
    const char* pszSize;
    // 0: the density of a handset of that size.
    int nDpi;
    int32_t nSkin;
};

std::string ScreenName(const Screen& screen)
{
    return std::string(screen.pszSize) + "_" + (screen.nDpi ? std::to_string(screen.nDpi) : "own");
}

void PrintTo(const Screen& screen, std::ostream* pOut) { *pOut << ScreenName(screen) << " skin " << screen.nSkin; }

class MainMenuOnScreen : public VirekoAppTest, public ::testing::WithParamInterface<Screen> {
protected:
    void SetUp() override
    {
        VirekoAppTest::SetUp();
        pt::EnableFakeClock(1000);
        pt::SetSleepAdvancesClock(true);
        // The pages' requests wait for a network that never comes: no reply ends a page.
        pt::SetNetworkMode(pt::NetworkMode::Waiting);
        pt::SetDeviceSetting("SCREEN_SIZE", std::string(GetParam().pszSize));
        if (GetParam().nDpi)
            pt::SetDeviceSetting("SCREEN_DPI", std::to_string(GetParam().nDpi));
        pt::ResetWindowManager();
        framework::testing::ForgetDensities();
    }
    void TearDown() override
    {
        Stop();
        CBaseGUI::s_vectorGui.clear();
        VirekoAppTest::TearDown();
        framework::testing::ForgetDensities();
        framework::testing::ForgetMenuSkin();
        pt::SetSleepAdvancesClock(false);
        pt::SetNetworkMode(pt::NetworkMode::Connected);
    }
    CTestVirekoApp* MakeApp() override { return new CMenuApp; }
    void RegisterViews(CAppUi* pApp) override { RegisterViewFactories(pApp); }

    // The program started as Run starts it, in the skin, with the framework's popup.
    void StartWithSkin(int32_t nSkin)
    {
        Stop();
        CBaseGUI::s_vectorGui.clear();
        framework::testing::ForgetMenuSkin();
        Start();
        *GetThemeSetting() = nSkin;
        UpdateImageOrientation();
        ClearImageCaches();
        InstallFrameworkSide();
        GetFrameworkBridge()->SetImageInstance(GetModuleHandleW(nullptr));
        GetFrameworkBridge()->LoadOptionsPopupSkin(App().GetWindow());
        App().RebuildView(HOME_VIEW_ID);
        Frames(4);
    }
    CMenuApp& MenuApp() { return static_cast<CMenuApp&>(App()); }
    CBasicMenuEx* Menu() { return GetOptionsPopup().GetMenu(); }

    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            pt::AdvanceClock(40);
            Pump();
        }
    }
    bool MenuAtRest()
    {
        CBasicMenuEx* pMenu = Menu();
        return App().IsOptionsPopupShown() && pMenu && pMenu->GetParent() && CKyMenu::GetPhase() == CKyMenu::PHASE_OPEN
            && pMenu->GetOffset().y == 0 && CKyMenu::GetDarkeningLevel() == 115;
    }
    bool FramesUntil(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 200 && !condition(); ++i)
            Frames(1);
        return condition();
    }
    ::testing::AssertionResult OpenMenu()
    {
        App().ToggleMainMenu();
        if (!FramesUntil([&] { return MenuAtRest(); }))
            return ::testing::AssertionFailure() << "the menu did not come to rest";
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult CloseMenu()
    {
        if (App().IsOptionsPopupShown())
            App().ToggleMainMenu();
        if (!FramesUntil([&] { return !App().IsOptionsPopupShown(); }))
            return ::testing::AssertionFailure() << "the menu did not close";
        return ::testing::AssertionSuccess();
    }

    // Where the menu may lie: the screen above the soft-key bar.
    RECT Room()
    {
        pt::MenuBarState bar;
        RECT barRect {};
        if (pt::GetMenuBarState(App().GetWindow(), bar) && bar.hBar)
            GetWindowRect(bar.hBar, &barRect);
        return RECT { 0, 0, GetSystemMetrics(SM_CXSCREEN), barRect.top ? barRect.top : GetSystemMetrics(SM_CYSCREEN) };
    }
    static bool Inside(const RECT& inner, const RECT& outer)
    {
        return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom
            && inner.left < inner.right && inner.top < inner.bottom;
    }
    static std::string Describe(const RECT& r)
    {
        return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", "
            + std::to_string(r.bottom) + ")";
    }
    CKyControl* Decoration(int nSlot)
    {
        CBasicMenuEx* pMenu = Menu();
        CKyControl* pFound = nullptr;
        for (int i = pMenu->GetItemCount(); i < pMenu->GetChildCount(); ++i)
            if (pMenu->GetChildControl(i)->GetReservedValue() == nSlot)
                pFound = pMenu->GetChildControl(i);
        return pFound;
    }
    void Tap(const RECT& r)
    {
        int const x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        pt::PenDown(x, y);
        pt::PenUp(x, y);
        Pump();
    }
    void Key(UINT vk)
    {
        pt::KeyDown(vk);
        pt::KeyUp(vk);
        Pump();
    }
    void Save(const std::string& name)
    {
        if (const char* pszDir = std::getenv("VIREKO_SCREENSHOT_DIR")) {
            EXPECT_TRUE(pt::SaveScreenPng(std::string(pszDir) + "/menu-" + ScreenName(GetParam()) + "-" + name + ".png"));
        }
    }

    // The open menu lies in the room, and so do its visible rows and page buttons.
    void ExpectInRoom(const std::string& where)
    {
        SCOPED_TRACE(where);
        RECT const room = Room();
        CBasicMenuEx* pMenu = Menu();
        RECT const menu = pMenu->GetRect();
        EXPECT_TRUE(Inside(menu, room)) << "menu " << Describe(menu) << " room " << Describe(room);
        for (int i = 0; i < pMenu->GetItemCount(); ++i) {
            CKyControl* pItem = pMenu->GetChildControl(i);
            if (pItem->IsVisible()) {
                EXPECT_TRUE(Inside(pItem->GetRect(), menu)) << "row " << i << " " << Describe(pItem->GetRect());
            }
        }
        for (int nSlot : { CKyMenu::SLOT_PAGE_UP, CKyMenu::SLOT_PAGE_DOWN }) {
            CKyControl* pButton = Decoration(nSlot);
            if (pButton && pButton->IsVisible()) {
                EXPECT_TRUE(Inside(pButton->GetRect(), menu)) << "page button " << nSlot << " " << Describe(pButton->GetRect());
            }
        }
    }

    // The body's colour by the basic look's rule: dark grey on a high-resolution screen (a
    // shorter side of 241 pixels or more), else white; in RGB 565.
    static uint16_t BodyColour()
    {
        bool const bHigh = std::min(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)) >= 241;
        return bHigh ? uint16_t((0x29 >> 3) << 11 | (0x29 >> 2) << 5 | (0x29 >> 3)) : uint16_t(0xffff);
    }
    // The ink of what the step hides, against the menu drawn without it, and that drawing.
    std::pair<testsupport::InkMask, std::vector<uint16_t>> InkOfHidden(
        const RECT& rc, const std::function<void(bool)>& hide)
    {
        std::vector<uint16_t> const with = pt::ScreenPixels(rc);
        hide(true);
        Frames(1);
        std::vector<uint16_t> without = pt::ScreenPixels(rc);
        hide(false);
        Frames(1);
        return { testsupport::InkMask(with, without, RectWidth(rc)), std::move(without) };
    }
    // Every ink pixel lies where the menu without it shows the body's own colour.
    void ExpectOnBody(const testsupport::InkMask& ink, const std::vector<uint16_t>& without, const RECT& rc,
        const std::string& what)
    {
        uint16_t const body = BodyColour();
        int nOff = 0, x0 = 0, y0 = 0;
        for (int y = 0; y < ink.Height(); ++y)
            for (int x = 0; x < ink.Width(); ++x)
                if (ink.At(x, y) && without[static_cast<size_t>(y * ink.Width() + x)] != body && nOff++ == 0) {
                    x0 = rc.left + x;
                    y0 = rc.top + y;
                }
        EXPECT_EQ(nOff, 0) << what << ": ink off the body, the first at (" << x0 << ", " << y0 << "), ink "
                           << ink.Bounds() << " in the menu at " << Describe(rc);
    }
    // The open menu on the pixels: its shown captions and page buttons on the body, and its
    // captions' first letters (capitals) no lower than the rows' behind it, when given.
    void CheckMenuPixels(std::optional<int> nRowCapitals)
    {
        CBasicMenuEx* pMenu = Menu();
        RECT const rc = pMenu->GetRect();
        std::vector<CKyLabel*> captions;
        std::vector<std::u16string> texts;
        for (int i = 0; i < pMenu->GetItemCount(); ++i) {
            auto* pItem = dynamic_cast<CBasicMenuItem*>(pMenu->GetChildControl(i));
            CKyControl* pButton = pItem && pItem->IsVisible() ? pItem->GetButton() : nullptr;
            for (int part = CKyButton::NORMAL_TEXT; pButton && part <= static_cast<int>(CKyButton::DISABLED_TEXT); ++part)
                if (auto* pLabel = dynamic_cast<CKyLabel*>(pButton->GetChildControlByReservedValue(part))) {
                    captions.push_back(pLabel);
                    texts.emplace_back(pLabel->GetText());
                }
        }
        auto [ink, without] = InkOfHidden(rc, [&](bool bHide) {
            for (size_t k = 0; k < captions.size(); ++k)
                captions[k]->SetText(bHide ? u"" : texts[k].c_str());
        });
        ASSERT_GT(ink.Count(), 0) << "no caption drawn";
        ExpectOnBody(ink, without, rc, "captions");
        for (int nSlot : { CKyMenu::SLOT_PAGE_UP, CKyMenu::SLOT_PAGE_DOWN }) {
            CKyControl* pButton = Decoration(nSlot);
            if (!pButton || !pButton->IsVisible())
                continue;
            auto [keyInk, keyWithout] = InkOfHidden(rc, [&](bool bHide) { pButton->SetVisible(!bHide, true); });
            EXPECT_GT(keyInk.Count(), 0) << "page button " << nSlot;
            ExpectOnBody(keyInk, keyWithout, rc, "page button " + std::to_string(nSlot));
        }
        if (!nRowCapitals)
            return;
        // The lowest first letter of the shown rows, each cut from the captions' ink.
        int nLowest = 0;
        for (int i = 0; i < pMenu->GetItemCount(); ++i) {
            CKyControl* pItem = pMenu->GetChildControl(i);
            if (!pItem->IsVisible())
                continue;
            RECT const row = pItem->GetRect();
            int const h = ink.Within({ row.left - rc.left, row.top - rc.top, row.right - rc.left, row.bottom - rc.top })
                              .LeadingGlyph()
                              .Height();
            if (h > 0 && (nLowest == 0 || h < nLowest))
                nLowest = h;
        }
        EXPECT_GE(nLowest, *nRowCapitals) << "the menu's first letters against the rows' behind it";
    }
    // The focused row's looks on the pixels: what its focus adds to the row (the focus frame,
    // against the row unfocused) and its pressed pictures (against the row pressed without
    // them) lie on the body, as its caption does, and the focus frame leaves the focused
    // caption whole. The row's captions and the separators between the rows are hidden
    // meanwhile: the looks are drawn under the one and over the other.
    void CheckFocusedRowPixels(const std::string& shot)
    {
        CBasicMenuEx* pMenu = Menu();
        int const nFocus = pMenu->GetFocusedChild();
        ASSERT_GE(nFocus, 0);
        auto* pItem = dynamic_cast<CBasicMenuItem*>(pMenu->GetChildControl(nFocus));
        ASSERT_NE(pItem, nullptr);
        CKyControl* pButton = pItem->GetButton();
        ASSERT_NE(pButton, nullptr);
        pButton->SetPress(true, true);
        Frames(1);
        Save(shot + "-last-pressed");
        pButton->SetRelease(true, true);
        Frames(1);
        std::vector<CKyControl*> hidden;
        for (int part = CKyButton::NORMAL_TEXT; part <= static_cast<int>(CKyButton::DISABLED_TEXT); ++part)
            if (CKyControl* pCaption = pButton->GetChildControlByReservedValue(part); pCaption && pCaption->IsVisible())
                hidden.push_back(pCaption);
        RECT const rc = pMenu->GetRect();
        auto [captionInk, uncaptioned] = InkOfHidden(rc, [&](bool bHide) {
            for (CKyControl* pCaption : hidden)
                pCaption->SetVisible(!bHide, false);
        });
        for (int i = pMenu->GetItemCount(); i < pMenu->GetChildCount(); ++i)
            if (CKyControl* pChild = pMenu->GetChildControl(i);
                pChild->GetReservedValue() == CKyMenu::SLOT_SEPARATOR && pChild->IsVisible())
                hidden.push_back(pChild);
        for (CKyControl* pPart : hidden)
            pPart->SetVisible(false, false);
        Frames(1);
        auto [focusInk, unfocused] = InkOfHidden(rc, [&](bool bHide) { pItem->SetFocus(!bHide, true); });
        EXPECT_GT(focusInk.Count(), 0) << "no focus drawn";
        ExpectOnBody(focusInk, unfocused, rc, "focused row " + std::to_string(nFocus));
        int nShared = 0;
        for (int y = 0; y < focusInk.Height(); ++y)
            for (int x = 0; x < focusInk.Width(); ++x)
                nShared += focusInk.At(x, y) && captionInk.At(x, y) ? 1 : 0;
        EXPECT_EQ(nShared, 0) << "the focus frame " << focusInk.Bounds() << " on the caption " << captionInk.Bounds()
                              << " of row " << nFocus;
        // Pressed without the focus, whose frame is drawn over the pressed pictures.
        pItem->SetFocus(false, true);
        pButton->SetPress(true, true);
        Frames(1);
        CKyControl* pPressed = pButton->GetChildControlByReservedValue(CKyButton::PRESSED_PICTURE);
        ASSERT_NE(pPressed, nullptr);
        auto [pressedInk, bare] = InkOfHidden(rc, [&](bool bHide) {
            using Ex = CBasicMenuItemEx;
            for (int nPart : { Ex::PRESSED_LEFT, Ex::PRESSED_MIDDLE, Ex::PRESSED_RIGHT })
                if (CKyControl* pPart = pPressed->GetChildControlByReservedValue(nPart))
                    pPart->SetVisible(!bHide, false);
        });
        pButton->SetRelease(true, true);
        pItem->SetFocus(true, true);
        EXPECT_GT(pressedInk.Count(), 0) << "no pressed picture drawn";
        ExpectOnBody(pressedInk, bare, rc, "pressed row " + std::to_string(nFocus));
        for (CKyControl* pPart : hidden)
            pPart->SetVisible(true, false);
        Frames(1);
    }

    // The first letter of a row of the results shown, "T" of "Track 1", on the pixels.
    int RowCapitals()
    {
        auto* pView = dynamic_cast<CResultsView*>(App().GetCurrentView());
        if (!pView || pView->GetList()->GetRowCount() < 2)
            return 0;
        CtlLabel* pTitle = pView->GetList()->GetRow(1)->GetTitle();
        RECT const rc = IntersectRects(pTitle->GetScreenRect(), GetAppWindowRect());
        std::u16string const text = pTitle->GetText();
        auto [ink, without] = InkOfHidden(rc, [&](bool bHide) { pTitle->SetText(bHide ? u"" : text); });
        return ink.LeadingGlyph().Height();
    }

    // The menu of the view as it stands: in the room, each enabled entry focused in turn by
    // the Down key on a page that shows it; then each entry shown by tapping page-down from
    // the first page, in the room, and chosen by a tap when it is enabled.
    void CheckMenu(const std::string& name, size_t nEntries, std::optional<int> nRowCapitals)
    {
        std::string const shot = name + "-skin" + std::to_string(*GetThemeSetting());
        ASSERT_TRUE(OpenMenu());
        CBasicMenuEx* pMenu = Menu();
        ASSERT_EQ(static_cast<size_t>(pMenu->GetItemCount()), nEntries);
        Save(shot);
        ExpectInRoom("opened");
        CheckMenuPixels(nRowCapitals);
        std::vector<int> enabled, focused;
        for (int i = 0; i < pMenu->GetItemCount(); ++i)
            if (pMenu->GetChildControl(i)->IsEnabled())
                enabled.push_back(i);
        for (size_t n = 0; n < enabled.size(); ++n) {
            Key(VK_DOWN);
            int const nFocus = pMenu->GetFocusedChild();
            focused.push_back(nFocus);
            ASSERT_GE(nFocus, 0);
            EXPECT_TRUE(pMenu->GetChildControl(nFocus)->IsVisible()) << "focused row " << nFocus;
            ExpectInRoom("focus on " + std::to_string(nFocus));
        }
        Frames(2);
        Save(shot + "-last-focused");
        EXPECT_EQ(focused, enabled);
        CheckFocusedRowPixels(shot);
        ASSERT_TRUE(CloseMenu());

        MenuApp().m_chosen.clear();
        for (int nEntry = 0; nEntry < static_cast<int>(nEntries); ++nEntry) {
            SCOPED_TRACE("entry " + std::to_string(nEntry));
            ASSERT_TRUE(OpenMenu());
            pMenu = Menu();
            CKyControl* pRow = pMenu->GetChildControl(nEntry);
            for (int nPage = 0; nPage < 20 && !pRow->IsVisible(); ++nPage) {
                CKyControl* pDown = Decoration(CKyMenu::SLOT_PAGE_DOWN);
                ASSERT_TRUE(pDown && pDown->IsVisible() && pDown->IsEnabled());
                Tap(pDown->GetRect());
                Frames(1);
            }
            ASSERT_TRUE(pRow->IsVisible());
            ExpectInRoom("paged to it");
            if (pRow->IsEnabled())
                Tap(pRow->GetRect());
            else
                App().ToggleMainMenu();
            ASSERT_TRUE(FramesUntil([&] { return !App().IsOptionsPopupShown(); }));
        }
        std::vector<int> ids;
        for (int nEntry : enabled)
            ids.push_back(nEntry + 1);
        EXPECT_EQ(MenuApp().m_chosen, ids);
    }

    void LoadResults(int32_t nLastMode)
    {
        GetResultsList()->Reparse(searchtest::TrackListReply(searchtest::PlayableRows(6), 24).c_str());
        *GetLastSearchMode() = nLastMode;
    }
    void Show(int32_t nViewId)
    {
        App().ShowView(nViewId);
        Frames(4);
    }
};

TEST_P(MainMenuOnScreen, EveryViewsMenuLiesAboveTheSoftKeyBarAndEveryEntryIsReached)
{
    struct Case {
        const char* pszName;
        std::function<void()> show;
        // How many entries the view's menu has.
        size_t nEntries;
        // The view shows rows of results, whose text the menu's is measured against.
        bool bRows { false };
    };
    std::vector<Case> const cases = {
        // Settings, home, back to results (disabled), update, network, help, terms, exit.
        { "home", [&] { Show(EViewRecorder); }, 8 },
        // A singing search in results: play preview and search language come first; the
        // network entry belongs to the home view.
        { "results-sing",
            [&] {
                LoadResults(0);
                Show(EViewResults);
            },
            9, true },
        // A grabbing search offers no other search language.
        { "results-grab",
            [&] {
                LoadResults(1);
                Show(EViewResults);
            },
            8 },
        // The pages: play preview and the seven of every view; the lists without it.
        { "recording-page",
            [&] {
                LoadResults(0);
                Show(EViewResults);
                Show(EViewRecordingDetails);
            },
            8 },
        { "track-page", [&] { Show(EViewTrackDetails); }, 8 },
        { "user-page", [&] { Show(EViewUserInfo); }, 8 },
        { "recordings", [&] { Show(EViewUserRecordings); }, 7 },
        { "playlist", [&] { Show(EViewUserPlaylist); }, 7 },
    };
    StartWithSkin(GetParam().nSkin);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        c.show();
        std::optional<int> nRowCapitals;
        if (c.bRows) {
            nRowCapitals = RowCapitals();
            ASSERT_GT(*nRowCapitals, 0) << "no row text";
        }
        CheckMenu(c.pszName, c.nEntries, nRowCapitals);
        Show(EViewRecorder);
    }
}

// The sizes the program runs on at their own densities, the small 176 x 220 screen among
// them, and the QVGA and VGA screens at a density of another handset's (the framework
// scales every size of the menu by it), each in both skins.
std::vector<Screen> EveryScreen()
{
    Screen const sizes[] = { { "480x800", 0, 0 }, { "800x480", 0, 0 }, { "240x320", 0, 0 }, { "320x240", 0, 0 },
        { "480x640", 0, 0 }, { "640x480", 0, 0 }, { "176x220", 0, 0 }, { "220x176", 0, 0 }, { "240x320", 192, 0 },
        { "320x240", 192, 0 }, { "480x640", 131, 0 }, { "640x480", 72, 0 } };
    std::vector<Screen> screens;
    for (Screen screen : sizes)
        for (int32_t nSkin : { 0, 1 }) {
            screen.nSkin = nSkin;
            screens.push_back(screen);
        }
    return screens;
}

INSTANTIATE_TEST_SUITE_P(Screens, MainMenuOnScreen, ::testing::ValuesIn(EveryScreen()),
    [](const ::testing::TestParamInfo<Screen>& info) {
        return "S" + ScreenName(info.param) + "_skin" + std::to_string(info.param.nSkin);
    });

} // namespace
