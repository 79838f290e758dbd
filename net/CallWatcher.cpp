/*
 * Finds the cellular lines among the telephony devices, opens them for monitoring and turns each
 * new call they report into a posted message. Init runs the whole set-up on the calling thread,
 * and the index of a line in m_hLines is its callback instance, which OnLineEvent passes on with
 * the message. Shutdown undoes it all, both when Init finds no cellular line and from the
 * destructor.
 */
#include "net/CallWatcher.h"

#include "net/TelephonyRecord.h"
#include "shell/Events.h"

#include <algorithm>
#include <string>

namespace {

constexpr const WCHAR* CELLULAR_LINE = u"Cellular Line";

CCallWatcher* s_pWatcher = nullptr;

// The line name of a device's capabilities, asked first with the fixed record and then
// with the size the line asks for; empty when it cannot be read.
std::u16string ReadLineName(HLINEAPP hLineApp, DWORD dwDevice, DWORD dwVersion)
{
    // A record size reported in the first pass sets the buffer for the second. If the line then
    // asks for still more, the loop ends and the name is empty, so the device counts as not
    // cellular.
    std::vector<BYTE> record(sizeof(LINEDEVCAPS));
    for (int nPass = 0; nPass < 2; ++nPass) {
        auto* pCaps = reinterpret_cast<LINEDEVCAPS*>(record.data());
        pCaps->dwTotalSize = static_cast<DWORD>(record.size());
        if (lineGetDevCaps(hLineApp, dwDevice, dwVersion, 0, pCaps) != 0)
            return {};
        if (pCaps->dwNeededSize > record.size()) {
            DWORD const dwNeeded = pCaps->dwNeededSize;
            record.assign(dwNeeded, 0);
            continue;
        }
        return ReadRecordText(record, pCaps->dwUsedSize, pCaps->dwLineNameSize, pCaps->dwLineNameOffset);
    }
    return {};
}

// The lowest and the highest version offered are both 2.0, so success leaves no other version and
// dwVersion need not be looked at.
bool NegotiateExactly20(HLINEAPP hLineApp, DWORD dwDevice)
{
    DWORD dwVersion = 0;
    LINEEXTENSIONID extension {};
    return lineNegotiateAPIVersion(hLineApp, dwDevice, TAPI_VERSION_2_0, TAPI_VERSION_2_0, &dwVersion, &extension) == 0;
}

} // namespace

CCallWatcher* GetCallWatcher() { return s_pWatcher; }

CCallWatcher::CCallWatcher() { s_pWatcher = this; }

CCallWatcher::~CCallWatcher()
{
    Shutdown();
    if (s_pWatcher == this)
        s_pWatcher = nullptr;
}

void CCallWatcher::Init()
{
    DWORD nDevices = 0;
    DWORD dwVersion = TAPI_VERSION_2_0;
    LINEINITIALIZEEXPARAMS params {};
    params.dwTotalSize = sizeof(params);
    // Events come through a hidden window of this thread, which must therefore keep dispatching
    // messages for calls to be noticed.
    params.dwOptions = LINEINITIALIZEEXOPTION_USEHIDDENWINDOW;
    LONG nResult = lineInitializeEx(&m_hLineApp, nullptr, &CCallWatcher::OnLineEvent, u"Vireko", &nDevices, &dwVersion,
                                    &params);
    // Without telephony, or without a cellular line, there are no calls to watch for; the
    // program runs all the same.
    if (nResult != 0) {
        m_hLineApp = 0;
        DebugLog(u"[VIREKO] Telephony did not start (0x%08x): incoming calls are not watched\n", nResult);
        return;
    }
    for (DWORD dwDevice = 0; dwDevice < nDevices; ++dwDevice) {
        if (!NegotiateExactly20(m_hLineApp, dwDevice))
            continue;
        if (ReadLineName(m_hLineApp, dwDevice, TAPI_VERSION_2_0) == CELLULAR_LINE)
            m_cellularDevices.push_back(dwDevice);
    }
    if (m_cellularDevices.empty()) {
        DebugLog(u"[VIREKO] No cellular line: incoming calls are not watched\n");
        Shutdown();
        return;
    }
    size_t const nLines = std::min<size_t>(m_cellularDevices.size(), MAX_LINES);
    for (size_t i = 0; i < nLines; ++i) {
        DWORD const dwDevice = m_cellularDevices[i];
        if (!NegotiateExactly20(m_hLineApp, dwDevice))
            RaiseError(Env::ESysFailure);
        if (lineOpen(m_hLineApp, dwDevice, &m_hLines[i], TAPI_VERSION_2_0, 0, static_cast<DWORD_PTR>(i),
                     LINECALLPRIVILEGE_MONITOR, 0, nullptr) != 0) {
            // Cleared before the error is raised, so that Shutdown does not close a line that
            // never opened.
            m_hLines[i] = 0;
            RaiseError(Env::ESysFailure);
        }
    }
}

void CCallWatcher::OnLineEvent(DWORD, DWORD dwMessage, DWORD_PTR dwCallbackInstance, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    if (dwMessage != LINE_APPNEWCALL || !AppUiExists())
        return;
    CIncomingCallMessage::PostNew(static_cast<int32_t>(dwCallbackInstance));
}

int32_t CCallWatcher::GetOpenLineCount() const
{
    return static_cast<int32_t>(std::count_if(std::begin(m_hLines), std::end(m_hLines), [](HLINE h) { return h != 0; }));
}

// Lines are closed before the session they belong to. Clearing each handle lets this run again, as
// it does when Init gave up and the destructor follows.
void CCallWatcher::Shutdown()
{
    for (HLINE& hLine : m_hLines) {
        if (hLine)
            lineClose(hLine);
        hLine = 0;
    }
    if (m_hLineApp)
        lineShutdown(m_hLineApp);
    m_hLineApp = 0;
}
