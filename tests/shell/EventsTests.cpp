/*
 * Exercises listener channels, which call their subscribers inside Fire, and the deferred queue,
 * where Post stores a message and a later RunQueue executes it. Listeners and messages append to a
 * list of strings, so call order, cancellation and deletion can be compared as lists. An
 * application object has to exist before a channel is fetched or a message is posted; it also
 * counts the wake-ups the queue asks for. The two mechanisms meet in the recorder status message,
 * which waits in the queue and reaches its channel's listeners when the queue runs.
 */
#include "controls/AppUi.h"
#include "platform/kernel/kernel.h"
#include "shell/Events.h"
#include "tests/support/Raised.h"
#include "tests/support/TestAppUi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using TestAppUi = CTestAppUi;
using testsupport::PanicOf;

// Builds the pair that PanicOf's result is compared with, so a test pins down which check panicked
// and not merely that something did.
std::pair<std::u16string, int> Site(const char16_t* pszFile, int nLine)
{
    return { pszFile, nLine };
}

// Lets a test give the listener its behaviour as a closure. fn must be set before the listener is
// called, because calling an empty std::function throws.
struct FnListener : CEventListener {
    std::function<void(void*)> fn;
    void OnEvent(void* p) override { fn(p); }
};

class ChannelTest : public ::testing::Test {
protected:
    // Must stay above channel: members are initialised in declaration order, and the channel
    // getters need an application.
    TestAppUi app;
    CEventChannel* channel = GetTickChannel();
    std::vector<std::string> calls;
    FnListener a, b, c;

    // The name is logged before extra runs, so a listener that unsubscribes, raises an error or
    // panics in extra still appears in calls.
    void Name(FnListener& l, std::string name, std::function<void()> extra = {})
    {
        l.fn = [this, name, extra](void*) {
            calls.push_back(name);
            if (extra)
                extra();
        };
    }
};

TEST_F(ChannelTest, UnsubscribingTheCurrentListenerStillRunsTheNext)
{
    Name(a, "a", [&] { channel->Unsubscribe(&a); });
    Name(b, "b");
    Name(c, "c");
    for (auto* l : { &a, &b, &c })
        channel->Subscribe(l);
    EXPECT_EQ(channel->Fire(nullptr), 0);
    EXPECT_EQ(calls, (std::vector<std::string> { "a", "b", "c" }));
    EXPECT_FALSE(a.IsSubscribed());
    calls.clear();
    channel->Fire(nullptr);
    EXPECT_EQ(calls, (std::vector<std::string> { "b", "c" }));
}

TEST_F(ChannelTest, UnsubscribingALaterListenerSkipsItAndEarlierKeepsPosition)
{
    Name(a, "a");
    // b removes one listener still to come and one already called. Losing a must not shift the
    // walk so that d is missed.
    Name(b, "b", [&] {
        channel->Unsubscribe(&c);
        channel->Unsubscribe(&a);
    });
    Name(c, "c");
    FnListener d;
    Name(d, "d");
    for (auto* l : { &a, &b, &c, &d })
        channel->Subscribe(l);
    channel->Fire(nullptr);
    EXPECT_EQ(calls, (std::vector<std::string> { "a", "b", "d" }));
}

TEST_F(ChannelTest, ListenerSubscribedDuringFireIsCalledBySameFire)
{
    Name(c, "c");
    // c joins while a is being called, so Fire cannot work from a list length taken at its start.
    Name(a, "a", [&] { channel->Subscribe(&c); });
    channel->Subscribe(&a);
    channel->Subscribe(&a); // twice is nothing
    channel->Fire(nullptr);
    EXPECT_EQ(calls, (std::vector<std::string> { "a", "c" }));
}

