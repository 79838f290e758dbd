// The options popup in the running program, headless, with the application's main menu:
// the home view's right soft key (menu) shows it over the frozen home view
// with the application's windows hidden (and after it only those shown again whose control
// is visible), a chosen entry runs once the menu has slid out
// (help shows view 18, settings view 5), the right soft key again and a turn of the
// display close it; so does the handset's Back key, which gives the soft keys back. Also
// the skin's image ids by screen size and skin variant.

#include "framework/CBasicMenuEx.h"
#include "framework/CKyMenu.h"
#include "framework/CKyPanel.h"
#include "framework/COptionsPopup.h"
#include "platform/core/settings.h"
#include "platform/storage/resources.h"
#include "platform/core/testing.h"
#include "controls/DeviceServices.h"
#include "app/FrameworkSide.h"
#include "app/PlainView.h"
#include "controls/View.h"
#include "app/VirekoAppUi.h"
#include "screens/SoftKeyDefinitions.h"
#include "shell/Resources.h"
#include "tests/support/Process.h"
#include "tests/support/VirekoAppTesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace pt = platform::testing;

namespace {

TEST(OptionsPopupSkin, TheImageIdsFollowTheScreenSizeAndTheSkinVariant)
{
    using Border = std::array<UINT, 6>;
    using Metrics = std::array<int, 10>;
    using Skin = std::array<int, 26>;
    Skin const theme0Skin { 545, 546, 547, 548, 549, 550, 551, 552, 559, 561, 560, 573, 574, 575, 576, 577, 578, 562, 563,
        564, 565, 566, 567, 568, 569, 570 };
    Skin const theme1Skin { 684, 685, 686, 687, 688, 689, 690, 691, 559, 561, 560, 573, 574, 575, 576, 577, 578, 562, 563,
        564, 565, 566, 567, 568, 569, 570 };
    Skin const qvgaSkin { 580, 581, 582, 583, 584, 585, 586, 587, 594, 596, 595, 608, 609, 610, 611, 612, 613, 597, 598,
        599, 600, 601, 602, 603, 604, 605 };
    struct Case {
        bool bQvga;
        int32_t nVariant;
        Border border;
        bool bTables;
        Metrics metrics;
        Skin skin;
    } const cases[] = {
        { false, 0, { 643, 644, 645, 646, 647, 648 }, true, { 553, 554, 555, 556, 557, 558, 571, 572, 571, 572 }, theme0Skin },
        { false, 1, { 643, 644, 645, 646, 647, 648 }, true, { 692, 693, 694, 695, 557, 558, 571, 572, 571, 572 }, theme1Skin },
        { true, 0, { 649, 650, 645, 652, 653, 654 }, true, { 553, 589, 590, 591, 592, 593, 606, 607, 606, 607 }, qvgaSkin },
        { true, 1, { 649, 650, 645, 652, 653, 654 }, true, { 553, 589, 590, 591, 592, 593, 606, 607, 606, 607 }, qvgaSkin },
        { false, 2, { 643, 644, 645, 646, 647, 648 }, false, {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bQvga << " " << c.nVariant);
        OptionsPopupSkin const skin = GetOptionsPopupSkin(c.bQvga, c.nVariant);
        EXPECT_EQ(skin.border, c.border);
        EXPECT_EQ(skin.bMenuTables, c.bTables);
        if (c.bTables) {
            EXPECT_EQ(skin.metrics, c.metrics);
            EXPECT_EQ(skin.skinImages, c.skin);
        }
    }
}

// What the program showed, kept beyond its end.
struct Seen {
    std::vector<std::u16string> entryTexts;
    std::vector<bool> entryEnabled;
    std::vector<std::u16string> rowTexts;
    bool bViewHiddenUnderMenu { false };
    uint16_t menuBody { 0 };
    RECT menuRect {};
    int32_t viewAfterHelp { -1 };
    bool bViewShownAgain { false };
    bool bHiddenStaysHidden { false };
    bool bClosedBySoftKey { false };
    int32_t viewAfterSettings { -1 };
    bool bClosedByTurn { false };
    bool bMenuOffPanelAfterTurn { false };
    int nLandscapeRows { 0 };
    RECT landscapeMenuRect {};
    bool bTimedOut { false };
    std::vector<std::string> steps;
    std::map<int32_t, std::u16string> strings;
};
Seen s_seen;

constexpr int32_t kSettingsViewId = 5;
constexpr int32_t kHelpViewId = 18;

// The application with the program's views (5 and 18 among them) and the soft keys the
// home view has while idle in sing mode (grab on the left, the menu on the right); a timer
// walks it through the script one condition after the other.
class CMenuApp : public CVirekoAppUi {
public:
    void AppInit() override
    {
        CVirekoAppUi::AppInit();
        // A child window of the application that is hidden: it stays so after the popup.
        m_pHidden = CPlainView::Create(this);
        m_pHidden->Show(false);
        SetLeftSoftKey(ESoftKeyGrab);
        SetRightSoftKey(ESoftKeyMenu);
    }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override
    {
        if (uMsg == WM_ACTIVATE && !m_bStarted) {
            m_bStarted = true;
            SetTimer(GetWindow(), STEP_TIMER, 20, nullptr);
        }
        if (uMsg == WM_TIMER && wParam == STEP_TIMER) {
            if (++m_nTicks > 1500) {
                TimedOut();
                Finish();
            } else if (m_nStep == 0) {
                // Every script begins with the menu asked for on the home view at rest.
                if (GetCurrentViewId() == 2 && !IsWakeUpPending()) {
                    RightSoftKey();
                    Next("home");
                }
            } else {
                Step();
            }
            return 0;
        }
        return CVirekoAppUi::HandleMessage(uMsg, wParam, lParam);
    }

protected:
    static constexpr UINT_PTR STEP_TIMER = 0x7A1;

    CBasicMenuEx* Menu() const { return GetOptionsPopup().GetMenu(); }
    bool MenuAtRest() const
    {
        CBasicMenuEx* pMenu = Menu();
        return IsOptionsPopupShown() && pMenu && pMenu->GetParent() && CKyMenu::GetPhase() == CKyMenu::PHASE_OPEN
            && pMenu->GetOffset().y == 0 && CKyMenu::GetDarkeningLevel() == 115;
    }
    bool Closed() const { return !IsOptionsPopupShown() && !IsWakeUpPending(); }
    // The handset's right soft key, which the menu bar turns into its command.
    void RightSoftKey()
    {
        pt::KeyDown(VK_F2);
        pt::KeyUp(VK_F2);
    }
    void TapRow(int nRow)
    {
        // Rows of 66 from 4 below the body's top, the menu standing on the window's bottom.
        RECT const r = Menu()->GetRect();
        int const y = r.top + 16 + 4 + nRow * 66 + 33;
        pt::PenDown(240, y);
        pt::PenUp(240, y);
    }
    HWND ViewWindow() const { return GetCurrentView() ? GetCurrentView()->GetWindow() : nullptr; }
    pt::MenuBarState Bar() const
    {
        pt::MenuBarState state;
        pt::GetMenuBarState(GetWindow(), state);
        return state;
    }

    // Each script writes what it saw into its own record.
    virtual void TimedOut() { s_seen.bTimedOut = true; }
    virtual void Record(const char* pszStep) { s_seen.steps.push_back(pszStep); }
    void Next(const char* pszStep)
    {
        Record(pszStep);
        ++m_nStep;
    }
    void Finish()
    {
        KillTimer(GetWindow(), STEP_TIMER);
        QuitApplication();
    }

    // The steps after the first, one a tick once its condition holds.
    virtual void Step()
    {
        switch (m_nStep) {
        case 1:
            if (MenuAtRest()) {
                for (const OptionsPopupEntry& entry : GetOptionsPopup().GetEntries()) {
                    s_seen.entryTexts.push_back(entry.text);
                    s_seen.entryEnabled.push_back(entry.bEnabled != 0);
                }
                for (int32_t nId : { 4, 25, 26, 46, 28, 29, 30, 31 })
                    s_seen.strings[nId] = GetResourceString(nId);
                CBasicMenuEx* pMenu = Menu();
                for (int i = 0; i < pMenu->GetItemCount(); ++i)
                    s_seen.rowTexts.push_back(pMenu->GetChildControl(i)->IsEnabled() ? u"+" : u"-");
                s_seen.bViewHiddenUnderMenu = ViewWindow() && !IsWindowVisible(ViewWindow());
                s_seen.menuRect = pMenu->GetRect();
                s_seen.menuBody = pt::ScreenPixel(400, s_seen.menuRect.top + 16 + 4 + 33);
                pt::SaveScreenPng(testsupport::ScratchDir() + "/../program-menu-portrait.png");
                TapRow(5);
                Next("menu shown");
            }
            break;
        case 2:
            if (Closed() && GetCurrentViewId() == kHelpViewId) {
                s_seen.viewAfterHelp = GetCurrentViewId();
                s_seen.bViewShownAgain = ViewWindow() && IsWindowVisible(ViewWindow());
                s_seen.bHiddenStaysHidden = !IsWindowVisible(m_pHidden->GetWindow());
                // The help page has no menu key of its own; the script keeps one there.
                SetRightSoftKey(ESoftKeyMenu);
                RightSoftKey();
                Next("help");
            }
            break;
        case 3:
            if (MenuAtRest()) {
                RightSoftKey();
                Next("menu shown again");
            }
            break;
        case 4:
            if (Closed()) {
                s_seen.bClosedBySoftKey = GetCurrentViewId() == kHelpViewId;
                RightSoftKey();
                Next("closed by the soft key");
            }
            break;
        case 5:
            if (MenuAtRest()) {
                TapRow(0);
                Next("menu for settings");
            }
            break;
        case 6:
            if (Closed() && GetCurrentViewId() == kSettingsViewId) {
                s_seen.viewAfterSettings = GetCurrentViewId();
                RightSoftKey();
                Next("settings");
            }
            break;
        case 7:
            if (MenuAtRest()) {
                SetScreenAngle(90);
                Next("turned");
            }
            break;
        case 8:
            if (!IsOptionsPopupShown()) {
                s_seen.bClosedByTurn = true;
                s_seen.bMenuOffPanelAfterTurn = Menu() && !Menu()->GetParent()
                    && GetOptionsPopup().GetPanel()->GetPopup() == nullptr;
                Next("closed by the turn");
            }
            break;
        case 9:
            if (Closed() && GetAppWindowRect().right == 800) {
                RightSoftKey();
                Next("landscape");
            }
            break;
        case 10:
            if (MenuAtRest()) {
                s_seen.nLandscapeRows = Menu()->GetRowsPerPage();
                s_seen.landscapeMenuRect = Menu()->GetRect();
                pt::SaveScreenPng(testsupport::ScratchDir() + "/../program-menu-landscape.png");
                RightSoftKey();
                Next("landscape menu");
            }
            break;
        case 11:
            if (Closed()) {
                SetScreenAngle(0);
                Finish();
                Next("done");
            }
            break;
        default:
            break;
        }
    }

    CControl* m_pHidden { nullptr };
    bool m_bStarted { false };
    int m_nStep { 0 };
    int m_nTicks { 0 };
};

TEST(OptionsPopupInTheProgram, TheRightSoftKeyShowsTheMainMenuWhoseChoicesRunAndWhichTheKeyAndATurnClose)
{
    {
        vireko_testing::CHeadlessHandset handset;
        int const nCode = VirekoMain(GetModuleHandleW(nullptr), SW_SHOW, [] { return static_cast<CVirekoAppUi*>(new CMenuApp); });
        EXPECT_EQ(nCode, 0);
    }

    ASSERT_FALSE(s_seen.bTimedOut) << testing::PrintToString(s_seen.steps);
    // The entries 2, 3, 5, 6, 7, 9, 8 and 10: settings, home, back to results (disabled on
    // the home view), update, network, help, terms and exit.
    std::vector<std::u16string> texts;
    for (int32_t nId : { 4, 25, 26, 46, 28, 29, 30, 31 })
        texts.push_back(s_seen.strings[nId]);
    EXPECT_EQ(s_seen.entryTexts, texts);
    EXPECT_EQ(s_seen.entryEnabled, (std::vector<bool> { true, true, false, true, true, true, true, true }));
    EXPECT_EQ(s_seen.rowTexts, (std::vector<std::u16string> { u"+", u"+", u"-", u"+", u"+", u"+", u"+", u"+" }));
    EXPECT_TRUE(s_seen.bViewHiddenUnderMenu);
    // Eight rows of 66 between the frame's 16-pixel edges, standing on the window's bottom
    // (748, above the 52-pixel menu bar), 352 wide and centred.
    EXPECT_EQ(s_seen.menuRect.bottom, 748);
    EXPECT_EQ(s_seen.menuRect.top, 748 - 16 - 8 * 66 - 16);
    EXPECT_EQ(s_seen.menuRect.left, 64);
    EXPECT_EQ(s_seen.menuBody, 0x2945) << "the body's colour 0x292929 in RGB565";
    EXPECT_EQ(s_seen.viewAfterHelp, kHelpViewId);
    EXPECT_TRUE(s_seen.bViewShownAgain);
    EXPECT_TRUE(s_seen.bHiddenStaysHidden) << "only the windows whose control is visible come back";
    EXPECT_TRUE(s_seen.bClosedBySoftKey);
    EXPECT_EQ(s_seen.viewAfterSettings, kSettingsViewId);
    EXPECT_TRUE(s_seen.bClosedByTurn);
    EXPECT_TRUE(s_seen.bMenuOffPanelAfterTurn);
    // Turned: six rows of 56 a page, with the paging column beside them.
    EXPECT_EQ(s_seen.nLandscapeRows, 6);
    EXPECT_EQ(s_seen.landscapeMenuRect.bottom, 428);
    EXPECT_EQ(s_seen.landscapeMenuRect.top, 428 - 16 - 6 * 56 - 16);
}

// What the Back script saw.
struct BackSeen {
    bool bLeftDisabledUnderMenu { false };
    bool bClosed { false };
    bool bMenuOffPanel { false };
    bool bLeftEnabledAfter { false };
    bool bRightEnabledAfter { false };
    int32_t viewAfter { -1 };
    bool bTimedOut { false };
    std::vector<std::string> steps;
};
BackSeen s_back;

// The home view's menu, then the handset's Back key while the menu takes the keys.
class CBackApp : public CMenuApp {
protected:
    void TimedOut() override { s_back.bTimedOut = true; }
    void Record(const char* pszStep) override { s_back.steps.push_back(pszStep); }
    void Step() override
    {
        switch (m_nStep) {
        case 1:
            if (MenuAtRest()) {
                s_back.bLeftDisabledUnderMenu = !Bar().enabled[0];
                pt::KeyDown(VK_ESCAPE);
                pt::KeyUp(VK_ESCAPE);
                Next("menu shown");
            }
            break;
        case 2:
            if (Closed()) {
                s_back.bClosed = true;
                s_back.bMenuOffPanel = Menu() && !Menu()->GetParent() && GetOptionsPopup().GetPanel()->GetPopup() == nullptr;
                s_back.bLeftEnabledAfter = Bar().enabled[0];
                s_back.bRightEnabledAfter = Bar().enabled[1];
                s_back.viewAfter = GetCurrentViewId();
                Finish();
                Next("closed by Back");
            }
            break;
        default:
            break;
        }
    }
};

TEST(OptionsPopupInTheProgram, BackClosesTheMainMenuAndGivesTheSoftKeysBack)
{
    s_back = BackSeen {};
    {
        vireko_testing::CHeadlessHandset handset;
        int const nCode = VirekoMain(GetModuleHandleW(nullptr), SW_SHOW, [] { return static_cast<CVirekoAppUi*>(new CBackApp); });
        EXPECT_EQ(nCode, 0);
    }
    ASSERT_FALSE(s_back.bTimedOut) << testing::PrintToString(s_back.steps);
    EXPECT_TRUE(s_back.bLeftDisabledUnderMenu);
    EXPECT_TRUE(s_back.bClosed);
    // Off the framework's panel: the next tap reaches the view, not an entry.
    EXPECT_TRUE(s_back.bMenuOffPanel);
    EXPECT_TRUE(s_back.bLeftEnabledAfter);
    EXPECT_TRUE(s_back.bRightEnabledAfter);
    // Only the menu closed: the home view stays, and the program did not end on Back.
    EXPECT_EQ(s_back.viewAfter, 2);
    EXPECT_EQ(s_back.steps.size(), 3u);
}

} // namespace
