/*
 * Checks that windows can be found and activated across process boundaries. Each test gets its own
 * instance scope, which this process reads from a device setting and its peers from their
 * environment, so only processes with the same scope see each other. The peers report progress as
 * lines of text, and a test must read the expected line before it relies on the peer's state.
 */
#include "tests/platform/PeerProcess.h"
#include "tests/platform/windows/WindowTestSupport.h"

#include <atomic>

#include <unistd.h>

using namespace wmtest;
namespace pt = platform::testing;

namespace {

class SecondProcess : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // A group of our own, shared with the peers this test starts and nobody else.
        static std::atomic<int> counter { 0 };
        // The process id separates test runs going on at once and the counter separates tests
        // within one run: process 4711 would use test-4711-0, then test-4711-1.
        m_scope = "test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        pt::SetDeviceSetting("INSTANCE_SCOPE", m_scope);
    }
    std::vector<std::string> Environment() const
    {
        return { "VIREKO_INSTANCE_SCOPE=" + m_scope, "VIREKO_DISPLAY=headless", "VIREKO_LOG=off",
                 "ASAN_OPTIONS=detect_leaks=0" };
    }
    std::string m_scope;
};

} // namespace

TEST_F(SecondProcess, FindsTheFirstAndBringsItForward)
{
    PeerProcess first({ WINDOW_PEER, "wait", "VIREKO", "Vireko" }, Environment());
    ASSERT_TRUE(first.Started());
    // The peer's window can be looked up only after this line arrives; searching earlier would
    // race with its start.
    ASSERT_EQ(first.ReadLine(), "ready");

    EXPECT_EQ(FindWindowW(u"VIREKO", u"Other"), nullptr);
    HWND found = FindWindowW(u"vireko", u"Vireko"); // class names match whatever the case
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(IsWindow(found));
    EXPECT_EQ(FindWindowW(u"VIREKO", u"Vireko"), found);
    // The handle is passed with its lowest bit set and must still reach the peer, which answers
    // "activated".
    EXPECT_TRUE(SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(found) | 1)));
    EXPECT_TRUE(ShowWindow(found, SW_SHOW));
    EXPECT_EQ(first.ReadLine(), "activated");
    first.WriteLine("quit");
    // The exit has to be awaited before the checks below, since they expect the window to have
    // gone with the process.
    EXPECT_EQ(first.Wait(), 0) << first.ReadRest();
    // Gone with its process.
    EXPECT_FALSE(IsWindow(found));
    EXPECT_EQ(FindWindowW(u"VIREKO", u"Vireko"), nullptr);
}

TEST_F(SecondProcess, ADeadFirstIsNotFoundAndItsPlaceCanBeTakenAndFound)
{
    {
        PeerProcess crashed({ WINDOW_PEER, "wait", "VIREKO", "Vireko" }, Environment());
        ASSERT_EQ(crashed.ReadLine(), "ready");
        crashed.Kill(); // leaves its socket behind
    }
    EXPECT_EQ(FindWindowW(u"VIREKO", u"Vireko"), nullptr);

    WNDCLASSW wc {};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = u"VIREKO";
    RegisterClassW(&wc);
    HWND mine = CreateWindowExW(0, u"VIREKO", u"Vireko", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(mine, nullptr);
    // The other direction: a second process finds this one.
    PeerProcess finder({ WINDOW_PEER, "find", "VIREKO", "Vireko" }, Environment());
    EXPECT_EQ(finder.ReadLine(), "found");
    EXPECT_EQ(finder.Wait(), 0) << finder.ReadRest();
    // The window still exists with the same class and title; only the scope differs, so that alone
    // must hide it.
    PeerProcess stranger({ WINDOW_PEER, "find", "VIREKO", "Vireko" },
                         { "VIREKO_INSTANCE_SCOPE=another-group", "VIREKO_LOG=off", "ASAN_OPTIONS=detect_leaks=0" });
    EXPECT_EQ(stranger.ReadLine(), "none");
    DestroyWindow(mine);
    // This process lives on, so the window's destruction by itself has to withdraw it from the
    // search.
    PeerProcess late({ WINDOW_PEER, "find", "VIREKO", "Vireko" }, Environment());
    EXPECT_EQ(late.ReadLine(), "none");
}
