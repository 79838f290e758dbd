#include "net/Connection.h"

#include "platform/core/text.h"
#include "platform/net/connmgr.h"
#include "platform/storage/registry.h"
#include "shell/basetypes.h"
#include "shell/wrappers.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

const GUID s_guidDestNets[4] = { IID_DestNetInternet, IID_DestNetCorp, IID_DestNetWAP, IID_DestNetSecureWAP };

namespace {

constexpr DWORD CONNECTION_WAIT_MS = 60000;
constexpr ULONG MAX_CONNECTION_LATENCY_MS = 30000;
constexpr DWORD DEFAULT_PROXY_PORT = 80;

// The connection lock is held by the worker for the whole establishment. The handle and
// the proxy sit under a second lock that is held only to read or change them, so the UI
// thread can look at the state while an establishment waits; a new connection is
// published there only once its proxy is known.
struct ConnectionState {
    CLock connectionLock;
    std::mutex stateMutex;
    HANDLE hConnection { nullptr };
    std::u16string proxyHost;
    DWORD proxyPort { DEFAULT_PROXY_PORT };
    bool bEstablishing { false };
    bool bReleaseRequested { false };
    HANDLE hReleaseEvent { CreateEventW(nullptr, FALSE, FALSE, nullptr) };
};

ConnectionState& State()
{
    // Never destroyed: the worker may still run while the program's statics go away.
    static ConnectionState* state = new ConnectionState;
    return *state;
}

std::atomic<CConnectionSettings*> g_pSettings { nullptr };

bool HasSetting(const WCHAR* pszName)
{
    CConnectionSettings* settings = g_pSettings.load();
    return settings && settings->HasSetting(pszName);
}

std::u16string SettingString(const WCHAR* pszName)
{
    std::u16string value;
    if (CConnectionSettings* settings = g_pSettings.load())
        settings->GetSettingString(pszName, value);
    return value;
}

// Releases the published connection; the caller holds the state lock.
void ReleaseLocked(ConnectionState& s)
{
    if (s.hConnection) {
        ConnMgrReleaseConnection(s.hConnection, 0);
        s.hConnection = nullptr;
    }
}

bool IsUpLocked(const ConnectionState& s)
{
    DWORD status = 0;
    return s.hConnection && SUCCEEDED(ConnMgrConnectionStatus(s.hConnection, &status)) && status == CONNMGR_STATUS_CONNECTED;
}

bool ReadWifiConnected()
{
    auto wifi = platform::registry::GetDword(HKEY_LOCAL_MACHINE, WIFI_STATE_KEY, WIFI_STATE_VALUE);
    return wifi && (*wifi & WIFI_CONNECTED);
}

bool ReadExternalPath(GUID* pNetwork)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0, KEY_READ,
                      &hKey) != ERROR_SUCCESS)
        return false;
    BYTE bytes[sizeof(GUID)];
    DWORD type = 0;
    DWORD size = sizeof(bytes);
    LONG result = RegQueryValueExW(hKey, u"ConnMgrExternalPath", nullptr, &type, bytes, &size);
    RegCloseKey(hKey);
    if (result != ERROR_SUCCESS || type != REG_BINARY || size != sizeof(GUID))
        return false;
    std::memcpy(pNetwork, bytes, sizeof(GUID));
    return true;
}

bool MapServiceUrl(GUID* pNetwork)
{
    std::u16string url = SettingString(u"url");
    DWORD index = 0;
    return SUCCEEDED(ConnMgrMapURL(url.c_str(), pNetwork, &index));
}

void LogNetwork(const GUID& network)
{
    BYTE b[sizeof(GUID)];
    std::memcpy(b, &network, sizeof(b));
    DebugLog(u"[VIREKO] Network GUID used: "
             u"%02x,%02x,%02x,%02x,%02x,%02x,%02x,%02x,%02x,%02x,%02x,%02x,%02x,%02x,%02x,%02x\n",
             b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}

// Asks for the connection and waits while it is waiting; the connected handle or null.
HANDLE ConnectAndWait(const GUID& network, HANDLE hCancelEvent, bool* pbCancelled, CConnectionWaitHook* pHook)
{
    CONNMGR_CONNECTIONINFO info {};
    info.cbSize = sizeof(info);
    info.dwParams = CONNMGR_PARAM_GUIDDESTNET;
    info.dwFlags = CONNMGR_FLAG_PROXY_HTTP | CONNMGR_FLAG_PROXY_WAP;
    info.dwPriority = CONNMGR_PRIORITY_USERINTERACTIVE;
    info.bExclusive = FALSE;
    info.bDisabled = FALSE;
    info.guidDestNet = network;
    info.ulMaxConnLatency = MAX_CONNECTION_LATENCY_MS;
    HANDLE hConnection = nullptr;
    if (FAILED(ConnMgrEstablishConnection(&info, &hConnection)))
        return nullptr;

    // The cancel event first, then the connection, a release asked for by another thread,
    // and the hook's event last, so that a status change is never passed over for it.
    std::vector<HANDLE> handles;
    if (hCancelEvent)
        handles.push_back(hCancelEvent);
    size_t const connectionIndex = handles.size();
    handles.push_back(hConnection);
    handles.push_back(State().hReleaseEvent);
    size_t const hookIndex = handles.size();
    if (pHook)
        handles.push_back(pHook->GetEvent());
    bool connected = false;
    DWORD begun = GetTickCount();
    for (;;) {
        // What the hook took is no status change: the wait goes on with the time it had left.
        DWORD const elapsed = GetTickCount() - begun;
        DWORD const timeout = elapsed < CONNECTION_WAIT_MS ? CONNECTION_WAIT_MS - elapsed : 0;
        DWORD result = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, timeout);
        if (hCancelEvent && result == WAIT_OBJECT_0) {
            *pbCancelled = true;
            break;
        }
        if (pHook && result == WAIT_OBJECT_0 + hookIndex) {
            if (pHook->OnSignal())
                continue;
            *pbCancelled = true;
            break;
        }
        if (result != WAIT_OBJECT_0 + connectionIndex)
            break; // time-out, a release, or a failed wait
        begun = GetTickCount();
        DWORD status = 0;
        if (FAILED(ConnMgrConnectionStatus(hConnection, &status)))
            break;
        if (status == CONNMGR_STATUS_WAITINGCONNECTION)
            continue;
        connected = status == CONNMGR_STATUS_CONNECTED;
        break;
    }
    if (!connected) {
        ConnMgrReleaseConnection(hConnection, 0);
        return nullptr;
    }
    return hConnection;
}

