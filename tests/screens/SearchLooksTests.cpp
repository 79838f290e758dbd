// What the search's screens look like with the program's own pictures, strings and fonts,
// upright and turned: the home view at rest and recording, the searching view, and the
// results with a preview playing, and the German results' title button. With
// VIREKO_SCREENSHOT_DIR set each screen is saved there as a PNG
// (search-<size>-<state>.png) to be looked at.

#include "shell/Resources.h"
#include "tests/screens/SearchScreensTesting.h"

#include <cstdlib>

using namespace searchtest;

namespace {

class SearchLooks : public SearchScreensTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        SearchScreensTest::SetUp();
        pt::SetDeviceSetting("SCREEN_SIZE", std::string(GetParam()));
        Start();
        App().m_bPlayerDoubles = true;
    }
    void Save(const std::string& state)
    {
        Pump();
        if (const char* pszDir = std::getenv("VIREKO_SCREENSHOT_DIR")) {
            EXPECT_TRUE(pt::SaveScreenPng(std::string(pszDir) + "/search-" + GetParam() + "-" + state + ".png"));
        }
    }
    // The screen's pixels inside the control's rectangle, row after row.
    static std::vector<uint16_t> Pixels(CControl* pControl)
    {
        RECT const rc = pControl->GetScreenRect();
        std::vector<uint16_t> pixels;
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x)
                pixels.push_back(pt::ScreenPixel(x, y));
        return pixels;
    }
    // The view built afresh in the skin, its pictures loaded again.
    template <class TView>
    TView* InSkin(int32_t nSkin, int32_t nViewId)
    {
        *GetThemeSetting() = nSkin;
        UpdateImageOrientation();
        ClearImageCaches();
        App().RebuildView(nViewId);
        Pump();
        return Current<TView>();
    }
    static bool AllOne(const std::vector<uint16_t>& pixels)
    {
        return std::all_of(pixels.begin(), pixels.end(), [&](uint16_t p) { return p == pixels.front(); });
    }
};

TEST_P(SearchLooks, TheHomeViewRecordingSearchingAndTheResultsWithAPreviewPlaying)
{
    auto* pHome = Current<CRecorderView>();
    ASSERT_NE(pHome, nullptr);
    Save("rest");
    // Something is drawn on the record button, the tabs and the heading.
    EXPECT_FALSE(AllOne(Pixels(pHome->GetRecordButton()->GetButton())));
    EXPECT_FALSE(AllOne(Pixels(pHome->GetSingTab())));
    EXPECT_FALSE(AllOne(Pixels(pHome->GetModeLabel())));

    TapOn(pHome->GetRecordButton()->GetButton());
    ASSERT_TRUE(pHome->IsRecordingLook());
    Search().m_pFake->SetProgress(1260);
    Tick(3);
    Save("recording");
    EXPECT_FALSE(AllOne(Pixels(pHome->GetProgressBar())));
    EXPECT_FALSE(AllOne(Pixels(pHome->GetElapsedLabel())));

    TapOn(pHome->GetRecordButton()->GetButton());
    auto* pSearching = Current<CSearchingView>();
    ASSERT_NE(pSearching, nullptr);
    Tick(12);
    Save("searching");
    EXPECT_FALSE(AllOne(Pixels(pSearching->GetAnimation())));
    EXPECT_FALSE(AllOne(Pixels(pSearching->GetWaitText())));

    std::vector<ReplyRow> rows = PlayableRows(6);
    rows[0].m_strName = "Bohemian Rhapsody";
    rows[1].m_strName = "A title much too long for one row of the list, so that it scrolls";
    rows[2].m_strPreviewUrl.clear();
    LoadResults(TrackListReply(rows, 24), 0);
    App().ShowView(EViewResults);
    Pump();
    auto* pResults = Current<CResultsView>();
    ASSERT_NE(pResults, nullptr);
    CTrackListPanel* pList = pResults->GetList();
    TapOn(pList->GetRow(1)->GetPreviewButton());
    ASSERT_EQ(pList->GetPlayingRow(), 1);
    App().CurrentDouble()->m_nDuration = 30;
    App().CurrentDouble()->m_nPosition = 11;
    Tick(14);
    Save("results");
    EXPECT_FALSE(AllOne(Pixels(pList->GetRow(1)->GetProgressBar())));
    EXPECT_FALSE(AllOne(Pixels(pList->GetRow(0)->GetTitle())));
}

// The waveform picture above the record button fills its box in both skins: fitted into a
// box of another shape it would stand between opaque white bars, and the picture itself
// has no opaque white.
TEST_P(SearchLooks, TheHomeViewsWaveformFillsItsBoxInBothSkins)
{
    for (int32_t nSkin : { 0, 1 }) {
        SCOPED_TRACE(nSkin);
        auto* pHome = InSkin<CRecorderView>(nSkin, HOME_VIEW_ID);
        ASSERT_NE(pHome, nullptr);
        ASSERT_TRUE(pHome->GetSidePicture()->IsSelfVisible());
        Save("rest-skin" + std::to_string(nSkin));
        std::vector<uint16_t> const pixels = Pixels(pHome->GetSidePicture());
        ASSERT_FALSE(pixels.empty());
        EXPECT_FALSE(AllOne(pixels));
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), uint16_t { 0xffff }), 0); // white in RGB 565
    }
}

// In German the results' title button reads "Sprache", wider than the box inside the
// button's rim though narrower than the button: it must scroll, or it stands cut. Over a
// few seconds the button's pixels change, in both skins.
class GermanResultsLooks : public SearchLooks {
protected:
    void SetUp() override
    {
        pt::SetDeviceSetting("UI_LANGUAGE", std::string("0x0407"));
        SearchLooks::SetUp();
    }
};

// "Sprache" once stood cut, wider than the box inside the rim and narrower than the button:
// the button now takes the width its caption needs, and the word stands whole inside the
// rim, at rest, in both skins.
TEST_P(GermanResultsLooks, TheTitleButtonHoldsItsWholeCaptionInBothSkins)
{
    LoadResults(TrackListReply(PlayableRows(3), 3), 0);
    for (int32_t nSkin : { 0, 1 }) {
        SCOPED_TRACE(nSkin);
        auto* pResults = InSkin<CResultsView>(nSkin, EViewResults);
        ASSERT_NE(pResults, nullptr);
        CtlButton* pButton = pResults->GetCaption()->GetRightButton();
        CtlLabel* pText = pButton->GetFirstText();
        ASSERT_TRUE(pButton->IsSelfVisible());
        ASSERT_EQ(pText->GetText(), u"Sprache");
        Save("results-de-skin" + std::to_string(nSkin));
        std::vector<uint16_t> const first = Pixels(pButton);
        bool bChanged = false;
        for (int i = 0; i < 30 && !bChanged; ++i) {
            Tick();
            bChanged = Pixels(pButton) != first;
        }
        Save("results-de-skin" + std::to_string(nSkin) + "-later");
        EXPECT_FALSE(bChanged);
        EXPECT_LE(pText->GetMeasuredWidth(), RectWidth(pText->GetInnerRect()));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, GermanResultsLooks, ::testing::Values("480x800", "800x480"),
    [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param[0] == '4' ? "Portrait" : "Landscape"); });

INSTANTIATE_TEST_SUITE_P(Sizes, SearchLooks, ::testing::Values("480x800", "800x480"),
    [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param[0] == '4' ? "Portrait" : "Landscape"); });

} // namespace
