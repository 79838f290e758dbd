// The terms, help and about pages on the program's root window tree with the test font:
// the terms font by the shorter side, the texts measured at their widths and placed again
// whenever the terms page moves, the help rows' spacers under the taller of icon and text
// (only after a change of size), and the about sections stacked by their measured heights.
//
// The test font gives a font asked for at S px an em of S x S / (S + S / 4) truncated:
// 30 px -> em 24 (12 px a character, 30 px a line), 15 -> 12 (6, 15), 13 -> 10 (5, 12),
// 12 -> 9 (4, 11). Expected places are reckoned from these by hand, or with Python's
// fractions and textwrap where the texts are long.

#include "screens/AboutView.h"
#include "screens/HelpView.h"
#include "screens/TermsView.h"
#include "tests/screens/ViewsTesting.h"

namespace {

using namespace viewstest;

Box BoxOfPlace(const RECT& rc) { return BoxOf(rc); }

// Ten words of ten letters: three to a line wherever a line holds 32 to 42 characters.
const std::u16string kTenWords = u"abcdefghij abcdefghij abcdefghij abcdefghij abcdefghij abcdefghij abcdefghij "
                                 u"abcdefghij abcdefghij abcdefghij";

struct TermsCase {
    const char* screen;
    int32_t font;
    Box text;
    Box link;
};

class TermsPage : public ViewsTest, public ::testing::WithParamInterface<TermsCase> {
protected:
    TermsPage()
        : ViewsTest(GetParam().screen)
    {
    }
    void SetUp() override
    {
        ViewsTest::SetUp();
        SetText(216, u"Terms");
        SetText(217, kTenWords);
        SetText(218, u"Read the terms");
    }
};

TEST_P(TermsPage, TheFontFollowsTheShorterSideAndTheTextsTakeTheirMeasuredHeights)
{
    const TermsCase& c = GetParam();
    CTermsView* pView = Show<CTermsView>(6);
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(GetTermsFontSize(GetScreenRect()), c.font);
    EXPECT_FALSE(pView->IsMeasurePending());
    EXPECT_EQ(pView->GetText()->GetFont()->GetSpec().m_nSize, c.font);
    EXPECT_EQ(pView->GetText()->GetFont()->GetSpec().m_bUnderline, 0);
    EXPECT_EQ(pView->GetLink()->GetNormalFont().m_nSize, c.font);
    EXPECT_EQ(pView->GetLink()->GetNormalFont().m_bUnderline, 1);
    EXPECT_EQ(pView->GetLink()->GetNormalFont().m_bBold, 0);
    CLayoutNode* pContent = pView->GetPanel()->GetContentLayout();
    EXPECT_EQ(BoxOfPlace(Place(pContent, 112)), c.text);
    EXPECT_EQ(BoxOfPlace(Place(pContent, 113)), c.link);
    // The controls stand where their elements are.
    EXPECT_EQ(RectHeight(pView->GetText()->GetRect()), c.text[3] - c.text[1]);
    EXPECT_EQ(RectHeight(pView->GetLink()->GetRect()), c.link[3] - c.link[1]);
    SaveScreen(std::string("terms_test_font_") + c.screen);
}

INSTANTIATE_TEST_SUITE_P(Screens, TermsPage,
    ::testing::Values(
        // 480 by 800: the panel (0, 75, 480, 800); the text 436 px wide at 22 px, four lines
        // of 30 px; the link 400 px wide, 140 px below it, one line and the room of its
        // focus frame (3 px and a gap of 2) above and below.
        TermsCase { "480x800", 30, { 22, 22, 458, 142 }, { 40, 282, 440, 322 } },
        // 240 by 320: 218 px wide at 22/800 of 320 = 8.8, four lines of 15 px; the link 200
        // px wide, 140/800 of 320 = 56 px below the text, its frame's room 2 + 1.
        TermsCase { "240x320", 15, { 11, 8, 229, 68 }, { 20, 124, 220, 145 } }),
    [](const auto& info) { return std::string(info.param.screen).replace(3, 1, "by"); });

class TextPages : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        SetText(216, u"Terms");
        SetText(217, kTenWords);
        SetText(218, u"Read the terms");
        SetText(29, u"Help");
        SetText(205, u"Hi");
        SetText(206, u"Sing");
        SetText(207, u"Grab");
        SetText(208, u"Tap a result");
        SetText(209, u"By");
        SetText(204, u"About");
    }
    // Moves the view by a few pixels, keeping its size.
    static void Move(CAppView* pView, int32_t dy)
    {
        RECT rc = pView->GetRect();
        rc.top += dy;
        rc.bottom += dy;
        pView->SetWindowRect(rc);
    }
    static void Shrink(CAppView* pView, int32_t dy)
    {
        RECT rc = pView->GetRect();
        rc.bottom -= dy;
        pView->SetWindowRect(rc);
    }
};

