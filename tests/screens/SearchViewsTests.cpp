// The searching view (12) and the results view (4) on the application object: the tabs
// that only show the search's mode, the wait popup, the title-bar button after a singing
// search, the main-menu items 0, 1 and 5, and the results' focus after a recording. With
// VIREKO_SCREENSHOT_DIR set the results after a recording are saved there as PNG.

#include "controls/DeviceServices.h"
#include "shell/Resources.h"
#include "tests/screens/SearchScreensTesting.h"

#include <cstdlib>

using namespace searchtest;

namespace {

// Each test puts the model into a state first (search mode, last mode, selected row or a parsed
// reply), then switches views and pumps the message queue, and only then looks at controls, the
// menu and the soft keys. The searching view is checked against the search mode setting, the
// results against the last mode and the loaded page. Views are fetched again with Current after a
// switch, because a pointer to the earlier view may no longer be good.
class SearchViews : public SearchScreensTest {
protected:
    void SetUp() override
    {
        SearchScreensTest::SetUp();
        Start();
    }
    // Compares picture objects, not pixels: it holds only while GetResourceImage hands out the
    // very picture the tab was given for that id, scale and empty rectangle.
    static bool ShowsIcon(CtlButton* pTab, int32_t nImageId)
    {
        return pTab->GetIcon()->GetSourcePicture() == GetResourceImage(nImageId, SCALE_NATURAL, RECT {}).Get();
    }
    // Part 0 stands for the whole skin here; the tests tell a selected tab (171) from an
    // unselected one (180) by it.
    static int32_t NormalSkin(CtlButton* pTab) { return pTab->GetNormalSet().GetPart(0); }
    CResultsView* ShowResults()
    {
        // Rebuilt instead of shown, so that the view reads the model afresh even when the results
        // are already on the screen, as in the loop over cases below.
        App().RebuildView(EViewResults);
        Pump();
        return Current<CResultsView>();
    }
};

TEST_F(SearchViews, AGrabSearchWaitsWithTheGrabTabSelectedAndTheTabsIgnoreTaps)
{
    *GetSearchModeSetting() = 1;
    App().ShowView(EViewSearching);
    Pump();
    auto* pView = Current<CSearchingView>();
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(NormalSkin(pView->GetGrabTab()), 171) << "selected";
    EXPECT_EQ(NormalSkin(pView->GetSingTab()), 180);
    // Each tab has its own picture for either state: grab 154 selected and 155 not, sing 157
    // selected and 158 not. The next test covers the other two.
    EXPECT_TRUE(ShowsIcon(pView->GetGrabTab(), 154));
    EXPECT_TRUE(ShowsIcon(pView->GetSingTab(), 158));
    EXPECT_EQ(pView->GetGrabTab()->GetFirstText()->GetTextColor(), 0xff27d4feu);
    EXPECT_EQ(pView->GetSingTab()->GetFirstText()->GetTextColor(), 0xff555555u);
    EXPECT_EQ(pView->GetGrabTab()->GetFirstText()->GetText(), GetResourceString(38));
    // A tab that reacted would change the mode to 0 or leave the view, so both are checked after
    // the tap.
    TapOn(pView->GetSingTab());
    EXPECT_EQ(*GetSearchModeSetting(), 1);
    EXPECT_EQ(ViewId(), EViewSearching);
}

TEST_F(SearchViews, ASingSearchWaitsWithTheSingTabSelected)
{
    *GetSearchModeSetting() = 0;
    App().ShowView(EViewSearching);
    Pump();
    auto* pView = Current<CSearchingView>();
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(NormalSkin(pView->GetSingTab()), 171);
    EXPECT_EQ(NormalSkin(pView->GetGrabTab()), 180);
    EXPECT_TRUE(ShowsIcon(pView->GetSingTab(), 157));
    EXPECT_TRUE(ShowsIcon(pView->GetGrabTab(), 155));
}

TEST_F(SearchViews, TheWaitPopupHoldsNineFramesAtFourTicksAndTheWaitText)
{
    App().ShowView(EViewSearching);
    Pump();
    auto* pView = Current<CSearchingView>();
    ASSERT_NE(pView, nullptr);
    CPopupDialog* pPopup = pView->GetPopup();
    EXPECT_TRUE(pPopup->IsSelfVisible());
    EXPECT_FALSE(pPopup->ClosesOnTap());
    EXPECT_TRUE(pPopup->ShowsBackdrop());
    CtlAnimation* pAnimation = pView->GetAnimation();
    ASSERT_EQ(pAnimation->GetFrameCount(), 9u);
    // The pictures take every second id: frame 0 is 122, frame 1 is 124 and frame 8 is 138.
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(pAnimation->GetFrame(i), GetResourceImage(122 + 2 * static_cast<int32_t>(i), SCALE_NATURAL, RECT {}).Get()) << i;
    EXPECT_EQ(pAnimation->GetInterval(), 4);
    // The frame changes every fifth tick.
    int32_t const nFirst = pAnimation->GetCurrentFrame();
    Tick(4);
    int32_t const nAfterFour = pAnimation->GetCurrentFrame();
    // The four ticks before use up the interval and this one brings the next frame. A tick posted
    // earlier in the test would move the change into those four, and the comparison would fail.
    Tick(1);
    EXPECT_NE(pAnimation->GetCurrentFrame(), nAfterFour);
    (void)nFirst;
    CtlLabel* pText = pView->GetWaitText();
    EXPECT_EQ(pText->GetText(), GetResourceString(59));
    EXPECT_EQ(pText->GetAlignment(), TEXT_LINE_CENTER);
    EXPECT_EQ(pText->GetTextColor(), 0xffbfbfbfu);
    // The pair is left, then right, as CSearchApp noted them; -1 would mean that the key had never
    // been set.
    EXPECT_EQ(Search().SoftKeys(), (std::pair<int32_t, int32_t> { 0, 8 }));
    // The text and the animation right under the tabs: in the popup's tree as in the view's.
    RECT const rcTabs = pView->GetGrabTab()->GetScreenRect();
    RECT const rcText = pText->GetScreenRect();
    // With the proportion in the message, 30 pixels belong to a height of 800 (800 x 3 / 80), so
    // the number depends on the screen size the test runs on.
    EXPECT_EQ(rcText.top, rcTabs.bottom + 30) << "3/80 of the height below the tabs";
}

TEST_F(SearchViews, AfterAGrabSearchTheResultsHaveNoTitleButtonAndNoSearchLanguageItem)
{
    *GetSearchModeSetting() = 1;
    LoadResults(TrackListReply(PlayableRows(3), 3), 1);
    App().ShowView(EViewSearching);
    Pump();
    App().ShowView(EViewResults);
    Pump();
    auto* pView = Current<CResultsView>();
    ASSERT_NE(pView, nullptr);
    EXPECT_FALSE(pView->GetCaption()->GetRightButton()->IsSelfVisible());
    EXPECT_EQ(pView->GetCaption()->GetTitle()->GetText(), GetResourceString(219));
    // MenuItemVisible is also false for an item the menu does not hold, so this does not tell
    // hidden from absent.
    EXPECT_FALSE(MenuItemVisible(1));
    EXPECT_TRUE(MenuItemEnabled(5));
    EXPECT_EQ(Search().SoftKeys(), (std::pair<int32_t, int32_t> { 0, 14 }));
    EXPECT_EQ(pView->GetList()->GetRowCount(), 3);
}

TEST_F(SearchViews, AfterASingSearchTheTitleButtonShowsAndTheSearchLanguageItemFollowsTotalAndLanguage)
{
    // A page reports a total of 0 only when it has no rows (the reader counts the rows of a
    // page whose total is 0).
    struct Case {
        // 0 after a singing search, 1 after a grab.
        int32_t nLastMode;
        int nRows;
        int nTotal;
        int32_t nLanguage;
        bool bButton;
        bool bItem;
    };
    // The item needs a singing search and either a total above 0 or a language index other than 0.
    // The second case meets it by the total of 12, the third by index 3, the first by neither; the
    // last has both, but the grab hides item and button alike.
    for (const Case& c : { Case { 0, 0, 0, 0, true, false }, Case { 0, 2, 12, 0, true, true }, Case { 0, 0, 0, 3, true, true },
             Case { 1, 2, 12, 3, false, false } }) {
        SCOPED_TRACE(testing::Message() << c.nLastMode << " " << c.nTotal << " " << c.nLanguage);
        LoadResults(TrackListReply(PlayableRows(c.nRows), c.nTotal), c.nLastMode);
        ASSERT_EQ(GetTotalRecords(GetResultsList()), c.nTotal);
        *GetSearchLanguageIndex() = c.nLanguage;
        CResultsView* pView = ShowResults();
        ASSERT_NE(pView, nullptr);
        CtlButton* pButton = pView->GetCaption()->GetRightButton();
        EXPECT_EQ(pButton->IsSelfVisible(), c.bButton);
        EXPECT_EQ(MenuItemVisible(1), c.bItem);
        if (c.bButton) {
            EXPECT_EQ(pButton->GetFirstText()->GetText(), GetResourceString(10));
            EXPECT_EQ(pButton->GetFirstText()->GetTextColor(), 0xffffffffu);
            EXPECT_EQ(pButton->GetPressFeedback(), 11);
        }
    }
    // The button opens the search-language list.
    LoadResults(TrackListReply(PlayableRows(2), 0), 0);
    // The loop ended on a grab, which has no button, so a singing search is loaded before this
    // tap.
    TapOn(ShowResults()->GetCaption()->GetRightButton());
    EXPECT_EQ(ViewId(), EViewSearchLanguage);
}

TEST_F(SearchViews, LeavingTheSearchingViewResetsTheSelectionSoTheFirstRowTakesTheFocus)
{
    LoadResults(TrackListReply(PlayableRows(4), 4), 0);
    *GetSelectedResultIndex() = 2;
    // Without the searching view in between, the stored index decides the focus; the first row
    // focused further down can therefore come only from the reset.
    EXPECT_EQ(ShowResults()->GetList()->GetFocusedRow(), 2);
    App().ShowView(EViewSearching);
    Pump();
    *GetSelectedResultIndex() = 3;
    // The 3 was written with the searching view already up, so it is leaving that view, not
    // entering it, that must clear the index.
    App().ShowView(EViewResults);
    Pump();
    // The index stays at -1 although row 0 gets the focus: focusing by default does not count as a
    // selection.
    EXPECT_EQ(*GetSelectedResultIndex(), -1);
    auto* pView = Current<CResultsView>();
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(pView->GetList()->GetFocusedRow(), 0);
    EXPECT_TRUE(pView->GetList()->GetRow(0)->GetButton()->HasFocus());
}

TEST_F(SearchViews, TheResultsClearTheDetailsFlagAndLeavingThemHidesItemsZeroAndOne)
{
    LoadResults(TrackListReply(PlayableRows(2), 5), 0);
    *GetDetailsExpandedFlag() = 1;
    ShowResults();
    EXPECT_EQ(*GetDetailsExpandedFlag(), 0);
    EXPECT_TRUE(MenuItemVisible(0)) << "the first row has a preview";
    EXPECT_TRUE(MenuItemVisible(1));
    // No settings view is registered in this fixture, so the hiding must come from the results
    // view as it goes.
    App().ShowView(EViewSettings);
    Pump();
    EXPECT_FALSE(MenuItemVisible(0));
    EXPECT_FALSE(MenuItemVisible(1));
}

TEST_F(SearchViews, WithoutAResultPageTheResultsItemIsDisabled)
{
    GetResultsList()->PopPage();
    while (GetResultsList()->HasPage())
        GetResultsList()->PopPage();
    ShowResults();
    EXPECT_FALSE(MenuItemEnabled(5));
    // An empty reply still makes a page: the item depends on there being a page, not on its rows.
    LoadResults(TrackListReply({}, 0), 0);
    ShowResults();
    EXPECT_TRUE(MenuItemEnabled(5));
}

// The results open with the first row focused after a stop, upright or turned during the
// recording, and whether the home view has gone before they are built or is still awaiting
// its deletion (both switches before the queue runs) while it holds the focus beneath the
// wait popup, which was shown after its layer was set.
TEST_F(SearchViews, AfterARecordingUprightOrTurnedTheResultsOpenWithTheFirstRowFocused)
{
    struct Case {
        int32_t nAngle;
        bool bHomeGoneFirst;
    };
    for (const Case& c : { Case { 0, true }, Case { 90, true }, Case { 0, false }, Case { 90, false } }) {
        SCOPED_TRACE(testing::Message() << "angle " << c.nAngle << (c.bHomeGoneFirst ? ", home gone first" : ", home still there"));
        // The case before left the results on the screen, so each one begins with a new home view.
        App().RebuildView(EViewRecorder);
        Pump();
        auto* pHome = Current<CRecorderView>();
        ASSERT_NE(pHome, nullptr);
        TapOn(pHome->GetRecordButton()->GetButton());
        ASSERT_TRUE(pHome->IsRecordingLook());
        // The fake recorder exists only once the tap has started the upload, so this cannot move
        // up. Progress is in hundredths: 1260 is 12.6.
        Search().m_pFake->SetProgress(1260);
        Tick(3);
        SetScreenAngle(c.nAngle);
        Pump();
        if (c.bHomeGoneFirst) {
            // TapOn pumps the queue, so the switch is complete and the home view gone before the
            // results are asked for; pHome must not be used after this.
            TapOn(pHome->GetRecordButton()->GetButton());
            ASSERT_EQ(ViewId(), EViewSearching);
        } else {
            // No Pump may follow here: the one after the results are shown has to run both
            // switches together, or this becomes the other case.
            App().ShowView(EViewSearching);
        }
        LoadResults(TrackListReply(PlayableRows(4), 4), 0);
        App().ShowView(EViewResults);
        Pump();
        auto* pView = Current<CResultsView>();
        ASSERT_NE(pView, nullptr);
        EXPECT_EQ(pView->GetList()->GetFocusedRow(), 0);
        EXPECT_TRUE(pView->GetList()->GetRow(0)->GetButton()->HasFocus());
        // The application's own record of the focus must agree with what the row's button reports.
        EXPECT_EQ(App().GetFocusedControl(), pView->GetList()->GetRow(0)->GetButton());
        if (const char* pszDir = std::getenv("VIREKO_SCREENSHOT_DIR")) {
            EXPECT_TRUE(pt::SaveScreenPng(std::string(pszDir) + "/results-after-recording-" + std::to_string(c.nAngle)
                + (c.bHomeGoneFirst ? "-home-gone" : "-home-there") + ".png"));
        }
        // Turned back before the next case, which starts upright and sets its own angle only
        // during the recording.
        SetScreenAngle(0);
        Pump();
    }
}

} // namespace
