/*
 * Counts waiting reports and ticks while the network is missing, and gives up through the host
 * when either count passes its limit. A waiting period starts with the first 0 and ends with a 1
 * or with giving up; ticks outside it are ignored.
 */
#include "app/NetworkWatch.h"

namespace {

// About 30 seconds of 100 ms ticks.
constexpr int32_t WAITING_TICKS = 300;
constexpr int32_t NO_NETWORK_TEXT = 50;
constexpr int32_t ERROR_ICON = 152;

} // namespace

void CNetworkWatch::OnNetworkState(uint8_t bAvailable)
{
    if (bAvailable) {
        m_bWaiting = 0;
        return;
    }
    if (!m_bWaiting) {
        m_bWaiting = 1;
        m_nTicks = 0;
        m_nReports = 0;
    }
    // The first report of a period makes the count 1 and passes; the second makes it 2 and gives
    // up.
    if (++m_nReports > 1)
        Fail(true);
}

void CNetworkWatch::OnTick()
{
    if (!m_bWaiting)
        return;
    if (++m_nTicks > WAITING_TICKS)
        Fail(false);
}

void CNetworkWatch::Fail(bool bAbortRecording)
{
    // Cleared before the host is called, so that a report arriving during those calls starts a new
    // period.
    m_bWaiting = 0;
    m_nTicks = 0;
    m_nReports = 0;
    m_pHost->StopRecorder();
    m_pHost->StopPreview();
    if (bAbortRecording)
        CRecordingAbortMessage::PostNew();
    m_pHost->CancelUpdateCheck();
    m_pHost->GoHomeThroughHistory();
    m_pHost->ShowMessage(NO_NETWORK_TEXT, ERROR_ICON);
}