TEST_F(TextPages, MovingTheTermsPageMeasuresItsTextsAgain)
{
    CTermsView* pView = Show<CTermsView>(6);
    ASSERT_NE(pView, nullptr);
    CLayoutNode* pContent = pView->GetPanel()->GetContentLayout();
    ASSERT_EQ(BoxOfPlace(Place(pContent, 112)), (Box { 22, 22, 458, 142 }));

    // Four words make two lines; a mere move of the page measures them.
    m_texts[217]->m_text = u"abcdefghij abcdefghij abcdefghij abcdefghij";
    Move(pView, 4);
    EXPECT_TRUE(pView->IsMeasurePending());
    Pump();
    EXPECT_FALSE(pView->IsMeasurePending());
    EXPECT_EQ(BoxOfPlace(Place(pContent, 112)), (Box { 22, 22, 458, 82 }));
    EXPECT_EQ(BoxOfPlace(Place(pContent, 113)), (Box { 40, 222, 440, 262 }));

    // A rectangle that does not change asks for nothing.
    pView->OnResize(pView->GetRect(), pView->GetRect());
    EXPECT_FALSE(pView->IsMeasurePending());
}

TEST_F(TextPages, AHalfTurnOfTheScreenLaysTheTermsOutAgainWithTheirMeasuredHeights)
{
    CTermsView* pView = Show<CTermsView>(6);
    ASSERT_NE(pView, nullptr);
    CLayoutNode* pContent = pView->GetPanel()->GetContentLayout();
    ASSERT_EQ(BoxOfPlace(Place(pContent, 112)), (Box { 22, 22, 458, 142 }));
    // Upside down the screen keeps its size: the display change binds the same page again
    // and declares its body afresh, and the page neither moves nor changes its size.
    SetScreenAngle(180);
    Pump();
    ASSERT_EQ(Shell().GetCurrentView(), pView);
    ASSERT_TRUE(IsLayoutSolved(FindLayoutElement(pContent, 113, -1)));
    EXPECT_EQ(BoxOfPlace(Place(pContent, 112)), (Box { 22, 22, 458, 142 }));
    EXPECT_EQ(BoxOfPlace(Place(pContent, 113)), (Box { 40, 282, 440, 322 }));
    EXPECT_EQ(RectHeight(pView->GetText()->GetRect()), 120);
    SetScreenAngle(0);
    Pump();
}

