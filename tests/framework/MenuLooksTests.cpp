// What the open menu looks like over a darkened screen, with the real face: upright,
// turned and on a QVGA handset, in both themes, one row focused by the keys and one
// disabled. The frames are saved as PNG beside the test's scratch folder for a person to
// look at; the checks here are what a glance would notice.

#include "framework/CKyLabel.h"
#include "framework/CKyPicture.h"
#include "tests/framework/MenuFixture.h"
#include "tests/support/Process.h"

namespace {

using namespace fwtest;

constexpr int VK_DOWN_KEY = 0x28;

class MenuLooks : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        pt::SetTestFont(false);
        GetHighlightBorder().Load(643, 644, 645, 646, 647, 648);
    }

    // A screen of stripes and a title, the menu of the main menu's kind over it, at rest.
    void ShowMenu(const std::string& png, int nRows)
    {
        int const w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
        CKyPanel* pPanel = m_pScreen->GetPanel();
        pPanel->SetBackgroundColor(RGB(0x30, 0x60, 0xA0));
        CKyFont font(500, h > 400 ? 40 : 20, RGB(255, 255, 255), u"Tahoma", FALSE, FALSE);
        for (int y = 0; y < h; y += h / 8) {
            auto* pStripe = new CKyPicture(nullptr);
            pStripe->SetRect(0, y, w, y + h / 16, true);
            pStripe->SetBackColor(RGB(0xE0, 0xC0, 0x40));
            pPanel->AddControl(pStripe, -1);
        }
        pPanel->AddControl(new CKyLabel(font, u"The screen behind", 0, 0, w, h / 8, 0x8025, FALSE), -1);
        const char16_t* texts[] = { u"Play preview", u"Search language", u"Back to results", u"Settings", u"Help",
            u"About", u"Network connection for searching", u"Terms of use", u"Exit" };
        std::vector<BasicMenuItemDesc> rows;
        for (int i = 0; i < nRows; ++i) {
            BasicMenuItemDesc& row = rows.emplace_back();
            row.text = texts[i % 9];
            row.nID = i + 1;
            row.nState = i == 2 ? 1 : 0;
        }
        int const d = std::min(w, h);
        MenuPtr menu = MakeMenu(rows, nullptr, d * 352 / 480, d * 450 / 480, d * 66 / 800);
        Open(*menu);
        Frames(16);
        Key(VK_DOWN_KEY);
        Key(VK_DOWN_KEY);
        Frame();
        m_menuRect = menu->GetRect();
        m_corner = pt::ScreenPixel(2, h * 3 / 32);
        m_body = pt::ScreenPixel((m_menuRect.left + m_menuRect.right) / 2, m_menuRect.bottom - 8);
        m_nFocused = menu->GetFocusedChild();
        ASSERT_TRUE(pt::SaveScreenPng(m_dir + "/" + png));
        menu->Close(true, true);
    }

    std::string m_dir { testsupport::ScratchDir() };
    RECT m_menuRect {};
    uint16_t m_corner { 0 };
    uint16_t m_body { 0 };
    int m_nFocused { -1 };
};

TEST_F(MenuLooks, TheOpenMenuUprightTurnedAndSmallInBothThemes)
{
    // Blue (0x30, 0x60, 0xA0) darkened to 115 / 255: 48 -> 21, 96 -> 43, 160 -> 72.
    uint16_t const darkBlue = Pack565(21, 43, 72);
    for (MenuLook look : { MenuLook::Theme0, MenuLook::Theme1 }) {
        std::string const theme = look == MenuLook::Theme0 ? "theme0" : "theme1";
        SetMenuLook(look);
        Turn(false);
        ShowMenu("menu-portrait-" + theme + ".png", 8);
        EXPECT_EQ(m_corner, darkBlue);
        EXPECT_EQ(m_menuRect.bottom, 800);
        EXPECT_EQ(m_nFocused, 1);
        Turn(true);
        ShowMenu("menu-landscape-" + theme + ".png", 8);
        EXPECT_EQ(m_corner, darkBlue);
        EXPECT_EQ(m_menuRect.bottom, 480);
        EXPECT_GT(m_menuRect.top, 0);
    }
    Turn(false);
    UseQvga();
    pt::SetTestFont(false);
    ShowMenu("menu-qvga.png", 8);
    EXPECT_EQ(m_corner, darkBlue);
    EXPECT_EQ(m_menuRect.bottom, 320);
    EXPECT_EQ(m_body, 0xFFFF) << "a white body below high resolution";
}

} // namespace
