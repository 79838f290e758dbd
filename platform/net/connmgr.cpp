/*
 * Simulates network connections as waitable kernel objects whose outcome is set by settings or by
 * tests. A request creates a connection, gives it a status according to the current mode and
 * returns a handle; waits and status queries then work on that object, while the shared simulation
 * state keeps only a weak reference for later status changes. Simulation state is guarded by its
 * own mutex, connection state by WaitMutex(). Where both are needed, the simulation mutex is taken
 * first, and new code must keep that order.
 */
#include "platform/net/connmgr.h"

#include "platform/core/settings.h"
#include "platform/core/text.h"
#include "platform/kernel/kernel_objects.h"

#include <algorithm>
#include <mutex>
#include <vector>

using namespace platform;
using platform::testing::NetworkMode;

namespace {

constexpr DWORD HANDSET_REQUEST_SIZE = 64;

// A connection: signalled at each status change, consumed by the wait that sees it.
class ConnectionObject final : public KernelObject {
public:
    bool IsWaitable() const override { return true; }
    bool IsSignalled() const override { return m_bSignalled; }
    void OnWaitSatisfied() override { m_bSignalled = false; }

    // Under WaitMutex().
    DWORD m_dwStatus { CONNMGR_STATUS_UNKNOWN };
    // A flag, not a count: two status changes before a wait satisfy only one wait, which then
    // finds the latest status.
    bool m_bSignalled { false };
    GUID m_network {};
};

struct Simulation {
    std::mutex mutex;
    bool bConfigured { false };
    NetworkMode mode { NetworkMode::Connected };
    std::optional<std::u16string> proxy;
    std::optional<GUID> mapping { IID_DestNetInternet };
    // Weak, so that this list does not keep a released connection alive.
    std::vector<std::weak_ptr<ConnectionObject>> live;
    platform::testing::ConnectionManagerRecord record;

    // Reads the settings once, on first use; the caller holds mutex. Later calls do nothing, so
    // values set by a test persist until ResetConnectionManager clears the flag.
    void ConfigureFromSettings()
    {
        if (bConfigured)
            return;
        bConfigured = true;
        std::string mode_ = device::SettingOr("NETWORK", "connected");
        // Any unrecognised value counts as connected.
        mode = mode_ == "waiting" ? NetworkMode::Waiting
             : mode_ == "failed"  ? NetworkMode::Failed
             : mode_ == "refused" ? NetworkMode::Refused
                                  : NetworkMode::Connected;
        // An empty setting means no proxy, the same as an unset one.
        if (auto text = device::Setting("NETWORK_PROXY"); text && !text->empty())
            proxy = Utf8ToUtf16(*text);
        else
            proxy.reset();
        mapping = IID_DestNetInternet;
    }

    void Prune()
    {
        std::erase_if(live, [](const auto& weak) { return weak.expired(); });
    }
};

Simulation& Sim()
{
    static Simulation* simulation = new Simulation;
    return *simulation;
}

// Takes WaitMutex() itself, so the caller must not hold it. The connection is signalled even when
// the status is the same as before.
void ChangeStatus(ConnectionObject& connection, DWORD dwStatus)
{
    std::lock_guard lock(WaitMutex());
    connection.m_dwStatus = dwStatus;
    connection.m_bSignalled = true;
    NotifyWaiters();
}

} // namespace

HRESULT ConnMgrMapURL(LPCWSTR pszURL, GUID* pguid, DWORD* pdwIndex)
{
    if (!pszURL || !pguid)
        return E_INVALIDARG;
    auto& sim = Sim();
    std::lock_guard lock(sim.mutex);
    sim.ConfigureFromSettings();
    // Recorded before the mapping is checked, so a failed mapping also leaves its URL in the
    // record.
    sim.record.lastMappedUrl = pszURL;
    if (!sim.mapping)
        return E_FAIL;
    *pguid = *sim.mapping;
    if (pdwIndex)
        *pdwIndex = 0;
    return S_OK;
}

HRESULT ConnMgrEstablishConnection(CONNMGR_CONNECTIONINFO* pConnInfo, HANDLE* phConnection)
{
    if (!pConnInfo || !phConnection || pConnInfo->cbSize < HANDSET_REQUEST_SIZE)
        return E_INVALIDARG;
    auto& sim = Sim();
    std::lock_guard lock(sim.mutex);
    sim.ConfigureFromSettings();
    // Recorded before the mode is checked, so tests can inspect a refused request too.
    sim.record.lastRequest = *pConnInfo;
    if (sim.mode == NetworkMode::Refused)
        return E_FAIL;
    auto connection = std::make_shared<ConnectionObject>();
    connection->m_network = pConnInfo->guidDestNet;
    // Set before the handle exists, so the first wait on it returns at once in each of these
    // modes, Waiting included. The caller must read the status to learn which one it got.
    ChangeStatus(*connection, sim.mode == NetworkMode::Connected ? CONNMGR_STATUS_CONNECTED
                            : sim.mode == NetworkMode::Waiting   ? CONNMGR_STATUS_WAITINGCONNECTION
                                                                 : CONNMGR_STATUS_CONNECTIONFAILED);
    sim.Prune();
    sim.live.push_back(connection);
    // Counts waiting and failed connections as well; only refused requests are left out.
    ++sim.record.nEstablished;
    *phConnection = RegisterHandle(connection);
    return S_OK;
}

