// The menu frame by frame on a screen of the framework: the rise with its bounce over the
// darkened, frozen screen, a chosen row and a tap outside with the messages they post and
// the feedback they give, the Left key, paging with the page buttons, the focus keys with
// their wrap and the skip of disabled rows, and a dismiss that comes before the menu is
// open. Expected offsets and levels are the worked values of the slide (start 362, boost
// 80 per cent) and of the darkening steps; pixels are worked out from the alpha table.

#include "framework/CKyMenuItem.h"
#include "tests/framework/MenuFixture.h"

namespace {

using namespace fwtest;

constexpr int VK_LEFT_KEY = 0x25;
constexpr int VK_UP_KEY = 0x26;
constexpr int VK_DOWN_KEY = 0x28;
constexpr int VK_ENTER_KEY = 13;

using Messages = std::vector<std::pair<UINT, LPARAM>>;

class MenuPump : public MenuTest {
protected:
    // The items that the menu shows, in order.
    static std::vector<int> VisibleItems(CKyMenu& menu)
    {
        std::vector<int> shown;
        for (int i = 0; i < menu.GetItemCount(); ++i)
            if (menu.GetChildControl(i)->IsVisible())
                shown.push_back(i);
        return shown;
    }
    static CKyControl* Decoration(CKyMenu& menu, int nSlot)
    {
        CKyControl* pFound = nullptr;
        for (int i = menu.GetItemCount(); i < menu.GetChildCount(); ++i)
            if (menu.GetChildControl(i)->GetReservedValue() == nSlot)
                pFound = menu.GetChildControl(i);
        return pFound;
    }
};

TEST_F(MenuPump, ATypeZeroMenuRisesWithABounceOverTheScreenDarkeningInSevenSteps)
{
    auto rows = Rows(5);
    MenuPtr menu = MakeMenu(rows);
    Open(*menu);
    RECT const r = menu->GetRect();
    ASSERT_EQ(r.bottom - r.top, 362);
    EXPECT_EQ(CKyMenu::GetPhase(), CKyMenu::PHASE_OPENED);
    EXPECT_EQ(m_pScreen->GetPanel()->GetFocusIndex(), m_pScreen->GetPanel()->GetChildCount() - 1);

    // The first frame does nothing, the second freezes the screen.
    Frame();
    EXPECT_EQ(CKyMenu::GetPhase(), CKyMenu::PHASE_SETUP);
    Frame();
    EXPECT_EQ(CKyMenu::GetPhase(), CKyMenu::PHASE_OPEN);
    EXPECT_EQ(CKyMenu::GetDarkeningLevel(), 255);
    EXPECT_EQ(m_pScreen->GetPanel()->GetPopup(), menu.get());

    // The third starts the slide at + height with the first darkening.
    Frame();
    EXPECT_EQ(menu->GetOffset().y, 362);
    EXPECT_EQ(CKyMenu::GetDarkeningLevel(), 235);
    // White (248, 252, 248) scaled by 235 / 255.
    EXPECT_EQ(pt::ScreenPixel(10, 10), Pack565(228, 232, 228));

    int const offsets[] = { 286, 212, 141, 72, 6, -15, -8, -3, 0 };
    int const levels[] = { 215, 195, 175, 155, 135, 115, 115, 115, 115 };
    for (size_t i = 0; i < std::size(offsets); ++i) {
        Frame();
        EXPECT_EQ(menu->GetOffset().y, offsets[i]) << "frame " << i + 4;
        EXPECT_EQ(CKyMenu::GetDarkeningLevel(), levels[i]) << "frame " << i + 4;
    }
    // 115 / 255 of white, and the menu's body where it rests.
    EXPECT_EQ(pt::ScreenPixel(10, 10), Pack565(111, 113, 111));
    EXPECT_EQ(pt::ScreenPixel(300, 700), Pack565(0x29, 0x29, 0x29));
    Frames(3);
    EXPECT_EQ(menu->GetOffset().y, 0);
    EXPECT_EQ(CKyMenu::GetDarkeningLevel(), 115);
    EXPECT_TRUE(Posted().empty());
}

TEST_F(MenuPump, AChosenRowPostsItsIdOnceTheMenuHasSlidOutAndThenTheCloseMessage)
{
    auto rows = Rows(5);
    MenuPtr menu = MakeMenu(rows);
    Open(*menu);
    Frames(14);
    pt::ResetFeedback();
    // Row 2 lies from 524 to 590.
    Tap(240, 557);
    EXPECT_TRUE(Posted().empty());
    Frame();
    EXPECT_TRUE(menu->IsChoicePending());
    EXPECT_EQ(menu->GetState(), CKyMenu::STATE_CLOSING);
    EXPECT_EQ(CKyMenu::GetPhase(), CKyMenu::PHASE_CLOSING);
    Frame();
    EXPECT_TRUE(Posted().empty()) << "nothing before the slide ends";
    EXPECT_GT(menu->GetOffset().y, 0);
    EXPECT_EQ(CKyMenu::GetDarkeningLevel(), 135);
    int const n = FramesUntilGone(*menu);
    EXPECT_LT(n, 20);
    EXPECT_EQ(Posted(), (Messages { { WM_CHOSEN, 2 }, { WM_CLOSED, 0 } }));
    EXPECT_EQ(m_pScreen->GetPanel()->GetPopup(), nullptr);
    EXPECT_EQ(m_pScreen->GetPanel()->GetChildCount(), 0);
    // The row's press and click; the choice closes the menu without the popup sound.
    EXPECT_EQ(Feedback(), (std::vector<std::string> { "vibrate windows\\press.ivt", "vibrate windows\\press.ivt",
                              "sound 02_List Enter.wav" }));
    // The screen is shown undarkened again.
    Frame();
    EXPECT_EQ(pt::ScreenPixel(10, 10), 0xFFFF);
}

TEST_F(MenuPump, ARowChosenWhileTheMenuSlidesOutIsNoChoiceOfItsOwn)
{
    // The first choice (row 2 by Enter) or a tap outside ends the menu; while it slides
    // out, the keys still move its focus to row 3 and Enter chooses that one too.
    for (bool bChoiceFirst : { true, false }) {
        SCOPED_TRACE(bChoiceFirst ? "after a choice" : "after a tap outside");
        auto rows = Rows(5);
        MenuPtr menu = MakeMenu(rows);
        Open(*menu);
        Frames(14);
        if (bChoiceFirst) {
            Key(VK_DOWN_KEY);
            Key(VK_DOWN_KEY);
            Key(VK_ENTER_KEY);
        } else {
            Tap(10, 100);
            Key(VK_DOWN_KEY);
            Key(VK_DOWN_KEY);
        }
        Frame();
        ASSERT_EQ(menu->GetState(), CKyMenu::STATE_CLOSING);
        Key(VK_DOWN_KEY);
        Key(VK_ENTER_KEY);
        FramesUntilGone(*menu);
        if (bChoiceFirst)
            EXPECT_EQ(Posted(), (Messages { { WM_CHOSEN, 2 }, { WM_CLOSED, 0 } }));
        else
            EXPECT_EQ(Posted(), (Messages { { WM_CLOSED, 0 } }));
    }
}

TEST_F(MenuPump, ATapOutsideAndTheLeftKeyCloseWithFeedbackAndPostOnlyTheCloseMessage)
{
    for (bool bKey : { false, true }) {
        SCOPED_TRACE(bKey ? "Left" : "tap outside");
        auto rows = Rows(5);
        MenuPtr menu = MakeMenu(rows);
        Open(*menu);
        Frames(14);
        pt::ResetFeedback();
        if (bKey)
            Key(VK_LEFT_KEY);
        else
            Tap(10, 100);
        EXPECT_EQ(Feedback(), (std::vector<std::string> { "vibrate windows\\press.ivt", "sound 12_List Popup.wav" }));
        EXPECT_EQ(CKyMenu::GetPhase(), CKyMenu::PHASE_CLOSING);
        Frame();
        EXPECT_TRUE(Posted().empty());
        FramesUntilGone(*menu);
        EXPECT_EQ(Posted(), (Messages { { WM_CLOSED, 0 } }));
        EXPECT_FALSE(menu->IsChoicePending());
    }
}

TEST_F(MenuPump, ADismissBeforeTheMenuIsOpenClosesItAsSoonAsItIs)
{
    // Asked in the opening frame (phase 0) and in the set-up frame (phase 1): state 0.
    for (int framesFirst : { 0, 1, 2 }) {
        SCOPED_TRACE(framesFirst);
        auto rows = Rows(3);
        MenuPtr menu = MakeMenu(rows);
        Open(*menu);
        Frames(framesFirst);
        ASSERT_EQ(menu->GetState(), CKyMenu::STATE_OPENING);
        menu->Close(false, false);
        EXPECT_LT(FramesUntilGone(*menu), 30);
        EXPECT_EQ(Posted(), (Messages { { WM_CLOSED, 0 } }));
    }
}

TEST_F(MenuPump, TenItemsOfFourRowsPageWithTheButtonsAndTheButtonsFollowTheEnds)
{
    Turn(true);
    auto rows = Rows(10);
    MenuPtr menu = MakeMenu(rows, u"Title");
    Open(*menu);
    Frames(14);
    ASSERT_EQ(menu->GetRowsPerPage(), 4);
    CKyControl* pUp = Decoration(*menu, CKyMenu::SLOT_PAGE_UP);
    CKyControl* pDown = Decoration(*menu, CKyMenu::SLOT_PAGE_DOWN);
    ASSERT_TRUE(pUp && pDown);
    EXPECT_TRUE(pUp->IsVisible() && pDown->IsVisible());
    EXPECT_FALSE(pUp->IsEnabled());
    EXPECT_TRUE(pDown->IsEnabled());
    EXPECT_EQ(VisibleItems(*menu), Range(0, 3));
    // Column 80 beside the width 352, centred on 800: 184 to 616; page buttons 62 x 92 at
    // 616 - 9 - 62 = 545; up at body top 464 - 4 x 56 = 240 plus 11; down ending 480 - 16 - 11.
    EXPECT_EQ(pUp->GetRect().left, 545);
    EXPECT_EQ(pUp->GetRect().top, 251);
    EXPECT_EQ(pDown->GetRect().bottom, 453);
    struct Step {
        int x, y;
        int first;
        bool bUp, bDown;
    } const steps[] = {
        { 576, 407, 4, true, true },
        { 576, 407, 6, true, false },
        { 576, 297, 4, true, true },
        { 576, 297, 0, false, true },
    };
    for (const Step& step : steps) {
        Tap(step.x, step.y);
        Frame();
        EXPECT_EQ(menu->GetFirstVisible(), step.first);
        EXPECT_EQ(VisibleItems(*menu), Range(step.first, step.first + 3));
        EXPECT_EQ(pUp->IsEnabled(), step.bUp) << step.first;
        EXPECT_EQ(pDown->IsEnabled(), step.bDown) << step.first;
    }
    EXPECT_EQ(menu->GetParent(), m_pScreen->GetPanel()) << "paging leaves the menu open";
    EXPECT_TRUE(Posted().empty());
}

TEST_F(MenuPump, WithoutATitleButtonTheFocusWrapsRoundTheItemsAndPagesWithThem)
{
    Turn(true);
    auto rows = Rows(10);
    MenuPtr menu = MakeMenu(rows, u"Title");
    Open(*menu);
    Frames(14);
    ASSERT_FALSE(menu->HasTitleButton());
    Key(VK_UP_KEY);
    EXPECT_EQ(menu->GetFocusedChild(), 3) << "nothing focused: the last visible row";
    Key(VK_DOWN_KEY);
    EXPECT_EQ(menu->GetFocusedChild(), 4);
    EXPECT_EQ(menu->GetFirstVisible(), 4);
    EXPECT_FALSE(menu->GetChildControl(3)->IsFocused());
    EXPECT_TRUE(menu->GetChildControl(4)->IsFocused());
    for (int i = 0; i < 5; ++i)
        Key(VK_DOWN_KEY);
    EXPECT_EQ(menu->GetFocusedChild(), 9);
    EXPECT_EQ(menu->GetFirstVisible(), 6);
    Key(VK_DOWN_KEY);
    EXPECT_EQ(menu->GetFocusedChild(), 0);
    EXPECT_EQ(menu->GetFirstVisible(), 0);
    Key(VK_UP_KEY);
    EXPECT_EQ(menu->GetFocusedChild(), 9);
    EXPECT_EQ(menu->GetFirstVisible(), 6);
    EXPECT_TRUE(menu->GetChildControl(9)->IsFocused());
    // Enter presses the focused row and its release chooses it.
    Key(VK_ENTER_KEY);
    EXPECT_EQ(menu->GetState(), CKyMenu::STATE_CLOSING);
    FramesUntilGone(*menu);
    EXPECT_EQ(Posted(), (Messages { { WM_CHOSEN, 10 }, { WM_CLOSED, 0 } }));
}

TEST_F(MenuPump, DisabledRowsAreSkippedAndRowsThatAreAllDisabledLeaveTheFocusAlone)
{
    auto rows = Rows(5);
    rows[1].nState = 1;
    rows[2].nState = 1;
    MenuPtr menu = MakeMenu(rows);
    Open(*menu);
    Frames(14);
    Key(VK_DOWN_KEY);
    EXPECT_EQ(menu->GetFocusedChild(), 0);
    Key(VK_DOWN_KEY);
    EXPECT_EQ(menu->GetFocusedChild(), 3);
    EXPECT_FALSE(menu->GetChildControl(1)->IsFocused());
    EXPECT_FALSE(menu->GetChildControl(2)->IsFocused());
    Key(VK_UP_KEY);
    EXPECT_EQ(menu->GetFocusedChild(), 0);
    // A tap on a disabled row chooses nothing.
    Tap(240, 557);
    Frames(3);
    EXPECT_EQ(menu->GetState(), CKyMenu::STATE_OPEN);

    auto dead = Rows(4);
    for (auto& row : dead)
        row.nState = 1;
    MenuPtr all = MakeMenu(dead);
    menu->Close(true, true);
    Posted();
    Open(*all);
    Frames(14);
    for (int key : { VK_DOWN_KEY, VK_UP_KEY, VK_DOWN_KEY }) {
        Key(key);
        EXPECT_EQ(all->GetFocusedChild(), -1);
    }
    EXPECT_EQ(all->GetState(), CKyMenu::STATE_OPEN);
}

TEST_F(MenuPump, ARowWithASubmenuFadesItsMenuOutAndTheSubmenuHandsItsChoiceToIt)
{
    std::vector<BasicMenuItemDesc> subRows(2);
    subRows[0].text = u"Inner one";
    subRows[0].nID = 21;
    subRows[1].text = u"Inner two";
    subRows[1].nID = 22;
    auto rows = Rows(3);
    rows[1].pSubItems = subRows.data();
    rows[1].nSubItemCount = 2;
    MenuPtr menu = MakeMenu(rows);
    Open(*menu);
    Frames(14);
    auto* pRow = dynamic_cast<CKyMenuItem*>(menu->GetChildControl(1));
    ASSERT_TRUE(pRow && pRow->GetSubMenu());
    CKyMenu* pSub = pRow->GetSubMenu();
    EXPECT_TRUE(pSub->HasTitleBar()) << "captioned with its row's text";
    // Three rows of 66 on the bottom: row 1 from 588 + 66.
    Tap(240, 800 - 16 - 198 + 4 + 66 + 33);
    Frame();
    EXPECT_EQ(menu->GetState(), CKyMenu::STATE_FADING_OUT);
    EXPECT_EQ(menu->GetOpenSubmenu(), pSub);
    EXPECT_EQ(pSub->GetState(), CKyMenu::STATE_WAITING);
    for (int alpha : { 195, 135, 75, 15, 0 }) {
        Frame();
        EXPECT_EQ(CKyMenu::GetFadeAlpha(), alpha);
    }
    EXPECT_EQ(menu->GetState(), CKyMenu::STATE_WAITING);
    EXPECT_EQ(pSub->GetState(), CKyMenu::STATE_OPENING);
    Frame();
    EXPECT_EQ(pSub->GetState(), CKyMenu::STATE_OPEN);
    EXPECT_EQ(pSub->GetOffset().y, pSub->GetRect().bottom - pSub->GetRect().top);
    Frames(12);
    EXPECT_EQ(pSub->GetOffset().y, 0);
    // Its first row, under a title bar 65 high: rows from 784 - 132 + 4.
    Tap(240, 784 - 132 + 4 + 33);
    Frame();
    EXPECT_TRUE(menu->IsChoicePending());
    EXPECT_EQ(pSub->GetState(), CKyMenu::STATE_CLOSING) << "the submenu is the level that slides out";
    FramesUntilGone(*menu);
    EXPECT_EQ(Posted(), (Messages { { WM_CHOSEN, 21 }, { WM_CLOSED, 0 } }));
    EXPECT_EQ(menu->GetOpenSubmenu(), nullptr);
}

TEST_F(MenuPump, AnAnchoredMenuCoversAFifthOfItsAnchorOnTheSideItOpensFrom)
{
    struct Case {
        RECT anchor;
        int nRows;
        bool bUpward;
        int top;
    } const cases[] = {
        // Three rows, 230 high. Anchor above half the height: downward from a fifth above
        // the anchor's bottom; below it: upward, its bottom a fifth below the anchor's top.
        { { 0, 100, 480, 200 }, 3, false, 200 - 100 / 5 },
        { { 0, 500, 480, 600 }, 3, true, 500 + 100 / 5 - 230 },
        { { 0, 700, 480, 790 }, 3, true, 700 + 90 / 5 - 230 },
        // Nine rows, 626 high, pushed back inside the area at either end.
        { { 0, 300, 480, 390 }, 9, false, 800 - 626 },
        { { 0, 420, 480, 450 }, 9, true, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor.top);
        auto rows = Rows(c.nRows);
        MenuPtr menu = MakeMenu(rows);
        menu->Open(m_pScreen->GetPanel(), 1, &c.anchor, nullptr);
        int const h = 16 + c.nRows * 66 + 16;
        EXPECT_EQ(menu->OpensUpward(), c.bUpward);
        EXPECT_EQ(menu->GetRect().top, c.top);
        EXPECT_EQ(menu->GetRect().bottom - menu->GetRect().top, h);
        // It unrolls from that side: the slide starts a height away towards it.
        Frames(3);
        EXPECT_EQ(menu->GetOffset().y, c.bUpward ? h : -h);
        Frames(16);
        EXPECT_EQ(menu->GetOffset().y, 0);
        menu->Close(true, true);
        Posted();
    }
}

} // namespace
