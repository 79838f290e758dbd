#pragma once
// The narrow driver interface between the wave-in calls (platform/audio/wave_in.cpp) and the
// capture backends: the file microphone and SDL2's capture devices. Inside the platform
// layer only.

#include "platform/audio/wave.h"
#include "platform/kernel/kernel.h"

#include <functional>
#include <memory>
#include <string>

namespace platform::capture {

// One open capture device as the driver thread sees it. Called with the device's lock
// held, so never concurrently.
class CaptureStream {
public:
    virtual ~CaptureStream() = default;
    // Sound is made between Start and Stop; what is made while stopped is not kept.
    virtual void Start() = 0;
    virtual void Stop() = 0;
    // Copies up to nBytes (a whole number of blocks) that are ready now and answers the
    // count. nWaitMs becomes the time until the rest would be ready, or INFINITE when the
    // stream calls its wake function as sound arrives.
    virtual size_t Take(BYTE* pTarget, size_t nBytes, DWORD& nWaitMs) = 0;
};

class CaptureBackend {
public:
    virtual ~CaptureBackend() = default;
    virtual UINT DeviceCount() = 0;
    virtual std::u16string DeviceName(UINT nDevice) = 0;
    virtual WORD DeviceChannels(UINT nDevice) = 0;
    // Checks the format against the device: MMSYSERR_NOERROR, WAVERR_BADFORMAT, or the
    // reason the device cannot open. With a stream to fill the device is opened; wake is
    // what the stream calls from its own thread when sound arrives.
    virtual MMRESULT Open(UINT nDevice, const WAVEFORMATEX& format, std::function<void()> wake,
                          std::unique_ptr<CaptureStream>* pStream) = 0;
};

// The backend VIREKO_MIC chooses now (null: no capture devices). A device keeps its backend
// alive while it is open, whatever the setting becomes.
std::shared_ptr<CaptureBackend> CurrentBackend();

// The backends.
std::shared_ptr<CaptureBackend> MakeFileBackend(const std::string& paths, double speed);
std::shared_ptr<CaptureBackend> MakeSdlBackend();
bool SdlCaptureExists();

} // namespace platform::capture
