#pragma once
// The handset's connection manager: URL mapping, connections to destination networks with
// waitable handles, their status, their release and the proxy provider.
//
// A simulation: the network is there and connects at once unless configured otherwise.
// VIREKO_NETWORK (connected, waiting, failed or refused) says how new connections fare,
// VIREKO_NETWORK_PROXY ("host:port") is the proxy that the provider reports (none when
// unset). Tests script the rest through the test API below.

#include "platform/core/wintypes.h"
#include "platform/kernel/kernel.h"

#include <optional>
#include <string>

// Destination networks and the proxy provider.
inline constexpr GUID IID_DestNetInternet = { 0x436ef144, 0xb4fb, 0x4863, { 0xa0, 0x41, 0x8f, 0x90, 0x5a, 0x62, 0xc5, 0x72 } };
inline constexpr GUID IID_DestNetCorp = { 0xa1182988, 0x0d73, 0x439e, { 0x87, 0xad, 0x2a, 0x5b, 0x36, 0x9f, 0x80, 0x8b } };
inline constexpr GUID IID_DestNetWAP = { 0x7022e968, 0x5a97, 0x4051, { 0xbc, 0x1c, 0xc5, 0x78, 0xe2, 0xfb, 0xa5, 0xd9 } };
inline constexpr GUID IID_DestNetSecureWAP = { 0xf28d1f74, 0x72be, 0x4394, { 0xa4, 0xa7, 0x4e, 0x29, 0x62, 0x19, 0x39, 0x0c } };
inline constexpr GUID IID_ConnPrv_IProxyExtension = { 0xaf96b0bd, 0xa481, 0x482c, { 0xa0, 0x94, 0xa8, 0x44, 0x87, 0x67, 0xa0, 0xc0 } };

// Which fields of the request are set.
inline constexpr DWORD CONNMGR_PARAM_GUIDDESTNET = 0x1;
inline constexpr DWORD CONNMGR_PARAM_MAXCOST = 0x2;
inline constexpr DWORD CONNMGR_PARAM_MINRCVBW = 0x4;
inline constexpr DWORD CONNMGR_PARAM_MAXCONNLATENCY = 0x8;

// Proxies the caller can use.
inline constexpr DWORD CONNMGR_FLAG_PROXY_HTTP = 0x1;
inline constexpr DWORD CONNMGR_FLAG_PROXY_WAP = 0x2;
inline constexpr DWORD CONNMGR_FLAG_PROXY_SOCKS4 = 0x4;
inline constexpr DWORD CONNMGR_FLAG_PROXY_SOCKS5 = 0x8;

inline constexpr DWORD CONNMGR_PRIORITY_USERINTERACTIVE = 0x8000;
inline constexpr DWORD CONNMGR_PRIORITY_HIPRIBKGND = 0x0200;
inline constexpr DWORD CONNMGR_PRIORITY_LOWBKGND = 0x0008;

// Connection statuses.
inline constexpr DWORD CONNMGR_STATUS_UNKNOWN = 0x00;
inline constexpr DWORD CONNMGR_STATUS_CONNECTED = 0x10;
inline constexpr DWORD CONNMGR_STATUS_SUSPENDED = 0x11;
inline constexpr DWORD CONNMGR_STATUS_DISCONNECTED = 0x20;
inline constexpr DWORD CONNMGR_STATUS_CONNECTIONFAILED = 0x21;
inline constexpr DWORD CONNMGR_STATUS_CONNECTIONCANCELED = 0x22;
inline constexpr DWORD CONNMGR_STATUS_CONNECTIONDISABLED = 0x23;
inline constexpr DWORD CONNMGR_STATUS_NOPATHTODESTINATION = 0x24;
inline constexpr DWORD CONNMGR_STATUS_WAITINGFORPATH = 0x25;
inline constexpr DWORD CONNMGR_STATUS_WAITINGFORPHONE = 0x26;
inline constexpr DWORD CONNMGR_STATUS_PHONEOFF = 0x27;
inline constexpr DWORD CONNMGR_STATUS_EXCLUSIVECONFLICT = 0x28;
inline constexpr DWORD CONNMGR_STATUS_NORESOURCES = 0x29;
inline constexpr DWORD CONNMGR_STATUS_CONNECTIONLINKFAILED = 0x2a;
inline constexpr DWORD CONNMGR_STATUS_AUTHENTICATIONFAILED = 0x2b;
inline constexpr DWORD CONNMGR_STATUS_WAITINGCONNECTION = 0x40;
inline constexpr DWORD CONNMGR_STATUS_WAITINGFORRESOURCE = 0x41;
inline constexpr DWORD CONNMGR_STATUS_WAITINGFORNETWORK = 0x42;
inline constexpr DWORD CONNMGR_STATUS_WAITINGDISCONNECTION = 0x80;
inline constexpr DWORD CONNMGR_STATUS_WAITINGCONNECTIONABORT = 0x81;

