// The home view on the application object with a recorder whose progress the test sets:
// the elapsed and maximum times and the bar, the stop's gates, the recorder's states, the
// cancel's triggers, the arrows, the side picture in landscape and a start that leaves no
// recorder. Expected values are the view's rules worked by hand.

#include "controls/DeviceServices.h"
#include "service/Settings.h"
#include "shell/Resources.h"
#include "tests/screens/SearchScreensTesting.h"

#include <functional>
#include <list>

using namespace searchtest;

namespace {

// Each test drives the view through posted messages and taps: SetProgress on the fake only stores
// a value, and the labels and the bar follow at the next Tick. A posted message needs a Pump
// before its effect can be checked.
class RecorderView : public SearchScreensTest {
protected:
    void StartHome(const char* pszScreen = "480x800")
    {
        // The size has to be stored before Start, so that the program comes up on that screen and
        // the view takes its upright or turned layout from it.
        pt::SetDeviceSetting("SCREEN_SIZE", std::string(pszScreen));
        Start();
        m_pView = Current<CRecorderView>();
        ASSERT_NE(m_pView, nullptr);
        // Empties the log, so that a line found later was written by the test's own steps and not
        // by the start.
        TakeLog();
    }
    CtlAdvButton* RecordButton() { return m_pView->GetRecordButton()->GetButton(); }
    // The user taps record; the fake recorder is the one the view reads.
    void Record()
    {
        TapOn(RecordButton());
        ASSERT_TRUE(m_pView->IsRecordingLook());
    }
    // Three seconds recorded and the stop tapped: the searching view waits for the reply.
    void RecordUntilSearching()
    {
        // Two ticks and 3.00 seconds pass both of the stop's gates, which want at least two ticks
        // and more than 1.00 second; with less the tap would be ignored and the home view would
        // stay.
        Record();
        Tick(2);
        Fake()->SetProgress(300);
        TapOn(RecordButton());
    }
    // The search object holds the fake, so it is asked for again at each use and no pointer is
    // kept from one recording to the next.
    CFakeRecorder* Fake() { return Search().m_pFake.get(); }
    std::u16string Elapsed() { return m_pView->GetElapsedLabel()->GetText(); }
    std::u16string Maximum() { return m_pView->GetMaximumLabel()->GetText(); }
    int32_t Page() { return m_pView->GetProgressBar()->GetPage(); }
    // Compares the picture objects by address, not by pixels, so it relies on the resource lookup
    // giving the same object for the same id each time.
    static bool ShowsIcon(CtlButton* pTab, int32_t nImageId)
    {
        return pTab->GetIcon()->GetSourcePicture() == GetResourceImage(nImageId, SCALE_NATURAL, RECT {}).Get();
    }

