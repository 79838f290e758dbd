// The row and button holders: their sizes from the longer side, their skins by theme,
// their children's looks, and the operations the views change them with.

#include "screens/ChoiceRowHolder.h"
#include "screens/DialogButtonHolder.h"
#include "screens/HolderMetrics.h"
#include "screens/LanguageSelectorHolder.h"
#include "screens/LinkRowHolder.h"
#include "screens/PreviewRowHolder.h"
#include "screens/RecordButtonHolder.h"
#include "screens/TrackRowHolder.h"
#include "screens/UpdateButtonHolder.h"

#include "controls/CtlPanel.h"
#include "controls/ThemeColours.h"
#include "layouts/ScreenLayouts.h"
#include "tests/screens/ScreensTesting.h"

#include <functional>

using namespace screenstest;

namespace {

// Holders are built under one parent view, placed at fixed rectangles, and then asked for their
// fonts, margins, picture ids, colours and child rectangles, or driven with a simulated pen. The
// Holders fixture makes the view and keeps a reference to what Make builds, so the tests can work
// with plain pointers. State goes in first (theme, images, texts, recording or checked flags),
// then Pump runs the queue before drawn pixels or pen effects are looked at. The size formulas
// tested first supply the expected values for the tests run at several screen sizes.
TEST(HolderMetrics, TheSizeFontAndMarginAreReckonedInDoublesAsWritten)
{
    struct Case {
        int32_t nLongSide, nFont, nMargin;
    };
    // From Python: int(float(L * 36) * (1 / 748.0)) and int(float(L * 10) * 0.00125). At
    // 1309 the quotient is exactly 63, but the double product falls just short of it.
    for (const Case& c : { Case { 320, 15, 4 }, Case { 480, 23, 6 }, Case { 800, 38, 10 }, Case { 1309, 62, 16 } }) {
        // The fraction is cut off, not rounded: 800 * 36 / 748 is 38.5 and gives 38, and for the
        // margin 1309 * 10 * 0.00125 is 16.36 and gives 16. The long side is printed on failure to
        // tell the cases apart.
        EXPECT_EQ(GetHolderFontSize(c.nLongSide), c.nFont) << c.nLongSide;
        EXPECT_EQ(GetHolderMargin(c.nLongSide), c.nMargin) << c.nLongSide;
    }
    // The same sum in whole numbers gives 63 where the table above expects 62, so replacing the
    // double arithmetic with integer division would change the font at this size.
    EXPECT_EQ(1309 * 36 / 748, 63);
}

// The members are public because the skin test's builders reach Make and m_pView through a plain
// Holders pointer, which a derived test class may not do with protected members. The screen size
// has a default so that TEST_F can construct the fixture without arguments, while HolderSizes
// passes its own.
class Holders : public ScreensTest {
public:
    explicit Holders(const char* pszScreenSize = "480x800")
        : ScreensTest(pszScreenSize)
    {
    }
    void SetUp() override
    {
        ScreensTest::SetUp();
        // The view takes its rectangle from the screen, so it is made after the base has set up.
        m_pView = MakeView(GetScreenRect());
    }
    // Built under the view and placed; the holder is kept until the test ends.
    template <class THolder>
    THolder* Make(const RECT& rc, const std::function<void(THolder*)>& build = {})
    {
        // Without a build function the holder is made by Create under the view. A kind that needs
        // more arguments, such as the preview row or the dialog button, passes a function that
        // calls its Build instead, and Create is then not called here. Either way the holder is
        // built before its control is fetched and placed.
        CRefPtr<THolder> holder(new THolder);
        if (build)
            build(holder.Get());
        else
            holder->Create(m_pView);
        holder->GetControl()->SetWindowRect(rc);
        // A second reference, of the base type so that holders of different kinds fit in one
        // vector. It outlives the local one, so the plain pointer returned stays usable until
        // m_holders is cleared.
        m_holders.push_back(CRefPtr<CControlHolder>(holder.Get()));
        return holder.Get();
    }
    void TearDown() override
    {
        // The references are dropped before the base tears down, so that no holder is released by
        // this vector after the base's own cleanup.
        m_holders.clear();
        ScreensTest::TearDown();
    }

