// The track list on the application object with preview players whose state the test
// sets: playing, pausing and moving the focus; the row looks; an empty reply; the preview
// column under isPreview; a row that has only a matched part; leaving the results; opening
// rows in the three modes, the item history's limit; and a list whose stored selection lies
// beyond its last row while a preview plays.

#include "audio/SoundCore.h"
#include "screens/CaptionBinder.h"
#include "layouts/ScreenLayouts.h"
#include "shell/Resources.h"
#include "tests/screens/SearchScreensTesting.h"

#include <list>

using namespace searchtest;

namespace {

class TrackList : public SearchScreensTest {
protected:
    void SetUp() override
    {
        SearchScreensTest::SetUp();
        Start();
        App().m_bPlayerDoubles = true;
    }
    CTrackListPanel* ShowResults(const std::vector<ReplyRow>& rows, int nTotal = 0)
    {
        LoadResults(TrackListReply(rows, nTotal ? nTotal : static_cast<int>(rows.size())), 0);
        App().RebuildView(EViewResults);
        Pump();
        auto* pView = Current<CResultsView>();
        return pView ? pView->GetList() : nullptr;
    }
    // The players opened and closed since the last call.
    std::vector<std::string> TakePlayers()
    {
        std::vector<std::string> log;
        log.swap(App().m_playerLog);
        return log;
    }
    static std::string Stream(int nRow, char kind = 'p')
    {
        return "open stream http://svc/previews/" + std::string(1, kind) + std::to_string(nRow) + ".mp3";
    }
    static std::string Closed(int nRow, char kind = 'p')
    {
        return "close stream http://svc/previews/" + std::string(1, kind) + std::to_string(nRow) + ".mp3";
    }
    // What the player posts when it changes on its own.
    void PlayerEvent(int32_t nEvent)
    {
        CPlayerStateMessage::PostNew(nEvent);
        Pump();
    }
    static int32_t Images(CTrackRowHolder* pRow) { return pRow->GetPreviewButton()->GetNormalImage(); }
    static int32_t Pressed(CTrackRowHolder* pRow) { return pRow->GetPreviewButton()->GetPressedImage(); }
};

TEST_F(TrackList, PlayPauseMoveTheFocusPlayAgainAndStopByTheSameButton)
{
    CTrackListPanel* pList = ShowResults(PlayableRows(3));
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(pList->GetFocusedRow(), 0);
    EXPECT_EQ(Images(pList->GetRow(0)), 190);
    EXPECT_EQ(Pressed(pList->GetRow(0)), 192);

    TapOn(pList->GetRow(0)->GetPreviewButton());
    EXPECT_EQ(TakePlayers(), (std::vector<std::string> { Stream(0) }));
    EXPECT_EQ(pList->GetPlayingRow(), 0);
    EXPECT_EQ(Images(pList->GetRow(0)), 193);
    EXPECT_EQ(Pressed(pList->GetRow(0)), 194);
    EXPECT_TRUE(pList->GetRow(0)->GetProgressBar()->IsSelfVisible());
    EXPECT_TRUE(pList->GetRow(0)->GetTitle()->IsMarqueeEnabled());
    EXPECT_EQ(GetUserModel()->GetPreviewKind(), EPreviewTrack);

    // The bar: duration against position, 1000 while the duration is unknown.
    App().CurrentDouble()->m_nDuration = 30;
    App().CurrentDouble()->m_nPosition = 12;
    Tick();
    EXPECT_EQ(pList->GetRow(0)->GetProgressBar()->GetPage(), 40);
    App().CurrentDouble()->m_nDuration = -1;
    App().CurrentDouble()->m_nPosition = 500;
    Tick();
    EXPECT_EQ(pList->GetRow(0)->GetProgressBar()->GetPage(), 50);
    App().CurrentDouble()->m_nDuration = 30;
    App().CurrentDouble()->m_nPosition = 45;
    Tick();
    EXPECT_EQ(pList->GetRow(0)->GetProgressBar()->GetPage(), 100) << "never beyond the duration";

    // A pause of the focused row keeps the player and remembers the row.
    App().PausePreview();
    PlayerEvent(ESoundPaused);
    EXPECT_EQ(pList->GetPlayingRow(), -1);
    EXPECT_EQ(pList->GetPausedRow(), 0);
    EXPECT_EQ(Images(pList->GetRow(0)), 190);
    EXPECT_FALSE(pList->GetRow(0)->GetProgressBar()->IsSelfVisible());
    EXPECT_EQ(TakePlayers(), (std::vector<std::string> { "pause stream http://svc/previews/p0.mp3" }));

    // The focus moves on: the paused preview stops.
    pList->GetRow(1)->GetButton()->SetFocus();
    Pump();
    EXPECT_EQ(pList->GetFocusedRow(), 1);
    EXPECT_EQ(TakePlayers(), (std::vector<std::string> { Closed(0) }));

    // Play again: the newly focused row from its start.
    App().TogglePreview();
    Pump();
    std::vector<std::string> const players = TakePlayers();
    ASSERT_FALSE(players.empty());
    EXPECT_EQ(players.back(), Stream(1));
    EXPECT_EQ(pList->GetPlayingRow(), 1);
    EXPECT_EQ(pList->GetPausedRow(), -1);
    EXPECT_EQ(Images(pList->GetRow(1)), 193);

    // The playing row's own button stops it.
    TapOn(pList->GetRow(1)->GetPreviewButton());
    EXPECT_EQ(TakePlayers(), (std::vector<std::string> { Closed(1) }));
    EXPECT_EQ(pList->GetPlayingRow(), -1);
    EXPECT_EQ(Images(pList->GetRow(1)), 190);
    EXPECT_EQ(App().GetPreviewState(), EPreviewNone);
}

TEST_F(TrackList, AnotherRowsButtonStopsThePlayingRowAndPlaysItsOwn)
{
    CTrackListPanel* pList = ShowResults(PlayableRows(3));
    TapOn(pList->GetRow(0)->GetPreviewButton());
    TakePlayers();
    TapOn(pList->GetRow(2)->GetPreviewButton());
    std::vector<std::string> const players = TakePlayers();
    ASSERT_FALSE(players.empty());
    EXPECT_EQ(players.front(), Closed(0));
    EXPECT_EQ(players.back(), Stream(2));
    EXPECT_EQ(pList->GetPlayingRow(), 2);
    EXPECT_EQ(pList->GetFocusedRow(), 2);
    EXPECT_EQ(Images(pList->GetRow(0)), 190);
    EXPECT_FALSE(pList->GetRow(0)->GetProgressBar()->IsSelfVisible());
}

// A tap on the preview button shows the pressed picture while the pen is down; once the
// tap has played or stopped the row, the button shows the look of the row's new state at
// rest: the stop picture, then the play picture pixel for pixel as before the preview.
TEST_F(TrackList, AfterATapThatPlaysOrStopsThePreviewButtonRestsInTheRowsNewLook)
{
    CTrackListPanel* pList = ShowResults(PlayableRows(3));
    ASSERT_NE(pList, nullptr);
    CBackButton* pButton = pList->GetRow(0)->GetPreviewButton();
    RECT const rc = pButton->GetScreenRect();
    std::vector<uint16_t> const atRest = pt::ScreenPixels(rc);
    struct Tap {
        const char* pszWhat;
        int32_t nPlayingRow;
        int32_t nPicture;
    } const taps[] = { { "play", 0, CTrackListPanel::PLAYING_IMAGE }, { "stop", -1, CTrackListPanel::PREVIEW_IMAGE } };
    for (const Tap& tap : taps) {
        SCOPED_TRACE(tap.pszWhat);
        TapOn(pButton);
        ASSERT_EQ(pList->GetPlayingRow(), tap.nPlayingRow);
        EXPECT_FALSE(pButton->IsPressedLook());
        EXPECT_EQ(pButton->GetPictureId(), tap.nPicture);
    }
    Pump();
    EXPECT_TRUE(pt::ScreenPixels(rc) == atRest) << "the play picture as before the preview";
}

TEST_F(TrackList, AnEmptyReplyShowsOnlyTheEmptyTextAndTakesNoFocus)
{
    CTrackListPanel* pList = ShowResults({}, 0);
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(pList->GetRowCount(), 0);
    EXPECT_TRUE(pList->GetEmptyLabel()->IsVisible());
    EXPECT_EQ(pList->GetEmptyLabel()->GetText(), GetResourceString(60));
    EXPECT_FALSE(pList->GetScrollPanel()->IsVisible());
    EXPECT_FALSE(pList->IsEnabled());
    CControl* pFocused = App().GetFocusedControl();
    EXPECT_TRUE(pFocused == nullptr || !pFocused->IsDescendantOf(pList));
    EXPECT_EQ(pList->GetFocusedRow(), -1);
    EXPECT_FALSE(MenuItemVisible(0));
    // The text lies across the middle of the list, 3/64 of the longer side (37.5 px) high.
    RECT const rcList = pList->GetScreenRect();
    RECT const rcText = pList->GetEmptyLabel()->GetScreenRect();
    EXPECT_EQ(rcText.left, rcList.left);
    EXPECT_EQ(rcText.right, rcList.right);
    EXPECT_NEAR((rcText.top + rcText.bottom) / 2.0, (rcList.top + rcList.bottom) / 2.0, 1.0);
    EXPECT_NEAR(RectHeight(rcText), 37.5, 1.0);
}

TEST_F(TrackList, WithPreviewsSwitchedOffTheResultsRowsHaveNoPreviewColumn)
{
    for (DWORD nSwitch : { 1u, 0u }) {
        SCOPED_TRACE(nSwitch);
        SetIsPreview(nSwitch);
        CTrackListPanel* pList = ShowResults(PlayableRows(2));
        ASSERT_NE(pList, nullptr);
        CLayoutNode* pPreview = FindLayoutElement(pList->GetRow(0)->GetButton()->GetContentLayout(), 20, -1);
        ASSERT_NE(pPreview, nullptr);
        RECT const rcButton = pList->GetRow(0)->GetPreviewButton()->GetRect();
        if (nSwitch)
            EXPECT_GT(RectWidth(rcButton), 0);
        else
            EXPECT_EQ(RectWidth(GetLayoutBounds(pPreview)), 0);
    }
    SetIsPreview(1);
}

TEST_F(TrackList, ARowWithoutAPreviewShowsTheNoPreviewPictureAndTheMenuPlaysItsMatchedPart)
{
    std::vector<ReplyRow> rows = PlayableRows(2);
    rows[0].m_strPreviewUrl.clear();
    CTrackListPanel* pList = ShowResults(rows);
    ASSERT_NE(pList, nullptr);
    CBackButton* pButton = pList->GetRow(0)->GetPreviewButton();
    EXPECT_EQ(pButton->GetNormalImage(), 191);
    EXPECT_EQ(pButton->GetFocusedImage(), 191);
    EXPECT_EQ(pButton->GetPressedImage(), 191);
    EXPECT_TRUE(pButton->GetClickHandler().IsEmpty());
    EXPECT_EQ(GetUserModel()->GetPreviewKind(), EPreviewMatchedPart);
    EXPECT_TRUE(MenuItemVisible(0));
    TapOn(pButton);
    EXPECT_TRUE(TakePlayers().empty());
    // The menu's play item plays what the item holds: the matched part.
    CDelegate play = FindMenuItem(App().GetMainMenu(), 0)->m_callback;
    play.Invoke();
    Pump();
    EXPECT_EQ(TakePlayers(), (std::vector<std::string> { Stream(0, 'm') }));

    // Neither a preview nor a matched part: nothing for the menu.
    rows[0].m_strMatchedUrl.clear();
    ShowResults(rows);
    EXPECT_FALSE(MenuItemVisible(0));
}

TEST_F(TrackList, LeavingTheResultsWhilePlayingKeepsThePreviewAndStoresThePlayingRow)
{
    CTrackListPanel* pList = ShowResults(PlayableRows(3));
    TapOn(pList->GetRow(2)->GetPreviewButton());
    TakePlayers();
    App().ShowView(EViewSettings);
    Pump();
    EXPECT_EQ(*GetSelectedResultIndex(), 2);
    EXPECT_TRUE(TakePlayers().empty()) << "still playing";
    EXPECT_EQ(App().GetPreviewState(), EPreviewPlaying);

    // Back: row 2 shows the playing look again; leaving with nothing playing keeps the
    // focused row and stops the preview.
    App().ShowView(EViewResults);
    Pump();
    pList = Current<CResultsView>()->GetList();
    EXPECT_EQ(pList->GetFocusedRow(), 2);
    EXPECT_EQ(pList->GetPlayingRow(), 2);
    TapOn(pList->GetRow(2)->GetPreviewButton());
    pList->GetRow(1)->GetButton()->SetFocus();
    TakePlayers();
    App().ShowView(EViewSettings);
    Pump();
    EXPECT_EQ(*GetSelectedResultIndex(), 1);
}

TEST_F(TrackList, TappingAResultOpensView13AndThePlayingRowGoesOnPlaying)
{
    CTrackListPanel* pList = ShowResults(PlayableRows(3));
    TapOn(pList->GetRow(1)->GetPreviewButton());
    TakePlayers();
    TapOn(pList->GetRow(1)->GetButton());
    EXPECT_EQ(ViewId(), EViewRecordingDetails);
    EXPECT_TRUE(TakePlayers().empty());
    EXPECT_EQ(*GetSelectedResultIndex(), 1);
    EXPECT_EQ(GetUserModel()->GetTrackName(), u"Track 1");
    EXPECT_EQ(GetUserModel()->GetUserName(), u"singer");
    EXPECT_EQ(App().GetHistory().ViewIds(), (std::list<int32_t> { EViewResults }));
    // Back stops the preview and shows the results again, row 1 focused.
    App().GoBack();
    Pump();
    EXPECT_EQ(TakePlayers(), (std::vector<std::string> { Closed(1) }));
    ASSERT_EQ(ViewId(), EViewResults);
    EXPECT_EQ(Current<CResultsView>()->GetList()->GetFocusedRow(), 1);
}

TEST_F(TrackList, TappingAnotherRowThanThePlayingOneStopsItAndAnOtherSearchModeOpensNothing)
{
    CTrackListPanel* pList = ShowResults(PlayableRows(3));
    TapOn(pList->GetRow(0)->GetPreviewButton());
    TakePlayers();
    *GetLastSearchMode() = 2;
    TapOn(pList->GetRow(2)->GetButton());
    EXPECT_EQ(TakePlayers(), (std::vector<std::string> { Closed(0) }));
    EXPECT_EQ(ViewId(), EViewResults);
    *GetLastSearchMode() = 1;
    TapOn(pList->GetRow(2)->GetButton());
    EXPECT_EQ(ViewId(), EViewRecordingDetails);
}

TEST_F(TrackList, ADragOnTheRowsScrollsTheListAndOpensNothing)
{
    CTrackListPanel* pList = ShowResults(PlayableRows(12));
    CtlScrollPanel* pScroll = pList->GetScrollPanel();
    EXPECT_EQ(pScroll->GetScrollOffset(), 0);
    RECT const rc = pList->GetRow(2)->GetButton()->GetScreenRect();
    int const x = (rc.left + rc.right) / 2 - 60;
    int y = (rc.top + rc.bottom) / 2;
    pt::PenDown(x, y);
    Pump();
    for (int i = 0; i < 10; ++i) {
        y -= 20;
        pt::PenMove(x, y);
        Pump();
    }
    pt::PenUp(x, y);
    Pump();
    EXPECT_GT(pScroll->GetScrollOffset(), 100);
    EXPECT_EQ(ViewId(), EViewResults);
    EXPECT_TRUE(TakePlayers().empty());
}

// A stored selection beyond the last row leaves no row focused. With a preview under way
// the list's first refresh copies "the focused row": there is none, so the current item
// stays as it was (the reader was read out of range before).
TEST_F(TrackList, ASelectionBeyondTheLastRowFocusesNothingAndCopiesNothingWhileAPreviewPlays)
{
    CUserModel* pUsers = GetUserModel();
    pUsers->SetTrackName(u"Before");
    pUsers->SetTrackPreviewUrl(u"http://svc/previews/before.mp3");
    pUsers->SetPreviewKind(EPreviewTrack);
    App().StartPreview();
    ASSERT_EQ(App().GetPreviewState(), EPreviewPlaying);
    *GetSelectedResultIndex() = 5;
    LoadResults(TrackListReply(PlayableRows(3), 3), 0);
    App().RebuildView(EViewResults);
    Pump();
    CTrackListPanel* pList = Current<CResultsView>()->GetList();
    EXPECT_EQ(pList->GetFocusedRow(), -1);
    EXPECT_EQ(pList->GetPlayingRow(), -1);
    EXPECT_EQ(pUsers->GetTrackName(), u"Before");
    EXPECT_EQ(pUsers->GetTrackPreviewUrl(), u"http://svc/previews/before.mp3");
    EXPECT_FALSE(MenuItemVisible(0));
    pList->CopyRowToItem(-1);
    pList->CopyRowToItem(3);
    EXPECT_EQ(pUsers->GetTrackName(), u"Before");
}

// ---------------------------------------------------------------------------------------
// Modes 1 and 2: a user's recordings and playlist, in a panel of the test's own that
// outlives the view switches.

class UserTrackList : public TrackList {
protected:
    // The list of the mode over the user's reply.
    CTrackListPanel* MakeList(int32_t nMode, const std::vector<ReplyRow>& rows, int nTotal)
    {
        DropList();
        if (!m_pHost) {
            m_pHost = CtlPanel::Create(&App());
            m_pHost->SetWindowRect(RECT { 0, 0, 480, 748 });
        }
        CUserModel* pUsers = GetUserModel();
        pUsers->SelectUser(u"maria");
        CReplyReader* pReply = nMode == 1 ? pUsers->GetRecordingsReply() : pUsers->GetPlaylistReply();
        pReply->Reparse(TrackListReply(rows, nTotal).c_str());
        m_caption = new CCaptionBinder;
        BuildTitleBar(m_caption.Get(), m_pHost, 0);
        m_pList = CTrackListPanel::Create(m_pHost, pReply, nMode, m_caption.Get());
        m_pList->SetWindowRect(RECT { 0, 75, 480, 748 });
        Pump();
        return m_pList;
    }
    void DropList()
    {
        m_caption = nullptr;
        delete m_pList;
        m_pList = nullptr;
    }
    void TearDown() override
    {
        DropList();
        delete m_pHost;
        TrackList::TearDown();
    }
    CtlPanel* m_pHost { nullptr };
    CRefPtr<CCaptionBinder> m_caption;
    CTrackListPanel* m_pList { nullptr };
};

TEST_F(UserTrackList, TheTitlesNameTheUserAndTheTotalAndThePreviewColumnAlwaysShows)
{
    SetIsPreview(0);
    CTrackListPanel* pList = MakeList(1, PlayableRows(2), 42);
    EXPECT_EQ(pList->GetTitle(), u"maria's recordings (42)");
    EXPECT_EQ(m_caption->GetTitle()->GetText(), u"maria's recordings (42)");
    EXPECT_GT(RectWidth(pList->GetRow(0)->GetPreviewButton()->GetRect()), 0);
    SetIsPreview(1);
    pList = MakeList(2, PlayableRows(1), 7);
    EXPECT_EQ(pList->GetTitle(), u"maria's playlist (7)");
}

TEST_F(UserTrackList, ARecordingsPreviewIsTheFullRecording)
{
    std::vector<ReplyRow> rows = PlayableRows(2);
    rows[1].m_strFullUrl.clear();
    CTrackListPanel* pList = MakeList(1, rows, 2);
    EXPECT_EQ(GetUserModel()->GetPreviewKind(), EPreviewFullRecording);
    EXPECT_FALSE(MenuItemVisible(0)) << "only the results have the play item";
    EXPECT_EQ(Images(pList->GetRow(1)), 191);
    TapOn(pList->GetRow(0)->GetPreviewButton());
    EXPECT_EQ(TakePlayers(), (std::vector<std::string> { Stream(0, 'f') }));
    EXPECT_EQ(pList->GetPlayingRow(), 0);
}

TEST_F(UserTrackList, AtSixteenItemsARowStillOpensAndAtSeventeenMessage49Shows)
{
    CUserModel* pUsers = GetUserModel();
    // The list pushes one more item: 15 before it makes 16.
    for (int i = 0; i < 15; ++i)
        pUsers->PushItem();
    CTrackListPanel* pList = MakeList(1, PlayableRows(2), 2);
    ASSERT_EQ(pUsers->GetHistoryDepth(), 16);
    TapOn(pList->GetRow(1)->GetButton());
    EXPECT_EQ(ViewId(), EViewTrackDetails);
    EXPECT_TRUE(App().m_messages.empty());
    EXPECT_EQ(App().GetHistory().ViewIds(), (std::list<int32_t> { EViewUserRecordings }));
    EXPECT_EQ(pUsers->GetPreviewKind(), EPreviewFullRecording);
    EXPECT_FALSE(pList->IsActive());
    // Back pops the item the list pushed.
    App().GoBack();
    Pump();
    EXPECT_EQ(pUsers->GetHistoryDepth(), 15);
}

TEST_F(UserTrackList, AtSeventeenItemsARowShowsMessage49AndStays)
{
    CUserModel* pUsers = GetUserModel();
    for (int i = 0; i < 16; ++i)
        pUsers->PushItem();
    CTrackListPanel* pList = MakeList(2, PlayableRows(2), 2);
    ASSERT_EQ(pUsers->GetHistoryDepth(), 17);
    int32_t const nView = ViewId();
    TapOn(pList->GetRow(0)->GetButton());
    EXPECT_EQ(App().m_messages, (std::vector<std::string> { "49/152" }));
    EXPECT_EQ(ViewId(), nView);
    EXPECT_TRUE(pList->IsActive());
}

TEST_F(UserTrackList, LeavingStoresTheFocusedRowAsTheModesSelection)
{
    CTrackListPanel* pList = MakeList(2, PlayableRows(3), 3);
    pList->GetRow(2)->GetButton()->SetFocus();
    Pump();
    pList->OnViewHidden();
    EXPECT_EQ(GetUserModel()->GetPlaylistSelection(), 2);
}

} // namespace