TEST_F(ChannelTest, ErrorCodesAreCombinedAndEveryListenerRuns)
{
    Name(a, "a", [] { RaiseError(5); });
    Name(b, "b");
    Name(c, "c", [] { RaiseError(7); });
    channel->Subscribe(&a);
    channel->Subscribe(&b);
    EXPECT_EQ(channel->Fire(nullptr), 5);
    channel->Subscribe(&c);
    calls.clear();
    // Two different codes give a third value, neither the first nor the last. A single code comes
    // back unchanged, as the 5 before and the 7 after show.
    EXPECT_EQ(channel->Fire(nullptr), 6);
    EXPECT_EQ(calls, (std::vector<std::string> { "a", "b", "c" }));
    channel->Unsubscribe(&a);
    EXPECT_EQ(channel->Fire(nullptr), 7);
}

TEST_F(ChannelTest, PanicPassesThroughAndTheChannelStaysUsable)
{
    Name(a, "a", [] { Panic(u"test", 1); });
    Name(b, "b");
    channel->Subscribe(&a);
    channel->Subscribe(&b);
    // Unlike an error code, a panic is not collected into the result: it leaves Fire at a, so b is
    // not called.
    EXPECT_THROW(channel->Fire(nullptr), TPanic);
    EXPECT_EQ(calls, (std::vector<std::string> { "a" }));
    channel->Unsubscribe(&a);
    calls.clear();
    // The previous Fire ended by an exception, so this run shows that the interrupted walk left
    // nothing behind that disturbs the next one.
    EXPECT_EQ(channel->Fire(nullptr), 0);
    EXPECT_EQ(calls, (std::vector<std::string> { "b" }));
}

TEST(ChannelAccessors, SameChannelPerKindAndDistinctAcrossKinds)
{
    TestAppUi app;
    CEventChannel* tick = GetTickChannel();
    EXPECT_EQ(GetTickChannel(), tick);
    EXPECT_NE(GetPlayerStateChannel(), tick);
    EXPECT_NE(GetPlayerStateChannel(), nullptr);
}

TEST(ChannelAccessors, WithoutApplicationTheyPanic)
{
    EXPECT_EQ(PanicOf([] { GetSearchModeChannel(); }), Site(u"AppUi", 1854));
}

TEST(ChannelAccessors, ChannelMessagePassesThePayloadAddress)
{
    TestAppUi app;
    FnListener listener;
    int32_t seen = 0;
    listener.fn = [&](void* p) { seen = *static_cast<int32_t*>(p); };
    GetRecorderStatusChannel()->Subscribe(&listener);
    // PostNew only queues the message; seen stays 0 until RunQueue executes it and the channel
    // hands the listener the address of the 4.
    CRecorderStatusMessage::PostNew(4);
    EXPECT_EQ(app.RunQueue(), 0);
    EXPECT_EQ(seen, 4);
    GetRecorderStatusChannel()->Unsubscribe(&listener);
}

// Messages for the queue tests.
struct TestMessage : CEventMessage {
    // bStatic is true for a message the test owns, such as a local, which the queue must not
    // delete, and false for one made with new, which the queue deletes after running it. log must
    // outlive the message, since the destructor writes to it.
    TestMessage(bool bStatic, std::vector<std::string>* log, std::string name, int code = 0)
        : CEventMessage(bStatic)
        , m_log(log)
        , m_name(std::move(name))
        , m_code(code)
    {
    }
    ~TestMessage() override { m_log->push_back("~" + m_name); }
    // m_then runs before the error is raised, so a message can post another one and still fail, as
    // "second" does in the shutdown test.
    void Execute() override
    {
        m_log->push_back(m_name);
        if (m_then)
            m_then();
        if (m_code)
            RaiseError(m_code);
    }
    void OnCancel() override { m_log->push_back("cancel " + m_name); }
    std::vector<std::string>* m_log;
    std::string m_name;
    int m_code;
    std::function<void()> m_then;
};