void FindProxy(HANDLE hConnection)
{
    // The setting wins whenever it exists, even empty.
    if (HasSetting(u"proxy")) {
        std::u16string proxy = SettingString(u"proxy");
        ParseProxy(proxy.c_str());
        return;
    }
    PROXY_CONFIG config {};
    config.dwType = CONNMGR_FLAG_PROXY_HTTP;
    if (SUCCEEDED(ConnMgrProviderMessage(hConnection, &IID_ConnPrv_IProxyExtension, nullptr, 0, 0,
                                         reinterpret_cast<PBYTE>(&config), sizeof(config)))) {
        config.szProxyServer[CMPROXY_PROXYSERVER_MAXSIZE - 1] = 0;
        ParseProxy(config.szProxyServer);
    }
}

} // namespace

void SetConnectionSettings(CConnectionSettings* pSettings) { g_pSettings.store(pSettings); }

CConnectionSettings* GetConnectionSettings() { return g_pSettings.load(); }

bool ChooseDestinationNetwork(GUID* pNetwork)
{
    if (ReadWifiConnected())
        return MapServiceUrl(pNetwork);
    CConnectionSettings* settings = g_pSettings.load();
    if (settings && settings->HasSetting(u"virekoGUIDType")) {
        DWORD type = settings->GetSettingDword(u"virekoGUIDType");
        if (type >= 1 && type <= 4) {
            *pNetwork = s_guidDestNets[type - 1];
            return true;
        }
    }
    if (ReadExternalPath(pNetwork))
        return true;
    return MapServiceUrl(pNetwork);
}

bool EstablishConnection(HANDLE hCancelEvent, bool* pbCancelled, CConnectionWaitHook* pHook)
{
    auto& s = State();
    CScopedLock lock(&s.connectionLock);
    *pbCancelled = false;
    {
        std::lock_guard state(s.stateMutex);
        ReleaseLocked(s);
        s.proxyHost.clear();
        s.proxyPort = DEFAULT_PROXY_PORT;
        s.bEstablishing = true;
        s.bReleaseRequested = false;
        ResetEvent(s.hReleaseEvent);
    }
    auto finish = [&](HANDLE hConnection) {
        std::lock_guard state(s.stateMutex);
        s.bEstablishing = false;
        if (hConnection && s.bReleaseRequested) {
            // Released while it was being set up: forget it, as the release asked.
            ConnMgrReleaseConnection(hConnection, 0);
            hConnection = nullptr;
        }
        if (!hConnection) {
            s.proxyHost.clear();
            s.proxyPort = DEFAULT_PROXY_PORT;
        }
        s.bReleaseRequested = false;
        s.hConnection = hConnection;
        return hConnection != nullptr;
    };

    GUID network {};
    if (!ChooseDestinationNetwork(&network))
        return finish(nullptr);
    LogNetwork(network);
    HANDLE hConnection = ConnectAndWait(network, hCancelEvent, pbCancelled, pHook);
    if (!hConnection)
        return finish(nullptr);
    FindProxy(hConnection);
    return finish(hConnection);
}

bool IsConnectionUp(bool bTakeLock)
{
    auto& s = State();
    if (bTakeLock) {
        CScopedLock lock(&s.connectionLock);
        std::lock_guard state(s.stateMutex);
        return IsUpLocked(s);
    }
    std::lock_guard state(s.stateMutex);
    return IsUpLocked(s);
}

void ReleaseConnection()
{
    // Never waits for an establishment: one under way is told to drop its connection.
    auto& s = State();
    std::lock_guard state(s.stateMutex);
    if (s.bEstablishing) {
        s.bReleaseRequested = true;
        SetEvent(s.hReleaseEvent);
        return;
    }
    ReleaseLocked(s);
}

bool NeedsBufferedUpload()
{
    auto& s = State();
    std::lock_guard state(s.stateMutex);
    return !IsUpLocked(s) || !s.proxyHost.empty();
}

void ParseProxy(const WCHAR* pszText)
{
    std::u16string text = pszText ? pszText : u"";
    std::u16string host = text;
    DWORD port = DEFAULT_PROXY_PORT;
    auto colon = text.find(u':');
    if (colon != std::u16string::npos && colon > 0) {
        host = text.substr(0, colon);
        port = static_cast<DWORD>(_wtoi(text.c_str() + colon + 1));
    }
    auto& s = State();
    std::lock_guard state(s.stateMutex);
    s.proxyHost = std::move(host);
    s.proxyPort = port;
}

std::u16string GetProxyHost()
{
    auto& s = State();
    std::lock_guard state(s.stateMutex);
    return s.proxyHost;
}

DWORD GetProxyPort()
{
    auto& s = State();
    std::lock_guard state(s.stateMutex);
    return s.proxyPort;
}