TEST_F(TextPages, TheHelpPagePlacesItsRowSpacersOnlyAfterAChangeOfSize)
{
    CHelpView* pView = Show<CHelpView>(18);
    ASSERT_NE(pView, nullptr);
    CtlScrollPanel* pPanel = pView->GetPanel();
    CLayoutNode* pContent = pPanel->GetContentLayout();
    // One line of 30 px beside a sing icon of 11/96 of 480 = 55 px: the grab row starts
    // 7/96 of 480 = 35 px under the icon, its text 25 px under it.
    RECT const singIcon = Place(pContent, 165);
    ASSERT_EQ(RectHeight(singIcon), 55);
    EXPECT_EQ(RectHeight(Place(pContent, 166)), 30);
    EXPECT_EQ(Place(pContent, 168).top, singIcon.bottom + 35);
    EXPECT_EQ(Place(pContent, 169).top, singIcon.bottom + 25);
    // The introduction reaches the right edge of its box however short it is.
    EXPECT_EQ(RectWidth(Place(pContent, 164)), 436);
    EXPECT_EQ(RectHeight(Place(pContent, 164)), 30);

    // Seven words of ten letters: two to a 357 px line, four lines of 30 px, taller than
    // the icon. Measured again at the next solve, the text grows, but a move does not
    // place the spacer again: the grab row stays under the icon.
    pView->GetControlOf(166)->SetText(u"abcdefghij abcdefghij abcdefghij abcdefghij abcdefghij abcdefghij abcdefghij");
    Move(pView, 4);
    EXPECT_FALSE(pView->IsSpacerPlacementPending());
    pPanel->RequestRelayout();
    Pump();
    RECT const singText = Place(pContent, 166);
    EXPECT_EQ(RectHeight(singText), 120);
    EXPECT_EQ(Place(pContent, 168).top, Place(pContent, 165).bottom + 35);

    // A change of size places it under the taller text.
    Shrink(pView, 10);
    EXPECT_TRUE(pView->IsSpacerPlacementPending());
    Pump();
    EXPECT_FALSE(pView->IsSpacerPlacementPending());
    EXPECT_EQ(Place(pContent, 168).top, Place(pContent, 166).bottom + 35);
    EXPECT_EQ(Place(pContent, 169).top, Place(pContent, 166).bottom + 25);
    // The texts' fonts are the root's text sizes: 2 for four of them, 0 for the small print.
    EXPECT_EQ(pView->GetControlOf(166)->GetFont()->GetSpec().m_nSize, GetFontSize(2));
    EXPECT_EQ(pView->GetControlOf(173)->GetFont()->GetSpec().m_nSize, GetFontSize(0));
}

TEST_F(TextPages, AHalfTurnOfTheScreenKeepsTheHelpRowsUnderTheirIcons)
{
    CHelpView* pView = Show<CHelpView>(18);
    ASSERT_NE(pView, nullptr);
    CLayoutNode* pContent = pView->GetPanel()->GetContentLayout();
    // One line of 30 px beside a sing icon of 55 px: the grab row 35 px under the icon.
    RECT const singIcon = Place(pContent, 165);
    ASSERT_EQ(Place(pContent, 168).top, singIcon.bottom + 35);
    // Upside down the screen keeps its size: the display change binds the same page again
    // and declares its body afresh, and the page does not change its size.
    SetScreenAngle(180);
    Pump();
    ASSERT_EQ(Shell().GetCurrentView(), pView);
    EXPECT_EQ(Place(pContent, 168).top, Place(pContent, 165).bottom + 35);
    EXPECT_EQ(Place(pContent, 169).top, Place(pContent, 165).bottom + 25);
    SetScreenAngle(0);
    Pump();
}

TEST_F(TextPages, AShortSingTextPutsTheGrabRowBelowTheIconAndATallOneBelowTheText)
{
    struct Case {
        std::u16string sing;
        bool belowText;
    };
    const Case cases[] = {
        { u"Sing", false },
        { u"abcdefghij abcdefghij abcdefghij abcdefghij abcdefghij", true },
    };
    for (const Case& c : cases) {
        m_texts[206]->m_text = c.sing;
        CHelpView* pView = Show<CHelpView>(18);
        ASSERT_NE(pView, nullptr);
        CLayoutNode* pContent = pView->GetPanel()->GetContentLayout();
        int32_t const nAbove = c.belowText ? Place(pContent, 166).bottom : Place(pContent, 165).bottom;
        EXPECT_EQ(Place(pContent, 167).top, nAbove) << c.belowText;
        EXPECT_EQ(Place(pContent, 168).top, nAbove + 35) << c.belowText;
        // Leave for another view, so the next round builds the page afresh.
        Show<CTermsView>(6);
    }
}

struct AboutCase {
    const char* screen;
    Box caption;
    // Heading 0, text 0, heading 1, text 1, heading 2, text 2.
    Box sections[6];
};

