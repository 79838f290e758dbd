// The network watch: a second waiting report gives up at once and aborts the recording,
// the 301st waiting tick gives up without it, and "available" ends the waiting period.

#include "app/NetworkWatch.h"

#include "tests/support/TestAppUi.h"

#include <gtest/gtest.h>

namespace {

class CHost : public CNetworkWatchHost {
public:
    void StopRecorder() override { seen.push_back("stop recorder"); }
    void StopPreview() override { seen.push_back("stop preview"); }
    void CancelUpdateCheck() override { seen.push_back("cancel update"); }
    void GoHomeThroughHistory() override { seen.push_back("home"); }
    void ShowMessage(int32_t nText, int32_t nIcon) override
    {
        seen.push_back("message " + std::to_string(nText) + "/" + std::to_string(nIcon));
    }
    std::vector<std::string> seen;
};

struct CAborts : CEventListener {
    int n { 0 };
    void OnEvent(void*) override { ++n; }
};

const std::vector<std::string> kGiveUp { "stop recorder", "stop preview", "cancel update", "home", "message 50/152" };

class NetworkWatch : public ::testing::Test {
protected:
    void SetUp() override { GetRecordingAbortChannel()->Subscribe(&m_aborts); }
    void TearDown() override { GetRecordingAbortChannel()->Unsubscribe(&m_aborts); }

    CTestAppUi m_app;
    CHost m_host;
    CNetworkWatch m_watch { &m_host };
    CAborts m_aborts;
};

TEST_F(NetworkWatch, ASecondWaitingReportGivesUpAtOnceWithTheAbort)
{
    m_watch.OnNetworkState(0);
    EXPECT_TRUE(m_watch.IsWaiting());
    EXPECT_TRUE(m_host.seen.empty());
    m_watch.OnNetworkState(0);
    EXPECT_EQ(m_host.seen, kGiveUp);
    EXPECT_FALSE(m_watch.IsWaiting());
    EXPECT_EQ(m_watch.GetWaitingReports(), 0);
    m_app.Pump();
    EXPECT_EQ(m_aborts.n, 1);
}

TEST_F(NetworkWatch, TheThreeHundredAndFirstWaitingTickGivesUpWithoutTheAbort)
{
    m_watch.OnNetworkState(0);
    for (int i = 0; i < 300; ++i)
        m_watch.OnTick();
    EXPECT_TRUE(m_host.seen.empty());
    EXPECT_EQ(m_watch.GetTickCount(), 300);
    m_watch.OnTick();
    EXPECT_EQ(m_host.seen, kGiveUp);
    m_app.Pump();
    EXPECT_EQ(m_aborts.n, 0);
    // Ticks without a waiting period count nothing.
    m_watch.OnTick();
    EXPECT_EQ(m_watch.GetTickCount(), 0);
}

TEST_F(NetworkWatch, AnAvailableReportEndsTheWaitingPeriod)
{
    m_watch.OnNetworkState(0);
    for (int i = 0; i < 200; ++i)
        m_watch.OnTick();
    m_watch.OnNetworkState(1);
    EXPECT_FALSE(m_watch.IsWaiting());
    for (int i = 0; i < 400; ++i)
        m_watch.OnTick();
    // A new waiting period starts its counts afresh: one report is no failure.
    m_watch.OnNetworkState(0);
    EXPECT_EQ(m_watch.GetTickCount(), 0);
    EXPECT_EQ(m_watch.GetWaitingReports(), 1);
    for (int i = 0; i < 300; ++i)
        m_watch.OnTick();
    EXPECT_TRUE(m_host.seen.empty());
}

} // namespace
