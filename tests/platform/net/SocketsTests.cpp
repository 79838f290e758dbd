/*
 * Exercises the socket layer over loopback against a scripted peer, or against a listener whose
 * connections stay pending. Most tests connect without blocking and learn the outcome from an
 * event, then drop the event selection, return to blocking mode and transfer data through
 * overlapped records. Several others close the socket in the middle of an operation and check what
 * the waiting side is told. One event serves connects and receives and a second serves sends, so a
 * wait cannot take one kind of completion for the other. Name lookup is tested apart, without the
 * fixture.
 */
#include "platform/kernel/kernel.h"
#include "platform/net/sockets.h"
#include "tests/support/ScriptedServer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>

using testsupport::CBlackHoleListener;
using testsupport::CScriptedServer;
using testsupport::CServerScript;

namespace {

class Sockets : public ::testing::Test {
protected:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
        EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));
        // Both events reset themselves: a successful wait consumes the signal, so the next
        // operation on the same event starts unsignalled.
        m_hNetwork = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        m_hSend = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    }
    void TearDown() override
    {
        // A test that closes the socket itself must set m_socket to INVALID_SOCKET, or it would be
        // closed twice. The socket goes before the events because its pending operations may still
        // signal them.
        if (m_socket != INVALID_SOCKET)
            closesocket(m_socket);
        CloseHandle(m_hNetwork);
        CloseHandle(m_hSend);
        EXPECT_EQ(WSACleanup(), 0);
    }

    SOCKADDR_IN Loopback(uint16_t port)
    {
        ADDRINFOA hints {};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        ADDRINFOA* pList = nullptr;
        EXPECT_EQ(GetAddrInfoA("127.0.0.1", "", &hints, &pList), 0);
        SOCKADDR_IN address {};
        // The address is copied out because the list that holds it is freed on the next line.
        std::memcpy(&address, pList->ai_addr, sizeof(address));
        FreeAddrInfoA(pList);
        // The port is stored in network byte order: 8080, which is 0x1F90, becomes the bytes 1F
        // 90.
        WSAHtons(INVALID_SOCKET, port, &address.sin_port);
        return address;
    }

    // The connect sequence of the HTTP slots: event selection, non-blocking connect, and
    // the connect event's outcome.
    int Connect(uint16_t port)
    {
        m_socket = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
        EXPECT_NE(m_socket, INVALID_SOCKET);
        // Selecting an event also makes the socket non-blocking, which is why the connect below
        // may return before it is done.
        EXPECT_EQ(WSAEventSelect(m_socket, m_hNetwork, FD_CONNECT), 0);
        SOCKADDR_IN address = Loopback(port);
        int rc = WSAConnect(m_socket, reinterpret_cast<SOCKADDR*>(&address), sizeof(address), nullptr, nullptr,
                            nullptr, nullptr);
        // A connect that finishes at once is accepted too; either way the outcome is taken from
        // the event.
        if (rc != 0) {
            EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
        }
        EXPECT_EQ(WaitForSingleObject(m_hNetwork, 5000), WAIT_OBJECT_0);
        WSANETWORKEVENTS events;
        EXPECT_EQ(WSAEnumNetworkEvents(m_socket, m_hNetwork, &events), 0);
        EXPECT_EQ(events.lNetworkEvents, FD_CONNECT);
        // Zero for a connection made, otherwise the socket error, such as WSAECONNREFUSED.
        return events.iErrorCode[FD_CONNECT_BIT];
    }

    // The selection must be removed first, since blocking mode is refused while an event is
    // selected. A failed ASSERT here leaves only this helper, and the calling test runs on.
    void SwitchToBlocking()
    {
        ASSERT_EQ(WSAEventSelect(m_socket, nullptr, 0), 0);
        ULONG blocking = 0;
        ASSERT_EQ(ioctlsocket(m_socket, FIONBIO, &blocking), 0);
    }

    // Receives until the peer closes, through overlapped receives that are waited for.
    std::string ReceiveAll()
    {
        std::string text;
        char buffer[8192];
        for (;;) {
            WSABUF piece { sizeof(buffer), buffer };
            // Every receive gets a fresh, zeroed record; the previous one has completed by then,
            // so reusing the buffer is harmless.
            WSAOVERLAPPED overlapped {};
            overlapped.hEvent = m_hNetwork;
            DWORD received = 0;
            DWORD flags = 0;
            int rc = WSARecv(m_socket, &piece, 1, &received, &flags, &overlapped, nullptr);
            if (rc != 0) {
                EXPECT_EQ(WSAGetLastError(), WSA_IO_PENDING);
            }
            EXPECT_EQ(WaitForSingleObject(m_hNetwork, 5000), WAIT_OBJECT_0);
            // The count is taken from the completed record, because a receive that went pending
            // had no count to give when it was called.
            EXPECT_TRUE(WSAGetOverlappedResult(m_socket, &overlapped, &received, FALSE, &flags));
            // A completed receive of no bytes means the peer has closed its side, which is the
            // only way out of this loop.
            if (received == 0)
                return text;
            text.append(buffer, received);
        }
    }

    SOCKET m_socket { INVALID_SOCKET };
    HANDLE m_hNetwork {};
    HANDLE m_hSend {};
};

