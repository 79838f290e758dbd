// The text and picture control: the marquee's rest, step and period, the automatic font
// size, clicks and pen events, pictures from the registry, the size a text needs. The
// fixed-metrics test font is on: a font asked for at 25 px has an em of 20 px (25 / 1.25,
// so that ascent and descent fit the 25 px), so every character advances 10 px.

#include "controls/CtlLabel.h"

#include "controls/CtlPanel.h"
#include "controls/ThemeColours.h"
#include "tests/controls/ToolkitTesting.h"

using namespace toolkittest;

namespace {

constexpr uint32_t kBlack = 0xff000000;
constexpr uint32_t kWhite = 0xffffffff;

class Label : public ToolkitViewTest {
protected:
    CtlLabel* Make(const RECT& rc)
    {
        CtlLabel* pLabel = CtlLabel::Create(m_pView);
        pLabel->SetWindowRect(rc);
        return pLabel;
    }
};

TEST_F(Label, StartsAsTheToolkitsDefaults)
{
    CtlLabel* pLabel = Make({ 0, 0, 10, 10 });
    EXPECT_EQ(pLabel->GetContentKind(), CtlLabel::CONTENT_TEXT);
    EXPECT_EQ(pLabel->GetBackgroundMode(), CtlLabel::BACKGROUND_PARENT);
    EXPECT_EQ(pLabel->GetBackgroundColor(), GetBackgroundColour(0));
    EXPECT_EQ(pLabel->GetTextColor(), GetTextColour(0));
    EXPECT_EQ(pLabel->GetAlignment(), 0);
    EXPECT_EQ(pLabel->GetVerticalAlignment(), 0);
    EXPECT_TRUE(pLabel->IsMarqueeEnabled());
    EXPECT_TRUE(pLabel->KeepsAspect());
    EXPECT_EQ(pLabel->GetMeasuredWidth(), -1);
    EXPECT_EQ(pLabel->GetPictureId(), -1);
    EXPECT_EQ(pLabel->GetEnableState(), ENABLE_STATE_SELF_DISABLED);
    EXPECT_TRUE(pLabel->GetLeadingFactor() == Fraction(1, 1));
}

TEST_F(Label, AWideOneLineTextRestsMovesAndComesBackAsAMarquee)
{
    // 300 px of text in a 200 px box on a 480 px wide window: a step of 480 / 64 = 7 px,
    // a rest of -10 steps, a period of 300 + 200 / 4 = 350.
    CtlLabel* pLabel = Make({ 0, 100, 200, 140 });
    pLabel->SetFont({ 25, 0, 0, 0 });
    pLabel->SetAlignment(TEXT_LINE_LEFT);
    pLabel->SetText(u"ABCDEFGHIJABCDEFGHIJABCDEFGHIJ");
    EXPECT_TRUE(pLabel->IsTickSubscribed());
    Pump();
    ASSERT_EQ(pLabel->GetMeasuredWidth(), 300);
    EXPECT_EQ(pLabel->GetMarqueeOffset(), -70);

    Ticks(10);
    EXPECT_EQ(pLabel->GetMarqueeOffset(), 0);
    Ticks(1);
    EXPECT_EQ(pLabel->GetMarqueeOffset(), 7);
    Ticks(1);
    EXPECT_EQ(pLabel->GetMarqueeOffset(), 14);

    // At 280 the first copy covers -280 to 20, the second starts 50 px after its end, at 70.
    Ticks(38);
    ASSERT_EQ(pLabel->GetMarqueeOffset(), 280);
    Pump();
    EXPECT_EQ(pt::ScreenPixel(15, 115), Rgb565(kWhite));
    EXPECT_EQ(pt::ScreenPixel(40, 115), Rgb565(kBlack));
    EXPECT_EQ(pt::ScreenPixel(75, 115), Rgb565(kWhite));
    EXPECT_EQ(pt::ScreenPixel(202, 115), Rgb565(kBlack)); // clipped to the box

    Ticks(9);
    EXPECT_EQ(pLabel->GetMarqueeOffset(), 343);
    Ticks(1);
    EXPECT_EQ(pLabel->GetMarqueeOffset(), -70);
    EXPECT_TRUE(pLabel->IsTickSubscribed());

    // Turned off, it stops at the next tick and the text is drawn from its left edge.
    pLabel->EnableMarquee(false);
    Ticks(1);
    EXPECT_EQ(pLabel->GetMarqueeOffset(), 0);
    EXPECT_FALSE(pLabel->IsTickSubscribed());
}

TEST_F(Label, ANarrowOneLineTextLeavesTheTickAfterItsFirstPaintAndIsAligned)
{
    struct Case {
        int32_t nAlignment;
        int nInkX;   // a column inside the 4 characters (40 px) where the alignment puts them
        int nEmptyX; // a column they leave empty
    };
    for (const Case& c : { Case { TEXT_LINE_LEFT, 5, 150 }, Case { TEXT_LINE_RIGHT, 195, 50 },
             Case { TEXT_LINE_CENTER, 85, 30 } }) {
        SCOPED_TRACE(c.nAlignment);
        CtlLabel* pLabel = Make({ 0, 200, 200, 240 });
        pLabel->SetFont({ 25, 0, 0, 0 });
        pLabel->SetAlignment(c.nAlignment);
        pLabel->SetText(u"ABCD");
        Pump();
        EXPECT_TRUE(pLabel->IsTickSubscribed());
        EXPECT_EQ(pLabel->GetMarqueeOffset(), 0);
        Ticks(1);
        EXPECT_FALSE(pLabel->IsTickSubscribed());
        Pump();
        EXPECT_EQ(pt::ScreenPixel(c.nInkX, 215), Rgb565(kWhite));
        EXPECT_EQ(pt::ScreenPixel(c.nEmptyX, 215), Rgb565(kBlack));
        delete pLabel;
        Pump();
    }
}

// With margins the text is drawn into the inner box, and that is the width that decides
// whether it scrolls: a 200 px label with 20 px margins has a 160 px inner box. Margins set
// after the label was drawn decide the same as margins set before; margins that leave no
// inner box (100 or 110 px on each side) leave nothing to scroll and the tick alone.
TEST_F(Label, WithMarginsATextWiderThanTheInnerBoxScrolls)
{
    struct Case {
        const char16_t* pszText;
        int32_t nMargin;
        bool bMarginsAfterPaint;
        bool bScrolls;
        int32_t nPeriod; // measured width + a quarter of the inner box; 0 when still
    };
    for (const Case& c : {
             Case { u"ABCDEFGHIJ", 20, false, false, 0 },                   // 100 px: fits the inner box
             Case { u"ABCDEFGHIJABCDEFGH", 20, false, true, 220 },          // 180 px: between inner box and label
             Case { u"ABCDEFGHIJABCDEFGHIJABCDEFGHIJ", 20, false, true, 340 }, // 300 px: wider than both
             Case { u"ABCDEFGHIJ", 20, true, false, 0 },
             Case { u"ABCDEFGHIJABCDEFGH", 20, true, true, 220 },
             Case { u"ABCDEFGHIJ", 100, false, false, 0 },
             Case { u"ABCDEFGHIJ", 100, true, false, 0 },
             Case { u"ABCDEFGHIJABCDEFGHIJABCDEFGHIJ", 110, false, false, 0 },
             Case { u"ABCDEFGHIJABCDEFGHIJABCDEFGHIJ", 110, true, false, 0 } }) {
        SCOPED_TRACE(testing::Message() << c.nPeriod << " margins " << c.nMargin
                                        << (c.bMarginsAfterPaint ? " after the paint" : ""));
        CtlLabel* pLabel = Make({ 0, 300, 200, 340 });
        pLabel->SetFont({ 25, 0, 0, 0 });
        pLabel->SetAlignment(TEXT_LINE_LEFT);
        if (!c.bMarginsAfterPaint)
            pLabel->SetMargins(c.nMargin, 0);
        pLabel->SetText(c.pszText);
        Pump();
        if (c.bMarginsAfterPaint) {
            pLabel->SetMargins(c.nMargin, 0);
            Pump();
        }
        Ticks(12); // past the rest of -70 by 7 a tick
        EXPECT_EQ(pLabel->IsTickSubscribed(), c.bScrolls);
        EXPECT_EQ(pLabel->GetMarqueeOffset(), c.bScrolls ? 14 : 0);
        if (c.bScrolls) {
            Ticks((c.nPeriod - 14 + 6) / 7 - 1);
            EXPECT_LT(pLabel->GetMarqueeOffset(), c.nPeriod);
            Ticks(1);
            EXPECT_EQ(pLabel->GetMarqueeOffset(), -70);
        }
        delete pLabel;
        Pump();
    }
}

TEST_F(Label, AutomaticFontSizeFollowsTheHeightLessTheMargins)
{
    CtlLabel* pTall = Make({ 0, 0, 100, 40 });
    pTall->SetAutoFontSize(true);
    pTall->SetMargins(0, 4);
    pTall->SetFont({ 10, 1, 0, 0 });
    ASSERT_NE(pTall->GetFont(), nullptr);
    EXPECT_EQ(pTall->GetFont()->GetSpec().m_nSize, 32);
    EXPECT_EQ(pTall->GetFont()->GetSpec().m_bBold, 1);

    CtlLabel* pLow = Make({ 0, 50, 100, 58 });
    pLow->SetAutoFontSize(true);
    pLow->SetMargins(0, 4);
    pLow->SetFont({ 10, 0, 0, 0 });
    EXPECT_EQ(pLow->GetFont()->GetSpec().m_nSize, 12);

    // A resize takes the new inner height and keeps the style.
    pTall->SetWindowRect({ 0, 0, 100, 60 });
    EXPECT_EQ(pTall->GetFont()->GetSpec().m_nSize, 52);
    EXPECT_EQ(pTall->GetFont()->GetSpec().m_bBold, 1);

    // A size callback decides instead, through its delegate's bound argument.
    CDelegate size(nullptr, 0, [](CDelegate* pDelegate, void*) { pDelegate->SetArg(17); });
    pLow->SetFontSizeHandler(size);
    EXPECT_TRUE(pLow->IsAutoFontSize());
    pLow->SetWindowRect({ 0, 50, 100, 90 });
    EXPECT_EQ(pLow->GetFont()->GetSpec().m_nSize, 17);
    pLow->SetFontSizeHandler(CDelegate());
    EXPECT_FALSE(pLow->IsAutoFontSize());
}

TEST_F(Label, AReleaseOnTheRightOrBottomEdgeStillClicks)
{
    int nClicks = 0;
    CtlLabel* pLabel = Make({ 100, 100, 200, 150 });
    pLabel->SetClickHandler(CDelegate(&nClicks, 0, [](CDelegate*, void* p) { ++*static_cast<int*>(p); }));
    Pump();
    struct Case {
        int x;
        int y;
        int nClicks;
    };
    // Screen points: the label's client rectangle is 100 by 50, its edges included.
    for (const Case& c : { Case { 200, 120, 1 }, Case { 150, 150, 1 }, Case { 200, 150, 1 }, Case { 201, 120, 0 },
             Case { 150, 151, 0 } }) {
        nClicks = 0;
        pt::PenDown(150, 120);
        pt::PenUp(c.x, c.y);
        Pump();
        EXPECT_EQ(nClicks, c.nClicks) << c.x << "," << c.y;
    }
}

TEST_F(Label, WithOnlyAPenCallbackAClickIsNotHandled)
{
    int nPen = 0;
    CtlLabel* pLabel = Make({ 0, 0, 100, 50 });
    InputEvent const down { 1, INPUT_PEN, 10, 10 };
    InputEvent const up { 0, INPUT_PEN, 10, 10 };
    InputEvent const key { 1, VK_RETURN, 0, 0 };
    // Without any callback nothing is handled, not even the pen.
    EXPECT_FALSE(pLabel->OnInput(&down));
    pLabel->SetPenHandler(CDelegate(&nPen, 0, [](CDelegate*, void* p) { ++*static_cast<int*>(p); }));
    EXPECT_TRUE(pLabel->OnInput(&down));
    EXPECT_FALSE(pLabel->OnInput(&up));
    EXPECT_FALSE(pLabel->OnInput(&key));
    EXPECT_EQ(nPen, 1);
}

TEST_F(Label, APictureByIdIsTheRegistrysCopyForTheInnerBoxAndIsFetchedAgainAfterARefresh)
{
    CSolidImageSource* pSource = RegisterSolidImage(5, 10, 10, 0xffff0000);
    CtlLabel* pLabel = Make({ 10, 10, 70, 50 });
    pLabel->SetMargins(5, 5);
    pLabel->SetKeepAspect(false);
    pLabel->SetImageId(5, true);
    Pump();
    EXPECT_EQ(pSource->m_nLoads, 1);
    ASSERT_NE(pLabel->GetScaledPicture(), nullptr);
    EXPECT_FALSE(RectDiffers(pLabel->GetScaledPicture()->GetRect(), { 0, 0, 50, 30 }));
    EXPECT_EQ(pt::ScreenPixel(15, 15), Rgb565(0xffff0000));
    EXPECT_EQ(pt::ScreenPixel(64, 44), Rgb565(0xffff0000));
    EXPECT_EQ(pt::ScreenPixel(12, 12), Rgb565(kBlack)); // the margin

    ClearImageCaches();
    RefreshImagesInTree(m_pView);
    Pump();
    EXPECT_EQ(pSource->m_nLoads, 2);

    // Text again: the picture is gone.
    pLabel->SetText(u"A");
    EXPECT_EQ(pLabel->GetScaledPicture(), nullptr);
    EXPECT_EQ(pLabel->GetContentKind(), CtlLabel::CONTENT_TEXT);
}

TEST_F(Label, AWrappedTextNeedsMoreHeightNotMoreWidth)
{
    CtlLabel* pLabel = Make({ 20, 30, 120, 60 });
    pLabel->SetFont({ 25, 0, 0, 0 });
    pLabel->SetText(u"AAAA BBBB CCCC");
    // Word-wrapped at 100 px: "AAAA BBBB" (90 px) and "CCCC", two lines of 25 px.
    RECT const wrapped = pLabel->GetPreferredRect();
    EXPECT_EQ(wrapped.left, 20);
    EXPECT_EQ(wrapped.top, 30);
    EXPECT_LE(wrapped.right, 120);
    EXPECT_EQ(wrapped.bottom, 80);
    // One line: 140 px wide, one line high; with margins added on both sides.
    pLabel->SetAlignment(TEXT_LINE_LEFT);
    pLabel->SetMargins(3, 2);
    RECT const line = pLabel->GetPreferredRect();
    EXPECT_FALSE(RectDiffers(line, { 20, 30, 20 + 3 + 140 + 3, 30 + 2 + 25 + 2 })) << line.right << "," << line.bottom;
}

} // namespace
