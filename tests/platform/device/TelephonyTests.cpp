// The telephony simulation: devices from the configuration, capability and general
// information records, new-call notices through the hidden window, and the device id.

#include "platform/core/settings.h"
#include "platform/core/testing.h"
#include "platform/device/simulation.h"
#include "platform/device/telephony.h"
#include "platform/kernel/kernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace pt = platform::testing;

namespace {

// What the callback received, together with the thread it ran on, so that a test can check where a
// notice was delivered as well as its content.
struct SeenNotice {
    DWORD hDevice;
    DWORD dwMessage;
    DWORD_PTR dwInstance;
    DWORD_PTR dwParam3;
    DWORD nThread;
};
// Global because the line callback is a plain function and cannot reach the fixture. It has no
// lock: the tests expect notices to run on the thread that pumps messages, which is also the one
// that reads this list.
std::vector<SeenNotice> g_seen;

void RecordNotice(DWORD hDevice, DWORD dwMessage, DWORD_PTR dwInstance, DWORD_PTR, DWORD_PTR, DWORD_PTR dwParam3)
{
    g_seen.push_back({ hDevice, dwMessage, dwInstance, dwParam3, GetCurrentThreadId() });
}

// Tests open sessions through Initialize or add them to m_sessions themselves; TearDown then ends
// whatever is left and checks that no session or line remains.
class TelephonyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pt::ResetWindowManager();
        pt::ResetTelephony();
        g_seen.clear();
    }
    void TearDown() override
    {
        // Sessions are ended before the counts are read and before the reset, so a count above
        // zero means that a shutdown left something behind, not that a test forgot to clean up.
        for (HLINEAPP hApp : m_sessions)
            lineShutdown(hApp);
        EXPECT_EQ(pt::TelephonySessionCount(), 0);
        EXPECT_EQ(pt::OpenLineCount(), 0);
        pt::ResetTelephony();
        pt::ClearDeviceSettings();
        pt::ResetWindowManager();
    }

    // A session with hidden-window notices; 0 when it failed (the result in *pResult).
    HLINEAPP Initialize(DWORD* pnDevices, LONG* pResult = nullptr)
    {
        HLINEAPP hApp = 0;
        DWORD dwVersion = TAPI_VERSION_2_0;
        LINEINITIALIZEEXPARAMS params {};
        // The size must be filled in before the call, as in the other variable-length telephony
        // records: it tells the callee how much of the record it may use.
        params.dwTotalSize = sizeof(params);
        params.dwOptions = LINEINITIALIZEEXOPTION_USEHIDDENWINDOW;
        LONG nResult = lineInitializeEx(&hApp, nullptr, RecordNotice, u"test", pnDevices, &dwVersion, &params);
        if (pResult)
            *pResult = nResult;
        if (nResult != 0)
            return 0;
        EXPECT_EQ(dwVersion, TAPI_VERSION_2_0);
        // Only a session that started is remembered, so TearDown never shuts down a handle that
        // was not given out.
        m_sessions.push_back(hApp);
        return hApp;
    }
    // Ends a session in the middle of a test. It must also leave m_sessions, because a second
    // lineShutdown on the same handle fails with LINEERR_INVALAPPHANDLE.
    void Shutdown(HLINEAPP hApp)
    {
        EXPECT_EQ(lineShutdown(hApp), 0);
        std::erase(m_sessions, hApp);
    }

    // The line name through the two-step query the program makes.
    std::u16string LineName(HLINEAPP hApp, DWORD nDevice)
    {
        // The first query offers room for the fixed part only. It succeeds without a name and
        // reports the full size in dwNeededSize, which the second query then provides.
        std::vector<BYTE> record(sizeof(LINEDEVCAPS));
        auto* pCaps = reinterpret_cast<LINEDEVCAPS*>(record.data());
        pCaps->dwTotalSize = sizeof(LINEDEVCAPS);
        EXPECT_EQ(lineGetDevCaps(hApp, nDevice, TAPI_VERSION_2_0, 0, pCaps), 0);
        EXPECT_GT(pCaps->dwNeededSize, sizeof(LINEDEVCAPS));
        EXPECT_EQ(pCaps->dwLineNameSize, 0u);
        DWORD dwNeeded = pCaps->dwNeededSize;
        // Growing the vector can move its storage, so pCaps has to be taken again before it is
        // used.
        record.assign(dwNeeded, 0);
        pCaps = reinterpret_cast<LINEDEVCAPS*>(record.data());
        pCaps->dwTotalSize = dwNeeded;
        EXPECT_EQ(lineGetDevCaps(hApp, nDevice, TAPI_VERSION_2_0, 0, pCaps), 0);
        EXPECT_EQ(pCaps->dwUsedSize, dwNeeded);
        EXPECT_EQ(pCaps->dwStringFormat, STRINGFORMAT_UNICODE);
        EXPECT_LE(pCaps->dwLineNameOffset + pCaps->dwLineNameSize, dwNeeded);
        // The size is in bytes and includes the terminator: "VoIP Line" has 9 characters, so 20
        // bytes give 10 units here, and the last one is removed below.
        std::u16string name(pCaps->dwLineNameSize / 2, u'\0');
        std::memcpy(name.data(), record.data() + pCaps->dwLineNameOffset, pCaps->dwLineNameSize);
        EXPECT_EQ(name.back(), u'\0');
        name.pop_back();
        return name;
    }

    // A failed open is reported but does not stop the test; the caller then goes on with whatever
    // handle was written, 0 if none was.
    HLINE Open(HLINEAPP hApp, DWORD nDevice, DWORD dwPrivileges, DWORD_PTR dwInstance)
    {
        HLINE hLine = 0;
        EXPECT_EQ(lineOpen(hApp, nDevice, &hLine, TAPI_VERSION_2_0, 0, dwInstance, dwPrivileges, 0, nullptr), 0);
        return hLine;
    }

    // Sessions still running, in the order they were opened.
    std::vector<HLINEAPP> m_sessions;
};