// The connection request. On the handset it is 64 bytes; here its pointers are wider, so
// cbSize is sizeof(CONNMGR_CONNECTIONINFO). The simulation accepts 64 or more.
struct CONNMGR_CONNECTIONINFO {
    DWORD cbSize;
    DWORD dwParams;
    DWORD dwFlags;
    DWORD dwPriority;
    BOOL bExclusive;
    BOOL bDisabled;
    GUID guidDestNet;
    HWND hWnd;
    UINT uMsg;
    LPARAM lParam;
    ULONG ulMaxCost;
    ULONG ulMinRcvBw;
    ULONG ulMaxConnLatency;
};

inline constexpr int CMPROXY_PROXYSERVER_MAXSIZE = 256;
inline constexpr int CMPROXY_USERNAME_MAXSIZE = 32;
inline constexpr int CMPROXY_PASSWORD_MAXSIZE = 32;
inline constexpr int CMPROXY_PROXYOVERRIDE_MAXSIZE = 64;
inline constexpr int CMPROXY_EXTRAINFO_MAXSIZE = 256;

// The proxy provider's record; dwType names the proxy asked for (CONNMGR_FLAG_PROXY_HTTP).
struct PROXY_CONFIG {
    DWORD dwType;
    BOOL dwEnable;
    WCHAR szProxyServer[CMPROXY_PROXYSERVER_MAXSIZE];
    WCHAR szUsername[CMPROXY_USERNAME_MAXSIZE];
    WCHAR szPassword[CMPROXY_PASSWORD_MAXSIZE];
    WCHAR szProxyOverride[CMPROXY_PROXYOVERRIDE_MAXSIZE];
    WCHAR szExtraInfo[CMPROXY_EXTRAINFO_MAXSIZE];
};
static_assert(sizeof(PROXY_CONFIG) == 1288, "the handset's proxy record");

// The network that serves a URL. E_FAIL when none does.
HRESULT ConnMgrMapURL(LPCWSTR pszURL, GUID* pguid, DWORD* pdwIndex);
// Asks for a connection and returns at once: the handle is waitable and signalled at every
// change of the connection's status (the wait that sees it consumes the signal).
HRESULT ConnMgrEstablishConnection(CONNMGR_CONNECTIONINFO* pConnInfo, HANDLE* phConnection);
HRESULT ConnMgrConnectionStatus(HANDLE hConnection, DWORD* pdwStatus);
// The handle is invalid afterwards.
HRESULT ConnMgrReleaseConnection(HANDLE hConnection, LONG lCache);
// With IID_ConnPrv_IProxyExtension and a PROXY_CONFIG: the proxy of the connection's
// network; E_FAIL when it has none.
HRESULT ConnMgrProviderMessage(HANDLE hConnection, const GUID* pguidProvider, DWORD* pdwIndex, DWORD dwMsg1, DWORD dwMsg2,
                               PBYTE pParams, ULONG cbParamSize);

namespace platform::testing {

// How connections asked for from now on fare: connected at once, waiting until a test
// sets another status, failed (status CONNMGR_STATUS_CONNECTIONFAILED) or refused (the
// request itself fails).
enum class NetworkMode { Connected, Waiting, Failed, Refused };
void SetNetworkMode(NetworkMode mode);
// Every live connection takes the status and is signalled: CONNMGR_STATUS_CONNECTED ends
// a wait, CONNMGR_STATUS_DISCONNECTED is a lost network.
void SetConnectionStatus(DWORD dwStatus);
// The proxy text the provider reports; nullopt: no proxy.
void SetProviderProxy(std::optional<std::u16string> proxy);
// The network every URL maps to; nullopt: mapping fails.
void SetUrlMapping(std::optional<GUID> network);

struct ConnectionManagerRecord {
    int nEstablished { 0 };
    int nReleased { 0 };
    int nLive { 0 };
    CONNMGR_CONNECTIONINFO lastRequest {};
    std::u16string lastMappedUrl;
};
ConnectionManagerRecord GetConnectionManagerRecord();
// Back to the configured defaults; releases nothing (handles stay valid until released).
void ResetConnectionManager();

} // namespace platform::testing
