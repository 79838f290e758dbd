#pragma once
// The handset's socket interface as the program uses it: stream sockets, a non-blocking
// connect reported through an event, overlapped send (with gather buffers) and receive
// that complete by signalling their event, the result query, blocking mode, close and
// name resolution. Sockets are handles of the layer; the work is done on real POSIX
// sockets with poll.

#include "platform/core/types.h"

#include <cstdint>
#include <string>
#include <string_view>

using SOCKET = UINT_PTR;
inline constexpr SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);
inline constexpr int SOCKET_ERROR = -1;

// The values agree with Linux. A file that also uses the system socket headers includes
// them before this one, and their definitions then stand.
#ifndef AF_INET
inline constexpr int AF_INET = 2;
#endif
#ifndef SOCK_STREAM
inline constexpr int SOCK_STREAM = 1;
#endif
#ifndef IPPROTO_TCP
inline constexpr int IPPROTO_TCP = 6;
#endif
// ioctlsocket also accepts the Linux value of the name.
#ifndef FIONBIO
inline constexpr long FIONBIO = static_cast<long>(0x8004667Eu);
#endif

inline constexpr DWORD WSA_FLAG_OVERLAPPED = 0x01;

// Network events for WSAEventSelect; only the connect event is reported.
inline constexpr long FD_CONNECT = 0x10;
inline constexpr int FD_CONNECT_BIT = 4;
inline constexpr int FD_MAX_EVENTS = 10;

// Socket error codes (WSAGetLastError, the overlapped status, the lookup result).
inline constexpr int WSA_IO_INCOMPLETE = 996;
inline constexpr int WSA_IO_PENDING = 997;
inline constexpr int WSA_OPERATION_ABORTED = 995;
inline constexpr int WSA_NOT_ENOUGH_MEMORY = 8;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAEALREADY = 10037;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEPROTONOSUPPORT = 10043;
inline constexpr int WSAESOCKTNOSUPPORT = 10044;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAEADDRNOTAVAIL = 10049;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOBUFS = 10055;
inline constexpr int WSAEISCONN = 10056;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAESHUTDOWN = 10058;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSASYSNOTREADY = 10091;
inline constexpr int WSAVERNOTSUPPORTED = 10092;
inline constexpr int WSANOTINITIALISED = 10093;
inline constexpr int WSATYPE_NOT_FOUND = 10109;
inline constexpr int WSAHOST_NOT_FOUND = 11001;
inline constexpr int WSATRY_AGAIN = 11002;
inline constexpr int WSANO_RECOVERY = 11003;
inline constexpr int WSANO_DATA = 11004;

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
    USHORT iMaxSockets;
    USHORT iMaxUdpDg;
    char* lpVendorInfo;
};

struct IN_ADDR {
    uint32_t s_addr; // network byte order
};

struct SOCKADDR {
    USHORT sa_family;
    char sa_data[14];
};

struct SOCKADDR_IN {
    USHORT sin_family;
    USHORT sin_port; // network byte order
    IN_ADDR sin_addr;
    char sin_zero[8];
};

// Room for any address the lookup can give (IPv6 included).
struct SOCKADDR_STORAGE {
    USHORT ss_family;
    char ss_data[126];
};

struct ADDRINFOA {
    int ai_flags;
    int ai_family;
    int ai_socktype;
    int ai_protocol;
    size_t ai_addrlen;
    char* ai_canonname;
    SOCKADDR* ai_addr;
    ADDRINFOA* ai_next;
};

struct WSABUF {
    ULONG len;
    char* buf;
};

// Internal holds the status (WSA_IO_PENDING while the operation runs, else 0 or an error
// code) and InternalHigh the byte count; hEvent is signalled when the operation completes.
struct WSAOVERLAPPED {
    DWORD Internal;
    DWORD InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};

struct WSANETWORKEVENTS {
    long lNetworkEvents;
    int iErrorCode[FD_MAX_EVENTS];
};

