// Links and the handset's simulations: OpenUrl hands only web addresses with a host to the
// desktop's opener (a fake xdg-open on PATH here, which writes down the arguments it got),
// and the real window's shortcuts reach the slide keyboard and the network.

#include "controls/DeviceServices.h"
#include "platform/device/simulation.h"
#include "platform/net/connmgr.h"
#include "platform/storage/registry.h"
#include "tests/support/FakeOpener.h"
#include "tests/support/VirekoAppTesting.h"

#include <gtest/gtest.h>

#include <optional>

namespace pt = platform::testing;
using vireko_testing::VirekoAppTest;

namespace {

class AppLinks : public VirekoAppTest {
protected:
    // The base fixture is set up first and torn down last, so the fake opener lives wholly inside
    // its lifetime.
    void SetUp() override
    {
        VirekoAppTest::SetUp();
        // With no OPENER setting in place, the opener is found through PATH, where the fake
        // stands.
        pt::SetDeviceSetting("OPENER", std::nullopt);
        m_opener.emplace();
    }
    void TearDown() override
    {
        m_opener.reset();
        VirekoAppTest::TearDown();
    }
    std::vector<std::string> Opened(int nMs) { return m_opener->Opened(nMs); }

    // Optional, so that the fake is made in SetUp after the base fixture's own, not when the
    // fixture is constructed.
    std::optional<testsupport::CFakeOpener> m_opener;
};

TEST_F(AppLinks, OnlyWebAddressesWithAHostReachTheOpenerAsOneArgument)
{
    Start();
    struct Row {
        const char16_t* url;
        bool bOpened;
    } const rows[] = {
        { u"http://example.com/lyrics?id=7&x=a b", true },
        { u"https://shop.example.com:8443/buy", true },
        { u"HTTP://EXAMPLE.COM/", true },
        { u"file:///etc/passwd", false },
        { u"javascript:alert(1)", false },
        { u"", false },
        { u"http://", false },
        { u"http:///path", false },
        { u"\\Windows\\press.ivt", false },
        { u"-a http://example.com/", false },
        { u"ftp://example.com/x", false },
    };
    for (const Row& row : rows) {
        std::u16string url = row.url;
        // Copies each UTF-16 unit into one char, which keeps the text only for ASCII; rows added
        // here must stay ASCII.
        std::string narrow(url.begin(), url.end());
        SCOPED_TRACE(narrow);
        EXPECT_EQ(App().OpenUrl(url), row.bOpened);
        // The journal holds the argument count, then the arguments. The first row has a space in
        // "x=a b" and still expects "1" and the whole address, so a split at the space would fail.
        // Each row expects its own entry alone, with none left from the row before.
        if (row.bOpened)
            EXPECT_EQ(Opened(5000), (std::vector<std::string> { "1", narrow }));
        else
            EXPECT_TRUE(Opened(100).empty());
    }
}

TEST_F(AppLinks, TheSlideKeyboardTurnsTheScreenAndTheNetworkGoesAndComesBack)
{
    Start();
    using platform::device::Simulation;
    EXPECT_FALSE(IsSlideOpen());
    // The same simulation works as a toggle: the first trigger slides the keyboard out and turns
    // the screen to 90, the second brings both back.
    ASSERT_TRUE(platform::device::TriggerSimulation(Simulation::SlideKeyboard));
    Pump();
    EXPECT_TRUE(IsSlideOpen());
    EXPECT_EQ(GetScreenAngle(), 90);
    ASSERT_TRUE(platform::device::TriggerSimulation(Simulation::SlideKeyboard));
    Pump();
    EXPECT_FALSE(IsSlideOpen());
    EXPECT_EQ(GetScreenAngle(), 0);

    // A connection asked for while the network is gone waits; it comes with the network.
    ASSERT_TRUE(platform::device::TriggerSimulation(Simulation::NetworkDrop));
    Pump();
    CONNMGR_CONNECTIONINFO info {};
    info.cbSize = sizeof(info);
    HANDLE hConnection = nullptr;
    // Success here means only that the request was accepted; whether there is a connection shows
    // in the status.
    ASSERT_TRUE(SUCCEEDED(ConnMgrEstablishConnection(&info, &hConnection)));
    DWORD dwStatus = 0;
    ConnMgrConnectionStatus(hConnection, &dwStatus);
    EXPECT_EQ(dwStatus, static_cast<DWORD>(CONNMGR_STATUS_WAITINGCONNECTION));
    ASSERT_TRUE(platform::device::TriggerSimulation(Simulation::NetworkRestore));
    Pump();
    // The same handle is asked again, with no second request: the waiting one must have been
    // completed by the network's return.
    ConnMgrConnectionStatus(hConnection, &dwStatus);
    EXPECT_EQ(dwStatus, static_cast<DWORD>(CONNMGR_STATUS_CONNECTED));
    ConnMgrReleaseConnection(hConnection, 0);

    // Gone with the application.
    Stop();
    // The trigger's result tells whether the simulation was taken up, so after Stop it must be
    // false.
    EXPECT_FALSE(platform::device::TriggerSimulation(Simulation::SlideKeyboard));
    pt::ResetConnectionManager();
}

} // namespace