TEST_F(TelephonyTest, ConfiguredDevicesAndTheirNames)
{
    struct Case {
        const char* pszSetting; // nullptr: not set
        std::vector<std::u16string> names;
    };
    // An unset setting gives one cellular line, while an empty one gives no lines at all. Known
    // words match in either case and may follow a space, a repeated word gives a further device,
    // and a text such as "Bluetooth Headset" becomes the line's name as it stands.
    const Case cases[] = {
        { nullptr, { u"Cellular Line" } },
        { "", {} },
        { "voip, cellular", { u"VoIP Line", u"Cellular Line" } },
        { "Cellular,cellular,Bluetooth Headset", { u"Cellular Line", u"Cellular Line", u"Bluetooth Headset" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszSetting ? c.pszSetting : "(unset)");
        if (c.pszSetting)
            pt::SetDeviceSetting("TELEPHONY", std::string(c.pszSetting));
        else
            pt::SetDeviceSetting("TELEPHONY", std::nullopt);
        // A value no case expects, so that even the count of 0 for the empty setting must really
        // have been written.
        DWORD nDevices = 99;
        HLINEAPP hApp = Initialize(&nDevices);
        ASSERT_NE(hApp, 0u);
        ASSERT_EQ(nDevices, c.names.size());
        for (DWORD i = 0; i < nDevices; ++i)
            EXPECT_EQ(LineName(hApp, i), c.names[i]);
        HLINE hLine = 0;
        // Device ids run from 0 to nDevices - 1, which makes nDevices the first invalid one; for
        // the empty setting that is already id 0.
        EXPECT_EQ(lineOpen(hApp, nDevices, &hLine, TAPI_VERSION_2_0, 0, 0, LINECALLPRIVILEGE_MONITOR, 0, nullptr),
                  LINEERR_BADDEVICEID);
        Shutdown(hApp);
    }
}

TEST_F(TelephonyTest, NoTelephonyAtAllFailsToInitialise)
{
    // Unlike the empty setting, which starts a session with no lines, "none" makes the
    // initialisation itself fail.
    pt::SetDeviceSetting("TELEPHONY", "none");
    DWORD nDevices = 0;
    LONG nResult = 0;
    EXPECT_EQ(Initialize(&nDevices, &nResult), 0u);
    EXPECT_EQ(nResult, LINEERR_NODRIVER);
    EXPECT_EQ(pt::TelephonySessionCount(), 0);
}

TEST_F(TelephonyTest, NegotiationFollowsTheVersionsALineSpeaks)
{
    // The suffix limits the second line to version 1.4; the first has no such limit.
    pt::SetDeviceSetting("TELEPHONY", "cellular,cellular@1.4");
    DWORD nDevices = 0;
    HLINEAPP hApp = Initialize(&nDevices);
    ASSERT_EQ(nDevices, 2u);
    DWORD dwVersion = 0;
    LINEEXTENSIONID extension;
    EXPECT_EQ(lineNegotiateAPIVersion(hApp, 0, TAPI_VERSION_1_4, TAPI_VERSION_2_0, &dwVersion, &extension), 0);
    EXPECT_EQ(dwVersion, TAPI_VERSION_2_0);
    EXPECT_EQ(lineNegotiateAPIVersion(hApp, 1, TAPI_VERSION_1_4, TAPI_VERSION_2_0, &dwVersion, &extension), 0);
    EXPECT_EQ(dwVersion, TAPI_VERSION_1_4);
    // With 2.0 as both the lowest and the highest version there is nothing left in common with the
    // 1.4 line.
    EXPECT_EQ(lineNegotiateAPIVersion(hApp, 1, TAPI_VERSION_2_0, TAPI_VERSION_2_0, &dwVersion, &extension),
              LINEERR_INCOMPATIBLEAPIVERSION);
    HLINE hLine = 0;
    // Opening checks the version as well, so a caller that skips the negotiation is still turned
    // away.
    EXPECT_EQ(lineOpen(hApp, 1, &hLine, TAPI_VERSION_2_0, 0, 0, LINECALLPRIVILEGE_MONITOR, 0, nullptr),
              LINEERR_INCOMPATIBLEAPIVERSION);
    EXPECT_EQ(lineNegotiateAPIVersion(hApp, 2, TAPI_VERSION_1_4, TAPI_VERSION_2_0, &dwVersion, &extension),
              LINEERR_BADDEVICEID);
    // A number away from the only open session, so it names none.
    EXPECT_EQ(lineNegotiateAPIVersion(hApp + 100, 0, TAPI_VERSION_1_4, TAPI_VERSION_2_0, &dwVersion, &extension),
              LINEERR_INVALAPPHANDLE);
}

TEST_F(TelephonyTest, GeneralInformationOfTheCellularLine)
{
    pt::SetDeviceSetting("TELEPHONY", "cellular,voip");
    pt::SetDeviceSetting("SERIAL_NUMBER", "356938035643809");
    pt::SetDeviceSetting("SUBSCRIBER_NUMBER", "");
    DWORD nDevices = 0;
    HLINEAPP hApp = Initialize(&nDevices);
    HLINE hCellular = Open(hApp, 0, LINECALLPRIVILEGE_NONE, 0);

    // With room for the fixed part only, the call succeeds, leaves the serial number out and says
    // how much room the whole record takes.
    LINEGENERALINFO small {};
    small.dwTotalSize = sizeof(small);
    ASSERT_EQ(lineGetGeneralInfo(hCellular, &small), 0);
    EXPECT_EQ(small.dwUsedSize, sizeof(small));
    EXPECT_EQ(small.dwSerialNumberSize, 0u);
    ASSERT_GT(small.dwNeededSize, sizeof(small));

    std::vector<BYTE> record(small.dwNeededSize);
    auto* pInfo = reinterpret_cast<LINEGENERALINFO*>(record.data());
    pInfo->dwTotalSize = small.dwNeededSize;
    ASSERT_EQ(lineGetGeneralInfo(hCellular, pInfo), 0);
    // 15 digits and a terminator make 16 characters of two bytes, 32 bytes in all.
    ASSERT_EQ(pInfo->dwSerialNumberSize, 16u * 2);
    ASSERT_LE(pInfo->dwSerialNumberOffset + pInfo->dwSerialNumberSize, pInfo->dwUsedSize);
    EXPECT_EQ(std::u16string(reinterpret_cast<const WCHAR*>(record.data() + pInfo->dwSerialNumberOffset)),
              u"356938035643809");
    // The empty setting is reported as a size of 0, not as a string holding just its terminator.
    EXPECT_EQ(pInfo->dwSubscriberNumberSize, 0u);

    LINEGENERALINFO tooSmall {};
    // 20 bytes do not even hold the fixed part. The call fails, but it still writes the needed
    // size, the same one as for the larger record.
    tooSmall.dwTotalSize = 20;
    EXPECT_EQ(lineGetGeneralInfo(hCellular, &tooSmall), LINEERR_STRUCTURETOOSMALL);
    EXPECT_EQ(tooSmall.dwNeededSize, small.dwNeededSize);

    // The open line fails because it offers no such information; after lineClose the same call
    // fails on the handle instead, so the handle is checked first.
    HLINE hVoip = Open(hApp, 1, LINECALLPRIVILEGE_NONE, 0);
    LINEGENERALINFO voip {};
    voip.dwTotalSize = sizeof(voip);
    EXPECT_EQ(lineGetGeneralInfo(hVoip, &voip), LINEERR_OPERATIONUNAVAIL);
    EXPECT_EQ(lineClose(hVoip), 0);
    EXPECT_EQ(lineGetGeneralInfo(hVoip, &voip), LINEERR_INVALLINEHANDLE);
    EXPECT_EQ(lineClose(hCellular), 0);
    EXPECT_EQ(lineClose(hCellular), LINEERR_INVALLINEHANDLE);
}

TEST_F(TelephonyTest, CapabilityRecordTooSmallForItsFixedPart)
{
    DWORD nDevices = 0;
    HLINEAPP hApp = Initialize(&nDevices);
    LINEDEVCAPS caps {};
    // The variable itself is large enough; the refusal must come from the size declared here.
    caps.dwTotalSize = 200;
    EXPECT_EQ(lineGetDevCaps(hApp, 0, TAPI_VERSION_2_0, 0, &caps), LINEERR_STRUCTURETOOSMALL);
}

TEST_F(TelephonyTest, ANewCallReachesWatchingLinesOnTheInitialisingThread)
{
    pt::SetDeviceSetting("TELEPHONY", "voip,cellular,cellular");
    DWORD nDevices = 0;
    HLINEAPP hApp = Initialize(&nDevices);
    // Each line has its own instance value, 10 to 13, by which a notice can be traced to the line
    // it was meant for.
    HLINE hVoip = Open(hApp, 0, LINECALLPRIVILEGE_MONITOR, 10);
    HLINE hFirst = Open(hApp, 1, LINECALLPRIVILEGE_MONITOR, 11);
    HLINE hSecond = Open(hApp, 2, LINECALLPRIVILEGE_MONITOR, 12);
    // The same device as hFirst, but opened without the monitor privilege, so it must neither be
    // counted nor receive a notice.
    Open(hApp, 1, LINECALLPRIVILEGE_NONE, 13);

    // Rung from elsewhere (the real window's thread), heard here once this thread pumps.
    int nSent = -1;
    // Joining at once guarantees that nSent is written and the notice is queued before the checks
    // below look at them.
    std::thread([&] { nSent = pt::RingIncomingCall(); }).join();
    // Without an argument the ring goes to the first cellular line, device 1: it passes over the
    // VoIP line before it and does not reach the second cellular line.
    EXPECT_EQ(nSent, 1);
    // Ringing only queues the notice; the callback waits until this thread pumps its messages.
    EXPECT_TRUE(g_seen.empty());
    pt::PumpUntilIdle();
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].hDevice, hFirst);
    EXPECT_EQ(g_seen[0].dwMessage, LINE_APPNEWCALL);
    EXPECT_EQ(g_seen[0].dwInstance, 11u);
    EXPECT_EQ(g_seen[0].dwParam3, LINECALLPRIVILEGE_MONITOR);
    EXPECT_EQ(g_seen[0].nThread, GetCurrentThreadId());

    g_seen.clear();
    // An argument names the device to ring, whatever its kind, and the notices below arrive in the
    // order of the rings.
    EXPECT_EQ(pt::RingIncomingCall(2), 1);
    EXPECT_EQ(pt::RingIncomingCall(0), 1);
    pt::PumpUntilIdle();
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].hDevice, hSecond);
    EXPECT_EQ(g_seen[1].hDevice, hVoip);

    g_seen.clear();
    Shutdown(hApp);
    // The shutdown closed the session's lines, so nobody is left to notify and the count is 0.
    EXPECT_EQ(pt::RingIncomingCall(), 0);
    pt::PumpUntilIdle();
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(TelephonyTest, TheRealWindowShortcutRingsTheCellularLine)
{
    DWORD nDevices = 0;
    HLINEAPP hApp = Initialize(&nDevices);
    Open(hApp, 0, LINECALLPRIVILEGE_MONITOR, 3);
    // The shortcut must end in the same notice as a ring without an argument, with the line's
    // instance value 3.
    EXPECT_TRUE(platform::device::TriggerSimulation(platform::device::Simulation::IncomingCall));
    pt::PumpUntilIdle();
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].dwInstance, 3u);
}