HRESULT ConnMgrConnectionStatus(HANDLE hConnection, DWORD* pdwStatus)
{
    // The shared pointer keeps the object alive for the rest of the call, even if another thread
    // releases the handle.
    auto connection = LookupHandleAs<ConnectionObject>(hConnection);
    if (!connection || !pdwStatus)
        return E_INVALIDARG;
    std::lock_guard lock(WaitMutex());
    *pdwStatus = connection->m_dwStatus;
    return S_OK;
}

HRESULT ConnMgrReleaseConnection(HANDLE hConnection, LONG)
{
    // The type check comes first, so that a handle of another kind, such as an event, is rejected
    // rather than closed.
    if (!LookupHandleAs<ConnectionObject>(hConnection))
        return E_INVALIDARG;
    ReleaseHandle(hConnection);
    auto& sim = Sim();
    std::lock_guard lock(sim.mutex);
    ++sim.record.nReleased;
    return S_OK;
}

HRESULT ConnMgrProviderMessage(HANDLE hConnection, const GUID* pguidProvider, DWORD*, DWORD, DWORD, PBYTE pParams, ULONG cbParamSize)
{
    auto connection = LookupHandleAs<ConnectionObject>(hConnection);
    if (!connection || !pguidProvider || !pParams)
        return E_INVALIDARG;
    // Another provider or a buffer below the 1288 bytes of PROXY_CONFIG gives E_NOTIMPL, distinct
    // from the E_FAIL for having no proxy to report.
    if (!(*pguidProvider == IID_ConnPrv_IProxyExtension) || cbParamSize < sizeof(PROXY_CONFIG))
        return E_NOTIMPL;
    auto* config = reinterpret_cast<PROXY_CONFIG*>(pParams);
    auto& sim = Sim();
    std::lock_guard lock(sim.mutex);
    sim.ConfigureFromSettings();
    if (!sim.proxy || config->dwType != CONNMGR_FLAG_PROXY_HTTP)
        return E_FAIL;
    // Only dwEnable and the server text are filled in; user name, password and the other fields
    // keep what the caller put there.
    config->dwEnable = TRUE;
    CopyWide(config->szProxyServer, CMPROXY_PROXYSERVER_MAXSIZE, *sim.proxy);
    return S_OK;
}

namespace platform::testing {

void SetNetworkMode(NetworkMode mode)
{
    auto& sim = Sim();
    std::lock_guard lock(sim.mutex);
    // The settings are loaded before the override; otherwise the first later call would load them
    // and overwrite the mode. The proxy and mapping setters do the same.
    sim.ConfigureFromSettings();
    sim.mode = mode;
}

// Affects existing connections only; later ones still follow the mode.
void SetConnectionStatus(DWORD dwStatus)
{
    auto& sim = Sim();
    std::lock_guard lock(sim.mutex);
    sim.Prune();
    // A handle can be released without the simulation mutex, so a reference may expire even after
    // Prune and lock() has to be checked.
    for (auto& weak : sim.live)
        if (auto connection = weak.lock())
            ChangeStatus(*connection, dwStatus);
}

void SetProviderProxy(std::optional<std::u16string> proxy)
{
    auto& sim = Sim();
    std::lock_guard lock(sim.mutex);
    sim.ConfigureFromSettings();
    sim.proxy = std::move(proxy);
}

void SetUrlMapping(std::optional<GUID> network)
{
    auto& sim = Sim();
    std::lock_guard lock(sim.mutex);
    sim.ConfigureFromSettings();
    sim.mapping = network;
}

ConnectionManagerRecord GetConnectionManagerRecord()
{
    auto& sim = Sim();
    std::lock_guard lock(sim.mutex);
    sim.Prune();
    ConnectionManagerRecord record = sim.record;
    // The live count is worked out here, in the copy; the stored record does not maintain it.
    record.nLive = static_cast<int>(sim.live.size());
    return record;
}

// Clearing the flag makes the settings be read again. The live list is kept, so older connections
// still receive status changes and count as live. Releasing one after a reset gives nReleased 1
// with nEstablished 0.
void ResetConnectionManager()
{
    auto& sim = Sim();
    std::lock_guard lock(sim.mutex);
    sim.bConfigured = false;
    sim.record = ConnectionManagerRecord {};
    sim.ConfigureFromSettings();
}

} // namespace platform::testing
