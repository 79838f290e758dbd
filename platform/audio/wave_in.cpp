// Waveform capture. Each open device has a driver thread of its own that sends the open,
// data and close notices and fills the queued headers from its backend's stream; the calls
// only change the queue under the device's lock and wake the thread. The backend is the one
// VIREKO_MIC chooses (platform/audio/capture.h).

#include "platform/audio/wave.h"

#include "platform/audio/capture.h"
#include "platform/core/settings.h"
#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_objects.h"

#include <atomic>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

using platform::capture::CaptureBackend;
using platform::capture::CaptureStream;

struct WaveInDevice {
    ~WaveInDevice()
    {
        if (hWake)
            CloseHandle(hWake);
    }

    std::shared_ptr<CaptureBackend> backend;
    WAVEFORMATEX format {};
    DWORD nCallbackKind { CALLBACK_NULL };
    DWORD_PTR callback { 0 };
    DWORD_PTR instance { 0 };
    bool bMuted { false };
    // Auto-reset: a wake while the driver is busy is kept for its next wait.
    HANDLE hWake { nullptr };
    std::thread driver;

    std::mutex mutex;
    std::unique_ptr<CaptureStream> stream;
    std::deque<WAVEHDR*> queue;
    std::deque<WAVEHDR*> finished;
    bool bStarted { false };
    bool bClosing { false };
};

namespace {

std::mutex g_devicesMutex;
std::map<WaveInDevice*, std::shared_ptr<WaveInDevice>> g_devices;
std::atomic<bool> g_bMuted { false };

std::shared_ptr<WaveInDevice> FindDevice(HWAVEIN hwi)
{
    std::lock_guard lock(g_devicesMutex);
    auto it = g_devices.find(hwi);
    return it == g_devices.end() ? nullptr : it->second;
}

// The program may look at a header's flags while the driver thread changes them.
void StoreFlags(WAVEHDR* pHeader, DWORD nFlags) { std::atomic_ref<DWORD>(pHeader->dwFlags).store(nFlags, std::memory_order_release); }
DWORD LoadFlags(WAVEHDR* pHeader) { return GetWaveHeaderFlags(pHeader); }

size_t Capacity(const WaveInDevice& device, const WAVEHDR* pHeader)
{
    return pHeader->dwBufferLength - pHeader->dwBufferLength % device.format.nBlockAlign;
}

// Under the device's lock.
void Finish(WaveInDevice& device, WAVEHDR* pHeader)
{
    StoreFlags(pHeader, (LoadFlags(pHeader) & ~WHDR_INQUEUE) | WHDR_DONE);
    device.finished.push_back(pHeader);
}

// Under the device's lock, while started: moves what the stream has ready into the queued
// buffers, finishing each one that fills. nWait becomes the time until the front one could.
void Fill(WaveInDevice& device, DWORD& nWait)
{
    nWait = INFINITE;
    while (!device.queue.empty()) {
        WAVEHDR* pHeader = device.queue.front();
        size_t nCapacity = Capacity(device, pHeader);
        size_t nTaken = device.stream->Take(reinterpret_cast<BYTE*>(pHeader->lpData) + pHeader->dwBytesRecorded,
                                            nCapacity - pHeader->dwBytesRecorded, nWait);
        pHeader->dwBytesRecorded += static_cast<DWORD>(nTaken);
        if (pHeader->dwBytesRecorded < nCapacity) {
            if (nTaken == 0 && nWait == 0)
                nWait = 1;
            return;
        }
        device.queue.pop_front();
        Finish(device, pHeader);
    }
    nWait = INFINITE;
}

// Under the device's lock: what was recorded up to now stays in the buffers.
void StopCapture(WaveInDevice& device)
{
    if (!device.bStarted)
        return;
    DWORD nWait = 0;
    Fill(device, nWait);
    device.bStarted = false;
    device.stream->Stop();
}

void Notify(WaveInDevice& device, UINT nMessage, DWORD_PTR param1)
{
    if (device.bMuted)
        return;
    if (device.nCallbackKind == CALLBACK_FUNCTION)
        reinterpret_cast<WAVECALLBACK>(device.callback)(&device, nMessage, device.instance, param1, 0);
    else if (device.nCallbackKind == CALLBACK_EVENT)
        SetEvent(reinterpret_cast<HANDLE>(device.callback));
}

void RunDriver(std::shared_ptr<WaveInDevice> self)
{
    WaveInDevice& device = *self;
    Notify(device, WIM_OPEN, 0);
    std::unique_lock lock(device.mutex);
    while (true) {
        if (!device.finished.empty()) {
            WAVEHDR* pHeader = device.finished.front();
            device.finished.pop_front();
            lock.unlock();
            Notify(device, WIM_DATA, reinterpret_cast<DWORD_PTR>(pHeader));
            lock.lock();
            continue;
        }
        if (device.bClosing)
            break;
        DWORD nWait = INFINITE;
        if (device.bStarted) {
            Fill(device, nWait);
            if (!device.finished.empty())
                continue;
        }
        lock.unlock();
        WaitForSingleObject(device.hWake, nWait);
        lock.lock();
    }
    StopCapture(device);
    device.stream.reset();
    CloseHandle(device.hWake);
    device.hWake = nullptr;
    lock.unlock();
    // The last word: after a close from inside the callback nothing waits for this thread,
    // and the program may be gone on to its exit.
    Notify(device, WIM_CLOSE, 0);
}

MMRESULT OpenOne(CaptureBackend& backend, UINT nDevice, const WAVEFORMATEX& format, bool bQuery, HANDLE hWake,
                 std::unique_ptr<CaptureStream>* pStream)
{
    return backend.Open(nDevice, format, [hWake] { SetEvent(hWake); }, bQuery ? nullptr : pStream);
}

} // namespace

