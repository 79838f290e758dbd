// The soft keys and the keys that reach the application: the seventeen definitions with
// their labels and actions, the pair of the views' layer on the menu bar, the enabled
// states, Back, the soft keys' touch feedback and F4.

#include "controls/CtlSoftKeyButton.h"
#include "platform/windows/shell.h"
#include "screens/SoftKeyDefinitions.h"
#include "service/HTTPUserModel.h"
#include "shell/Resources.h"
#include "tests/support/Raised.h"
#include "tests/support/VirekoAppTesting.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pt = platform::testing;
using vireko_testing::VirekoAppTest;

namespace {

// Counts the events of a channel.
class CEventCount : public CEventListener {
public:
    explicit CEventCount(CEventChannel* pChannel, bool bIntPayload = false)
        : m_pChannel(pChannel)
        , m_bIntPayload(bIntPayload)
    {
        m_pChannel->Subscribe(this);
    }
    ~CEventCount() override { m_pChannel->Unsubscribe(this); }
    void OnEvent(void* pPayload) override
    {
        ++m_nCount;
        if (pPayload && !m_bIntPayload)
            m_nLastByte = *static_cast<uint8_t*>(pPayload);
        if (pPayload && m_bIntPayload) {
            m_nLastInt = *static_cast<int32_t*>(pPayload);
            m_ints.push_back(m_nLastInt);
        }
    }
    CEventChannel* m_pChannel;
    bool m_bIntPayload;
    int m_nCount { 0 };
    int32_t m_nLastInt { 0 };
    int m_nLastByte { -1 };
    std::vector<int32_t> m_ints;
};

class AppSoftKeys : public VirekoAppTest {
protected:
    pt::MenuBarState Bar()
    {
        pt::MenuBarState state;
        EXPECT_TRUE(pt::GetMenuBarState(App().GetWindow(), state));
        return state;
    }
    // The names the feedback journal holds since the last look.
    std::vector<std::u16string> Feedback()
    {
        std::vector<std::u16string> names;
        for (const auto& record : pt::FeedbackJournal())
            names.push_back(record.name);
        pt::ResetFeedback();
        return names;
    }
};

TEST_F(AppSoftKeys, TheSeventeenDefinitionsCarryTheirLabels)
{
    Start();
    // id -> label string id.
    const std::pair<int32_t, int32_t> labels[] = {
        { 0, 0 }, { 1, 3 }, { 2, 4 }, { 3, 5 }, { 4, 9 }, { 5, 6 }, { 6, 7 }, { 7, 8 }, { 8, 9 },
        { 9, 10 }, { 10, 11 }, { 11, 12 }, { 13, 13 }, { 14, 15 }, { 15, 9 }, { 16, 16 }, { 17, 17 },
    };
    for (auto [nId, nLabel] : labels) {
        SCOPED_TRACE(nId);
        App().SetLeftSoftKey(nId);
        App().SetRightSoftKey(nId);
        std::u16string const expected = GetResourceString(nLabel);
        EXPECT_EQ(App().GetSoftKeyPair(0)->m_left.m_strLabel, expected);
        EXPECT_EQ(App().GetSoftKeyPair(0)->m_right.m_strLabel, expected);
        // Both the menu bar and the on-screen keys show it.
        EXPECT_EQ(Bar().labels[0], expected);
        EXPECT_EQ(Bar().labels[1], expected);
        EXPECT_EQ(App().GetSoftKeyButton(0)->GetText(), expected);
        EXPECT_EQ(App().GetSoftKeyButton(1)->GetText(), expected);
        // An empty label leaves its key disabled on the bar.
        EXPECT_EQ(Bar().enabled[0], !expected.empty());
    }
    EXPECT_EQ(testsupport::ErrorCodeOf([&] { App().SetLeftSoftKey(12); }), Env::ESysNotFound);
    EXPECT_EQ(testsupport::ErrorCodeOf([&] { App().SetRightSoftKey(18); }), Env::ESysNotFound);
    EXPECT_EQ(testsupport::ErrorCodeOf([&] { App().RegisterSoftKey(3, SoftKeyDefinition { 5, CDelegate() }); }), Env::ESysAlreadyExists);
    EXPECT_EQ(testsupport::ErrorCodeOf([&] { RegisterSoftKeys(App()); }), Env::ESysAlreadyExists);
}

TEST_F(AppSoftKeys, EachDefinitionRunsItsAction)
{
    Start();
    UsePopupDouble();
    App().m_bPlayerDoubles = true;
    CEventCount accepts(GetListAcceptChannel()), acks(GetServerMessageAckChannel()),
        recorder(GetRecorderStatusChannel(), true), modes(GetSearchModeChannel());
    auto run = [&](int32_t nId) {
        App().SetLeftSoftKey(nId);
        Release(VK_F1);
        Pump();
    };
    auto from = [&](int32_t nView) {
        PushHistory(HOME_VIEW_ID);
        App().ShowView(nView);
        Pump();
    };

    run(0);
    EXPECT_EQ(App().CAppUi::GetCurrentViewId(), HOME_VIEW_ID);
    run(2);
    EXPECT_EQ(App().CAppUi::GetCurrentViewId(), EViewSettings);
    for (int32_t nBack : { 3, 4, 8 }) {
        from(EViewResults);
        run(nBack);
        EXPECT_EQ(App().CAppUi::GetCurrentViewId(), HOME_VIEW_ID) << nBack;
    }
    run(5); // no recorder: nothing
    EXPECT_EQ(App().CAppUi::GetCurrentViewId(), HOME_VIEW_ID);
    from(EViewSearchLanguage);
    run(6);
    EXPECT_EQ(accepts.m_nCount, 1);
    EXPECT_EQ(App().CAppUi::GetCurrentViewId(), EViewSearchLanguage);
    from(EViewTerms);
    run(6);
    EXPECT_EQ(App().CAppUi::GetCurrentViewId(), HOME_VIEW_ID);
    run(7);
    EXPECT_EQ(accepts.m_nCount, 2);
    run(9);
    EXPECT_EQ(App().CAppUi::GetCurrentViewId(), EViewSearchLanguage);
    GetUserModel()->SetPreviewKind(2);
    GetUserModel()->SetTrackPreviewUrl(u"http://127.0.0.1:9/a.mp3");
    run(10);
    EXPECT_NE(App().CurrentDouble(), nullptr);
    run(11); // playing: stops
    EXPECT_EQ(App().GetStreamedPlayer(), nullptr);
    run(13);
    ASSERT_EQ(acks.m_nCount, 1);
    EXPECT_EQ(acks.m_nLastByte, 1);
    run(14);
    EXPECT_TRUE(App().IsOptionsPopupShown());
    App().HideMenu();
    run(15);
    EXPECT_EQ(recorder.m_nCount, 1);
    EXPECT_EQ(recorder.m_nLastInt, 7);
    from(EViewResults);
    run(16);
    EXPECT_EQ(*GetSearchModeSetting(), 1);
    EXPECT_EQ(App().CAppUi::GetCurrentViewId(), HOME_VIEW_ID);
    run(17);
    EXPECT_EQ(*GetSearchModeSetting(), 0);
    EXPECT_EQ(modes.m_nCount, 2);
    run(1);
    EXPECT_TRUE(pt::HasQuit());
}

TEST_F(AppSoftKeys, BackQuitsOnTheHomeViewHidesTheMenuOrRunsTheLeftKey)
{
    Start();
    UsePopupDouble();
    // The menu shown: Back, pressed on the handset while the popup takes the keys, only
    // hides it, and the left soft key comes back.
    App().SetLeftSoftKey(ESoftKeyGrab);
    App().ToggleMainMenu();
    ASSERT_TRUE(App().IsOptionsPopupShown());
    ASSERT_FALSE(Bar().enabled[0]);
    pt::PressKey(VK_ESCAPE);
    Pump();
    EXPECT_FALSE(App().IsOptionsPopupShown());
    EXPECT_TRUE(Bar().enabled[0]);
    EXPECT_FALSE(pt::HasQuit());
    // Elsewhere than home: the left key's action.
    PushHistory(HOME_VIEW_ID);
    App().ShowView(EViewResults);
    App().SetLeftSoftKey(ESoftKeyBack);
    Pump();
    Release(VK_ESCAPE);
    Pump();
    EXPECT_EQ(App().CAppUi::GetCurrentViewId(), HOME_VIEW_ID);
    EXPECT_FALSE(pt::HasQuit());
    // Home with a recorder: the left key's action too (here: the recording cancelled).
    CEventCount recorder(GetRecorderStatusChannel(), true);
    App().SetLeftSoftKey(ESoftKeyCancelRecording);
    App().StartSearchUpload();
    ASSERT_NE(App().GetRecorder(), nullptr);
    Release(VK_ESCAPE);
    EXPECT_FALSE(pt::HasQuit());
    App().StopRecorder();
    Pump();
    EXPECT_EQ(std::count(recorder.m_ints.begin(), recorder.m_ints.end(), 7), 1);
    // Home without a recorder: quits.
    Release(VK_ESCAPE);
    int nCode = -1;
    EXPECT_TRUE(pt::HasQuit(&nCode));
    EXPECT_EQ(nCode, 0);
}

TEST_F(AppSoftKeys, TheBackLabelSoundsTheCancelFeedback)
{
    Start();
    pt::ResetFeedback();
    const std::vector<std::u16string> cancel { u"\\Windows\\button.ivt", u"22_Cancel.wav" };
    const std::vector<std::u16string> toolbar { u"\\Windows\\button.ivt", u"03_Toolbar.wav" };
    // Left: 14 when labelled with string 9, else 15; from the menu bar (112) or the
    // on-screen key (257).
    for (int32_t nKey : { 112, INPUT_SOFT_KEY_BUTTON_LEFT }) {
        App().SetLeftSoftKey(ESoftKeyCancelRecording); // string 9
        Release(nKey);
        EXPECT_EQ(Feedback(), cancel) << nKey;
        App().SetLeftSoftKey(ESoftKeyGrab);
        Release(nKey);
        EXPECT_EQ(Feedback(), toolbar) << nKey;
        App().SetLeftSoftKey(ESoftKeyNone);
        Release(nKey);
        EXPECT_EQ(Feedback(), toolbar) << nKey;
    }
    // Right: 14 only when labelled with string 9.
    for (int32_t nKey : { 113, INPUT_SOFT_KEY_BUTTON_RIGHT }) {
        App().SetRightSoftKey(ESoftKeyCancel); // string 9
        Release(nKey);
        EXPECT_EQ(Feedback(), cancel) << nKey;
        App().SetRightSoftKey(ESoftKeyMenu);
        App().HideMenu();
        Release(nKey);
        App().HideMenu();
        EXPECT_TRUE(Feedback().empty()) << nKey;
    }
}

TEST_F(AppSoftKeys, TheOnScreenKeysPostTheirKeysAndF4Quits)
{
    Start();
    UsePopupDouble();
    App().SetRightSoftKey(ESoftKeyMenu);
    // A tap on the right on-screen key reaches the application as key 258.
    InputEvent const tap[] = { { 1, INPUT_PEN, 5, 5 }, { 0, INPUT_PEN, 5, 5 } };
    for (const InputEvent& event : tap)
        App().GetSoftKeyButton(1)->OnInput(&event);
    Pump();
    EXPECT_TRUE(App().IsOptionsPopupShown());
    Release(115);
    EXPECT_TRUE(pt::HasQuit());
}

TEST_F(AppSoftKeys, ThePopupDisablesTheLeftKeyAndABlockingDialogBoth)
{
    Start();
    UsePopupDouble();
    App().SetLeftSoftKey(ESoftKeyGrab);
    App().SetRightSoftKey(ESoftKeyMenu);
    EXPECT_TRUE(Bar().enabled[0]);
    EXPECT_TRUE(Bar().enabled[1]);
    App().ToggleMainMenu();
    EXPECT_FALSE(Bar().enabled[0]);
    EXPECT_TRUE(Bar().enabled[1]);
    App().ToggleMainMenu();
    Pump();
    EXPECT_TRUE(Bar().enabled[0]);
    EXPECT_TRUE(Bar().enabled[1]);
    App().RaiseDialogBlock();
    App().RefreshSoftKeys(App().GetTopLayer(), App().GetModalLayer());
    EXPECT_FALSE(Bar().enabled[0]);
    EXPECT_FALSE(Bar().enabled[1]);
    // The popup wins over the block.
    App().ToggleMainMenu();
    EXPECT_FALSE(Bar().enabled[0]);
    EXPECT_TRUE(Bar().enabled[1]);
    App().HideMenu();
    App().LowerDialogBlock();
    App().RefreshSoftKeys(App().GetTopLayer(), App().GetModalLayer());
    EXPECT_TRUE(Bar().enabled[0]);
    EXPECT_TRUE(Bar().enabled[1]);
}

} // namespace