TEST(DeferredQueue, OneWakeUpForManyPostsAndOneMessagePerRun)
{
    std::vector<std::string> log; // outlives the application, whose end deletes what is left
    TestAppUi app;
    // Joining the worker before the first run ensures that all three messages are queued when the
    // single wake-up is counted.
    std::thread worker([&] {
        for (auto name : { "1", "2", "3" })
            (new TestMessage(false, &log, name))->Post();
    });
    worker.join();
    EXPECT_EQ(app.WakeUps(), 1);
    EXPECT_EQ(app.RunQueue(), 0);
    EXPECT_EQ(log, (std::vector<std::string> { "1", "~1" }));
    EXPECT_EQ(app.WakeUps(), 2);
    app.RunQueue();
    app.RunQueue();
    // One wake-up came from the posts and one from each run that executed a message. The run that
    // took "3" asked as well, although it left the queue empty.
    EXPECT_EQ(app.WakeUps(), 4);
    EXPECT_EQ(log.size(), 6u);
    // The extra wake-up finds the queue empty and asks for nothing more.
    EXPECT_EQ(app.RunQueue(), 0);
    EXPECT_EQ(app.WakeUps(), 4);
    EXPECT_FALSE(app.IsWakeUpPending());
}

TEST(DeferredQueue, FailingMessagesDoNotEndTheRunAndCodesCombine)
{
    std::vector<std::string> log; // outlives the application, whose end deletes what is left
    TestAppUi app;
    (new TestMessage(false, &log, "a", 5))->Post();
    (new TestMessage(false, &log, "b", 7))->Post();
    (new TestMessage(false, &log, "c"))->Post();
    (new TestMessage(false, &log, "d"))->Post();
    // A failed message does not end the run: a and b fail, and c, the first to succeed, ends it. d
    // stays queued and is deleted with the application. The codes 5 and 7 combine to 6, as they do
    // in Fire.
    EXPECT_EQ(app.RunQueue(), 6);
    EXPECT_EQ(log, (std::vector<std::string> { "a", "~a", "b", "~b", "c", "~c" }));
}

TEST(DeferredQueue, DeletionRulesOfHeapAndMemberMessages)
{
    std::vector<std::string> log; // outlives the application, whose end deletes what is left
    TestAppUi app;
    {
        TestMessage member(true, &log, "m", 7);
        member.Post();
        EXPECT_TRUE(member.IsQueued());
        EXPECT_EQ(app.RunQueue(), 7);
        EXPECT_FALSE(member.IsQueued());
        // No "~m" is logged: a member message is left to its owner even when its Execute fails.
        EXPECT_EQ(log, (std::vector<std::string> { "m" }));

        // A queued member message that is cancelled gets OnCancel and lives on.
        member.Post();
        member.Cancel();
        EXPECT_FALSE(member.IsQueued());
        EXPECT_EQ(log.back(), "cancel m");
        // Destroying a queued member message takes it out of the queue.
        member.Post();
    }
    EXPECT_EQ(log.back(), "~m");
    // The local is gone, so an entry for it still in the queue would be a dangling pointer; the
    // empty run shows there is none.
    EXPECT_EQ(app.RunQueue(), 0);

    log.clear();
    // A heap message never posted is deleted by Cancel without OnCancel.
    (new TestMessage(false, &log, "h"))->Cancel();
    EXPECT_EQ(log, (std::vector<std::string> { "~h" }));

    // A heap message whose Execute throws is still deleted.
    log.clear();
    auto* thrower = new TestMessage(false, &log, "t");
    thrower->m_then = [] { Panic(u"test", 2); };
    thrower->Post();
    // RunQueue deletes the message while the panic passes through, so thrower must not be used
    // after this.
    EXPECT_THROW(app.RunQueue(), TPanic);
    EXPECT_EQ(log, (std::vector<std::string> { "t", "~t" }));
}

TEST(DeferredQueue, PostingAQueuedMessageOrWithoutApplicationPanics)
{
    std::vector<std::string> log;
    {
        TestAppUi app;
        TestMessage member(true, &log, "m");
        member.Post();
        EXPECT_EQ(PanicOf([&] { member.Post(); }), Site(u"Events", 59));
        member.Cancel();
    }
    // Created after the application's block has ended. Post then panics at the same site as a
    // double post, while Cancel has a site of its own.
    TestMessage orphan(true, &log, "o");
    EXPECT_EQ(PanicOf([&] { orphan.Post(); }), Site(u"Events", 59));
    EXPECT_EQ(PanicOf([&] { orphan.Cancel(); }), Site(u"Events", 35));
}