    CtlPanel* m_pView { nullptr };
    std::vector<CRefPtr<CControlHolder>> m_holders;
};

// The parameter pairs a screen size with the longer side expected from it. The constructor can
// already read it, because GoogleTest sets the parameter before it creates the fixture.
class HolderSizes : public Holders, public ::testing::WithParamInterface<std::pair<const char*, int32_t>> {
protected:
    HolderSizes()
        : Holders(GetParam().first)
    {
    }
};

TEST_P(HolderSizes, LabelsOfFontSizeLTakeTheSizeFontWhateverTheirHeightAndTheMargins)
{
    int32_t const nLongSide = GetParam().second;
    // The expected fonts and margins below are computed from this number, so the test stops here
    // if the program sees another longer side.
    ASSERT_EQ(GetHolderLongSide(), nLongSide);
    // The boxes are 62 px high for the first two and 88 px for the rows, yet all four labels must
    // get one font size: 38 on the 800 px screens and 15 on the 320 px one. A label that sized
    // itself by its height would fail.
    auto* pUpdate = Make<CUpdateButtonHolder>({ 10, 10, 400, 72 });
    auto* pSelector = Make<CLanguageSelectorHolder>({ 10, 100, 400, 162 });
    auto* pLink = Make<CLinkRowHolder>({ 0, 200, 230, 288 });
    auto* pChoice = Make<CChoiceRowHolder>({ 0, 300, 230, 388 });
    for (CtlLabel* pLabel : { pUpdate->GetLabel(), pSelector->GetLabel(), pLink->GetText(), pChoice->GetLabel() }) {
        ASSERT_NE(pLabel->GetFont(), nullptr);
        EXPECT_EQ(pLabel->GetFont()->GetSpec().m_nSize, GetHolderFontSize(nLongSide));
    }
    for (CtlLabel* pLabel : { pUpdate->GetLabel(), pSelector->GetLabel(), pLink->GetText() }) {
        EXPECT_EQ(pLabel->GetHorizontalMargin(), GetHolderMargin(nLongSide));
        EXPECT_EQ(pLabel->GetVerticalMargin(), GetHolderMargin(nLongSide));
    }
    // The choice row shares the font but not the margin, which is why it is missing from the loop
    // above.
    EXPECT_EQ(pChoice->GetLabel()->GetHorizontalMargin(), 0);
}

// Both orientations of the larger screen must give 800, which shows that the longer side counts
// and not the height. The naming function turns "480x800" into "Screen480_800"; it needs an 'x' in
// each size string, since find would otherwise return a position outside the string.
INSTANTIATE_TEST_SUITE_P(Screens, HolderSizes,
    ::testing::Values(std::make_pair("480x800", 800), std::make_pair("800x480", 800), std::make_pair("240x320", 320)),
    [](const ::testing::TestParamInfo<std::pair<const char*, int32_t>>& info) {
        std::string name = info.param.first;
        name[name.find('x')] = '_';
        return "Screen" + name;
    });

// Nine ids with two places in use: 274 at index 1 and the given id at index 4, the centre.
// Detail(0) therefore leaves 274 alone. The list-row skin tested further down has 274 at index 7
// instead, so the two are not interchangeable.
std::vector<int32_t> Detail(int32_t nCentre) { return { 0, 274, 0, 0, nCentre, 0, 0, 0, 0 }; }

TEST_F(Holders, EachHoldersSkinSetsByTheme)
{
    using Builder = std::function<CtlAdvButton*(Holders*)>;
    // The builders are stored as functions and not run here, because the holder must be built
    // after its case has set the theme. Each returns the button, whose three sets are then
    // compared.
    Builder const record = [](Holders* t) { return t->Make<CRecordButtonHolder>({ 13, 667, 467, 787 })->GetButton(); };
    Builder const track = [](Holders* t) { return t->Make<CTrackRowHolder>({ 0, 0, 480, 102 })->GetButton(); };
    Builder const selector = [](Holders* t) { return t->Make<CLanguageSelectorHolder>({ 0, 0, 456, 62 })->GetButton(); };
    Builder const update = [](Holders* t) { return t->Make<CUpdateButtonHolder>({ 0, 0, 356, 62 })->GetButton(); };
    Builder const choice = [](Holders* t) { return t->Make<CChoiceRowHolder>({ 0, 0, 480, 88 })->GetButton(); };
    Builder const preview = [](Holders* t) {
        return t->Make<CPreviewRowHolder>({ 0, 0, 480, 88 }, [t](CPreviewRowHolder* h) { h->Build(t->m_pView, false); })
            ->GetButton();
    };
    Builder const link = [](Holders* t) { return t->Make<CLinkRowHolder>({ 0, 0, 480, 88 })->GetButton(); };
    Builder const dialog = [](Holders* t) {
        return t->Make<CDialogButtonHolder>({ 0, 0, 195, 66 }, [t](CDialogButtonHolder* h) {
            h->Build(t->m_pView, 0xff000000, 0xffffffff);
        })->GetButton();
    };
    // The ids 347 to 355 do not follow the order of the places, so they are spelled out instead of
    // using Range. The pressed sets keep this order at a fixed distance: 9 higher under theme 0
    // (348 becomes 357) and 18 higher under theme 1 (348 becomes 366).
    std::vector<int32_t> const dialogNormal { 348, 354, 351, 349, 355, 352, 347, 353, 350 };
    struct Case {
        const char* pszName;
        int32_t nTheme;
        Builder build;
        std::vector<int32_t> focused, normal, pressed;
    };
    // In each pair of rows the normal set is the same under both themes. The track row keeps its
    // other two sets as well, and the record button and the selector keep their pressed set.
    const Case cases[] = {
        // Where the catalogue's focused pictures are the normal ones, the focused sets are
        // our own (controls/FocusLooks.h).
        { "record", 0, record, Range(FOCUSED_RECORD_THEME0), Range(265), Range(247) },
        { "record", 1, record, Range(FOCUSED_RECORD_THEME1), Range(265), Range(247) },
        { "track row", 0, track, Range(10), Range(19), Range(28) },
        { "track row", 1, track, Range(10), Range(19), Range(28) },
        { "selector", 0, selector, { 0, 0, 0, FOCUSED_SELECTOR_THEME0, FOCUSED_SELECTOR_THEME0 + 1, FOCUSED_SELECTOR_THEME0 + 2, 0, 0, 0 }, { 0, 0, 0, 228, 229, 230, 0, 0, 0 },
            { 0, 0, 0, 231, 232, 233, 0, 0, 0 } },
        { "selector", 1, selector, { 0, 0, 0, FOCUSED_SELECTOR_THEME1, FOCUSED_SELECTOR_THEME1 + 1, FOCUSED_SELECTOR_THEME1 + 2, 0, 0, 0 }, { 0, 0, 0, 228, 229, 230, 0, 0, 0 },
            { 0, 0, 0, 231, 232, 233, 0, 0, 0 } },
        { "update", 0, update, CentreOnly(FOCUSED_UPDATE_THEME0), CentreOnly(234), CentreOnly(236) },
        { "update", 1, update, CentreOnly(FOCUSED_UPDATE_THEME1), CentreOnly(234), CentreOnly(215) },
        // The rows' focused centre is 243 or 244, which have pictures of their own under
        // both image variants (237 shows the normal centre 239 under variant 0, 240 nothing).
        { "choice", 0, choice, CentreOnly(243), CentreOnly(239), CentreOnly(238) },
        { "choice", 1, choice, CentreOnly(244), CentreOnly(239), CentreOnly(241) },
        { "preview", 0, preview, Detail(243), Detail(0), Detail(238) },
        { "preview", 1, preview, Detail(244), Detail(0), Detail(241) },
        { "link", 0, link, Detail(243), Detail(0), Detail(238) },
        { "link", 1, link, Detail(244), Detail(0), Detail(241) },
        { "dialog", 0, dialog, Range(FOCUSED_DIALOG_BUTTON_THEME0), dialogNormal,
            { 357, 363, 360, 358, 364, 361, 356, 362, 359 } },
        { "dialog", 1, dialog, Range(FOCUSED_DIALOG_BUTTON_THEME1), dialogNormal,
            { 366, 372, 369, 367, 373, 370, 365, 371, 368 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pszName) + " theme " + std::to_string(c.nTheme));
        // Set before the build, so that a new holder is made under this theme for each case.
        Shell().m_nSkinVariant = c.nTheme;
        CtlAdvButton* pButton = c.build(this);
        EXPECT_EQ(Ids(pButton->GetFocusedSet()), c.focused);
        EXPECT_EQ(Ids(pButton->GetNormalSet()), c.normal);
        EXPECT_EQ(Ids(pButton->GetPressedSet()), c.pressed);
        // The queue is run on both sides of the release, so that messages from one case are not
        // left for the next. pButton is not used after the holders are cleared.
        Pump();
        m_holders.clear();
        Pump();
    }
}

TEST_F(Holders, TheRecordButtonSwapsItsCaptionForTwoLinesWhileRecording)
{
    auto* pHolder = Make<CRecordButtonHolder>({ 13, 667, 467, 787 });
    EXPECT_TRUE(pHolder->GetCaption()->IsSelfVisible());
    EXPECT_FALSE(pHolder->GetSecondText()->IsSelfVisible());
    EXPECT_FALSE(pHolder->GetThirdText()->IsSelfVisible());
    EXPECT_EQ(pHolder->GetIcon()->GetPictureId(), 160);
    EXPECT_TRUE(pHolder->GetIcon()->KeepsAspect());
    // The caption's font is #234's height, 1/16 of the shorter side; the two lines size
    // themselves by their 30 px boxes.
    ASSERT_NE(pHolder->GetCaption()->GetFont(), nullptr);
    EXPECT_EQ(pHolder->GetCaption()->GetFont()->GetSpec().m_nSize, 30);
    EXPECT_EQ(pHolder->GetCaption()->GetAlignment(), TEXT_WRAP_LEFT);
    EXPECT_EQ(pHolder->GetCaption()->GetVerticalAlignment(), TEXT_MIDDLE);
    EXPECT_EQ(pHolder->GetSecondText()->GetFont()->GetSpec().m_bBold, 1);
    EXPECT_EQ(pHolder->GetThirdText()->GetFont()->GetSpec().m_bBold, 0);

    pHolder->SetRecording(true);
    EXPECT_FALSE(pHolder->GetCaption()->IsSelfVisible());
    EXPECT_TRUE(pHolder->GetSecondText()->IsSelfVisible());
    EXPECT_TRUE(pHolder->GetThirdText()->IsSelfVisible());
    // While recording, the three states share one set, so focus or a press does not change the
    // button's look.
    for (const SkinSet* pSet : { &pHolder->GetButton()->GetFocusedSet(), &pHolder->GetButton()->GetNormalSet(),
             &pHolder->GetButton()->GetPressedSet() })
        EXPECT_EQ(Ids(*pSet), Range(256));
    Pump();
    // The point is the middle of the button's box: (13 + 467) / 2 = 240 and (667 + 787) / 2 = 727.
    // Picture 260 is the fifth of the set that starts at 256.
    EXPECT_TRUE(Shows(240, 727, 260)); // the recording skin's centre

    pHolder->SetRecording(false);
    EXPECT_TRUE(pHolder->GetCaption()->IsSelfVisible());
    EXPECT_FALSE(pHolder->GetSecondText()->IsSelfVisible());
    // Ending the recording must bring back separate normal and pressed sets, not just swap the
    // texts.
    EXPECT_EQ(Ids(pHolder->GetButton()->GetNormalSet()), Range(265));
    EXPECT_EQ(Ids(pHolder->GetButton()->GetPressedSet()), Range(247));
}

TEST_F(Holders, ATrackRowHasItsPreviewButtonAndAnEmptyReadOnlyProgressBar)
{
    auto* pHolder = Make<CTrackRowHolder>({ 0, 0, 480, 102 });
    // The first id serves both the normal and the focused state, the second only the pressed one.
    pHolder->SetPreviewImages(190, 192);
    CBackButton* pPreview = pHolder->GetPreviewButton();
    EXPECT_EQ(pPreview->GetNormalImage(), 190);
    EXPECT_EQ(pPreview->GetFocusedImage(), 190);
    EXPECT_EQ(pPreview->GetPressedImage(), 192);
    EXPECT_EQ(pPreview->GetPictureId(), 190);
    EXPECT_EQ(pPreview->GetPressFeedback(), 1);
    EXPECT_EQ(pPreview->GetReleaseFeedback(), 3);
    CtlScrollBar* pBar = pHolder->GetProgressBar();
    EXPECT_TRUE(pBar->IsReadOnly());
    EXPECT_EQ(pBar->GetOrientation(), CtlScrollBar::HORIZONTAL);
    EXPECT_EQ(pBar->GetPage(), 0);
    EXPECT_EQ(pBar->GetPosition(), 0);
    EXPECT_EQ(pHolder->GetTitle()->GetAlignment(), TEXT_LINE_LEFT);
    EXPECT_TRUE(pHolder->GetTitle()->IsAutoFontSize());
    EXPECT_EQ(pHolder->GetArtist()->GetAlignment(), TEXT_LINE_LEFT);
    EXPECT_TRUE(pHolder->GetArtist()->IsAutoFontSize());
    // Looking the children up by number through the button must give the same objects as the
    // holder's own getters.
    EXPECT_EQ(pHolder->GetButton()->GetChild(18), pHolder->GetTitle());
    EXPECT_EQ(pHolder->GetButton()->GetChild(21), pBar);
    // The default skin tree until the list gives the row its own.
    EXPECT_EQ(pHolder->GetButton()->GetCornerWidth(), 12);
}

TEST_F(Holders, AListRowSkinGivenAfterTheHoldersRowSkinWins)
{
    // The track list fills some rows with the list-row skin after the holder's own: every
    // part is replaced, the later preset wins.
    auto* pHolder = Make<CTrackRowHolder>({ 0, 0, 480, 102 });
    ApplyListRowSkin(pHolder->GetButton());
    // The zeros matter as much as the ids: the holder's own skin filled all nine places, so a
    // preset that set only its non-zero parts would leave old pictures around the centre.
    EXPECT_EQ(Ids(pHolder->GetButton()->GetFocusedSet()), (std::vector<int32_t> { 0, 0, 0, 0, 243, 0, 0, 274, 0 }));
    EXPECT_EQ(Ids(pHolder->GetButton()->GetNormalSet()), (std::vector<int32_t> { 0, 0, 0, 0, 0, 0, 0, 274, 0 }));
    EXPECT_EQ(Ids(pHolder->GetButton()->GetPressedSet()), (std::vector<int32_t> { 0, 0, 0, 0, 238, 0, 0, 274, 0 }));
}

TEST_F(Holders, ADisabledPreviewOrLinkRowShowsItsDisabledIconAndColourAndIgnoresThePen)
{
    auto* pPreview = Make<CPreviewRowHolder>({ 0, 100, 480, 188 }, [this](CPreviewRowHolder* h) { h->Build(m_pView, false); });
    auto* pLink = Make<CLinkRowHolder>({ 0, 300, 480, 388 });
    for (CIconRowHolder* pRow : { static_cast<CIconRowHolder*>(pPreview), static_cast<CIconRowHolder*>(pLink) }) {
        pRow->GetText()->SetText(u"Row");
        // The order is normal, pressed, disabled: 197 shows at first and 199 once the row is
        // disabled.
        pRow->SetIconImages(197, 198, 199);
        EXPECT_EQ(pRow->GetIcon()->GetPictureId(), 197);
        pRow->SetEnabled(false);
        EXPECT_FALSE(pRow->GetButton()->IsEnabled());
        EXPECT_EQ(pRow->GetIcon()->GetPictureId(), 199);
        EXPECT_EQ(pRow->GetText()->GetTextColor(), GetDisabledTextColour(0));
    }
    Pump();
    // The journal is emptied first, so that the check for no feedback at the end covers just the
    // pen actions that follow.
    pt::ResetFeedback();
    pt::PenDown(100, 150);
    Pump();
    // Checked while the pen is still down, since a wrongly shown pressed icon (198) would be gone
    // again after the release.
    EXPECT_EQ(pPreview->GetIcon()->GetPictureId(), 199);
    pt::PenUp(100, 150);
    pt::Tap(100, 350);
    Pump();
    EXPECT_EQ(pLink->GetIcon()->GetPictureId(), 199);
    EXPECT_TRUE(FeedbackKinds().empty());

    // Enabling must restore both the icon and the text colour that disabling had replaced.
    pPreview->SetEnabled(true);
    EXPECT_EQ(pPreview->GetIcon()->GetPictureId(), 197);
    EXPECT_EQ(pPreview->GetText()->GetTextColor(), GetTextColour(0));
}

TEST_F(Holders, PressingAPreviewRowAnywhereShowsThePressedIcon)
{
    auto* pPreview = Make<CPreviewRowHolder>({ 0, 100, 480, 188 }, [this](CPreviewRowHolder* h) { h->Build(m_pView, true); });
    pPreview->SetIconImages(197, 198, 199);
    // The row plays its preview on a click; without one the pen would climb past it.
    int nClicks = 0;
    pPreview->GetButton()->SetClickHandler(CDelegate(&nClicks, 0, [](CDelegate*, void* p) { ++*static_cast<int*>(p); }));
    // The icon is 62 px at the right, 15 px in; the pen goes down far from it.
    EXPECT_FALSE(RectDiffers(pPreview->GetIcon()->GetRect(), { 403, 13, 465, 75 }));
    Pump();
    pt::PenDown(30, 150);
    Pump();
    EXPECT_EQ(pPreview->GetIcon()->GetPictureId(), 198);
    pt::PenUp(30, 150);
    Pump();
    EXPECT_EQ(pPreview->GetIcon()->GetPictureId(), 197);
    EXPECT_EQ(nClicks, 1);
    EXPECT_FALSE(pPreview->GetProgressBar()->IsSelfVisible());
    // The two-line form: both lines size by their height, at the top of their boxes.
    ASSERT_NE(pPreview->GetSecondText(), nullptr);
    EXPECT_TRUE(pPreview->GetText()->IsAutoFontSize());
    EXPECT_EQ(pPreview->GetText()->GetVerticalAlignment(), TEXT_TOP);
    EXPECT_EQ(pPreview->GetSecondText()->GetVerticalAlignment(), TEXT_TOP);
    EXPECT_EQ(pPreview->GetSecondText()->GetHorizontalMargin(), 10);
    EXPECT_EQ(pPreview->GetButton()->GetChild(12), pPreview->GetSecondText());
}

TEST_F(Holders, ADialogButtonsTextTakesThePressedColourWhileThePenHoldsIt)
{
    uint32_t const kPressed = 0xff00ff00, kNormal = 0xffffffff;
    // Build takes the pressed colour before the normal one. Both are plain 32-bit values, so
    // swapping them would still compile.
    auto* pHolder = Make<CDialogButtonHolder>(
        { 100, 400, 295, 466 }, [&](CDialogButtonHolder* h) { h->Build(m_pView, kPressed, kNormal); });
    SetHolderLabelText(pHolder, u"OK");
    int nClicks = 0;
    pHolder->GetButton()->SetClickHandler(CDelegate(&nClicks, 0, [](CDelegate*, void* p) { ++*static_cast<int*>(p); }));
    EXPECT_EQ(pHolder->GetLabel()->GetText(), u"OK");
    EXPECT_EQ(pHolder->GetLabel()->GetTextColor(), kNormal);
    EXPECT_EQ(pHolder->GetLabel()->GetAlignment(), TEXT_WRAP_CENTER);
    EXPECT_TRUE(pHolder->GetLabel()->IsAutoFontSize());
    // 14 px corners and an 8 px text inset.
    EXPECT_EQ(pHolder->GetButton()->GetCornerWidth(), 14);
    // Relative to the 195 by 66 button: 8 px are left free at each side (195 - 8 = 187) and 17 px
    // above and below (66 - 17 = 49).
    EXPECT_FALSE(RectDiffers(pHolder->GetLabel()->GetRect(), { 8, 17, 187, 49 }));
    Pump();
    pt::PenDown(150, 430);
    Pump();
    EXPECT_EQ(pHolder->GetLabel()->GetTextColor(), kPressed);
    // The button ends at x = 295, so 400 is outside it with the pen still down. The colour must
    // follow the pen out and back in, and the release inside then still counts as exactly one
    // click.
    pt::PenMove(400, 430);
    Pump();
    EXPECT_EQ(pHolder->GetLabel()->GetTextColor(), kNormal);
    pt::PenMove(150, 430);
    Pump();
    EXPECT_EQ(pHolder->GetLabel()->GetTextColor(), kPressed);
    pt::PenUp(150, 430);
    Pump();
    EXPECT_EQ(pHolder->GetLabel()->GetTextColor(), kNormal);
    EXPECT_EQ(nClicks, 1);
}

TEST_F(Holders, CheckingAChoiceRowLeavesTheOtherRowsAlone)
{
    CChoiceRowHolder* rows[3] {};
    for (int i = 0; i < 3; ++i) {
        rows[i] = Make<CChoiceRowHolder>({ 0, i * 88, 480, i * 88 + 88 });
        EXPECT_FALSE(rows[i]->GetCheckIcon()->IsSelfVisible());
    }
    SetChoiceRowTextId(rows[0], 2);
    SetChoiceRowText(rows[1], u"English");
    EXPECT_EQ(rows[0]->GetLabel()->GetText(), u"Language");
    EXPECT_EQ(rows[0]->GetCheckIcon()->GetPictureId(), 242);
    EXPECT_TRUE(rows[0]->GetButton()->IsEnabled());
    EXPECT_TRUE(rows[0]->GetButton()->IsDrawnByAncestor());
    // One row is checked and the others are unchecked explicitly, as the owner of a list has to do
    // it. The count then shows that these calls did not disturb the checked row.
    SetChoiceRowChecked(rows[1], true);
    SetChoiceRowChecked(rows[0], false);
    SetChoiceRowChecked(rows[2], false);
    int nShown = 0;
    for (CChoiceRowHolder* pRow : rows)
        nShown += pRow->GetCheckIcon()->IsSelfVisible() ? 1 : 0;
    EXPECT_EQ(nShown, 1);
    // Checking another row does not uncheck the first: the list does that.
    SetChoiceRowChecked(rows[2], true);
    EXPECT_TRUE(rows[1]->GetCheckIcon()->IsSelfVisible());
    // The check mark 24 px square, 22 px in and 32 px down.
    EXPECT_FALSE(RectDiffers(rows[2]->GetCheckIcon()->GetRect(), { 22, 32, 46, 56 }));
}

TEST_F(Holders, TheSelectorAndUpdateButtonTakeTheirTextsAndColours)
{
    auto* pSelector = Make<CLanguageSelectorHolder>({ 12, 300, 468, 362 });
    auto* pUpdate = Make<CUpdateButtonHolder>({ 62, 400, 418, 462 });
    // One label takes a string id and the other a literal text, so both ways of setting a holder's
    // label are covered.
    SetHolderLabelTextId(pSelector, 2);
    SetHolderLabelText(pUpdate, u"Check for update");
    EXPECT_EQ(pSelector->GetLabel()->GetText(), u"Language");
    EXPECT_EQ(pSelector->GetLabel()->GetTextColor(), GetSelectorTextColour(0));
    EXPECT_EQ(pSelector->GetLabel()->GetAlignment(), TEXT_LINE_LEFT);
    EXPECT_EQ(pUpdate->GetLabel()->GetTextColor(), GetBackgroundColour(0));
    EXPECT_EQ(pUpdate->GetLabel()->GetAlignment(), TEXT_LINE_CENTER);
    EXPECT_TRUE(pSelector->GetButton()->IsEnabled());
    EXPECT_TRUE(pUpdate->GetButton()->IsEnabled());
    // The selector's sides are 26 px wide, the update button stretches one picture.
    EXPECT_EQ(pSelector->GetButton()->GetCornerWidth(), 26);
    EXPECT_EQ(pSelector->GetButton()->GetCornerHeight(), 0);
    EXPECT_EQ(pUpdate->GetButton()->GetCornerWidth(), 0);
    Pump();
    // The selector spans x 12 to 468, so its 26 px sides cover 12 to 38 and 442 to 468: 20 and 460
    // fall in the side pictures and 240 in the stretched middle.
    EXPECT_TRUE(Shows(20, 331, 228));
    EXPECT_TRUE(Shows(240, 331, 229));
    EXPECT_TRUE(Shows(460, 331, 230));
    // This point is only 8 px in and 5 px down from the update button's corner, where a skin with
    // corner pictures would show one; the centre picture must reach it.
    EXPECT_TRUE(Shows(70, 405, 234));
}

} // namespace
