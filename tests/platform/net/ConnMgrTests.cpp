/*
 * Drives the connection manager through its public calls while test hooks play the network's part,
 * setting its mode, status, proxy and URL mapping. A handle obtained from Establish serves both as
 * an event to wait on and as the key for status queries until it is released. The manager's state
 * is shared by the process, so the tests reset it at their start and end, and again after changing
 * a device setting.
 */
#include "platform/core/settings.h"
#include "platform/core/testing.h"
#include "platform/net/connmgr.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::testing;

// Gives null when the request is refused; otherwise the caller owns the handle and must release
// it.
HANDLE Establish()
{
    CONNMGR_CONNECTIONINFO info {};
    info.cbSize = sizeof(info);
    info.dwParams = CONNMGR_PARAM_GUIDDESTNET;
    info.guidDestNet = IID_DestNetInternet;
    HANDLE h = nullptr;
    return SUCCEEDED(ConnMgrEstablishConnection(&info, &h)) ? h : nullptr;
}

DWORD Status(HANDLE h)
{
    // Starts at a value no test expects, so a call that succeeds without writing a status is
    // noticed.
    DWORD status = 0xFFFF;
    EXPECT_EQ(ConnMgrConnectionStatus(h, &status), S_OK);
    return status;
}

TEST(ConnectionManager, HandleIsSignalledAtEveryStatusChange)
{
    ResetConnectionManager();
    SetNetworkMode(NetworkMode::Waiting);
    HANDLE h = Establish();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0); // its first status
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);  // consumed
    EXPECT_EQ(Status(h), CONNMGR_STATUS_WAITINGCONNECTION);
    SetConnectionStatus(CONNMGR_STATUS_CONNECTED);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    EXPECT_EQ(Status(h), CONNMGR_STATUS_CONNECTED);
    SetConnectionStatus(CONNMGR_STATUS_DISCONNECTED);
    EXPECT_EQ(Status(h), CONNMGR_STATUS_DISCONNECTED);
    // Losing the connection does not end the handle's life: it stays counted until it is released.
    // A second release is refused and leaves the count at 0.
    EXPECT_EQ(GetConnectionManagerRecord().nLive, 1);
    EXPECT_EQ(ConnMgrReleaseConnection(h, 0), S_OK);
    DWORD status = 0;
    EXPECT_EQ(ConnMgrConnectionStatus(h, &status), E_INVALIDARG);
    EXPECT_EQ(ConnMgrReleaseConnection(h, 0), E_INVALIDARG);
    EXPECT_EQ(GetConnectionManagerRecord().nLive, 0);

    CONNMGR_CONNECTIONINFO small {};
    // The size field is checked: 60 in place of the structure's real size is refused.
    small.cbSize = 60;
    EXPECT_EQ(ConnMgrEstablishConnection(&small, &h), E_INVALIDARG);
    ResetConnectionManager();
}

TEST(ConnectionManager, ConfiguredFromTheDeviceSettings)
{
    platform::testing::SetDeviceSetting("NETWORK", "refused");
    platform::testing::SetDeviceSetting("NETWORK_PROXY", "127.0.0.1:3128");
    ResetConnectionManager();
    EXPECT_EQ(Establish(), nullptr);
    platform::testing::SetDeviceSetting("NETWORK", "connected");
    ResetConnectionManager();
    HANDLE h = Establish();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Status(h), CONNMGR_STATUS_CONNECTED);

    PROXY_CONFIG config {};
    // The type is an input that selects which proxy is asked for; the answer comes back in the
    // same structure.
    config.dwType = CONNMGR_FLAG_PROXY_HTTP;
    ASSERT_EQ(ConnMgrProviderMessage(h, &IID_ConnPrv_IProxyExtension, nullptr, 0, 0, reinterpret_cast<PBYTE>(&config),
                                     sizeof(config)),
              S_OK);
    EXPECT_EQ(std::u16string(config.szProxyServer), u"127.0.0.1:3128");
    config.dwType = CONNMGR_FLAG_PROXY_WAP;
    EXPECT_EQ(ConnMgrProviderMessage(h, &IID_ConnPrv_IProxyExtension, nullptr, 0, 0, reinterpret_cast<PBYTE>(&config),
                                     sizeof(config)),
              E_FAIL);
    // Taking the proxy away makes the HTTP query that has just succeeded fail, although the
    // setting still names one.
    SetProviderProxy(std::nullopt);
    config.dwType = CONNMGR_FLAG_PROXY_HTTP;
    EXPECT_EQ(ConnMgrProviderMessage(h, &IID_ConnPrv_IProxyExtension, nullptr, 0, 0, reinterpret_cast<PBYTE>(&config),
                                     sizeof(config)),
              E_FAIL);
    ConnMgrReleaseConnection(h, 0);

    GUID network {};
    EXPECT_EQ(ConnMgrMapURL(u"http://127.0.0.1:8731/", &network, nullptr), S_OK);
    EXPECT_TRUE(network == IID_DestNetInternet);
    SetUrlMapping(std::nullopt);
    EXPECT_EQ(ConnMgrMapURL(u"http://127.0.0.1:8731/", &network, nullptr), E_FAIL);
    // Settings go first and the reset second, so the manager does not start over with this test's
    // values.
    platform::testing::ClearDeviceSetting("NETWORK");
    platform::testing::ClearDeviceSetting("NETWORK_PROXY");
    ResetConnectionManager();
}

} // namespace