    // Set by StartHome and not refreshed by the other helpers. A test that leaves the home view
    // and comes back has to fetch it again before using it.
    CRecorderView* m_pView { nullptr };
};

TEST_F(RecorderView, TheElapsedTimeRoundsUpOnlyAboveFiftyHundredthsAndTheBarFillsInThirtieths)
{
    StartHome();
    Record();
    EXPECT_EQ(Elapsed(), u"00:00");
    EXPECT_EQ(Maximum(), u"00:30");
    EXPECT_EQ(Page(), 0);
    // Seconds S = P / 100, one more when P mod 100 exceeds 50; the page is S x 100 / 30.
    struct Case {
        DWORD nProgress;
        const char16_t* pszElapsed;
        int32_t nPage;
    };
    // Worked through: 1550 leaves a remainder of exactly 50, so it stays 15 seconds and the page
    // is 1500 / 30 = 50. 2950 stays 29, and 2900 / 30 = 96.67 is cut to 96; one hundredth more
    // makes it 30 seconds and a full bar.
    for (const Case& c : { Case { 49, u"00:00", 0 }, Case { 51, u"00:01", 3 }, Case { 149, u"00:01", 3 },
             Case { 150, u"00:01", 3 }, Case { 151, u"00:02", 6 }, Case { 1550, u"00:15", 50 },
             Case { 2950, u"00:29", 96 }, Case { 2951, u"00:30", 100 } }) {
        SCOPED_TRACE(c.nProgress);
        Fake()->SetProgress(c.nProgress);
        Tick();
        EXPECT_EQ(Elapsed(), c.pszElapsed);
        EXPECT_EQ(Page(), c.nPage);
    }
    // Each of the eight cases sent one tick, and the counter began at 0 with the recording.
    EXPECT_EQ(m_pView->GetTickCounter(), 8);
}

// The functions are static, so no home view is started. 6050 and 6051 lie on the two sides of the
// rounding edge: 50 hundredths are dropped, 51 count as a whole second.
TEST_F(RecorderView, TimesAreMinutesAndSecondsOfTwoDigits)
{
    EXPECT_EQ(CRecorderView::FormatTime(0), u"00:00");
    EXPECT_EQ(CRecorderView::FormatTime(59), u"00:59");
    EXPECT_EQ(CRecorderView::FormatTime(61), u"01:01");
    EXPECT_EQ(CRecorderView::FormatTime(600), u"10:00");
    EXPECT_EQ(CRecorderView::SecondsOf(6050), 60);
    EXPECT_EQ(CRecorderView::SecondsOf(6051), 61);
}

TEST_F(RecorderView, AGrabSearchOfTwelveSecondsShowsThemAndFillsTheBarInTwelfths)
{
    StartHome();
    // Stored before the recording starts, because the maximum shown and the bar's divisor are
    // checked right after Record.
    SetSettingDword(u"maximum_search_length", 12);
    TapOn(m_pView->GetGrabTab());
    // Mode 1 is the grab search and mode 0 the sing search; the setting is what the tabs, the
    // arrows and the soft key all change.
    EXPECT_EQ(*GetSearchModeSetting(), 1);
    Record();
    EXPECT_EQ(Maximum(), u"00:12");
    // Pages of S x 100 / 12, truncated.
    for (auto [nSeconds, nPage] : { std::pair { 1, 8 }, { 3, 25 }, { 6, 50 }, { 11, 91 }, { 12, 100 } }) {
        SCOPED_TRACE(nSeconds);
        Fake()->SetProgress(static_cast<DWORD>(nSeconds) * 100);
        Tick();
        EXPECT_EQ(Page(), nPage);
        EXPECT_EQ(Elapsed(), CRecorderView::FormatTime(nSeconds));
    }
}

// The grab limit is read through the settings' bounded reading: absent or not a number it
// is the default 20 seconds, and it never leaves 5 to 30, so the bar never gets a content
// of 0 (which showed 00:00 and divided by nothing).
TEST_F(RecorderView, AGrabLimitThatIsAbsentOrOutOfRangeStillGivesTheBarSeconds)
{
    StartHome();
    TapOn(m_pView->GetGrabTab());
    struct Case {
        const char* pszName;
        std::function<void()> store;
        const char16_t* pszMaximum;
        int32_t nPageAtFiveSeconds;
    };
    // Five seconds against each limit: 500 / 20 = 25, 500 / 5 = 100 and 500 / 30 = 16.67, cut to
    // 16. Zero is raised to the lower bound of 5 and does not fall back to the default, while 45
    // is lowered to 30.
    std::vector<Case> const cases {
        { "not a number", [] { SetSettingString(u"maximum_search_length", u"twelve"); }, u"00:20", 25 },
        { "zero", [] { SetSettingDword(u"maximum_search_length", 0); }, u"00:05", 100 },
        { "too long", [] { SetSettingDword(u"maximum_search_length", 45); }, u"00:30", 16 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // The setting changes between recordings on the same view, so the limit must be read
        // afresh for each recording and not kept from the first.
        c.store();
        Record();
        EXPECT_EQ(Maximum(), c.pszMaximum);
        Fake()->SetProgress(500);
        Tick();
        EXPECT_EQ(Page(), c.nPageAtFiveSeconds);
        // Ends this recording so that the next round's tap on the button starts one instead of
        // asking for a stop. The grab mode outlives the cancel, so the tab is tapped only once,
        // before the loop.
        CFakeRecorder::Post(ERecorderCancelled);
        Pump();
    }
}

TEST_F(RecorderView, AStopAtOneSecondOrWithinTwoTicksIsIgnored)
{
    StartHome();
    Record();
    // The gates are tried one at a time: first 5.00 seconds with a single tick, then two ticks
    // with exactly 1.00 second. Each time only one condition is missing, so neither can hide the
    // other.
    Fake()->SetProgress(500);
    Tick();
    TapOn(RecordButton());
    EXPECT_EQ(ViewId(), EViewRecorder) << "one tick";
    Tick();
    Fake()->SetProgress(100);
    TapOn(RecordButton());
    EXPECT_EQ(ViewId(), EViewRecorder) << "1.00 seconds";
    EXPECT_EQ(Fake()->m_nStops, 0);
    EXPECT_TRUE(m_pView->IsRecordingLook());

    // One hundredth above the limit is enough, with the tick counter still at two.
    Fake()->SetProgress(101);
    TakeLog();
    TapOn(RecordButton());
    EXPECT_EQ(ViewId(), EViewSearching);
    ASSERT_NE(Fake(), nullptr) << "the upload goes on after the switch";
    EXPECT_EQ(Fake()->m_nStops, 1);
    EXPECT_TRUE(Contains(TakeLog(), "[VIREKO] User stoped recorder\n"));
    // The history holds just the home view the user came from; the searching view now on screen is
    // not in it.
    EXPECT_EQ(App().GetHistory().ViewIds(), (std::list<int32_t> { EViewRecorder }));
    EXPECT_FALSE(IsBacklightHeld());
}

TEST_F(RecorderView, CaptureFinishedBeforeOneSecondStaysAndAfterItGoesToTheSearchingView)
{
    StartHome();
    Record();
    Fake()->SetProgress(80);
    CFakeRecorder::Post(ERecorderCaptureFinished);
    Pump();
    // The line is written as soon as the state arrives, even though 0.80 seconds are too short to
    // move on.
    EXPECT_TRUE(Contains(TakeLog(), "[VIREKO] User recorder completed wait for results\n"));
    EXPECT_EQ(ViewId(), EViewRecorder);
    EXPECT_TRUE(m_pView->IsRecordingLook());
    // No Tick ran in this test, so the 3 comes from the finished state itself. It lifts the
    // counter past the two-tick gate and leaves the length as the only condition, which is why
    // 1.50 seconds pass below without a tick.
    EXPECT_EQ(m_pView->GetTickCounter(), 3);

    Fake()->SetProgress(150);
    CFakeRecorder::Post(ERecorderCaptureFinished);
    Pump();
    EXPECT_EQ(ViewId(), EViewSearching);
    // One stop in all: the early finish at 0.80 seconds did not stop the recorder.
    EXPECT_EQ(Fake()->m_nStops, 1);
}

TEST_F(RecorderView, AnErrorLogsItsLineAndLeavesTheViewIdleWithTheRecorderGone)
{
    StartHome();
    Record();
    EXPECT_TRUE(IsBacklightHeld());
    // The pair is the left key, then the right key. While recording it is 0 and 15; the idle view
    // in sing mode puts back 16 and 14.
    EXPECT_EQ(Search().SoftKeys(), (std::pair<int32_t, int32_t> { 0, 15 }));
    CFakeRecorder::Post(ERecorderFailed);
    Pump();
    std::vector<std::string> const log = TakeLog();
    EXPECT_TRUE(Contains(log, "[VIREKO] User recorder error or cancel event\n"));
    EXPECT_TRUE(Contains(log, "[VIREKO] User cancel recorder\n"));
    EXPECT_EQ(Search().GetRecorder(), nullptr);
    EXPECT_FALSE(m_pView->IsRecordingLook());
    EXPECT_FALSE(m_pView->GetElapsedLabel()->IsSelfVisible());
    EXPECT_FALSE(m_pView->GetProgressBar()->IsSelfVisible());
    EXPECT_TRUE(m_pView->GetRecordButton()->GetCaption()->IsSelfVisible());
    EXPECT_FALSE(m_pView->GetRecordButton()->GetSecondText()->IsSelfVisible());
    EXPECT_EQ(Search().SoftKeys(), (std::pair<int32_t, int32_t> { 16, 14 }));
    EXPECT_FALSE(IsBacklightHeld());
    // Both channels must be let go, or a late tick or state would still reach a view that has no
    // recorder.
    EXPECT_FALSE(m_pView->IsListening(CRecorderView::EListenTick));
    EXPECT_FALSE(m_pView->IsListening(CRecorderView::EListenRecorderStatus));
    // The search service says why.
    EXPECT_EQ(App().m_messages, (std::vector<std::string> { "44/152" }));
}

TEST_F(RecorderView, TheCancelKeyAndTheAbortChannelBothEndTheRecording)
{
    StartHome();
    Record();
    // Soft key 15 posts status 7.
    App().PostRecordingCancel();
    Pump();
    EXPECT_FALSE(m_pView->IsRecordingLook());
    EXPECT_EQ(Search().GetRecorder(), nullptr);

    // Recording a second time also shows that the first cancel left the view fit to start again.
    Record();
    // The view listens for an abort only while it records, so the channel is checked before and
    // after.
    EXPECT_TRUE(m_pView->IsListening(CRecorderView::EListenAbort));
    CRecordingAbortMessage::PostNew();
    Pump();
    EXPECT_FALSE(m_pView->IsRecordingLook());
    EXPECT_FALSE(m_pView->IsListening(CRecorderView::EListenAbort));
    EXPECT_TRUE(Contains(TakeLog(), "[VIREKO] User cancel recorder\n"));
}

// An incoming call ends the recording: the view shows the idle look that a cancel leaves,
// in either mode and on either screen, and the next tap starts a new recording from there.
struct CallCase {
    // Width x height. It sets the device, is compared with the system metrics and ends the test's
    // name.
    const char* pszScreen;
    int32_t nMode;
    // String id of the idle caption for the mode: 34 for grab, 32 for sing.
    int32_t nCaption;
    // The left soft key of the idle view, which depends on the mode: 17 for grab, 16 for sing. The
    // right key is 14 in both.
    int32_t nLeftKey;
    const char16_t* pszMaximum;
};

class RecorderViewCall : public RecorderView, public ::testing::WithParamInterface<CallCase> { };

TEST_P(RecorderViewCall, AnIncomingCallLeavesTheIdleLookAndATapRecordsAgain)
{
    const CallCase& c = GetParam();
    StartHome(c.pszScreen);
    // Makes sure the wanted screen is really in force; otherwise both cases could run on the same
    // size and still pass.
    ASSERT_EQ(std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" + std::to_string(GetSystemMetrics(SM_CYSCREEN)), c.pszScreen);
    if (c.nMode == 1)
        TapOn(m_pView->GetGrabTab());
    ASSERT_EQ(*GetSearchModeSetting(), c.nMode);
    Record();
    Tick(3);
    // 250 leaves a remainder of exactly 50, so the label shows 2 seconds and not 3. The recording
    // needs a time other than zero here, so that the 00:00 after the restart proves a reset.
    Fake()->SetProgress(250);
    Tick();
    ASSERT_EQ(Elapsed(), u"00:02");
    TakeLog();
    CIncomingCallMessage::PostNew(0);
    Pump();

    EXPECT_EQ(Search().GetRecorder(), nullptr);
    EXPECT_TRUE(Contains(TakeLog(), "[VIREKO] User cancel recorder\n"));
    EXPECT_FALSE(m_pView->IsRecordingLook());
    CRecordButtonHolder* pRecord = m_pView->GetRecordButton();
    EXPECT_TRUE(pRecord->GetCaption()->IsSelfVisible());
    EXPECT_EQ(pRecord->GetCaption()->GetText(), GetResourceString(c.nCaption));
    EXPECT_FALSE(pRecord->GetSecondText()->IsSelfVisible()) << "\"Recording...\"";
    EXPECT_FALSE(pRecord->GetThirdText()->IsSelfVisible()) << "\"Tap to stop\"";
    EXPECT_FALSE(m_pView->GetElapsedLabel()->IsSelfVisible());
    EXPECT_FALSE(m_pView->GetMaximumLabel()->IsSelfVisible());
    EXPECT_FALSE(m_pView->GetProgressBar()->IsSelfVisible());
    EXPECT_EQ(Search().SoftKeys(), (std::pair<int32_t, int32_t> { c.nLeftKey, 14 }));
    EXPECT_FALSE(IsBacklightHeld());
    EXPECT_FALSE(m_pView->IsListening(CRecorderView::EListenTick));
    EXPECT_FALSE(m_pView->IsListening(CRecorderView::EListenAbort));

    // The count is taken before the tap, since the recording that the call ended has already added
    // to it.
    int const nUploads = Search().m_nUploads;
    TapOn(RecordButton());
    EXPECT_EQ(Search().m_nUploads, nUploads + 1);
    EXPECT_TRUE(Contains(TakeLog(), "[VIREKO] User started recorder\n"));
    EXPECT_TRUE(m_pView->IsRecordingLook());
    EXPECT_NE(Search().GetRecorder(), nullptr);
    EXPECT_EQ(Elapsed(), u"00:00");
    EXPECT_EQ(Maximum(), c.pszMaximum);
    // Four ticks had been counted before the call. A counter carried over would let the new
    // recording pass the two-tick gate at once.
    EXPECT_EQ(m_pView->GetTickCounter(), 0);
    EXPECT_TRUE(m_pView->IsListening(CRecorderView::EListenTick));
}

INSTANTIATE_TEST_SUITE_P(Screens, RecorderViewCall,
    ::testing::Values(CallCase { "480x800", 1, 34, 17, u"00:20" }, CallCase { "240x320", 0, 32, 16, u"00:30" }),
    [](const ::testing::TestParamInfo<CallCase>& info) {
        // Gives the names GrabAt480x800 and SingAt240x320. GoogleTest accepts only letters, digits
        // and underscores here, and the names must differ.
        return std::string(info.param.nMode == 1 ? "Grab" : "Sing") + "At" + info.param.pszScreen;
    });

// A call while the search waits for its reply ends the upload: the searching view would
// wait for ever, so the home view comes back in its idle look, ready for a new recording.
TEST_F(RecorderView, AnIncomingCallWhileTheSearchWaitsBringsTheIdleHomeBack)
{
    StartHome();
    RecordUntilSearching();
    ASSERT_EQ(ViewId(), EViewSearching);
    CIncomingCallMessage::PostNew(0);
    Pump();

    EXPECT_EQ(Search().GetRecorder(), nullptr);
    ASSERT_EQ(ViewId(), EViewRecorder) << "still waiting for a reply that cannot come";
    // The pointer was taken before the program went to the searching view, so the home view now on
    // screen has to be fetched again.
    m_pView = Current<CRecorderView>();
    ASSERT_NE(m_pView, nullptr);
    EXPECT_FALSE(m_pView->IsRecordingLook());
    EXPECT_EQ(Search().SoftKeys(), (std::pair<int32_t, int32_t> { 16, 14 }));
    int const nUploads = Search().m_nUploads;
    TapOn(RecordButton());
    EXPECT_EQ(Search().m_nUploads, nUploads + 1);
    EXPECT_TRUE(m_pView->IsRecordingLook());
}

TEST_F(RecorderView, DeactivationWhileIdleKeepsTheViewIdleAndWritesItsSoftKeysAgain)
{
    StartHome();
    // Both keys are cleared first, so the pair 16 and 14 below can only come from the view writing
    // them again.
    App().SetLeftSoftKey(0);
    App().SetRightSoftKey(0);
    CActivationMessage::PostNew(0);
    Pump();
    EXPECT_TRUE(Contains(TakeLog(), "[VIREKO] User cancel recorder\n"));
    EXPECT_FALSE(m_pView->IsRecordingLook());
    EXPECT_EQ(Search().SoftKeys(), (std::pair<int32_t, int32_t> { 16, 14 }));
    // Activation changes nothing.
    App().SetLeftSoftKey(0);
    // With the left key cleared once more, a 0 that stays shows that activation, unlike
    // deactivation, does not make the view write its keys.
    CActivationMessage::PostNew(1);
    Pump();
    EXPECT_EQ(Search().SoftKeys().first, 0);
}

TEST_F(RecorderView, ArrowsSwitchTheModeOnlyWhileNoRecorderExists)
{
    StartHome();
    // The first field is 1 for a key going down and 0 for one coming up; the view acts on the
    // press and leaves the release unhandled.
    InputEvent right { 1, VK_RIGHT, 0, 0 };
    InputEvent left { 1, VK_LEFT, 0, 0 };
    InputEvent rightUp { 0, VK_RIGHT, 0, 0 };
    EXPECT_TRUE(m_pView->OnInput(&left)) << "handled though the mode stays";
    EXPECT_EQ(*GetSearchModeSetting(), 0);
    EXPECT_FALSE(m_pView->OnInput(&rightUp));
    // From the focused record button the key climbs to the view.
    pt::KeyDown(VK_RIGHT);
    Pump();
    pt::KeyUp(VK_RIGHT);
    Pump();
    EXPECT_EQ(*GetSearchModeSetting(), 1);
    EXPECT_TRUE(Contains(TakeLog(), "[VIREKO] User select Grab mode\n"));
    EXPECT_EQ(Search().SoftKeys().first, 17);

    Record();
    // While a recorder exists the view returns false, so the key counts as not handled and the
    // mode stays. After the cancel the same event is taken again.
    EXPECT_FALSE(m_pView->OnInput(&left));
    EXPECT_EQ(*GetSearchModeSetting(), 1);
    CFakeRecorder::Post(ERecorderCancelled);
    Pump();
    EXPECT_TRUE(m_pView->OnInput(&left));
    EXPECT_EQ(*GetSearchModeSetting(), 0);
    EXPECT_TRUE(m_pView->OnInput(&right));
    EXPECT_EQ(*GetSearchModeSetting(), 1);
}

TEST_F(RecorderView, EachModeHasItsIconCaptionTextsTabsAndLeftKey)
{
    StartHome();
    CtlButton* pSing = m_pView->GetSingTab();
    CtlButton* pGrab = m_pView->GetGrabTab();
    CRecordButtonHolder* pRecord = m_pView->GetRecordButton();
    EXPECT_EQ(pRecord->GetIcon()->GetPictureId(), 245);
    EXPECT_EQ(pRecord->GetCaption()->GetText(), GetResourceString(32));
    EXPECT_EQ(pRecord->GetCaption()->GetTextColor(), 0xffffebb2u);
    EXPECT_EQ(pRecord->GetSecondText()->GetText(), GetResourceString(41));
    EXPECT_EQ(pRecord->GetThirdText()->GetText(), GetResourceString(42));
    EXPECT_EQ(m_pView->GetModeLabel()->GetText(), GetResourceString(23));
    EXPECT_EQ(m_pView->GetHintLabel()->GetText(), GetResourceString(39));
    // The selected tab's skin in every set, the other tab's normal set.
    for (int32_t nPart = 0; nPart < 9; ++nPart) {
        // A skin has nine parts with ids in a row: the selected tab starts at 171 and the other at
        // 180, so part 4 is 175 on one and 184 on the other.
        EXPECT_EQ(pSing->GetNormalSet().GetPart(nPart), 171 + nPart);
        EXPECT_EQ(pGrab->GetNormalSet().GetPart(nPart), 180 + nPart);
    }
    // Each tab has two icons: sing shows 157 when selected and 158 when not, grab shows 154 when
    // selected and 155 when not.
    EXPECT_TRUE(ShowsIcon(pSing, 157));
    EXPECT_TRUE(ShowsIcon(pGrab, 155));
    EXPECT_EQ(pSing->GetFirstText()->GetTextColor(), 0xff27d4feu);
    EXPECT_EQ(pGrab->GetFirstText()->GetTextColor(), 0xff555555u);
    EXPECT_EQ(Search().SoftKeys(), (std::pair<int32_t, int32_t> { 16, 14 }));
    EXPECT_TRUE(MenuItemVisible(7));

    TapOn(pGrab);
    EXPECT_EQ(pRecord->GetIcon()->GetPictureId(), 246);
    EXPECT_EQ(pRecord->GetCaption()->GetText(), GetResourceString(34));
    EXPECT_EQ(pRecord->GetCaption()->GetTextColor(), 0xffffd2bfu);
    EXPECT_EQ(m_pView->GetModeLabel()->GetText(), GetResourceString(24));
    EXPECT_EQ(m_pView->GetHintLabel()->GetText(), GetResourceString(40));
    EXPECT_TRUE(ShowsIcon(pSing, 158));
    EXPECT_TRUE(ShowsIcon(pGrab, 154));
    EXPECT_EQ(pGrab->GetFirstText()->GetTextColor(), 0xff27d4feu);
    EXPECT_EQ(pSing->GetFirstText()->GetTextColor(), 0xff555555u);
    EXPECT_EQ(Search().SoftKeys().first, 17);
    // The selected tab again: the same mode and its line once more.
    TakeLog();
    TapOn(pGrab);
    EXPECT_TRUE(Contains(TakeLog(), "[VIREKO] User select Grab mode\n"));
    // The soft key's switch reaches the view through the search-mode channel.
    App().SwitchToSingMode();
    Pump();
    EXPECT_EQ(Search().SoftKeys().first, 16);
    EXPECT_TRUE(ShowsIcon(pSing, 157));
}

TEST_F(RecorderView, TheTabsAreDeafWhileRecording)
{
    StartHome();
    Record();
    TapOn(m_pView->GetGrabTab());
    EXPECT_EQ(*GetSearchModeSetting(), 0);
    CFakeRecorder::Post(ERecorderCancelled);
    Pump();
    // The same tap now works, so it was the recording that held the tab back and not a tap that
    // missed.
    TapOn(m_pView->GetGrabTab());
    EXPECT_EQ(*GetSearchModeSetting(), 1);
}

TEST_F(RecorderView, InLandscapeTheSidePictureHidesWhileRecordingAndComesBackAfterACancel)
{
    StartHome("800x480");
    EXPECT_TRUE(m_pView->IsLandscape());
    CtlLabel* pSide = m_pView->GetSidePicture();
    EXPECT_TRUE(pSide->IsSelfVisible());
    Record();
    // The picture gives way only in landscape; the portrait test below expects it to stay through
    // a recording.
    EXPECT_FALSE(pSide->IsSelfVisible());
    CFakeRecorder::Post(ERecorderCancelled);
    Pump();
    EXPECT_TRUE(pSide->IsSelfVisible());
}

TEST_F(RecorderView, InPortraitTheSidePictureStaysWhileRecording)
{
    StartHome();
    EXPECT_FALSE(m_pView->IsLandscape());
    Record();
    EXPECT_TRUE(m_pView->GetSidePicture()->IsSelfVisible());
    // A screen-size event for a wide screen while recording hides it.
    CScreenSizeMessage::PostNew(SScreenSize { 800, 480 });
    Pump();
    EXPECT_FALSE(m_pView->GetSidePicture()->IsSelfVisible());
}

// No capture device or no free slot: no recorder and no state will come, so the view
// cancels at once and says why, as a failed upload does.
TEST_F(RecorderView, AStartThatLeavesNoRecorderCancelsAndShowsMessage44)
{
    StartHome();
    // Set before the tap, which is made directly: Record() would fail here, because it insists on
    // the recording look that this start does not leave behind.
    Search().m_bFailStart = true;
    TapOn(RecordButton());
    EXPECT_FALSE(m_pView->IsRecordingLook());
    EXPECT_EQ(App().m_messages, (std::vector<std::string> { "44/152" }));
    EXPECT_TRUE(Contains(TakeLog(), "[VIREKO] User cancel recorder\n"));
    EXPECT_FALSE(IsBacklightHeld());
    EXPECT_FALSE(m_pView->IsListening(CRecorderView::EListenAbort));
    EXPECT_FALSE(m_pView->IsListening(CRecorderView::EListenTick));
    EXPECT_EQ(Search().SoftKeys(), (std::pair<int32_t, int32_t> { 16, 14 }));
}

TEST_F(RecorderView, LeavingTheViewLetsGoOfEverythingButTheRecorder)
{
    StartHome();
    // A recorder still waiting for its reply is the case that matters: the view gives up its menu
    // item, the backlight and its listeners, but the upload has to live on.
    RecordUntilSearching();
    ASSERT_EQ(ViewId(), EViewSearching);
    EXPECT_FALSE(MenuItemVisible(7));
    EXPECT_FALSE(IsBacklightHeld());
    // The view's own listener must be gone, or states of the running upload would still reach a
    // view that has been left.
    EXPECT_EQ(GetRecorderStatusChannel()->GetListenerCount(), 1u) << "only the search service's";
    EXPECT_NE(Search().GetRecorder(), nullptr);
    // Back home: the new home view ends what was left.
    App().ShowView(EViewRecorder);
    Pump();
    // Coming home drops the waiting recorder, so the next tap on record starts from a clear state.
    EXPECT_EQ(Search().GetRecorder(), nullptr);
}

} // namespace