TEST_F(Sockets, ConnectGatherSendAndOverlappedReceive)
{
    CScriptedServer server(CServerScript().ReadRequest().Send("HTTP/1.1 200 OK\r\n\r\nhello", { 9 }));
    ASSERT_EQ(Connect(server.Port()), 0);
    SwitchToBlocking();

    std::string head = "GET / HTTP/1.1\r\n";
    std::string host = "Host: x\r\n";
    std::string end = "\r\n";
    // The three pieces leave in array order as one stream: 16 + 9 + 2 = 27 bytes. They and the
    // record must stay alive until the send completes.
    WSABUF buffers[3] = { { static_cast<ULONG>(head.size()), head.data() },
                          { static_cast<ULONG>(host.size()), host.data() },
                          { static_cast<ULONG>(end.size()), end.data() } };
    WSAOVERLAPPED sendRecord {};
    sendRecord.hEvent = m_hSend;
    DWORD sent = 0;
    int rc = WSASend(m_socket, buffers, 3, &sent, 0, &sendRecord, nullptr);
    if (rc != 0) {
        ASSERT_EQ(WSAGetLastError(), WSA_IO_PENDING);
    }
    // Completed at once or later, the record's event is signalled either way.
    ASSERT_EQ(WaitForSingleObject(m_hSend, 5000), WAIT_OBJECT_0);
    DWORD flags = 0;
    ASSERT_TRUE(WSAGetOverlappedResult(m_socket, &sendRecord, &sent, FALSE, &flags));
    EXPECT_EQ(sent, head.size() + host.size() + end.size());

    // Returns once the peer closes after its script, so the reply is compared whole, however many
    // receives it took.
    EXPECT_EQ(ReceiveAll(), "HTTP/1.1 200 OK\r\n\r\nhello");
    EXPECT_EQ(server.Request(), head + host + end);
}

// The refusal arrives as the connect event's error code; the connect call itself may report only
// that it would block.
TEST_F(Sockets, RefusedConnectIsReportedOnTheConnectEvent)
{
    uint16_t port = testsupport::FreeLoopbackPort();
    EXPECT_EQ(Connect(port), WSAECONNREFUSED);
}

TEST_F(Sockets, PendingReceiveStaysIncompleteUntilDataArrives)
{
    CScriptedServer server(CServerScript().ReadRequest().WaitForRelease().Send("late"));
    ASSERT_EQ(Connect(server.Port()), 0);
    SwitchToBlocking();
    char request[] = "GET / HTTP/1.1\r\n\r\n";
    WSABUF piece { static_cast<ULONG>(std::strlen(request)), request };
    WSAOVERLAPPED sendRecord {};
    sendRecord.hEvent = m_hSend;
    DWORD count = 0;
    WSASend(m_socket, &piece, 1, &count, 0, &sendRecord, nullptr);
    server.Request();

    char buffer[64];
    WSABUF into { sizeof(buffer), buffer };
    WSAOVERLAPPED overlapped {};
    overlapped.hEvent = m_hNetwork;
    DWORD flags = 0;
    // The peer holds its text back until it is released, so this receive has nothing to take and
    // must go pending.
    ASSERT_EQ(WSARecv(m_socket, &into, 1, &count, &flags, &overlapped, nullptr), SOCKET_ERROR);
    ASSERT_EQ(WSAGetLastError(), WSA_IO_PENDING);
    // With FALSE for waiting, the query returns at once, and the last error tells "not finished
    // yet" from a real failure. The same record is asked again after the event and then gives 4
    // bytes.
    EXPECT_FALSE(WSAGetOverlappedResult(m_socket, &overlapped, &count, FALSE, &flags));
    EXPECT_EQ(WSAGetLastError(), WSA_IO_INCOMPLETE);
    server.Release();
    ASSERT_EQ(WaitForSingleObject(m_hNetwork, 5000), WAIT_OBJECT_0);
    ASSERT_TRUE(WSAGetOverlappedResult(m_socket, &overlapped, &count, FALSE, &flags));
    EXPECT_EQ(std::string(buffer, count), "late");
}

