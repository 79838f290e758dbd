#pragma once
// The watch for incoming calls: the handset's cellular lines are opened for monitoring and
// every new call becomes an event on the incoming-call channel, on the UI thread, where the
// application stops the recording and the preview.

#include "platform/device/telephony.h"

#include <vector>

class CCallWatcher {
public:
    static constexpr int32_t MAX_LINES = 10;

    // Becomes the process's watcher.
    CCallWatcher();
    // Closes the lines and ends the telephony session.
    ~CCallWatcher();
    CCallWatcher(const CCallWatcher&) = delete;
    CCallWatcher& operator=(const CCallWatcher&) = delete;

    // Opens the first ten lines named "Cellular Line" for monitoring; the notices arrive on
    // the calling thread. A handset whose telephony does not start or that has no such line
    // is logged and not watched. Error code 7 when a cellular line cannot be negotiated or
    // opened; the lines opened before stay open until destruction.
    void Init();
    // The line callback: a new call posts the incoming-call event with the line's index.
    static void OnLineEvent(DWORD hDevice, DWORD dwMessage, DWORD_PTR dwCallbackInstance, DWORD_PTR dwParam1,
                            DWORD_PTR dwParam2, DWORD_PTR dwParam3);

    const std::vector<DWORD>& GetCellularDevices() const { return m_cellularDevices; }
    int32_t GetOpenLineCount() const;

private:
    void Shutdown();

    HLINEAPP m_hLineApp { 0 };
    std::vector<DWORD> m_cellularDevices;
    HLINE m_hLines[MAX_LINES] {};
};

CCallWatcher* GetCallWatcher();
