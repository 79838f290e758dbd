// Links and the handset's simulations: OpenUrl hands only web addresses with a host to the
// desktop's opener (a fake xdg-open on PATH here, which writes down the arguments it got),
// and the real window's shortcuts reach the slide keyboard and the network.

#include "platform/connmgr.h"
#include "platform/registry.h"
#include "shell/DeviceServices.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/Peers.h"
#include "tests/support/VirekoAppTesting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace pt = platform::testing;
using vireko_testing::VirekoAppTest;

namespace {

// Puts a directory with a fake xdg-open in front of PATH. The script runs as a process of its own,
// so the file it writes is the only way its arguments get back to the test.
class AppLinks : public VirekoAppTest {
protected:
    void SetUp() override
    {
        VirekoAppTest::SetUp();
        pt::SetDeviceSetting("OPENER", std::nullopt);
        m_bin = m_scratch.File("bin");
        mkdir(m_bin.c_str(), 0755);
        m_record = m_scratch.File("opened");
        std::string script = m_bin + "/xdg-open";
        // The script writes to a .part file and renames it, so Opened never finds a half-written
        // record. The unnamed stream closes at the end of this statement, before the script can be
        // run.
        std::ofstream(script) << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \"" << m_record
                              << ".part\" && mv \"" << m_record << ".part\" \"" << m_record << "\"\n";
        // A file created by a stream has no execute permission, and without it the script could
        // not be started.
        chmod(script.c_str(), 0755);
        const char* pszPath = std::getenv("PATH");
        m_oldPath = pszPath ? pszPath : "";
        // In front, so that the fake is found before an installed xdg-open. The old entries stay
        // because the script itself needs mv.
        setenv("PATH", (m_bin + ":" + m_oldPath).c_str(), 1);
    }
    void TearDown() override
    {
        // PATH belongs to the whole process, so later tests would otherwise still search this
        // directory.
        setenv("PATH", m_oldPath.c_str(), 1);
        VirekoAppTest::TearDown();
    }
    // The lines the fake opener wrote (its argument count first), or none after a while.
    std::vector<std::string> Opened(int nMs)
    {
        std::vector<std::string> lines;
        // The opener works in parallel with the test, so its record is waited for; a timeout gives
        // an empty list.
        if (!WaitUntil([&] { return access(m_record.c_str(), F_OK) == 0; }, nMs))
            return lines;
        std::ifstream in(m_record);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        // Removed after reading, so that the next call cannot take this record for its own.
        std::remove(m_record.c_str());
        return lines;
    }

    testsupport::CTempDir m_scratch;
    std::string m_bin;
    std::string m_record;
    std::string m_oldPath;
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
        // Narrowing unit by unit is right only because every address in the table is ASCII.
        std::string narrow(url.begin(), url.end());
        SCOPED_TRACE(narrow);
        EXPECT_EQ(App().OpenUrl(url), row.bOpened);
        // The first row has a space and an ampersand: passed through a shell or split, it would
        // not arrive as the count 1 and one unbroken line. Refused addresses get a short wait,
        // since it always runs to its end.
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
    ASSERT_TRUE(platform::device::TriggerSimulation(Simulation::SlideKeyboard));
    // The simulation takes effect through the application's messages, so they are pumped before
    // the state is checked. The same simulation both opens and closes the keyboard.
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
    // The request succeeds even without a network: it yields a handle whose status tells how far
    // the connection has come.
    ASSERT_TRUE(SUCCEEDED(ConnMgrEstablishConnection(&info, &hConnection)));
    DWORD dwStatus = 0;
    ConnMgrConnectionStatus(hConnection, &dwStatus);
    EXPECT_EQ(dwStatus, static_cast<DWORD>(CONNMGR_STATUS_WAITINGCONNECTION));
    ASSERT_TRUE(platform::device::TriggerSimulation(Simulation::NetworkRestore));
    Pump();
    // The same handle is asked again, without a second request: the waiting one has been served.
    ConnMgrConnectionStatus(hConnection, &dwStatus);
    EXPECT_EQ(dwStatus, static_cast<DWORD>(CONNMGR_STATUS_CONNECTED));
    ConnMgrReleaseConnection(hConnection, 0);

    // Gone with the application.
    Stop();
    // The simulation is refused once the application has stopped.
    EXPECT_FALSE(platform::device::TriggerSimulation(Simulation::SlideKeyboard));
    // The connection manager's state outlives the application, so it is reset for the tests that
    // follow.
    pt::ResetConnectionManager();
}

} // namespace
