#pragma once
// The application's watch on a network that does not come: a search or a preview that
// waits for the network is given up, and the user sent home with a message, after a
// second waiting report or after 300 ticks (30 seconds) of waiting. It listens to the
// network-state channel (1 available, 0 waiting) and the 100 ms tick; its host does what
// giving up means. UI thread only.

#include "shell/Events.h"

// What giving up does, in this order: the recorder and the preview stop, (for a second
// report) the recording is aborted, the update check is cancelled, the history goes back
// to view 2 and message 50 shows with icon 152.
class CNetworkWatchHost {
public:
    virtual ~CNetworkWatchHost() = default;
    virtual void StopRecorder() = 0;
    virtual void StopPreview() = 0;
    virtual void CancelUpdateCheck() = 0;
    virtual void GoHomeThroughHistory() = 0;
    virtual void ShowMessage(int32_t nTextId, int32_t nIconId) = 0;
};

class CNetworkWatch {
public:
    explicit CNetworkWatch(CNetworkWatchHost* pHost)
        : m_pHost(pHost)
    {
    }

    // Payload of the network-state channel: 1 ends a waiting period, 0 is a waiting report.
    void OnNetworkState(uint8_t bAvailable);
    void OnTick();

    bool IsWaiting() const { return m_bWaiting != 0; }
    int32_t GetTickCount() const { return m_nTicks; }
    int32_t GetWaitingReports() const { return m_nReports; }

private:
    void Fail(bool bAbortRecording);

    CNetworkWatchHost* m_pHost;
    uint8_t m_bWaiting { 0 };
    int32_t m_nTicks { 0 };
    int32_t m_nReports { 0 };
};