TEST_F(Sockets, CloseAbortsAPendingReceiveAndSignalsIt)
{
    CScriptedServer server(CServerScript().ReadUntilClose());
    ASSERT_EQ(Connect(server.Port()), 0);
    char buffer[64];
    WSABUF into { sizeof(buffer), buffer };
    WSAOVERLAPPED overlapped {};
    overlapped.hEvent = m_hNetwork;
    DWORD count = 0;
    DWORD flags = 0;
    // The event selection from Connect is still in force here; an overlapped receive goes pending
    // even so.
    ASSERT_EQ(WSARecv(m_socket, &into, 1, &count, &flags, &overlapped, nullptr), SOCKET_ERROR);
    ASSERT_EQ(WSAGetLastError(), WSA_IO_PENDING);
    ASSERT_EQ(closesocket(m_socket), 0);
    EXPECT_EQ(WaitForSingleObject(m_hNetwork, 5000), WAIT_OBJECT_0);
    // The outcome is read from the record itself, since the closed socket can no longer be
    // queried: the call further down fails with WSAENOTSOCK.
    EXPECT_EQ(overlapped.Internal, static_cast<DWORD>(WSA_OPERATION_ABORTED));
    // The peer sees the close at once, not when the poller happens to wake.
    EXPECT_TRUE(server.WaitFinished(1));
    EXPECT_EQ(WSAGetOverlappedResult(m_socket, &overlapped, &count, FALSE, &flags), FALSE);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    // Reset only now, because the query above needs the old value; TearDown then has nothing left
    // to close.
    m_socket = INVALID_SOCKET;
}

TEST_F(Sockets, CloseEndsBlockingCallsOnOtherThreads)
{
    // Each call waits for the peer, which never answers, until the socket is closed.
    auto closeWhileBlocked = [&](const std::function<int(SOCKET)>& call) {
        // The worker gets its own copy, as m_socket is overwritten here while the call may still
        // be running.
        SOCKET s = m_socket;
        // These events stay signalled once set. The first wait on this one must time out, the
        // second must succeed.
        HANDLE hReturned = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE hStarted = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        int nResult = 0;
        int nError = 0;
        std::thread caller([&] {
            SetEvent(hStarted);
            nResult = call(s);
            // The last error is kept per thread, so it has to be fetched on the thread that made
            // the call.
            nError = WSAGetLastError();
            SetEvent(hReturned);
        });
        ASSERT_EQ(WaitForSingleObject(hStarted, 5000), WAIT_OBJECT_0);
        // The start event fires just before the call, so these 50 ms give the worker time to enter
        // it and show that it really blocks.
        EXPECT_EQ(WaitForSingleObject(hReturned, 50), WAIT_TIMEOUT);
        EXPECT_EQ(closesocket(m_socket), 0);
        m_socket = INVALID_SOCKET;
        EXPECT_EQ(WaitForSingleObject(hReturned, 5000), WAIT_OBJECT_0);
        // The results are plain variables written by the worker and may be read only after the
        // join.
        caller.join();
        EXPECT_EQ(nResult, SOCKET_ERROR);
        EXPECT_EQ(nError, WSAENOTSOCK);
        CloseHandle(hReturned);
        CloseHandle(hStarted);
    };

    {
        SCOPED_TRACE("receive");
        CScriptedServer server(CServerScript().ReadUntilClose());
        ASSERT_EQ(Connect(server.Port()), 0);
        // Without blocking mode a receive that has no record would return at once, and there would
        // be nothing to interrupt.
        SwitchToBlocking();
        char buffer[64];
        WSABUF into { sizeof(buffer), buffer };
        DWORD count = 0;
        DWORD flags = 0;
        closeWhileBlocked([&](SOCKET s) { return WSARecv(s, &into, 1, &count, &flags, nullptr, nullptr); });
        // The peer sees the close although the receive was still waiting.
        EXPECT_TRUE(server.WaitFinished(1));
    }
    {
        SCOPED_TRACE("connect");
        CBlackHoleListener hole;
        // A new socket blocks by default. No event is selected on it, so the connect holds its
        // thread until the close.
        m_socket = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
        ASSERT_NE(m_socket, INVALID_SOCKET);
        SOCKADDR_IN address = Loopback(hole.Port());
        closeWhileBlocked([&](SOCKET s) {
            return WSAConnect(s, reinterpret_cast<SOCKADDR*>(&address), sizeof(address), nullptr, nullptr, nullptr,
                              nullptr);
        });
    }
}