TEST(DeferredQueue, FailedWakeUpPostIsTriedAgainByTheNextPost)
{
    std::vector<std::string> log; // outlives the application, whose end deletes what is left
    TestAppUi app;
    app.SetWakeUpFails(true);
    (new TestMessage(false, &log, "a"))->Post();
    // A failed wake-up must not be marked as pending, or the next Post would take one to be on its
    // way and not ask again.
    EXPECT_FALSE(app.IsWakeUpPending());
    app.SetWakeUpFails(false);
    (new TestMessage(false, &log, "b"))->Post();
    EXPECT_TRUE(app.IsWakeUpPending());
    EXPECT_EQ(app.WakeUps(), 1);
    // Once stopped, a single RunQueue drains the whole queue instead of ending after the first
    // message that succeeds.
    app.StopRunning();
    app.RunQueue();
}

TEST(DeferredQueue, ShutdownDrainsIncludingMessagesPostedByMessages)
{
    std::vector<std::string> log; // outlives the application, whose end deletes what is left
    TestAppUi app;
    auto* first = new TestMessage(false, &log, "first");
    // Each message posts the next only while it runs, so "third" does not exist when the drain
    // begins. The run has to go on until the queue is really empty.
    first->m_then = [&] {
        auto* second = new TestMessage(false, &log, "second", 5);
        second->m_then = [&] { (new TestMessage(false, &log, "third"))->Post(); };
        second->Post();
    };
    first->Post();
    app.StopRunning();
    // Only "second" raises a code, so its 5 is returned unchanged.
    EXPECT_EQ(app.RunQueue(), 5);
    EXPECT_EQ(log, (std::vector<std::string> { "first", "~first", "second", "~second", "third", "~third" }));
    EXPECT_EQ(app.TakeHeadMessage(), nullptr);
}

TEST(DeferredQueue, ManyThreadsPostWhileTheUiThreadRuns)
{
    TestAppUi app;
    HANDLE wake = app.WakeEvent();
    constexpr int THREADS = 6;
    constexpr int PER_THREAD = 400;
    std::atomic<int> executed { 0 };

    struct CountMessage : CEventMessage {
        explicit CountMessage(std::atomic<int>* p)
            : CEventMessage(false)
            , m_p(p)
        {
        }
        void Execute() override { ++*m_p; }
        std::atomic<int>* m_p;
    };
    // A member message reposted by every worker: the atomic repost never panics.
    struct Busy : CEventMessage {
        Busy()
            : CEventMessage(true)
        {
        }
        void Execute() override { ++m_runs; }
        std::atomic<int> m_runs { 0 };
    } busy;

    std::vector<std::thread> workers;
    for (int t = 0; t < THREADS; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < PER_THREAD; ++i) {
                (new CountMessage(&executed))->Post();
                // All workers share busy. With a separate IsQueued test and Post, another worker
                // could queue it between the two steps and the Post would panic.
                busy.Repost();
            }
        });
    while (executed.load() < THREADS * PER_THREAD) {
        // The wait's result is not looked at: after a signal or after 100 ms the queue is run
        // either way, so the loop cannot hang on one wait.
        WaitForSingleObject(wake, 100);
        app.RunQueue();
    }
    for (auto& w : workers)
        w.join();
    // busy may still be queued after the last counted message. The comma expression runs the queue
    // first and then tests it; with the workers joined, nobody can queue it again.
    while (app.RunQueue(), busy.IsQueued()) {
    }
    EXPECT_EQ(executed.load(), THREADS * PER_THREAD);
    // How often busy runs depends on timing, since it can be reposted while still queued. Only one
    // run can be relied on, not one for each Repost.
    EXPECT_GE(busy.m_runs.load(), 1);
    EXPECT_FALSE(busy.IsQueued());
}

} // namespace