namespace platform::capture {

namespace {

// VIREKO_MIC_PACE: "realtime", "fast" (as fast as the program takes the sound) or a factor
// of real time.
double MicSpeed()
{
    std::string text = device::SettingOr("MIC_PACE", "realtime");
    if (text == "realtime")
        return 1;
    if (text == "fast")
        return 0;
    char* pEnd = nullptr;
    double speed = std::strtod(text.c_str(), &pEnd);
    if (text.empty() || *pEnd != '\0' || !(speed > 0)) {
        OutputDebugStringW(Utf8ToUtf16("[wave-in] VIREKO_MIC_PACE \"" + text + "\" is not a pace; real time is used\n").c_str());
        return 1;
    }
    return speed;
}

} // namespace

std::shared_ptr<CaptureBackend> CurrentBackend()
{
    static std::mutex s_mutex;
    static std::string s_key;
    static std::shared_ptr<CaptureBackend> s_backend;

    std::string mic = device::SettingOr("MIC", "");
    if (mic.empty())
        mic = SdlCaptureExists() ? "sdl" : "none";
    std::string key = mic + '\n' + device::SettingOr("MIC_PACE", "realtime");
    std::lock_guard lock(s_mutex);
    if (key == s_key)
        return s_backend;
    s_key = key;
    if (mic == "none") {
        s_backend = nullptr;
    } else if (mic == "sdl") {
        s_backend = MakeSdlBackend();
    } else if (mic.rfind("file:", 0) == 0) {
        s_backend = MakeFileBackend(mic.substr(5), MicSpeed());
    } else {
        OutputDebugStringW(Utf8ToUtf16("[wave-in] VIREKO_MIC \"" + mic + "\" is neither none, sdl nor file:...; no microphone\n").c_str());
        s_backend = nullptr;
    }
    return s_backend;
}

} // namespace platform::capture

namespace platform::testing {

void MuteWaveInDrivers(bool bMute) { g_bMuted = bMute; }

int OpenWaveInCount()
{
    std::lock_guard lock(g_devicesMutex);
    return static_cast<int>(g_devices.size());
}

} // namespace platform::testing

UINT waveInGetNumDevs()
{
    auto backend = platform::capture::CurrentBackend();
    return backend ? backend->DeviceCount() : 0;
}

MMRESULT waveInGetDevCapsW(UINT uDeviceID, WAVEINCAPSW* pCaps, UINT cbCaps)
{
    if (!pCaps || cbCaps < sizeof(WAVEINCAPSW))
        return MMSYSERR_INVALPARAM;
    auto backend = platform::capture::CurrentBackend();
    if (!backend || uDeviceID >= backend->DeviceCount())
        return MMSYSERR_BADDEVICEID;
    WAVEINCAPSW caps {};
    caps.vDriverVersion = 0x0100;
    std::u16string name = backend->DeviceName(uDeviceID);
    size_t nLength = name.size() < 31 ? name.size() : 31;
    name.copy(caps.szPname, nLength);
    caps.wChannels = backend->DeviceChannels(uDeviceID);
    *pCaps = caps;
    return MMSYSERR_NOERROR;
}

