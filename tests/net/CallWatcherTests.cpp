// The incoming-call watch over the simulated telephony: which lines it opens, the event a
// new call gives on the UI thread, and handsets without a cellular line.

#include "net/CallWatcher.h"
#include "platform/core/settings.h"
#include "platform/core/testing.h"
#include "platform/device/simulation.h"
#include "platform/device/telephony.h"
#include "platform/kernel/kernel.h"
#include "tests/support/Raised.h"
#include "tests/support/TestAppUi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace pt = platform::testing;

class CCallLog : public CEventListener {
public:
    CCallLog() { GetIncomingCallChannel()->Subscribe(this); }
    ~CCallLog() override { GetIncomingCallChannel()->Unsubscribe(this); }
    void OnEvent(void*) override { m_threads.push_back(GetCurrentThreadId()); }
    std::vector<DWORD> m_threads;
};

class CallWatcher : public ::testing::Test {
protected:
    void SetUp() override
    {
        pt::ResetWindowManager();
        pt::ResetTelephony();
    }
    void TearDown() override
    {
        m_pWatcher.reset();
        EXPECT_EQ(GetCallWatcher(), nullptr);
        EXPECT_EQ(pt::OpenLineCount(), 0);
        EXPECT_EQ(pt::TelephonySessionCount(), 0);
        pt::ClearDeviceSetting("TELEPHONY");
        pt::ResetTelephony();
        pt::ResetWindowManager();
    }
    // Makes and starts the watcher with that line configuration; the error code it raised.
    int Start(const char* pszLines)
    {
        pt::SetDeviceSetting("TELEPHONY", std::string(pszLines));
        m_pWatcher = std::make_unique<CCallWatcher>();
        EXPECT_EQ(GetCallWatcher(), m_pWatcher.get());
        return testsupport::ErrorCodeOf([&] { m_pWatcher->Init(); });
    }
    // What the UI thread's loop does: window messages, then the deferred queue.
    void RunUiThread()
    {
        pt::PumpUntilIdle();
        m_appUi.Pump();
    }
    std::vector<std::string> Opens() const
    {
        std::vector<std::string> opens;
        for (const std::string& entry : pt::TelephonyJournal())
            if (entry.rfind("open ", 0) == 0)
                opens.push_back(entry);
        return opens;
    }

    CTestAppUi m_appUi;
    CCallLog m_calls;
    std::unique_ptr<CCallWatcher> m_pWatcher;
};

TEST_F(CallWatcher, BothCellularLinesAreWatchedAndEachCallGivesOneEvent)
{
    ASSERT_EQ(Start("cellular,voip,cellular"), 0);
    EXPECT_EQ(m_pWatcher->GetCellularDevices(), (std::vector<DWORD> { 0, 2 }));
    EXPECT_EQ(Opens(), (std::vector<std::string> { "open 0 monitor instance 0", "open 2 monitor instance 1" }));
    // Exactly 2.0, at the scan and again before each open.
    std::vector<std::string> journal = pt::TelephonyJournal();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "negotiate 0 2.0-2.0 2.0"), 2);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "negotiate 1 2.0-2.0 2.0"), 1);

    // A call rung from another thread (the real window's) reaches the channel here.
    std::thread([] { pt::RingIncomingCall(0); }).join();
    RunUiThread();
    EXPECT_EQ(m_calls.m_threads, (std::vector<DWORD> { GetCurrentThreadId() }));
    pt::RingIncomingCall(2);
    RunUiThread();
    EXPECT_EQ(m_calls.m_threads.size(), 2u);
    // The VoIP line is not watched.
    EXPECT_EQ(pt::RingIncomingCall(1), 0);
    RunUiThread();
    EXPECT_EQ(m_calls.m_threads.size(), 2u);

    // Gone with the watcher.
    m_pWatcher.reset();
    EXPECT_EQ(pt::RingIncomingCall(0), 0);
    RunUiThread();
    EXPECT_EQ(m_calls.m_threads.size(), 2u);
}

TEST_F(CallWatcher, TheRealWindowShortcutRingsTheWatchedLine)
{
    ASSERT_EQ(Start("cellular"), 0);
    EXPECT_TRUE(platform::device::TriggerSimulation(platform::device::Simulation::IncomingCall));
    RunUiThread();
    EXPECT_EQ(m_calls.m_threads.size(), 1u);
}

TEST_F(CallWatcher, HandsetsWithoutACellularLineStartAndWatchNothing)
{
    for (const char* pszLines : { "", "voip", "voip,Bluetooth Line", "cellular@1.4", "none" }) {
        SCOPED_TRACE(pszLines);
        pt::ResetTelephony();
        pt::DebugCapture capture;
        EXPECT_EQ(Start(pszLines), 0);
        EXPECT_TRUE(m_pWatcher->GetCellularDevices().empty());
        EXPECT_EQ(m_pWatcher->GetOpenLineCount(), 0);
        EXPECT_TRUE(Opens().empty());
        EXPECT_EQ(pt::TelephonySessionCount(), 0);
        EXPECT_TRUE(capture.Contains("incoming calls are not watched"));
        pt::RingIncomingCall();
        RunUiThread();
        EXPECT_TRUE(m_calls.m_threads.empty());
        m_pWatcher.reset();
    }
}

TEST_F(CallWatcher, AtMostTenLinesAndAFailingOpenRaises)
{
    std::string twelve = "cellular";
    for (int i = 1; i < 12; ++i)
        twelve += ",cellular";
    ASSERT_EQ(Start(twelve.c_str()), 0);
    EXPECT_EQ(m_pWatcher->GetCellularDevices().size(), 12u);
    EXPECT_EQ(m_pWatcher->GetOpenLineCount(), 10);
    std::vector<std::string> opens = Opens();
    ASSERT_EQ(opens.size(), 10u);
    EXPECT_EQ(opens.back(), "open 9 monitor instance 9");
    m_pWatcher.reset();

    // The third line refuses: the first two stay open until the watcher goes.
    pt::ResetTelephony();
    pt::SetTelephonyTestOptions({ 1u << 2 });
    EXPECT_EQ(Start("cellular,cellular,cellular,cellular"), Env::ESysFailure);
    EXPECT_EQ(m_pWatcher->GetOpenLineCount(), 2);
    EXPECT_EQ(pt::OpenLineCount(), 2);
    pt::RingIncomingCall(1);
    RunUiThread();
    EXPECT_EQ(m_calls.m_threads.size(), 1u);
    pt::SetTelephonyTestOptions({});
}

} // namespace