class AboutPage : public ViewsTest, public ::testing::WithParamInterface<AboutCase> {
protected:
    AboutPage()
        : ViewsTest(GetParam().screen)
    {
    }
    void SetUp() override
    {
        ViewsTest::SetUp();
        SetText(204, u"About");
    }
};

TEST_P(AboutPage, TheSectionsStackByTheirMeasuredTextsWithoutOverlapping)
{
    const AboutCase& c = GetParam();
    CAboutView* pView = Show<CAboutView>(19);
    ASSERT_NE(pView, nullptr);
    EXPECT_FALSE(pView->IsSizingPending());
    CLayoutNode* pContent = pView->GetPanel()->GetContentLayout();
    EXPECT_EQ(BoxOfPlace(Place(pContent, 178)), c.caption);
    int32_t nBottom = Place(pContent, 178).bottom;
    for (int32_t i = 0; i < 6; ++i) {
        RECT const rc = Place(pContent, 179 + i);
        EXPECT_EQ(BoxOfPlace(rc), c.sections[i]) << 179 + i;
        EXPECT_GT(RectHeight(rc), 0) << 179 + i;
        EXPECT_GE(rc.top, nBottom) << 179 + i;
        nBottom = rc.bottom;
    }
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(RectHeight(pView->GetHeading(i)->GetRect()), c.sections[2 * i][3] - c.sections[2 * i][1]);
        EXPECT_EQ(RectHeight(pView->GetBody(i)->GetRect()), c.sections[2 * i + 1][3] - c.sections[2 * i + 1][1]);
    }
    SaveScreen(std::string("about_test_font_") + c.screen);
}

// Headings are 12 px a line (13 px bold), texts 11 px (12 px bold); each heading 1/30 of
// the screen height under the element before it, each text right under its heading. The
// lines come from Python's textwrap at the characters a box holds (box: the label's width
// less a twelfth of the panel's).
INSTANTIATE_TEST_SUITE_P(Screens, AboutPage,
    ::testing::Values(
        // Boxes 401 px: 100 characters of text a line, two lines each; gaps of 26.7 px.
        AboutCase { "480x800", { 19, 112, 448, 146 },
            { { 19, 172, 460, 184 }, { 19, 184, 460, 206 }, { 19, 232, 460, 244 }, { 19, 244, 460, 266 },
                { 19, 292, 460, 304 }, { 19, 304, 460, 326 } } },
        // Boxes 670 px: every text on one line; gaps of 16 px.
        AboutCase { "800x480", { 32, 112, 780, 146 },
            { { 32, 162, 768, 174 }, { 32, 174, 768, 185 }, { 32, 201, 768, 213 }, { 32, 213, 768, 224 },
                { 32, 240, 768, 252 }, { 32, 252, 768, 263 } } },
        // Boxes 201 px: 50 characters a line, four lines for the first text, three for the
        // others; gaps of 10.7 px.
        AboutCase { "240x320", { 9, 106, 227, 123 },
            { { 9, 133, 230, 145 }, { 9, 145, 230, 189 }, { 9, 199, 230, 211 }, { 9, 211, 230, 244 },
                { 9, 254, 230, 266 }, { 9, 266, 230, 299 } } }),
    [](const auto& info) { return std::string(info.param.screen).replace(3, 1, "by"); });

TEST_F(TextPages, TheAboutSectionsKeepTheirHeightsWhenTheBodyIsDeclaredAgainAtTheSameSize)
{
    CAboutView* pView = Show<CAboutView>(19);
    ASSERT_NE(pView, nullptr);
    CLayoutNode* pContent = pView->GetPanel()->GetContentLayout();
    ASSERT_EQ(RectHeight(Place(pContent, 180)), 22);
    // A display reset builds a new root of the same size and binds the view to it again;
    // the view's size does not change.
    SendMessageW(Shell().GetWindow(), WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0);
    Pump();
    ASSERT_EQ(pContent, pView->GetPanel()->GetContentLayout());
    EXPECT_EQ(RectHeight(Place(pContent, 180)), 22);
    EXPECT_EQ(BoxOfPlace(Place(pContent, 184)), (Box { 19, 304, 460, 326 }));
}

} // namespace