TEST_F(TelephonyTest, NoticesOfASessionShutDownBeforeTheyRanAreDropped)
{
    DWORD nDevices = 0;
    HLINEAPP hApp = Initialize(&nDevices);
    Open(hApp, 0, LINECALLPRIVILEGE_MONITOR, 0);
    // The notice is already queued when the session ends. Delivering it later would call back
    // about a line that no longer exists.
    EXPECT_EQ(pt::RingIncomingCall(), 1);
    Shutdown(hApp);
    pt::PumpUntilIdle();
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(TelephonyTest, EventSessionsAndOpenRules)
{
    HLINEAPP hApp = 0;
    DWORD nDevices = 0;
    DWORD dwVersion = TAPI_VERSION_2_0;
    LINEINITIALIZEEXPARAMS params {};
    params.dwTotalSize = sizeof(params);
    params.dwOptions = LINEINITIALIZEEXOPTION_USEEVENT;
    ASSERT_EQ(lineInitializeEx(&hApp, nullptr, nullptr, u"test", &nDevices, &dwVersion, &params), 0);
    // This session was not started through Initialize, so it has to be added by hand for Shutdown
    // and TearDown to know it.
    m_sessions.push_back(hApp);
    // The event handle is an output: the call fills it in within the caller's parameter record.
    EXPECT_NE(params.Handles.hEvent, nullptr);

    HLINE hLine = 0;
    // A privilege has to be chosen, so 0 is refused; owner privilege also needs a media mode, and
    // the 0 passed for it below is refused in turn.
    EXPECT_EQ(lineOpen(hApp, 0, &hLine, TAPI_VERSION_2_0, 0, 0, 0, 0, nullptr), LINEERR_INVALPRIVSELECT);
    EXPECT_EQ(lineOpen(hApp, 0, &hLine, TAPI_VERSION_2_0, 0, 0, LINECALLPRIVILEGE_OWNER, 0, nullptr),
              LINEERR_INVALMEDIAMODE);
    // The same open fails while this option is set and succeeds once it is cleared. The count of 1
    // after that shows that none of the failed attempts left a line open.
    pt::SetTelephonyTestOptions({ 1u });
    EXPECT_EQ(lineOpen(hApp, 0, &hLine, TAPI_VERSION_2_0, 0, 0, LINECALLPRIVILEGE_MONITOR, 0, nullptr),
              LINEERR_RESOURCEUNAVAIL);
    pt::SetTelephonyTestOptions({});
    EXPECT_EQ(lineOpen(hApp, 0, &hLine, TAPI_VERSION_2_0, 0, 0, LINECALLPRIVILEGE_MONITOR, 0, nullptr), 0);
    EXPECT_EQ(pt::OpenLineCount(), 1);

    // Hidden-window notices need a callback to call.
    HLINEAPP hOther = 0;
    // No parameter record is given here, and the missing callback is refused all the same.
    EXPECT_EQ(lineInitializeEx(&hOther, nullptr, nullptr, u"test", &nDevices, &dwVersion, nullptr), LINEERR_INVALPOINTER);

    // Shutting down closes the session's lines.
    Shutdown(hApp);
    EXPECT_EQ(pt::OpenLineCount(), 0);
    EXPECT_EQ(lineShutdown(hApp), LINEERR_INVALAPPHANDLE);
}

TEST_F(TelephonyTest, DeviceUniqueId)
{
    BYTE appData[8] {};
    BYTE id[20] {};
    // Both input and output: the room in the buffer before the call, the size of the id after it.
    DWORD cb = sizeof(id);

    // A seed text is hashed with the application data; the expected ids come from
    // Python's hashlib.sha1(b"vireko device id:seed-text:" + appData).
    pt::SetDeviceSetting("DEVICE_ID", "seed-text");
    ASSERT_EQ(GetDeviceUniqueID(appData, 8, GETDEVICEUNIQUEID_V1, id, &cb), S_OK);
    EXPECT_EQ(cb, 20u);
    const BYTE expected[20] = { 0x03, 0x30, 0x77, 0xfa, 0xcc, 0x48, 0x4b, 0x04, 0x6d, 0xb3,
                                0xb3, 0x9c, 0x0e, 0x6e, 0xc2, 0xf8, 0x7e, 0xef, 0x47, 0xd2 };
    EXPECT_EQ(std::memcmp(id, expected, 20), 0);
    // Changing a single byte of the application data gives a different id for the same device,
    // here from first byte 0x03 to 0xf7.
    appData[0] = 1;
    ASSERT_EQ(GetDeviceUniqueID(appData, 8, GETDEVICEUNIQUEID_V1, id, &cb), S_OK);
    EXPECT_EQ(id[0], 0xf7);
    EXPECT_EQ(id[19], 0x89);

    // Given in full, the id is reported as it stands.
    pt::SetDeviceSetting("DEVICE_ID", "000102030405060708090a0b0c0d0e0f10111213");
    // 40 hexadecimal digits stand for the 20 bytes 0 to 19. The application data, still changed
    // from above, no longer has a part in the result.
    ASSERT_EQ(GetDeviceUniqueID(appData, 8, GETDEVICEUNIQUEID_V1, id, &cb), S_OK);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(id[i], i);

    pt::SetDeviceSetting("DEVICE_ID", "none");
    EXPECT_TRUE(FAILED(GetDeviceUniqueID(appData, 8, GETDEVICEUNIQUEID_V1, id, &cb)));

    // From the machine: the same at every call.
    pt::SetDeviceSetting("DEVICE_ID", std::nullopt);
    BYTE again[20] {};
    ASSERT_EQ(GetDeviceUniqueID(appData, 8, GETDEVICEUNIQUEID_V1, id, &cb), S_OK);
    ASSERT_EQ(GetDeviceUniqueID(appData, 8, GETDEVICEUNIQUEID_V1, again, &cb), S_OK);
    EXPECT_EQ(std::memcmp(id, again, 20), 0);

    EXPECT_EQ(GetDeviceUniqueID(appData, 7, GETDEVICEUNIQUEID_V1, id, &cb), E_INVALIDARG);
    EXPECT_EQ(GetDeviceUniqueID(appData, 8, 2, id, &cb), E_INVALIDARG);
    // One byte short: the call fails, but it sets cb to 20 so that the caller can come back with
    // enough room.
    cb = 19;
    EXPECT_EQ(GetDeviceUniqueID(appData, 8, GETDEVICEUNIQUEID_V1, id, &cb), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(cb, 20u);
}

} // namespace
