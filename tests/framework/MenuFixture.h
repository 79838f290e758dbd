#pragma once
// What the menu tests share: the skin tables of the three looks, a screen of the framework
// loaded on a headless window and opened, frames drawn one at a time (each paint's pacing
// moves the test clock on), and the window messages the menus post, taken off the queue.

#include "framework/BasicMenu.h"
#include "framework/CBaseGUI.h"
#include "framework/CBasicMenuEx.h"
#include "framework/CImageBorder.h"
#include "framework/CKyPanel.h"
#include "framework/FrameworkTesting.h"
#include "tests/framework/FrameworkFixture.h"

#include <memory>
#include <utility>
#include <vector>

namespace fwtest {

constexpr UINT WM_CHOSEN = 0x8003;
constexpr UINT WM_CLOSED = 0x8004;

enum class MenuLook { Theme0, Theme1, Qvga, Unset };

// The tables as the application sets them for each look.
inline void SetMenuLook(MenuLook look)
{
    struct SLookTables {
        int metrics[10];
        int skin[MENU_SKIN_IMAGE_COUNT];
    };
    // In the order of MenuLook.
    static constexpr SLookTables kLooks[] = {
        { { 553, 554, 555, 556, 557, 558, 571, 572, 571, 572 },
            { 545, 546, 547, 548, 549, 550, 551, 552, 559, 561, 560, 573, 574, 575, 576, 577, 578, 562, 563, 564, 565,
                566, 567, 568, 569, 570 } },
        { { 692, 693, 694, 695, 557, 558, 571, 572, 571, 572 },
            { 684, 685, 686, 687, 688, 689, 690, 691, 559, 561, 560, 573, 574, 575, 576, 577, 578, 562, 563, 564, 565,
                566, 567, 568, 569, 570 } },
        { { 553, 589, 590, 591, 592, 593, 606, 607, 606, 607 },
            { 580, 581, 582, 583, 584, 585, 586, 587, 594, 596, 595, 608, 609, 610, 611, 612, 613, 597, 598, 599, 600,
                601, 602, 603, 604, 605 } },
    };
    framework::testing::ForgetMenuSkin();
    SLookTables unset {};
    for (int& id : unset.metrics)
        id = -1;
    for (int& id : unset.skin)
        id = -1;
    const SLookTables& t = look == MenuLook::Unset ? unset : kLooks[static_cast<int>(look)];
    const int* m = t.metrics;
    SetMenuMetrics(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9]);
    SetMenuSkinImages(t.skin);
}

// A menu the test owns; it may still be a child of the panel when the test ends.
struct MenuDeleter {
    void operator()(CKyMenu* pMenu) const
    {
        pMenu->RemoveFromParent();
        delete pMenu;
    }
};
using MenuPtr = std::unique_ptr<CBasicMenuEx, MenuDeleter>;

inline std::vector<BasicMenuItemDesc> Rows(int nCount, const char16_t* pszPrefix = u"Entry ")
{
    std::vector<BasicMenuItemDesc> rows;
    for (int i = 0; i < nCount; ++i) {
        BasicMenuItemDesc& row = rows.emplace_back();
        row.text = pszPrefix + std::u16string(1, static_cast<char16_t>(u'A' + i));
        row.nID = i + 1;
    }
    return rows;
}