inline constexpr WORD MAKEWORD(BYTE lo, BYTE hi) { return static_cast<WORD>(lo | (hi << 8)); }

// The layer serves versions up to 2.2. Every successful start-up needs one clean-up.
int WSAStartup(WORD wVersionRequested, WSADATA* pData);
int WSACleanup();
// The socket calls keep their error in the thread's last error.
int WSAGetLastError();
void WSASetLastError(int nError);

// Only IPv4 stream sockets over TCP.
SOCKET WSASocketW(int nFamily, int nType, int nProtocol, void* pProtocolInfo, unsigned nGroup, DWORD dwFlags);
int closesocket(SOCKET s);

// Selects FD_CONNECT on hEvent (the socket becomes non-blocking); a null event with no
// events stops the selection.
int WSAEventSelect(SOCKET s, HANDLE hEvent, long lNetworkEvents);
// Returns and clears the recorded events and resets hEvent when given.
int WSAEnumNetworkEvents(SOCKET s, HANDLE hEvent, WSANETWORKEVENTS* pEvents);
// FIONBIO: a non-zero *pArg makes the socket non-blocking, zero blocking again (refused
// while an event selection is active).
int ioctlsocket(SOCKET s, long nCommand, ULONG* pArg);

// A non-blocking socket answers SOCKET_ERROR with WSAEWOULDBLOCK and reports the outcome
// as FD_CONNECT; a successful immediate connect is reported the same way.
int WSAConnect(SOCKET s, const SOCKADDR* pName, int nNameLength, void* pCallerData, void* pCalleeData, void* pSqos,
               void* pGqos);

// With an overlapped record: 0 when the operation completed at once (the event is
// signalled too), else SOCKET_ERROR with WSA_IO_PENDING while it runs, or another error.
// The buffers must stay valid until the operation has completed or the socket is closed.
// Closing the socket completes pending operations with WSA_OPERATION_ABORTED.
// Completion routines are not supported.
int WSASend(SOCKET s, WSABUF* pBuffers, DWORD nBufferCount, DWORD* pSent, DWORD dwFlags, WSAOVERLAPPED* pOverlapped,
            void* pCompletionRoutine);
int WSARecv(SOCKET s, WSABUF* pBuffers, DWORD nBufferCount, DWORD* pReceived, DWORD* pFlags,
            WSAOVERLAPPED* pOverlapped, void* pCompletionRoutine);
// TRUE with the byte count of a completed operation; FALSE with its error, or with
// WSA_IO_INCOMPLETE while it still runs and bWait is FALSE.
BOOL WSAGetOverlappedResult(SOCKET s, WSAOVERLAPPED* pOverlapped, DWORD* pTransferred, BOOL bWait, DWORD* pFlags);

int WSAHtons(SOCKET s, USHORT nHostShort, USHORT* pNetShort);
int WSANtohs(SOCKET s, USHORT nNetShort, USHORT* pHostShort);

// Name resolution: 0 and a list to free with FreeAddrInfoA, or a WSA error code.
// A null or empty service leaves the port 0.
int GetAddrInfoA(const char* pszNode, const char* pszService, const ADDRINFOA* pHints, ADDRINFOA** ppResult);
void FreeAddrInfoA(ADDRINFOA* pList);

namespace platform::testing {

// Receives completed so far, immediately or later; lets a scripted peer wait until the
// client has taken what it sent before it sends the next piece.
uint64_t SocketReceiveCount();

// Name resolution for tests: mapped names resolve to the given dotted IPv4 address;
// while offline, every other name that is neither numeric nor "localhost" fails with
// WSAHOST_NOT_FOUND without asking the system, so that no test leaves the machine.
void MapHostName(std::string_view name, std::string_view address);
void SetOfflineResolver(bool bOffline);
void ClearHostNames();

} // namespace platform::testing
