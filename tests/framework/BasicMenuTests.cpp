// The basic look's layout on the test font (every character 16 pixels wide at the menus'
// height 40, 8 at 96 dots per inch): rows per page by orientation and title bar, menus of
// any count keeping to their area on every screen, the paging column and its buttons,
// widening in even steps up to the maximum, separators, the image tables of the three
// looks as the pictures get them, and tables left unset. Expected rectangles are worked
// out by hand from the skin images' sizes (theme 0: corners 16 x 16, page buttons 62 x 92).

#include "framework/CBasicMenuItem.h"
#include "framework/CKyButton.h"
#include "framework/CKyPicture.h"
#include "tests/framework/MenuFixture.h"

#include <algorithm>
#include <cstdlib>
#include <string>

// Rectangles compared and printed whole (found by argument lookup, so outside any namespace).
static bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

[[maybe_unused]] static std::ostream& operator<<(std::ostream& os, const RECT& r)
{
    return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

using namespace fwtest;

class BasicMenu : public MenuTest {
protected:
    static CKyControl* Decoration(CKyMenu& menu, int nSlot, int nNth = 0)
    {
        for (int i = menu.GetItemCount(); i < menu.GetChildCount(); ++i)
            if (menu.GetChildControl(i)->GetReservedValue() == nSlot && nNth-- == 0)
                return menu.GetChildControl(i);
        return nullptr;
    }
    static int CountSlot(CKyMenu& menu, int nSlot)
    {
        int n = 0;
        for (int i = menu.GetItemCount(); i < menu.GetChildCount(); ++i)
            n += menu.GetChildControl(i)->GetReservedValue() == nSlot ? 1 : 0;
        return n;
    }
    static std::vector<int> VisibleSeparators(CKyMenu& menu)
    {
        std::vector<int> out;
        for (int i = menu.GetItemCount(); i < menu.GetChildCount(); ++i) {
            CKyControl* pChild = menu.GetChildControl(i);
            if (pChild->GetReservedValue() == CKyMenu::SLOT_SEPARATOR && pChild->IsVisible())
                out.push_back(pChild->GetID());
        }
        return out;
    }
    // A handset of the size and density, the program's window above the menu bar (52
    // pixels at a shorter side of 480, in proportion elsewhere).
    void UseScreen(const char* pszSize, int nDpi, MenuLook look)
    {
        m_pScreen.reset();
        CBaseGUI::s_vectorGui.clear();
        pt::SetDeviceSetting("SCREEN_SIZE", std::string(pszSize));
        pt::ResetWindowManager();
        pt::SetDisplayDpi(nDpi);
        framework::testing::ForgetDensities();
        SetMenuLook(look);
        OpenScreen();
        int const w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
        MoveWindow(m_hWnd, 0, 0, w, h - std::min(w, h) * 52 / 480, FALSE);
    }
    static RECT Rect(CKyControl* pControl) { return pControl ? pControl->GetRect() : RECT { -1, -1, -1, -1 }; }
    static UINT ImageId(CKyControl* pPicture)
    {
        auto* p = dynamic_cast<CKyPicture*>(pPicture);
        return p ? p->GetImage()->GetResourceID() : 0;
    }
};

TEST_F(BasicMenu, TwelveItemsInPortraitPageNineAtATimeWithTheColumnBesideThem)
{
    auto rows = Rows(12);
    MenuPtr menu = MakeMenu(rows);
    Open(*menu);
    EXPECT_EQ(menu->GetRowsPerPage(), 9);
    EXPECT_EQ(menu->GetItemHeight(), 66);
    EXPECT_TRUE(menu->IsPaging());
    // Column 9 + 9 + 62 = 80 beside 352, centred: 24 to 456. Body from 784 up by nine rows
    // of 66 to 190; the frame's top edge of 16 above it.
    EXPECT_EQ(menu->GetRect(), (RECT { 24, 174, 456, 800 }));
    EXPECT_EQ(Rect(menu->GetChildControl(0)), (RECT { 26, 194, 374, 260 }));
    EXPECT_EQ(Rect(menu->GetChildControl(8)), (RECT { 26, 722, 374, 788 }));
    EXPECT_FALSE(menu->GetChildControl(9)->IsVisible());
    CKyControl* pUp = Decoration(*menu, CKyMenu::SLOT_PAGE_UP);
    CKyControl* pDown = Decoration(*menu, CKyMenu::SLOT_PAGE_DOWN);
    EXPECT_EQ(Rect(pUp), (RECT { 385, 201, 447, 293 }));
    EXPECT_EQ(Rect(pDown), (RECT { 385, 681, 447, 773 }));
    EXPECT_TRUE(pUp->IsVisible());
    EXPECT_FALSE(pUp->IsEnabled());
    EXPECT_TRUE(pDown->IsVisible());
    EXPECT_TRUE(pDown->IsEnabled());
    // Separators end 10 short of the column, under every shown row but the last.
    EXPECT_EQ(Rect(Decoration(*menu, CKyMenu::SLOT_SEPARATOR, 0)), (RECT { 25, 260, 375, 261 }));
    EXPECT_EQ(VisibleSeparators(*menu), Range(0, 7));

    menu->GoToPage(CKyMenu::PAGE_LAST);
    EXPECT_EQ(menu->GetFirstVisible(), 3);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(menu->GetChildControl(i)->IsVisible(), i >= 3) << i;
    EXPECT_EQ(menu->GetChildControl(3)->GetRect().top, 194);
    EXPECT_TRUE(pUp->IsEnabled());
    EXPECT_FALSE(pDown->IsEnabled());
    EXPECT_EQ(VisibleSeparators(*menu), Range(3, 10));
}

TEST_F(BasicMenu, RowsPerPageFollowTheOrientationAndTheTitleBar)
{
    struct Case {
        bool bLandscape;
        const WCHAR* pszTitle;
        int rows;
        int height;
    } const cases[] = {
        { false, nullptr, 9, 66 },
        { false, u"Caption", 8, 66 },
        { true, nullptr, 6, 56 },
        { true, u"Caption", 4, 56 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bLandscape << " " << (c.pszTitle != nullptr));
        Turn(c.bLandscape);
        auto rows = Rows(12);
        MenuPtr menu = MakeMenu(rows, c.pszTitle);
        menu->SetRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 0);
        EXPECT_EQ(menu->GetRowsPerPage(), c.rows);
        EXPECT_EQ(menu->GetItemHeight(), c.height);
        EXPECT_EQ(menu->HasTitleBar(), c.pszTitle != nullptr);
        EXPECT_FALSE(menu->HasTitleButton()) << "the back caption stays empty";
        EXPECT_EQ(CountSlot(*menu, CKyMenu::SLOT_TITLE_BUTTON), 0);
    }
}