MMRESULT waveInOpen(HWAVEIN* phwi, UINT uDeviceID, const WAVEFORMATEX* pFormat, DWORD_PTR dwCallback, DWORD_PTR dwInstance,
                    DWORD fdwOpen)
{
    const bool bQuery = (fdwOpen & WAVE_FORMAT_QUERY) != 0;
    const DWORD nKind = fdwOpen & CALLBACK_TYPEMASK;
    if (!pFormat || (!bQuery && !phwi))
        return MMSYSERR_INVALPARAM;
    // Windows and threads have no message queues here for devices to post to.
    if (nKind != CALLBACK_NULL && nKind != CALLBACK_FUNCTION && nKind != CALLBACK_EVENT)
        return MMSYSERR_INVALFLAG;
    if (nKind != CALLBACK_NULL && dwCallback == 0)
        return MMSYSERR_INVALPARAM;
    if (pFormat->wFormatTag != WAVE_FORMAT_PCM)
        return WAVERR_BADFORMAT;

    auto backend = platform::capture::CurrentBackend();
    UINT nCount = backend ? backend->DeviceCount() : 0;
    if (nCount == 0)
        return MMSYSERR_NODRIVER;
    if (uDeviceID != WAVE_MAPPER && uDeviceID >= nCount)
        return MMSYSERR_BADDEVICEID;

    auto device = std::make_shared<WaveInDevice>();
    device->backend = backend;
    device->format = *pFormat;
    device->format.cbSize = 0;
    device->nCallbackKind = nKind;
    device->callback = dwCallback;
    device->instance = dwInstance;
    device->bMuted = g_bMuted;
    device->hWake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!device->hWake)
        return MMSYSERR_NOMEM;

    // The mapper takes the first device that accepts the format.
    MMRESULT nResult = MMSYSERR_BADDEVICEID;
    UINT nFirst = uDeviceID == WAVE_MAPPER ? 0 : uDeviceID;
    UINT nLast = uDeviceID == WAVE_MAPPER ? nCount - 1 : uDeviceID;
    for (UINT nDevice = nFirst; nDevice <= nLast; ++nDevice) {
        MMRESULT nTry = OpenOne(*backend, nDevice, device->format, bQuery, device->hWake, &device->stream);
        if (nTry == MMSYSERR_NOERROR) {
            nResult = nTry;
            break;
        }
        if (nResult != WAVERR_BADFORMAT)
            nResult = nTry;
    }
    if (nResult != MMSYSERR_NOERROR || bQuery)
        return nResult;

    {
        std::lock_guard lock(g_devicesMutex);
        g_devices.emplace(device.get(), device);
    }
    try {
        // A close from the open notice waits on the lock until the driver is recorded,
        // so that it can tell it runs on the driver thread.
        std::lock_guard lock(device->mutex);
        device->driver = platform::StartCountedThread("the wave-in driver", [device] { RunDriver(device); });
    } catch (...) {
        std::lock_guard lock(g_devicesMutex);
        g_devices.erase(device.get());
        return MMSYSERR_NOMEM;
    }
    *phwi = device.get();
    return MMSYSERR_NOERROR;
}

namespace {

// Runs a call on an open device under its lock: the handle must name a device that is not
// closing.
template <class Action>
MMRESULT OnDevice(const std::shared_ptr<WaveInDevice>& device, Action action)
{
    if (!device)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard lock(device->mutex);
    if (device->bClosing)
        return MMSYSERR_INVALHANDLE;
    return action(*device);
}

template <class Action>
MMRESULT OnDevice(HWAVEIN hwi, Action action)
{
    return OnDevice(FindDevice(hwi), action);
}

template <class Action>
MMRESULT OnHeader(HWAVEIN hwi, WAVEHDR* pHeader, UINT cbHeader, bool bNeedsData, Action action)
{
    auto device = FindDevice(hwi);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (!pHeader || cbHeader < sizeof(WAVEHDR) || (bNeedsData && !pHeader->lpData))
        return MMSYSERR_INVALPARAM;
    return OnDevice(device, [&](WaveInDevice& open) { return action(open, LoadFlags(pHeader)); });
}

// Under the device's lock: hands queued buffers back done, the first one only or all.
void ReturnQueued(WaveInDevice& device, bool bAll)
{
    while (!device.queue.empty()) {
        WAVEHDR* pHeader = device.queue.front();
        device.queue.pop_front();
        Finish(device, pHeader);
        if (!bAll)
            break;
    }
    SetEvent(device.hWake);
}

} // namespace

