#include "net/Connection.h"

#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "platform/net/connmgr.h"
#include "platform/storage/registry.h"
#include "tests/net/HTTPCoreFixture.h"
#include "tests/support/TempDevice.h"
#include "tests/support/WorkerWaits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

namespace {

using namespace platform::testing;

constexpr const WCHAR* INTERNET_SETTINGS = u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr GUID OTHER_NETWORK = { 0x01020304, 0x0506, 0x0708, { 9, 10, 11, 12, 13, 14, 15, 16 } };

class Connection : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetConnectionManager();
        m_settings.m_strings[u"url"] = u"http://127.0.0.1:8731/";
        SetConnectionSettings(&m_settings);
        m_hCancel = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    }
    void TearDown() override
    {
        ReleaseConnection();
        SetConnectionSettings(nullptr);
        CloseHandle(m_hCancel);
        DisableFakeClock();
        ResetConnectionManager();
    }
    void SetWifi(DWORD value) { platform::registry::SetDword(HKEY_LOCAL_MACHINE, u"System\\State\\Hardware", u"Wifi", value); }
    void SetExternalPath(const GUID& network, DWORD size = 16, DWORD type = REG_BINARY)
    {
        BYTE bytes[16];
        std::memcpy(bytes, &network, 16);
        platform::registry::SetValue(HKEY_CURRENT_USER, INTERNET_SETTINGS, u"ConnMgrExternalPath", type, { bytes, size });
    }
    // Runs EstablishConnection on a worker of its own.
    void StartEstablishing(CConnectionWaitHook* pHook = nullptr)
    {
        m_worker = std::thread([this, pHook] {
            bool cancelled = false;
            m_bResult = EstablishConnection(m_hCancel, &cancelled, pHook);
            m_bCancelled = cancelled;
            m_bDone = true;
        });
    }
    // Until the worker blocks in its timed wait (a bound on a stuck worker, not a timing).
    void WaitUntilWaiting()
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (TimedWaiterCount() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GT(TimedWaiterCount(), 0);
    }
    void Join() { m_worker.join(); }

    CTempDevice m_device;
    CTestConnectionSettings m_settings;
    HANDLE m_hCancel { nullptr };
    std::thread m_worker;
    std::atomic<bool> m_bResult { false }, m_bCancelled { false }, m_bDone { false };
};

TEST_F(Connection, ChoiceFollowsWifiThenTheSettingThenTheExternalPathThenTheUrl)
{
    struct Case {
        const char* what;
        DWORD wifi;
        std::optional<DWORD> guidType;
        bool externalPath;
        std::optional<GUID> mapping;
        bool chosen;
        GUID expected;
    } cases[] = {
        { "Wi-Fi maps the URL even with a type set", 0x10, 3, true, IID_DestNetCorp, true, IID_DestNetCorp },
        { "Wi-Fi with a failed mapping chooses nothing", 0x11, 3, true, std::nullopt, false, {} },
        { "type 1 is Internet", 0, 1, true, IID_DestNetCorp, true, IID_DestNetInternet },
        { "type 2 is Work", 0, 2, false, std::nullopt, true, IID_DestNetCorp },
        { "type 3 is WAP", 0x01, 3, false, std::nullopt, true, IID_DestNetWAP },
        { "type 4 is Secure WAP", 0, 4, false, std::nullopt, true, IID_DestNetSecureWAP },
        { "type 0 falls through to the external path", 0, 0, true, IID_DestNetCorp, true, OTHER_NETWORK },
        { "type 5 falls through to the external path", 0, 5, true, IID_DestNetCorp, true, OTHER_NETWORK },
        { "no type, no path: the URL", 0, std::nullopt, false, IID_DestNetWAP, true, IID_DestNetWAP },
        { "nothing maps: no choice", 0, std::nullopt, false, std::nullopt, false, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetWifi(c.wifi);
        m_settings.m_numbers.clear();
        if (c.guidType)
            m_settings.m_numbers[u"virekoGUIDType"] = *c.guidType;
        platform::registry::DeleteValue(HKEY_CURRENT_USER, INTERNET_SETTINGS, u"ConnMgrExternalPath");
        if (c.externalPath)
            SetExternalPath(OTHER_NETWORK);
        SetUrlMapping(c.mapping);
        GUID network {};
        EXPECT_EQ(ChooseDestinationNetwork(&network), c.chosen);
        if (c.chosen) {
            EXPECT_TRUE(network == c.expected);
        }
    }
    // The URL mapped is the setting "url".
    SetWifi(0x10);
    SetUrlMapping(IID_DestNetInternet);
    GUID network {};
    ChooseDestinationNetwork(&network);
    EXPECT_EQ(GetConnectionManagerRecord().lastMappedUrl, u"http://127.0.0.1:8731/");
    // WAP's id as it lies in memory.
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&s_guidDestNets[2]);
    EXPECT_EQ(bytes[0], 0x68);
    EXPECT_EQ(bytes[1], 0xe9);
    EXPECT_EQ(bytes[2], 0x22);
    EXPECT_EQ(bytes[3], 0x70);
}