TEST_F(BasicMenu, TheWidthGrowsInEvenStepsToTheWidestCaptionAndNeverPastTheMaximum)
{
    struct Case {
        const char* what;
        int width, maxWidth;
        const WCHAR* pszTitle;
        int rowChars;
        int expected;
    } const cases[] = {
        // Title of 23 characters, 368 pixels, over a limit of 348: 20 more.
        { "title 20 over", 348, 450, u"ABCDEFGHIJKLMNOPQRSTUVW", 3, 368 },
        // A row of 20 characters, 320 pixels, where 350 - 2 - 2 - 25 - 22 = 299 are free:
        // 21 more, then to the next even number.
        { "row 21 over", 350, 450, nullptr, 20, 372 },
        { "row far over", 350, 360, nullptr, 30, 360 },
        // 18 characters, 288 pixels, within 301.
        { "row within", 352, 450, nullptr, 18, 352 },
        { "title within", 352, 450, u"Short", 3, 352 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BasicMenuItemDesc> rows(2);
        rows[0].text = u"Row";
        rows[1].text = std::u16string(static_cast<size_t>(c.rowChars), u'x');
        MenuPtr menu = MakeMenu(rows, c.pszTitle, c.width, c.maxWidth);
        menu->SetRect(0, 0, 480, 800, 0);
        EXPECT_EQ(menu->GetWidth(), c.expected);
        EXPECT_EQ(menu->GetRect().left, (480 - c.expected) / 2);
        EXPECT_EQ(menu->GetRect().right - menu->GetRect().left, c.expected);
        // A second layout finds nothing more to grow.
        menu->SetRect(0, 0, 480, 800, 0);
        EXPECT_EQ(menu->GetWidth(), c.expected);
    }
}

TEST_F(BasicMenu, SeparatorsExistOnlyOnHighResolutionScreensAndNeverUnderTheLastShownRow)
{
    auto rows = Rows(5);
    {
        MenuPtr menu = MakeMenu(rows);
        menu->SetRect(0, 0, 480, 800, 0);
        EXPECT_EQ(CountSlot(*menu, CKyMenu::SLOT_SEPARATOR), 4);
        EXPECT_EQ(VisibleSeparators(*menu), Range(0, 3));
        // Not paging: from the frame's left + 1 to its right - 1.
        EXPECT_EQ(Rect(Decoration(*menu, CKyMenu::SLOT_SEPARATOR, 3)), (RECT { 65, 722, 415, 723 }));
        EXPECT_FALSE(Decoration(*menu, CKyMenu::SLOT_PAGE_UP)->IsVisible());
    }
    UseQvga();
    MenuPtr small = MakeMenu(rows, nullptr, 176, 225, 19);
    small->SetRect(0, 0, 240, 320, 0);
    EXPECT_EQ(CountSlot(*small, CKyMenu::SLOT_SEPARATOR), 0);
    // S(66) at 96 dots per inch is 33; frame corners 8 high, bottom edge 10.
    EXPECT_EQ(small->GetItemHeight(), 33);
    EXPECT_EQ(small->GetRect(), (RECT { 32, 320 - 10 - 5 * 33 - 8, 208, 320 }));
}

// Whatever its count, and with or without a caption (as every submenu has), a menu made
// as the options popup makes it keeps to the area it is opened in, the program's window
// above the menu bar: on the handset screens at their own densities (0) and at another
// handset's density, every page lies inside the area with its rows and page buttons inside
// the menu and its captions between the frame's sides, and paging down from the first page
// shows every row. The page buttons stand
// in their column beside the shown rows, page-up above page-down, neither over the other,
// also where the rows are scaled down further than the buttons' pictures (a page of six
// landscape rows of 28 pixels is shorter than the two 92-pixel pictures). With
// VIREKO_SCREENSHOT_DIR set, the first page of twelve entries is saved on each screen
// (basic-menu-<size>-<dpi>.png).
TEST_F(BasicMenu, AMenuOfAnyCountPagesWithinItsAreaOnEveryScreen)
{
    struct Screen {
        const char* pszSize;
        int nDpi;
        MenuLook look;
    } const screens[] = {
        { "480x800", 192, MenuLook::Theme0 },
        { "800x480", 192, MenuLook::Theme1 },
        { "480x640", 192, MenuLook::Theme0 },
        { "640x480", 192, MenuLook::Theme1 },
        { "480x640", 131, MenuLook::Theme0 },
        { "240x320", 96, MenuLook::Qvga },
        { "320x240", 96, MenuLook::Qvga },
        { "240x320", 192, MenuLook::Qvga },
        { "320x240", 192, MenuLook::Qvga },
        { "640x480", 96, MenuLook::Theme0 },
        { "640x480", 72, MenuLook::Theme1 },
        { "800x480", 96, MenuLook::Theme0 },
        { "800x480", 72, MenuLook::Theme1 },
        { "854x480", 96, MenuLook::Theme0 },
        { "854x480", 72, MenuLook::Theme1 },
        { "1024x600", 96, MenuLook::Theme0 },
        { "1024x600", 72, MenuLook::Theme1 },
        { "800x600", 96, MenuLook::Theme0 },
        { "800x600", 72, MenuLook::Theme1 },
        { "640x360", 96, MenuLook::Theme0 },
        { "640x360", 72, MenuLook::Theme1 },
        { "720x480", 96, MenuLook::Theme0 },
        { "720x480", 72, MenuLook::Theme1 },
        { "480x272", 0, MenuLook::Theme0 },
        { "272x480", 0, MenuLook::Theme1 },
        { "176x220", 0, MenuLook::Theme0 },
        { "220x176", 0, MenuLook::Theme1 },
        { "240x400", 0, MenuLook::Qvga },
        { "400x240", 0, MenuLook::Qvga },
        { "360x640", 0, MenuLook::Theme0 },
        { "640x360", 0, MenuLook::Theme1 },
    };
    auto inside = [](const RECT& inner, const RECT& outer) {
        return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right
            && inner.bottom <= outer.bottom;
    };
    auto meets = [](const RECT& a, const RECT& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    const char* pszShots = std::getenv("VIREKO_SCREENSHOT_DIR");
    for (const Screen& screen : screens) {
        UseScreen(screen.pszSize, screen.nDpi, screen.look);
        int const w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN), d = std::min(w, h);
        RECT const area { 0, 0, w, h - d * 52 / 480 };
        for (const WCHAR* pszTitle : { static_cast<const WCHAR*>(nullptr), u"Caption" }) {
            for (int nCount : { 1, 6, 8, 9, 10, 12, 20 }) {
                SCOPED_TRACE(testing::Message() << screen.pszSize << " at " << screen.nDpi << ", " << nCount
                                                << (pszTitle ? " with a caption" : ""));
                auto rows = Rows(nCount);
                MenuPtr menu = MakeMenu(rows, pszTitle, d * 352 / 480, d * 450 / 480, d * 66 / 800);
                Open(*menu);
                std::vector<int> seen;
                for (int nPage = 0; nPage <= nCount; ++nPage) {
                    RECT const rect = menu->GetRect();
                    RECT const body = Decoration(*menu, 4)->GetRect();
                    EXPECT_TRUE(inside(rect, area)) << rect << " in " << area;
                    for (int i = 0; i < nCount; ++i) {
                        CKyControl* pRow = menu->GetChildControl(i);
                        if (!pRow->IsVisible())
                            continue;
                        EXPECT_TRUE(inside(pRow->GetRect(), rect)) << "row " << i << " " << pRow->GetRect();
                        // Between the frame's sides, whatever their pictures' size.
                        RECT const caption = static_cast<CBasicMenuItem*>(pRow)->GetNormalCaption()->GetRect();
                        EXPECT_TRUE(caption.left >= body.left && caption.right <= body.right)
                            << "caption " << i << " " << caption << " body " << body;
                        if (std::find(seen.begin(), seen.end(), i) == seen.end())
                            seen.push_back(i);
                    }
                    for (int nSlot : { CKyMenu::SLOT_PAGE_UP, CKyMenu::SLOT_PAGE_DOWN }) {
                        CKyControl* pButton = Decoration(*menu, nSlot);
                        if (pButton->IsVisible()) {
                            EXPECT_TRUE(inside(pButton->GetRect(), rect)) << "page button " << pButton->GetRect();
                        }
                    }
                    CKyControl* pUp = Decoration(*menu, CKyMenu::SLOT_PAGE_UP);
                    CKyControl* pDown = Decoration(*menu, CKyMenu::SLOT_PAGE_DOWN);
                    EXPECT_EQ(pUp->IsVisible(), menu->IsPaging());
                    EXPECT_EQ(pDown->IsVisible(), menu->IsPaging());
                    if (menu->IsPaging()) {
                        RECT const up = pUp->GetRect(), down = pDown->GetRect();
                        EXPECT_TRUE(up.right > up.left && up.bottom > up.top) << "page-up " << up;
                        EXPECT_TRUE(down.right > down.left && down.bottom > down.top) << "page-down " << down;
                        EXPECT_LE(up.bottom, down.top) << "page-up " << up << " over page-down " << down;
                        int top = rect.bottom, bottom = rect.top;
                        for (int i = 0; i < nCount; ++i) {
                            CKyControl* pRow = menu->GetChildControl(i);
                            if (!pRow->IsVisible())
                                continue;
                            RECT const row = pRow->GetRect();
                            top = std::min(top, static_cast<int>(row.top));
                            bottom = std::max(bottom, static_cast<int>(row.bottom));
                            EXPECT_FALSE(meets(row, up)) << "row " << i << " " << row << " under page-up " << up;
                            EXPECT_FALSE(meets(row, down)) << "row " << i << " " << row << " under page-down " << down;
                        }
                        // Beside the shown rows, from the first one's top to the last one's bottom.
                        EXPECT_GE(up.top, top) << up;
                        EXPECT_LE(down.bottom, bottom) << down;
                    }
                    if (pszShots && *pszShots && nPage == 0 && nCount == 12 && !pszTitle) {
                        Frames(40);
                        EXPECT_TRUE(pt::SaveScreenPng(std::string(pszShots) + "/basic-menu-" + screen.pszSize + "-"
                            + std::to_string(screen.nDpi) + ".png"));
                    }
                    if (!pDown->IsVisible() || !pDown->IsEnabled())
                        break;
                    menu->GoToPage(CKyMenu::PAGE_DOWN);
                }
                std::sort(seen.begin(), seen.end());
                EXPECT_EQ(seen, Range(0, nCount - 1));
                menu->Close(true, true);
            }
        }
    }
}

// A least density above the screen's scales every size of the menus as at it, one below
// changes nothing; page pictures larger than the handset's 62 x 92 at the density are
// drawn at that size, in proportion. Twelve rows on a 640 x 480 screen at 72 dots per inch,
// six to a landscape page: S(56) rows, the page pictures 62 x 92 no larger than S(62) x
// S(92), a page of six rows holding two of them.
TEST_F(BasicMenu, AMenuScalesAsAtItsLeastDensityAndItsPagePicturesAsAtItsDensity)
{
    struct Case {
        const char* pszSize;
        int nDpi;
        MenuLook look;
        int nLeast;
        int nItemHeight;
        SIZE page;
    } const cases[] = {
        // (56 x 72 + 96) / 192 = 21; S(62) = 23, S(92) = 35: 23 wide keeps 92 x 23 / 62 =
        // 34 high, 34 x 62 / 92 = 22 wide.
        { "640x480", 72, MenuLook::Theme0, 0, 21, { 22, 34 } },
        { "640x480", 72, MenuLook::Theme0, 60, 21, { 22, 34 } },
        // At 153: (56 x 153 + 96) / 192 = 45; S(62) = 49, S(92) = 73: 49 wide keeps 72 high,
        // 72 x 62 / 92 = 48 wide.
        { "640x480", 72, MenuLook::Theme0, 153, 45, { 48, 72 } },
        // At their own densities the handset's pictures stand as they are: 62 x 92 at 192,
        // the small look's 31 x 46 at 96.
        { "800x480", 192, MenuLook::Theme0, 153, 56, { 62, 92 } },
        { "320x240", 96, MenuLook::Qvga, 0, 28, { 31, 46 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pszSize << " at " << c.nDpi << ", least " << c.nLeast);
        UseScreen(c.pszSize, c.nDpi, c.look);
        SetMenuLeastDensity(c.nLeast);
        auto rows = Rows(12);
        MenuPtr menu = MakeMenu(rows);
        menu->SetRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 0);
        EXPECT_EQ(menu->GetRowsPerPage(), 6);
        EXPECT_EQ(menu->GetItemHeight(), c.nItemHeight);
        RECT const up = Decoration(*menu, CKyMenu::SLOT_PAGE_UP)->GetRect();
        EXPECT_EQ(up.right - up.left, c.page.cx) << up;
        EXPECT_EQ(up.bottom - up.top, c.page.cy) << up;
        SetMenuLeastDensity(0);
    }
}

TEST_F(BasicMenu, TheImageTablesOfEachLookReachTheFrameTheButtonsAndTheRows)
{
    struct Case {
        MenuLook look;
        UINT topLeft, bottomLeft, pageUp, rowFill, pressedLeft;
        int height;
    } const cases[] = {
        { MenuLook::Theme0, 545, 550, 573, 553, 554, 16 + 5 * 66 + 16 },
        { MenuLook::Theme1, 684, 689, 573, 692, 693, 16 + 5 * 66 + 20 },
        { MenuLook::Qvga, 580, 585, 608, 553, 589, 8 + 5 * 33 + 10 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.topLeft);
        if (c.look == MenuLook::Qvga)
            UseQvga();
        else
            SetMenuLook(c.look);
        auto rows = Rows(5);
        MenuPtr menu = MakeMenu(rows);
        int const w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
        menu->SetRect(0, 0, w, h, 0);
        EXPECT_EQ(ImageId(Decoration(*menu, 0)), c.topLeft);
        EXPECT_EQ(ImageId(Decoration(*menu, 6)), c.bottomLeft);
        CKyControl* pUp = Decoration(*menu, CKyMenu::SLOT_PAGE_UP);
        EXPECT_EQ(ImageId(pUp->GetChildControlByReservedValue(CKyButton::NORMAL_PICTURE)), c.pageUp);
        auto* pRow = dynamic_cast<CBasicMenuItem*>(menu->GetChildControl(0));
        ASSERT_TRUE(pRow);
        CKyControl* pButton = pRow->GetButton();
        CKyControl* pFocused = pButton->GetChildControlByReservedValue(CKyButton::FOCUSED_PICTURE);
        CKyControl* pPressed = pButton->GetChildControlByReservedValue(CKyButton::PRESSED_PICTURE);
        ASSERT_TRUE(pFocused && pPressed);
        EXPECT_EQ(ImageId(pFocused->GetChildControlByReservedValue(0)), c.rowFill);
        EXPECT_EQ(ImageId(pPressed->GetChildControlByReservedValue(0)), c.pressedLeft);
        EXPECT_EQ(menu->GetRect().bottom - menu->GetRect().top, c.height);
    }
}

TEST_F(BasicMenu, ImagesOnceLoadedStayWhenTheTablesChange)
{
    auto rows = Rows(2);
    MenuPtr first = MakeMenu(rows);
    SetMenuMetrics(692, 693, 694, 695, 557, 558, 571, 572, 571, 572);
    MenuPtr second = MakeMenu(rows);
    auto* pRow = dynamic_cast<CBasicMenuItem*>(second->GetChildControl(0));
    CKyControl* pFocused = pRow->GetButton()->GetChildControlByReservedValue(CKyButton::FOCUSED_PICTURE);
    EXPECT_EQ(ImageId(pFocused->GetChildControlByReservedValue(0)), 553u);
}

TEST_F(BasicMenu, TablesLeftUnsetDrawTheMenuWithoutPicturesAndWithoutATraceAFrame)
{
    // Another skin variant off QVGA sets no menu images at all.
    SetMenuLook(MenuLook::Unset);
    pt::DebugCapture traces;
    auto rows = Rows(3);
    MenuPtr menu = MakeMenu(rows);
    Open(*menu);
    Frames(16);
    EXPECT_EQ(menu->GetOffset().y, 0);
    EXPECT_FALSE(traces.Contains("CIImage")) << traces.Text();
    // No frame images: the body of three rows stands on the bottom; no focused background.
    EXPECT_EQ(menu->GetRect().top, 800 - 3 * 66);
    auto* pRow = dynamic_cast<CBasicMenuItem*>(menu->GetChildControl(0));
    EXPECT_EQ(pRow->GetButton()->GetChildControlByReservedValue(CKyButton::FOCUSED_PICTURE), nullptr);
    EXPECT_EQ(pt::ScreenPixel(240, 790), Pack565(0x29, 0x29, 0x29));
}

// Hands out no child at one index once told to, as a child list that changes under a
// layout would.
class CHoledMenu : public CBasicMenuEx {
public:
    using CBasicMenuEx::CBasicMenuEx;
    CKyControl* GetChildControl(int nIndex) override
    {
        return nIndex == m_nHole ? nullptr : CBasicMenuEx::GetChildControl(nIndex);
    }
    int m_nHole { -1 };
};

TEST_F(BasicMenu, AMissingChildWritesTheTraceOfTheStepThatMissesIt)
{
    auto rows = Rows(3);
    struct Case {
        int nHole;
        std::vector<std::string> traces;
    } const cases[] = {
        // A row: the widening, the placing of the rows and the rows' own layout each miss it.
        { 1,
            { "CBasicMenu::SetWidth..Error pControl = this->GetChildControl(1) : .\\BasicMenu, line ",
                "CBasicMenu::SetMenuRect..Error pControl = this->GetChildControl(1) : .\\BasicMenu, line ",
                "CBasicMenu::SetRect..Error pControl = this->GetChildControl(1) : .\\BasicMenu, line " } },
        // A decoration: the placing of the decorations.
        { 5, { "CBasicMenu::SetMenuRect..Error pControl = this->GetChildControl(5) : .\\BasicMenu, line " } },
    };
    for (const Case& c : cases) {
        std::unique_ptr<CHoledMenu, MenuDeleter> menu(
            new CHoledMenu(rows.data(), static_cast<int>(rows.size()), 352, 450, 39));
        SetMenuTitle(menu.get(), nullptr);
        menu->m_nHole = c.nHole;
        pt::DebugCapture traces;
        menu->SetRect(0, 0, 480, 800, 0);
        for (const std::string& line : c.traces)
            EXPECT_TRUE(traces.Contains(line)) << c.nHole << " " << line << "\n" << traces.Text();
        EXPECT_FALSE(traces.Contains("pMenuItem")) << traces.Text();
    }
}

} // namespace