class MenuTest : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        SetTouchSettings(1, 1, 1);
        pt::SetSleepAdvancesClock(true);
        SetMenuLook(MenuLook::Theme0);
        CBaseGUI::s_vectorGui.clear();
        OpenScreen();
    }
    void TearDown() override
    {
        m_pScreen.reset();
        CBaseGUI::s_vectorGui.clear();
        ReleaseAllCapturedDC();
        framework::testing::ForgetMenuSkin();
        pt::SetDisplayDpi(0);
        framework::testing::ForgetDensities();
        FrameworkTest::TearDown();
    }

    virtual std::unique_ptr<CBaseGUI> MakeScreen() { return std::make_unique<CBaseGUI>(); }
    // A new window and screen, for the screen's size as it now stands.
    void OpenScreen()
    {
        m_pScreen.reset();
        CBaseGUI::s_vectorGui.clear();
        m_hWnd = MakeWindow(CurrentScreenProc);
        m_pScreen = MakeScreen();
        m_pScreen->Load(m_hWnd);
        m_pScreen->GetPanel()->SetBackgroundColor(RGB(255, 255, 255));
        m_pScreen->Open(0);
    }
    // Turns the display: portrait 480 x 800 or landscape 800 x 480.
    void Turn(bool bLandscape)
    {
        // No screen while the display changes, or the pump would render it until idle.
        m_pScreen.reset();
        CBaseGUI::s_vectorGui.clear();
        ASSERT_EQ(TurnDisplay(bLandscape ? DMDO_90 : DMDO_DEFAULT), DISP_CHANGE_SUCCESSFUL);
        pt::PumpUntilIdle();
        OpenScreen();
    }
    // A QVGA handset: 240 x 320 at 96 dots per inch.
    void UseQvga()
    {
        m_pScreen.reset();
        CBaseGUI::s_vectorGui.clear();
        pt::SetDeviceSetting("SCREEN_SIZE", std::string("240x320"));
        pt::ResetWindowManager();
        pt::SetDisplayDpi(96);
        framework::testing::ForgetDensities();
        SetMenuLook(MenuLook::Qvga);
        OpenScreen();
    }

    MenuPtr MakeMenu(const std::vector<BasicMenuItemDesc>& rows, const WCHAR* pszTitle = nullptr, int nWidth = 352,
        int nMaxWidth = 450, int nItemHeight = 39)
    {
        MenuPtr pMenu(new CBasicMenuEx(rows.data(), static_cast<int>(rows.size()), nWidth, nMaxWidth, nItemHeight));
        SetMenuTitle(pMenu.get(), pszTitle);
        pMenu->SetClickMessage(m_hWnd, WM_CHOSEN, 0, 0);
        pMenu->SetCloseMessage(m_hWnd, WM_CLOSED, 0, 0);
        return pMenu;
    }
    void Open(CKyMenu& menu) { menu.Open(m_pScreen->GetPanel(), 0, nullptr, nullptr); }

    void Frame() { PaintScreen(m_hWnd, *m_pScreen); }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    // Frames until the menu has left the panel (at most a hundred).
    int FramesUntilGone(CKyMenu& menu)
    {
        int n = 0;
        while (menu.GetParent() && n < 100) {
            Frame();
            ++n;
        }
        return n;
    }
    // The menus' messages posted since the last call: message and lParam.
    std::vector<std::pair<UINT, LPARAM>> Posted()
    {
        std::vector<std::pair<UINT, LPARAM>> out;
        MSG msg {};
        while (PeekMessageW(&msg, m_hWnd, WM_CHOSEN, WM_CLOSED, PM_REMOVE))
            out.emplace_back(msg.message, msg.lParam);
        return out;
    }
    void PenDown(int x, int y) { m_pScreen->OnLButtonDown(0, MAKELPARAM(x, y)); }
    void PenUp(int x, int y) { m_pScreen->OnLButtonUp(0, MAKELPARAM(x, y)); }
    void Tap(int x, int y)
    {
        PenDown(x, y);
        PenUp(x, y);
    }
    void Key(int nKey)
    {
        m_pScreen->OnKeyDown(nKey, 0);
        m_pScreen->OnKeyUp(nKey, 0);
    }
    // The indices first to last, both included.
    static std::vector<int> Range(int first, int last)
    {
        std::vector<int> out;
        for (int i = first; i <= last; ++i)
            out.push_back(i);
        return out;
    }

    HWND m_hWnd { nullptr };
    std::unique_ptr<CBaseGUI> m_pScreen;
};

} // namespace fwtest
