/*
 * Exercises a host name resolver that queues lookups and answers them through caller-supplied
 * memory and an event. Each test passes Resolve the addresses of a Requester's list and error
 * fields, and reads them once the event has been waited on. The fixture maps two names to loopback
 * addresses in an offline resolver, so results don't depend on a real name server.
 */
#include "net/HostResolver.h"
#include "platform/kernel/kernel.h"

#include <gtest/gtest.h>

namespace {

uint32_t Ipv4(const ADDRINFOA* pList)
{
    const auto* pIn = reinterpret_cast<const SOCKADDR_IN*>(pList->ai_addr);
    const auto* p = reinterpret_cast<const uint8_t*>(&pIn->sin_addr.s_addr);
    return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

struct Requester {
    Requester() { m_hEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr); }
    ~Requester()
    {
        FreeAddrInfoA(m_pList);
        CloseHandle(m_hEvent);
    }
    HANDLE m_hEvent;
    ADDRINFOA* m_pList { nullptr };
    // Neither success (0) nor WSAHOST_NOT_FOUND, so a remaining -1 shows that no result was
    // written.
    int32_t m_nError { -1 };
};

class HostResolver : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::testing::SetOfflineResolver(true);
        platform::testing::MapHostName("first.test", "127.0.0.2");
        platform::testing::MapHostName("second.test", "127.0.0.3");
    }
    void TearDown() override { platform::testing::ClearHostNames(); }
};

TEST_F(HostResolver, RequestsAreAnsweredInTurnEachOnce)
{
    CHostResolver resolver;
    resolver.Start();
    EXPECT_EQ(GetHostResolver(), &resolver);
    Requester a, b, failing;
    resolver.Resolve("first.test", &a.m_pList, a.m_hEvent, &a.m_nError);
    resolver.Resolve("second.test", &b.m_pList, b.m_hEvent, &b.m_nError);
    resolver.Resolve("unknown.example", &failing.m_pList, failing.m_hEvent, &failing.m_nError);
    // The last one answered means the ones before it were answered first.
    ASSERT_EQ(WaitForSingleObject(failing.m_hEvent, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(a.m_hEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(b.m_hEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(a.m_nError, 0);
    EXPECT_EQ(Ipv4(a.m_pList), 0x7F000002u);
    EXPECT_EQ(b.m_nError, 0);
    EXPECT_EQ(Ipv4(b.m_pList), 0x7F000003u);
    EXPECT_EQ(failing.m_nError, WSAHOST_NOT_FOUND);
    EXPECT_EQ(failing.m_pList, nullptr);
    resolver.Stop();
    // The earlier wait reset this auto-reset event, so a timeout here means it was not signalled a
    // second time.
    EXPECT_EQ(WaitForSingleObject(a.m_hEvent, 0), WAIT_TIMEOUT);
}

TEST_F(HostResolver, CancelOfAQueuedRequestRemovesItUnanswered)
{
    CHostResolver resolver;
    Requester queued;
    // Queued before Start, so the request cannot have been taken when Cancel runs.
    resolver.Resolve("first.test", &queued.m_pList, queued.m_hEvent, &queued.m_nError);
    resolver.Cancel(queued.m_hEvent, &queued.m_pList);
    resolver.Start();
    // Serves as a marker: requests are answered in turn, so once this one is done, an earlier one
    // still queued would have been answered too.
    Requester later;
    resolver.Resolve("second.test", &later.m_pList, later.m_hEvent, &later.m_nError);
    ASSERT_EQ(WaitForSingleObject(later.m_hEvent, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(queued.m_hEvent, 0), WAIT_TIMEOUT);
    EXPECT_EQ(queued.m_nError, -1);
    EXPECT_EQ(queued.m_pList, nullptr);
    resolver.Stop();
}

TEST_F(HostResolver, CancelOfATakenRequestWaitsForItAndFreesTheAnswer)
{
    CHostResolver resolver;
    resolver.Start();
    Requester taken;
    // A manual-reset event: the test sees the answer without taking it from Cancel.
    CloseHandle(taken.m_hEvent);
    taken.m_hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    resolver.Resolve("first.test", &taken.m_pList, taken.m_hEvent, &taken.m_nError);
    ASSERT_EQ(WaitForSingleObject(taken.m_hEvent, 5000), WAIT_OBJECT_0);
    ASSERT_NE(taken.m_pList, nullptr);
    resolver.Cancel(taken.m_hEvent, &taken.m_pList);
    // ~Requester frees m_pList, so a pointer left behind after Cancel freed the list would be
    // freed twice.
    EXPECT_EQ(taken.m_pList, nullptr);
    resolver.Stop();
}

TEST_F(HostResolver, StopLeavesQueuedRequestsUnserved)
{
    CHostResolver resolver;
    resolver.Start();
    resolver.Stop();
    Requester late;
    resolver.Resolve("first.test", &late.m_pList, late.m_hEvent, &late.m_nError);
    EXPECT_EQ(WaitForSingleObject(late.m_hEvent, 20), WAIT_TIMEOUT);
    // late is destroyed before resolver, so its request must be withdrawn while the event and
    // fields it points to still exist.
    resolver.Cancel(late.m_hEvent, &late.m_pList);
}

} // namespace