TEST_F(Connection, ExternalPathMustBeSixteenBinaryBytes)
{
    SetWifi(0);
    SetUrlMapping(IID_DestNetCorp);
    for (auto [size, type] : { std::pair<DWORD, DWORD> { 15, REG_BINARY }, { 16, REG_SZ }, { 4, REG_DWORD } }) {
        SetExternalPath(OTHER_NETWORK, size, type);
        GUID network {};
        ASSERT_TRUE(ChooseDestinationNetwork(&network));
        EXPECT_TRUE(network == IID_DestNetCorp) << size << " " << type;
    }
}

TEST_F(Connection, ConnectsWithTheHandsetRequestAndLogsTheNetwork)
{
    DebugCapture capture;
    bool cancelled = true;
    ASSERT_TRUE(EstablishConnection(m_hCancel, &cancelled));
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(capture.Contains(
        "[VIREKO] Network GUID used: 44,f1,6e,43,fb,b4,63,48,a0,41,8f,90,5a,62,c5,72\n"));
    auto record = GetConnectionManagerRecord();
    EXPECT_EQ(record.lastRequest.dwParams, CONNMGR_PARAM_GUIDDESTNET);
    EXPECT_EQ(record.lastRequest.dwFlags, 3u);
    EXPECT_EQ(record.lastRequest.dwPriority, 0x8000u);
    EXPECT_FALSE(record.lastRequest.bExclusive);
    EXPECT_FALSE(record.lastRequest.bDisabled);
    EXPECT_EQ(record.lastRequest.ulMaxCost, 0u);
    EXPECT_EQ(record.lastRequest.ulMinRcvBw, 0u);
    EXPECT_EQ(record.lastRequest.ulMaxConnLatency, 30000u);
    EXPECT_TRUE(record.lastRequest.guidDestNet == IID_DestNetInternet);
    EXPECT_TRUE(IsConnectionUp(true));
    EXPECT_FALSE(NeedsBufferedUpload());
    EXPECT_EQ(GetProxyHost(), u"");

    // A new establishment first lets the old connection go.
    ASSERT_TRUE(EstablishConnection(m_hCancel, &cancelled));
    EXPECT_EQ(GetConnectionManagerRecord().nReleased, 1);
    EXPECT_EQ(GetConnectionManagerRecord().nLive, 1);

    SetConnectionStatus(CONNMGR_STATUS_DISCONNECTED); // the network is lost
    EXPECT_FALSE(IsConnectionUp(false));
    EXPECT_TRUE(NeedsBufferedUpload());
    ReleaseConnection();
    EXPECT_EQ(GetConnectionManagerRecord().nLive, 0);
    EXPECT_FALSE(IsConnectionUp(true));
}

