// The view parts and every holder drawn with the program's own pictures (the built
// Vireko.res) and fonts, in portrait and landscape and in both skins, for a person to look
// at: set VIREKO_SCREENSHOT_DIR and each scene is saved there as a PNG. The checks here
// only make sure that each part drew where it stands.

#include "controls/CtlPanel.h"
#include "controls/DeviceServices.h"
#include "controls/ThemeColours.h"
#include "layouts/ScreenLayouts.h"
#include "screens/CaptionBinder.h"
#include "screens/ChoiceRowHolder.h"
#include "screens/DialogButtonHolder.h"
#include "screens/LanguageSelectorHolder.h"
#include "screens/LinkRowHolder.h"
#include "screens/PreviewRowHolder.h"
#include "screens/RecordButtonHolder.h"
#include "screens/ScaledPicture.h"
#include "screens/TrackRowHolder.h"
#include "screens/UpdateButtonHolder.h"
#include "shell/Resources.h"
#include "tests/controls/GalleryTesting.h"
#include "tests/screens/ScreensTesting.h"
#include "tests/support/Contrast.h"

#include <algorithm>
#include <cmath>

using namespace screenstest;

namespace {

// Fixture for the scenes below. Each test makes holders with Keep, gives their controls rectangles
// from Next and runs Pump, then saves the screen and reads pixels back from it. The cursor m_nX,
// m_nY and the list of holders start fresh for each test, as googletest makes a new fixture object
// every time.
class PartsGallery : public GalleryTest {
protected:
    void SetUp() override
    {
        GalleryTest::SetUp();
        RegisterStringSource(0, new CTextSource(u""));
        RegisterStringSource(1, new CTextSource(u"Results"));
        RegisterStringSource(2, new CTextSource(u"Language"));
        // A wide screen is split into two columns and an upright one is a single column: 800 by
        // 480 gives columns of 400, 480 by 800 one of 480.
        m_nColumnWidth = m_nWidth > m_nHeight ? m_nWidth / 2 : m_nWidth;
    }
    void TearDown() override
    {
        // The references go before the base class tears down, so that a holder which goes with its
        // last reference does so while the toolkit is still up.
        m_holders.clear();
        ToolkitTest::TearDown();
    }
    // The next place of that height: down the column, then in the next column.
    RECT Next(int32_t nHeight, int32_t nInset = 0)
    {
        // Only the rectangle itself has to fit, not the gap after it. In the rows scene on a
        // screen 480 high, the fifth rectangle would run from 396 to 484, so it moves to the top
        // of the next column. Nothing limits the columns to the right: in portrait the second one
        // would begin at the screen's right edge, so an upright scene has to fit in one.
        if (m_nY + nHeight > m_nHeight) {
            m_nY = 0;
            m_nX += m_nColumnWidth;
        }
        // The inset narrows the rectangle on both sides and leaves the cursor alone: an inset of
        // 12 in a column of 480 gives 12 to 468.
        RECT const rc { m_nX + nInset, m_nY, m_nX + m_nColumnWidth - nInset, m_nY + nHeight };
        m_nY += nHeight + 4;
        return rc;
    }
    // Stores a reference to a newly made holder and hands the plain pointer back, so a test can
    // write the creation in one line. The pointer is good for as long as m_holders keeps its
    // entry.
    template <class THolder>
    THolder* Keep(THolder* pHolder)
    {
        m_holders.push_back(CRefPtr<CControlHolder>(pHolder));
        return pHolder;
    }
    // Something other than black along the rectangle's middle line or its top line.
    static bool AnyDrawn(const RECT& rc)
    {
        // One drawn pixel is enough, and the search stops at it. A rectangle without width has no
        // pixels to look at and gives false.
        for (int y : { (rc.top + rc.bottom) / 2, static_cast<int>(rc.top) })
            for (int x = rc.left; x < rc.right; ++x)
                if (Drawn(x, y))
                    return true;
        return false;
    }
    static POINT Centre(const RECT& rc) { return { (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2 }; }

    int32_t m_nColumnWidth { 0 };
    // Left edge of the current column and the top of the next free place in it; Next moves both,
    // and a test may set m_nY beforehand to leave room at the top.
    int32_t m_nX { 0 };
    int32_t m_nY { 0 };
    std::vector<CRefPtr<CControlHolder>> m_holders;
};

// The title bar, an idle and a running record button, and a pair of dialog buttons over a
// background picture. The pen stays down on the second dialog button while the screen is saved, so
// that the PNG shows its pressed look.
TEST_P(PartsGallery, TitleBarRecordButtonAndDialogButtons)
{
    // The view is given the address of this local, so the background has to be cleared before the
    // test returns. The checks in between are EXPECTs, which go on after a failure, so that last
    // line is still reached.
    CScaledPicture picture;
    picture.SetImageId(149);
    m_pView->SetBackgroundPainter(&picture);
    // Keeps the top 85 pixels free of parts, so that the check at height 30 meets the picture and
    // not a control.
    m_nY = 75 + 10;

    auto* pBar = Keep(new CCaptionBinder);
    BuildTitleBar(pBar, m_pView, 1);
    ShowTitleButton(pBar, CDelegate());
    SetTitleButtonTextId(pBar, 2);
    RECT const rcBar = Next(75);
    pBar->GetBar()->SetWindowRect(rcBar);
    pBar->GetBackButton()->SetFocus();

    auto* pRecord = Keep(new CRecordButtonHolder);
    pRecord->Create(m_pView);
    pRecord->GetCaption()->SetText(u"Tap to sing");
    RECT const rcRecord = Next(120, 13);
    pRecord->GetButton()->SetWindowRect(rcRecord);
    auto* pRecording = Keep(new CRecordButtonHolder);
    pRecording->Create(m_pView);
    pRecording->GetSecondText()->SetText(u"Recording");
    pRecording->GetThirdText()->SetText(u"0:07");
    pRecording->SetRecording(true);
    pRecording->GetButton()->SetWindowRect(Next(120, 13));

    // One place shared by two buttons with 12 pixels between them: in a column of 480 it runs from
    // 24 to 456 with its middle at 240, so the buttons take 24 to 234 and 246 to 456.
    RECT const rcDialog = Next(66, 24);
    int32_t const nHalf = (rcDialog.left + rcDialog.right) / 2;
    const char16_t* const texts[2] = { u"Yes", u"No" };
    CDialogButtonHolder* pDialogs[2] {};
    for (int i = 0; i < 2; ++i) {
        pDialogs[i] = Keep(new CDialogButtonHolder);
        pDialogs[i]->Build(m_pView, GetBackgroundColour(), GetBackgroundColour());
        SetHolderLabelText(pDialogs[i], texts[i]);
        pDialogs[i]->GetButton()->SetWindowRect(
            i == 0 ? RECT { rcDialog.left, rcDialog.top, nHalf - 6, rcDialog.bottom }
                   : RECT { nHalf + 6, rcDialog.top, rcDialog.right, rcDialog.bottom });
    }
    // The queue is run before the button's screen rectangle is read, since the pen is put down at
    // the centre of that rectangle.
    Pump();
    // The second dialog button held down.
    POINT const held = Centre(pDialogs[1]->GetButton()->GetScreenRect());
    pt::PenDown(held.x, held.y);
    Pump();
    SaveScreen("gallery-parts-" + NameOf(GetParam()));

    EXPECT_TRUE(Drawn(m_nWidth / 2, 30));            // the picture across the top
    EXPECT_TRUE(Drawn(46, rcBar.top + 39));          // the back button
    EXPECT_TRUE(Drawn(rcBar.right - 54, rcBar.top + 38)); // the right button
    EXPECT_TRUE(Drawn(rcRecord.left + 70, rcRecord.top + 60)); // the record icon
    EXPECT_TRUE(Drawn(held.x - 30, held.y));
    // Let go only after the picture and the pixel checks, and before the test ends, so that the
    // pen is not left down for the next one.
    pt::PenUp(held.x, held.y);
    Pump();
    m_pView->ClearBackground();
}

TEST_P(PartsGallery, TrackPreviewAndLinkRows)
{
    // Keeps the rectangle each control was asked to take, so the check at the end looks where the
    // part should stand and not where the control says it is.
    std::vector<std::pair<CControl*, RECT>> placed;
    auto Place = [&](CControl* pControl, const RECT& rc) {
        pControl->SetWindowRect(rc);
        placed.push_back({ pControl, rc });
    };
    uint32_t const nTheme = GetThemeIndex();
    for (int i = 0; i < 2; ++i) {
        auto* pRow = Keep(new CTrackRowHolder);
        pRow->Create(m_pView);
        CtlAdvButton* pButton = pRow->GetButton();
        {
            // The braces end the life of the edit object before the content layout is filled in
            // below.
            CLayoutEdit edit = pButton->SkinLayoutHook();
            LayoutTrackRowSkin(edit.GetRoot());
        }
        LayoutTrackRow(pButton->GetContentLayout());
        // The reset comes first, so that condition 16, set right after it, is not undone.
        ResetLayoutConditions(pButton->GetContentLayout());
        SetLayoutCondition(pButton->GetContentLayout(), 16, 1);
        pRow->GetTitle()->SetText(i == 0 ? u"Yesterday" : u"A much longer track title than the row can show");
        pRow->GetArtist()->SetText(u"The Artist");
        pRow->GetArtist()->SetTextColor(GetHintTextColour(), COLOR_MODE_SET);
        pRow->SetPreviewImages(i == 0 ? 190 : 193, nTheme == 0 ? (i == 0 ? 192 : 194) : (i == 0 ? 323 : 319));
        Place(pButton, Next(102));
        // Only the second row gets the progress bar and the focus, so the picture shows a plain
        // row next to it for comparison.
        if (i == 1) {
            pRow->GetProgressBar()->Show(true);
            pRow->GetProgressBar()->SetContentSize(100, 40);
            pButton->SetFocus();
        }
    }
    auto* pPreview = Keep(new CPreviewRowHolder);
    pPreview->Build(m_pView, false);
    pPreview->GetText()->SetText(u"Play the track");
    pPreview->SetIconImages(190, 192, 191);
    Place(pPreview->GetButton(), Next(88));
    auto* pTwoLines = Keep(new CPreviewRowHolder);
    pTwoLines->Build(m_pView, true);
    pTwoLines->GetText()->SetText(u"Full recording");
    pTwoLines->GetSecondText()->SetText(u"by someone");
    pTwoLines->SetIconImages(190, 192, 191);
    Place(pTwoLines->GetButton(), Next(88));
    // The second link is disabled and has its own three pictures, so that both states can be seen
    // together.
    for (int i = 0; i < 2; ++i) {
        auto* pLink = Keep(new CLinkRowHolder);
        pLink->Create(m_pView);
        pLink->GetText()->SetText(i == 0 ? u"Video" : u"Buy (not yet)");
        pLink->SetIconImages(i == 0 ? 197 : 200, i == 0 ? 198 : 201, i == 0 ? 199 : 202);
        pLink->SetEnabled(i == 0);
        Place(pLink->GetButton(), Next(88));
    }
    Pump();
    SaveScreen("gallery-rows-" + NameOf(GetParam()));

    for (auto const& [pControl, rc] : placed)
        EXPECT_TRUE(AnyDrawn(rc)) << rc.left << "," << rc.top;
}

TEST_P(PartsGallery, ChoicesSelectorAndUpdateButton)
{
    std::vector<RECT> placed;
    for (int i = 0; i < 2; ++i) {
        auto* pChoice = Keep(new CChoiceRowHolder);
        pChoice->Create(m_pView);
        SetChoiceRowText(pChoice, i == 0 ? u"English" : u"Deutsch");
        SetChoiceRowChecked(pChoice, i == 0);
        // emplace_back returns the stored rectangle, so placing the control and noting the place
        // for the check are one step.
        pChoice->GetButton()->SetWindowRect(placed.emplace_back(Next(88)));
    }
    auto* pSelector = Keep(new CLanguageSelectorHolder);
    pSelector->Create(m_pView);
    SetHolderLabelText(pSelector, u"English");
    pSelector->GetButton()->SetWindowRect(placed.emplace_back(Next(62, 12)));
    auto* pUpdate = Keep(new CUpdateButtonHolder);
    pUpdate->Create(m_pView);
    SetHolderLabelText(pUpdate, u"Check for update");
    pUpdate->GetButton()->SetWindowRect(placed.emplace_back(Next(62, 40)));
    Pump();
    SaveScreen("gallery-choices-" + NameOf(GetParam()));
    for (const RECT& rc : placed)
        EXPECT_TRUE(AnyDrawn(rc)) << rc.left << "," << rc.top;
}

// In every kind of list (the track lists of the results and the user's lists, the detail
// pages' rows, the choice lists of the settings), the focused row's look has a band across
// it that stands out from the row under it by at least 3:1 (as a focus indicator should),
// upright and turned, so under both image variants of skin 1.
TEST_P(PartsGallery, TheFocusedRowOfEveryListStandsOut)
{
    for (int32_t nAngle : { 0, 90 }) {
        SCOPED_TRACE(nAngle);
        SetScreenAngle(nAngle);
        UpdateImageOrientation();
        // Pictures cached at the previous angle must not be used again, so the caches are emptied
        // after the orientation is updated and before any row is built.
        ClearImageCaches();
        RECT const rcScreen = GetScreenRect();
        m_pView->SetWindowRect(rcScreen);
        // Drops the previous angle's rows. The plain button pointers in lists belong to a single
        // pass of the loop, so none of them is used after this.
        m_holders.clear();
        // Down the screen, then down its right half.
        bool const bWide = RectWidth(rcScreen) > RectHeight(rcScreen);
        int32_t const nWidth = bWide ? RectWidth(rcScreen) / 2 : RectWidth(rcScreen);
        struct Rows {
            const char* pszKind;
            CtlAdvButton* pButtons[2];
        };
        std::vector<Rows> lists;
        int32_t nLeft = 0, nTop = 0;
        // Rows are stacked without the gap that Next leaves. On a screen 480 high the first five
        // end at 468, and the second choice row goes to the top of the right half; the comparison
        // below works with offsets inside each row, so the two need not be neighbours.
        auto Place = [&](CtlAdvButton* pButton, int32_t nHeight) {
            if (nTop + nHeight > rcScreen.bottom) {
                nLeft += nWidth;
                nTop = 0;
            }
            pButton->SetWindowRect({ nLeft, nTop, nLeft + nWidth, nTop + nHeight });
            nTop += nHeight;
        };
        // This reference is good only until the next emplace_back, which may move the vector's
        // elements; each list's buttons are therefore filled in before the next list is added.
        Rows& tracks = lists.emplace_back(Rows { "track list", {} });
        for (CtlAdvButton*& pButton : tracks.pButtons) {
            auto* pRow = Keep(new CTrackRowHolder);
            pRow->Create(m_pView);
            pButton = pRow->GetButton();
            pButton->SetTransparent(1);
            {
                CLayoutEdit edit = pButton->SkinLayoutHook();
                LayoutTrackRowSkin(edit.GetRoot());
            }
            LayoutTrackRow(pButton->GetContentLayout());
            ResetLayoutConditions(pButton->GetContentLayout());
            SetLayoutCondition(pButton->GetContentLayout(), 16, 1);
            ApplyListRowSkin(pButton);
            pRow->GetTitle()->SetText(u"Song");
            pRow->GetArtist()->SetText(u"Artist");
            pRow->SetPreviewImages(190, 192);
            Place(pButton, 102);
        }
        Rows& links = lists.emplace_back(Rows { "details rows", {} });
        for (CtlAdvButton*& pButton : links.pButtons) {
            auto* pLink = Keep(new CLinkRowHolder);
            pLink->Create(m_pView);
            pLink->GetText()->SetText(u"Video");
            pLink->SetIconImages(197, 198, 199);
            pButton = pLink->GetButton();
            Place(pButton, 88);
        }
        Rows& choices = lists.emplace_back(Rows { "choice list", {} });
        for (CtlAdvButton*& pButton : choices.pButtons) {
            auto* pChoice = Keep(new CChoiceRowHolder);
            pChoice->Create(m_pView);
            SetChoiceRowText(pChoice, u"English");
            pButton = pChoice->GetButton();
            Place(pButton, 88);
        }
        Pump();
        for (size_t i = 0; i < lists.size(); ++i) {
            const Rows& rows = lists[i];
            SCOPED_TRACE(rows.pszKind);
            // The first row of the pair takes the focus and the second stays as the unfocused
            // reference. Both have the same size and content, so a difference between them comes
            // from the focused look.
            rows.pButtons[0]->SetFocus();
            Pump();
            SaveScreen("gallery-focus-" + NameOf(GetParam()) + "-turned" + std::to_string(nAngle) + "-" + std::to_string(i));
            RECT const rcFocused = rows.pButtons[0]->GetScreenRect(), rcOther = rows.pButtons[1]->GetScreenRect();
            ASSERT_LE(rcOther.bottom, rcScreen.bottom);
            // Down lines across the row: the pixels that stand out 3:1 from the row under
            // it at the same place (its texts, the same in both rows, stand out from nothing).
            for (int32_t nX : { 40, 55, 70 }) {
                // The offset is a percentage of the row's width: in a row of 480 the three lines
                // stand at 192, 264 and 336.
                int32_t const dx = RectWidth(rcFocused) * nX / 100;
                int nStandOut = 0;
                // Each comparison adds 0 or 1, so the sum is the number of pixels on this line at
                // 3:1 or more. They need not be adjacent, and at least four are required on each
                // of the three lines.
                for (int32_t dy = 0; dy < RectHeight(rcFocused); ++dy)
                    nStandOut += testsupport::ContrastRatio(pt::ScreenPixel(rcFocused.left + dx, rcFocused.top + dy),
                                     pt::ScreenPixel(rcOther.left + dx, rcOther.top + dy))
                        >= 3.0;
                EXPECT_GE(nStandOut, 4) << dx;
            }
        }
    }
    // Puts the screen upright again for the tests that follow.
    SetScreenAngle(0);
}

// Runs each TEST_P above once for every scene that GalleryScenes gives. GetParam is that scene,
// and its name goes into the PNG names, so that scenes do not overwrite each other's pictures.
INSTANTIATE_TEST_SUITE_P(Screens, PartsGallery, GalleryScenes(), GallerySceneName);

} // namespace