MMRESULT waveInPrepareHeader(HWAVEIN hwi, WAVEHDR* pHeader, UINT cbHeader)
{
    return OnHeader(hwi, pHeader, cbHeader, true, [&](WaveInDevice&, DWORD nFlags) {
        StoreFlags(pHeader, nFlags | WHDR_PREPARED);
        return MMSYSERR_NOERROR;
    });
}

MMRESULT waveInUnprepareHeader(HWAVEIN hwi, WAVEHDR* pHeader, UINT cbHeader)
{
    return OnHeader(hwi, pHeader, cbHeader, false, [&](WaveInDevice&, DWORD nFlags) {
        if (nFlags & WHDR_INQUEUE)
            return WAVERR_STILLPLAYING;
        StoreFlags(pHeader, nFlags & ~WHDR_PREPARED);
        return MMSYSERR_NOERROR;
    });
}

MMRESULT waveInAddBuffer(HWAVEIN hwi, WAVEHDR* pHeader, UINT cbHeader)
{
    return OnHeader(hwi, pHeader, cbHeader, true, [&](WaveInDevice& device, DWORD nFlags) {
        if (!(nFlags & WHDR_PREPARED))
            return WAVERR_UNPREPARED;
        if (nFlags & WHDR_INQUEUE)
            return WAVERR_STILLPLAYING;
        if (Capacity(device, pHeader) == 0)
            return MMSYSERR_INVALPARAM;
        pHeader->dwBytesRecorded = 0;
        StoreFlags(pHeader, (nFlags & ~WHDR_DONE) | WHDR_INQUEUE);
        device.queue.push_back(pHeader);
        SetEvent(device.hWake);
        return MMSYSERR_NOERROR;
    });
}

MMRESULT waveInStart(HWAVEIN hwi)
{
    return OnDevice(hwi, [](WaveInDevice& device) {
        if (!device.bStarted) {
            device.bStarted = true;
            device.stream->Start();
            SetEvent(device.hWake);
        }
        return MMSYSERR_NOERROR;
    });
}

MMRESULT waveInStop(HWAVEIN hwi)
{
    return OnDevice(hwi, [](WaveInDevice& device) {
        StopCapture(device);
        // The buffer being filled comes back with what it holds; empty ones stay queued.
        bool bPartial = !device.queue.empty() && device.queue.front()->dwBytesRecorded > 0;
        if (bPartial)
            ReturnQueued(device, false);
        return MMSYSERR_NOERROR;
    });
}

MMRESULT waveInReset(HWAVEIN hwi)
{
    return OnDevice(hwi, [](WaveInDevice& device) {
        StopCapture(device);
        // Every buffer comes back done at once, so the device can be closed right after.
        ReturnQueued(device, true);
        return MMSYSERR_NOERROR;
    });
}

MMRESULT waveInClose(HWAVEIN hwi)
{
    auto device = FindDevice(hwi);
    MMRESULT nResult = OnDevice(device, [](WaveInDevice& open) {
        if (!open.queue.empty())
            return WAVERR_STILLPLAYING;
        open.bClosing = true;
        SetEvent(open.hWake);
        return MMSYSERR_NOERROR;
    });
    if (nResult != MMSYSERR_NOERROR)
        return nResult;
    {
        std::lock_guard lock(g_devicesMutex);
        g_devices.erase(device.get());
    }
    // The driver sends the remaining notices and the close notice, then ends. A close from
    // inside the callback cannot wait for its own thread.
    if (device->driver.get_id() == std::this_thread::get_id())
        device->driver.detach();
    else
        device->driver.join();
    return MMSYSERR_NOERROR;
}