TEST_F(Connection, RefusedFailedAndUnchosenEstablishmentsFailUncancelled)
{
    SetUrlMapping(std::nullopt);
    bool cancelled = true;
    EXPECT_FALSE(EstablishConnection(m_hCancel, &cancelled));
    EXPECT_FALSE(cancelled);
    SetUrlMapping(IID_DestNetInternet);
    for (auto mode : { NetworkMode::Refused, NetworkMode::Failed }) {
        SetNetworkMode(mode);
        cancelled = true;
        EXPECT_FALSE(EstablishConnection(m_hCancel, &cancelled));
        EXPECT_FALSE(cancelled);
        EXPECT_EQ(GetConnectionManagerRecord().nLive, 0);
        EXPECT_FALSE(IsConnectionUp(true));
    }
}

TEST_F(Connection, WaitsWhileWaitingThenConnectsAndTheUiIsNeverHeld)
{
    EnableFakeClock();
    SetNetworkMode(NetworkMode::Waiting);
    StartEstablishing();
    WaitUntilWaiting();
    // The UI thread looks at the state without waiting for the worker.
    EXPECT_TRUE(NeedsBufferedUpload());
    EXPECT_FALSE(IsConnectionUp(false));
    GUID network {};
    EXPECT_TRUE(ChooseDestinationNetwork(&network));

    // Still waiting: another 60-second wait begins.
    AdvanceClock(59999);
    SetConnectionStatus(CONNMGR_STATUS_WAITINGCONNECTION);
    for (int i = 0; i < 1000 && !m_bDone; ++i)
        std::this_thread::yield();
    EXPECT_FALSE(m_bDone);
    AdvanceClock(59999);
    EXPECT_FALSE(m_bDone);
    SetConnectionStatus(CONNMGR_STATUS_CONNECTED);
    Join();
    EXPECT_TRUE(m_bResult);
    EXPECT_FALSE(m_bCancelled);
    EXPECT_TRUE(IsConnectionUp(true));
    EXPECT_FALSE(NeedsBufferedUpload());
}

TEST_F(Connection, WaitEndsByCancelTimeOutOrRelease)
{
    EnableFakeClock();
    SetNetworkMode(NetworkMode::Waiting);

    StartEstablishing();
    WaitUntilWaiting();
    SetEvent(m_hCancel);
    Join();
    EXPECT_FALSE(m_bResult);
    EXPECT_TRUE(m_bCancelled);
    EXPECT_EQ(GetConnectionManagerRecord().nLive, 0);

    m_bDone = false;
    StartEstablishing();
    WaitUntilWaiting();
    AdvanceClock(60000);
    Join();
    EXPECT_FALSE(m_bResult);
    EXPECT_FALSE(m_bCancelled);
    EXPECT_EQ(GetConnectionManagerRecord().nLive, 0);

    // The network view releases while the worker waits: it returns at once and the
    // worker's connection is forgotten.
    m_bDone = false;
    StartEstablishing();
    WaitUntilWaiting();
    ReleaseConnection();
    Join();
    EXPECT_FALSE(m_bResult);
    EXPECT_FALSE(m_bCancelled);
    EXPECT_EQ(GetConnectionManagerRecord().nLive, 0);
    EXPECT_FALSE(IsConnectionUp(true));
}

// Answers its event as the HTTP worker answers its mailbox: the wait goes on, or it ends.
class CTestWaitHook : public CConnectionWaitHook {
public:
    ~CTestWaitHook() override { CloseHandle(m_hEvent); }
    HANDLE GetEvent() override { return m_hEvent; }
    bool OnSignal() override
    {
        ++m_nSignals;
        return m_bGoOn;
    }

    HANDLE m_hEvent { CreateEventW(nullptr, FALSE, FALSE, nullptr) };
    std::atomic<int> m_nSignals { 0 };
    std::atomic<bool> m_bGoOn { true };
};