TEST_F(Sockets, CloseDuringAPendingConnect)
{
    CBlackHoleListener hole;
    m_socket = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
    ASSERT_EQ(WSAEventSelect(m_socket, m_hNetwork, FD_CONNECT), 0);
    SOCKADDR_IN address = Loopback(hole.Port());
    ASSERT_EQ(WSAConnect(m_socket, reinterpret_cast<SOCKADDR*>(&address), sizeof(address), nullptr, nullptr, nullptr,
                         nullptr),
              SOCKET_ERROR);
    ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    // No event within 50 ms shows that the connect is still under way when the socket is closed.
    EXPECT_EQ(WaitForSingleObject(m_hNetwork, 50), WAIT_TIMEOUT);
    ASSERT_EQ(closesocket(m_socket), 0);
    m_socket = INVALID_SOCKET;
    WSANETWORKEVENTS events;
    EXPECT_EQ(WSAEnumNetworkEvents(m_socket, m_hNetwork, &events), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST_F(Sockets, LargeSendCompletesOnceThePeerDrainsIt)
{
    CScriptedServer server(CServerScript().ReadUntilClose());
    ASSERT_EQ(Connect(server.Port()), 0);
    SwitchToBlocking();
    // 8 MiB is far more than socket buffers usually hold, so the send depends on the peer reading.
    // It completes once, for the full length.
    std::string big(8 << 20, 'x');
    WSABUF piece { static_cast<ULONG>(big.size()), big.data() };
    WSAOVERLAPPED sendRecord {};
    sendRecord.hEvent = m_hSend;
    DWORD sent = 0;
    int rc = WSASend(m_socket, &piece, 1, &sent, 0, &sendRecord, nullptr);
    // Usually pending; a peer that drains as fast as the loop writes lets it finish at
    // once, which signals the event just the same.
    if (rc == SOCKET_ERROR)
        ASSERT_EQ(WSAGetLastError(), WSA_IO_PENDING);
    else
        ASSERT_EQ(rc, 0);
    ASSERT_EQ(WaitForSingleObject(m_hSend, 10000), WAIT_OBJECT_0);
    DWORD flags = 0;
    ASSERT_TRUE(WSAGetOverlappedResult(m_socket, &sendRecord, &sent, FALSE, &flags));
    EXPECT_EQ(sent, big.size());
    // The peer's script reads until the connection closes, so the close must come before the wait
    // for its end; what it received is examined after that.
    closesocket(m_socket);
    m_socket = INVALID_SOCKET;
    ASSERT_TRUE(server.WaitFinished(1));
    EXPECT_EQ(server.Received()[0].size(), big.size());
}

TEST_F(Sockets, BlockingModeIsRefusedWhileAnEventIsSelected)
{
    m_socket = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
    // Selecting an event has made the socket non-blocking, and it must stay so while the selection
    // lasts. SwitchToBlocking relies on this order.
    ASSERT_EQ(WSAEventSelect(m_socket, m_hNetwork, FD_CONNECT), 0);
    ULONG blocking = 0;
    EXPECT_EQ(ioctlsocket(m_socket, FIONBIO, &blocking), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
}

TEST(SocketNames, LookupOfNumericLocalAndMappedNames)
{
    // Names are answered locally in this test: the mapped one gets its given address, and an
    // unknown one fails with WSAHOST_NOT_FOUND.
    platform::testing::SetOfflineResolver(true);
    platform::testing::MapHostName("service.test", "127.0.0.9");
    ADDRINFOA hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    struct Case {
        const char* m_pszName;
        int m_nResult;
        uint32_t m_nAddress; // host order
    } const cases[] = {
        { "127.0.0.1", 0, 0x7F000001 },
        { "localhost", 0, 0x7F000001 },
        { "service.test", 0, 0x7F000009 },
        { "elsewhere.example", WSAHOST_NOT_FOUND, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_pszName);
        ADDRINFOA* pList = nullptr;
        ASSERT_EQ(GetAddrInfoA(c.m_pszName, "", &hints, &pList), c.m_nResult);
        // A failed lookup leaves the list null, so there is nothing to free before the next case.
        if (c.m_nResult != 0) {
            EXPECT_EQ(pList, nullptr);
            continue;
        }
        ASSERT_NE(pList, nullptr);
        EXPECT_EQ(pList->ai_family, AF_INET);
        const auto* pIn = reinterpret_cast<const SOCKADDR_IN*>(pList->ai_addr);
        const auto* pBytes = reinterpret_cast<const uint8_t*>(&pIn->sin_addr.s_addr);
        // The address lies in memory in network order, so joining its bytes gives the same number
        // on any machine: 127, 0, 0, 9 becomes 0x7F000009. The first byte is widened to unsigned
        // because shifting it by 24 could overflow an int.
        uint32_t address = (uint32_t(pBytes[0]) << 24) | (pBytes[1] << 16) | (pBytes[2] << 8) | pBytes[3];
        EXPECT_EQ(address, c.m_nAddress);
        // The lookup leaves the port at 0, and the caller fills it in, as Loopback does.
        EXPECT_EQ(pIn->sin_port, 0);
        FreeAddrInfoA(pList);
    }
    platform::testing::ClearHostNames();
}

} // namespace
