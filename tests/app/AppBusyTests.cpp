// The busy animation: two counts (busy and busy-suppress) that any thread moves under the
// busy lock, shown on the UI thread by the busy message, and a message that cannot outlive
// the animation at shutdown.

#include "controls/CtlAnimation.h"
#include "shell/BusyGuard.h"
#include "tests/support/VirekoAppTesting.h"

#include <gtest/gtest.h>

#include <thread>

using vireko_testing::VirekoAppTest;

namespace {

class AppBusy : public VirekoAppTest {
protected:
    bool Shown() { return App().GetBusyAnimation()->IsSelfVisible(); }
};

TEST_F(AppBusy, TwoRaisesAndOneLowerKeepItShownAndOneSuppressHidesIt)
{
    Start();
    ASSERT_NE(App().GetBusyAnimation(), nullptr);
    ASSERT_NE(App().GetBusyAnimation()->GetLayout(), nullptr);
    EXPECT_FALSE(Shown());
    App().RaiseBusy();
    App().RaiseBusy();
    Pump();
    EXPECT_TRUE(Shown());
    App().LowerBusy();
    Pump();
    EXPECT_TRUE(Shown());
    App().RaiseBusySuppress();
    Pump();
    EXPECT_FALSE(Shown());
    App().LowerBusySuppress();
    Pump();
    EXPECT_TRUE(Shown());
    App().LowerBusy();
    Pump();
    EXPECT_FALSE(Shown());
    EXPECT_EQ(App().GetBusyCount(), 0);
    EXPECT_EQ(App().GetBusySuppressCount(), 0);
}

TEST_F(AppBusy, OpenRequestsRaiseItOnceAndTheLastOneLowersIt)
{
    Start();
    CHttpActivityMessage::PostNew(2);
    CHttpActivityMessage::PostNew(3);
    Pump();
    EXPECT_EQ(App().GetBusyCount(), 1);
    EXPECT_TRUE(Shown());
    CHttpActivityMessage::PostNew(0);
    Pump();
    EXPECT_EQ(App().GetBusyCount(), 0);
    EXPECT_FALSE(Shown());
}

TEST_F(AppBusy, OtherThreadsMayMoveTheCountsWhileTheQueueRuns)
{
    Start();
    constexpr int ROUNDS = 2000;
    auto work = [this] {
        for (int i = 0; i < ROUNDS; ++i) {
            App().RaiseBusy();
            App().RaiseBusySuppress();
            App().LowerBusySuppress();
            App().LowerBusy();
        }
        App().RaiseBusy();
    };
    std::thread first(work), second(work);
    for (int i = 0; i < 200; ++i)
        Pump();
    first.join();
    second.join();
    Pump();
    EXPECT_EQ(App().GetBusyCount(), 2);
    EXPECT_EQ(App().GetBusySuppressCount(), 0);
    EXPECT_TRUE(Shown());
}

TEST_F(AppBusy, AQueuedBusyMessageDoesNotRunAfterItsAnimationIsGone)
{
    Start();
    App().RaiseBusy();
    // The shutdown begins with the message still queued; the drain ends and nothing runs
    // on the deleted animation (the sanitizers would see it).
    EXPECT_EQ(App().Shutdown(), 0);
    EXPECT_EQ(App().GetBusyAnimation(), nullptr);
}

TEST_F(AppBusy, AnAnimationNotBoundYetIsTriedAgainOnlyWhileTheShellRuns)
{
    m_app = std::make_unique<vireko_testing::CTestVirekoApp>();
    m_app->Init(GetModuleHandleW(nullptr), SW_SHOW);
    m_app->RegisterViewFactory(new TViewFactory<CPlainView>(HOME_VIEW_ID));
    m_app->SetFirstViewId(HOME_VIEW_ID);
    m_app->AppInit();
    // No root layout yet: the message comes back at each run of the queue.
    m_app->RaiseBusy();
    for (int i = 0; i < 5; ++i)
        m_app->RunQueue();
    EXPECT_EQ(m_app->GetBusyAnimation()->GetLayout(), nullptr);
    // Once the loop has ended the queue drains to the end.
    m_app->SetRunningForTest(false);
    EXPECT_EQ(m_app->RunQueue(), 0);
    EXPECT_EQ(m_app->Shutdown(), 0);
    m_app.reset();
}

} // namespace