TEST_F(Connection, TheHookIsAnsweredWithinTheSameWait)
{
    EnableFakeClock();
    SetNetworkMode(NetworkMode::Waiting);
    CTestWaitHook hook;

    // What the hook takes keeps the connection and does not lengthen the 60-second wait.
    StartEstablishing(&hook);
    WaitUntilWaiting();
    AdvanceClock(30000);
    testsupport::WhenWorkerWaits([&] { SetEvent(hook.m_hEvent); });
    EXPECT_EQ(hook.m_nSignals, 1);
    AdvanceClock(29999);
    testsupport::WhenWorkerWaits([&] { SetEvent(hook.m_hEvent); });
    EXPECT_EQ(hook.m_nSignals, 2);
    EXPECT_FALSE(m_bDone);
    EXPECT_EQ(GetConnectionManagerRecord().nLive, 1);
    AdvanceClock(1);
    Join();
    EXPECT_FALSE(m_bResult);
    EXPECT_FALSE(m_bCancelled);
    EXPECT_EQ(GetConnectionManagerRecord().nEstablished, 1);

    // The connection that comes after the hook was answered is the one asked for.
    m_bDone = false;
    StartEstablishing(&hook);
    WaitUntilWaiting();
    testsupport::WhenWorkerWaits([&] { SetEvent(hook.m_hEvent); });
    SetConnectionStatus(CONNMGR_STATUS_CONNECTED);
    Join();
    EXPECT_TRUE(m_bResult);
    EXPECT_EQ(GetConnectionManagerRecord().nEstablished, 2);
    EXPECT_EQ(GetConnectionManagerRecord().nLive, 1);

    // A hook that answers no ends the wait as a cancel.
    m_bDone = false;
    hook.m_bGoOn = false;
    StartEstablishing(&hook);
    WaitUntilWaiting();
    SetEvent(hook.m_hEvent);
    Join();
    EXPECT_FALSE(m_bResult);
    EXPECT_TRUE(m_bCancelled);
    EXPECT_EQ(GetConnectionManagerRecord().nLive, 0);
}

TEST_F(Connection, ProxySettingWinsWheneverItExists)
{
    struct Case {
        const char* what;
        std::optional<std::u16string> setting;
        std::optional<std::u16string> provider;
        std::u16string host;
        DWORD port;
    } cases[] = {
        { "setting with a port", u"proxy.example:8080", u"10.0.0.1:3128", u"proxy.example", 8080 },
        { "setting empty: direct, provider not asked", u"", u"10.0.0.1:3128", u"", 80 },
        { "no setting: the provider's", std::nullopt, u"10.0.0.1:3128", u"10.0.0.1", 3128 },
        { "no setting, no provider proxy: direct", std::nullopt, std::nullopt, u"", 80 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.setting)
            m_settings.m_strings[u"proxy"] = *c.setting;
        else
            m_settings.m_strings.erase(u"proxy");
        SetProviderProxy(c.provider);
        bool cancelled = false;
        ASSERT_TRUE(EstablishConnection(m_hCancel, &cancelled));
        EXPECT_EQ(GetProxyHost(), c.host);
        EXPECT_EQ(GetProxyPort(), c.port);
        EXPECT_EQ(NeedsBufferedUpload(), !c.host.empty());
    }
}

TEST(ParseProxy, HostAndOptionalPort)
{
    struct Case {
        const WCHAR* text;
        std::u16string host;
        DWORD port;
    } cases[] = {
        { u"proxy.example:8080", u"proxy.example", 8080 },
        { u"proxy.example", u"proxy.example", 80 },
        { u":8080", u":8080", 80 },
        { u"p:abc", u"p", 0 },
        { u"127.0.0.1:3128", u"127.0.0.1", 3128 },
        { u"", u"", 80 },
    };
    for (const auto& c : cases) {
        ParseProxy(c.text);
        EXPECT_EQ(GetProxyHost(), c.host) << platform::Utf16ToUtf8(c.text);
        EXPECT_EQ(GetProxyPort(), c.port) << platform::Utf16ToUtf8(c.text);
    }
    ParseProxy(u"");
}

} // namespace
