// Waveform output: the driver behind waveOut*. Each open device has a driver thread of its
// own that hands the queued headers to the speaker backend in order and delivers the open,
// done and close notices. VIREKO_SPEAKER chooses the backend (README).

#include "platform/audio/wave.h"

#include "platform/audio/wave_out_backend.h"
#include "platform/core/settings.h"
#include "platform/core/journal.h"
#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_objects.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

// State that the calling threads share with the device's driver thread. The map of open devices
// and the driver each hold a shared_ptr, so the object outlives its removal from the map until the
// driver has sent its last notice.
struct WaveOutDevice {
    struct Queued {
        WAVEHDR* pHeader;
        uint64_t nEnd; // the backend's played count at which this header is done
        bool bSubmitted;
    };
    struct Notice {
        UINT nMessage;
        WAVEHDR* pHeader;
    };

    // Guards the queue, the notices, the flags below and the calls into an open backend. Callbacks
    // run without it, so they may call waveOut* functions on the same device.
    std::mutex m_mutex;
    UINT m_nId { 0 };
    WAVEFORMATEX m_format {};
    DWORD m_nCallbackType { CALLBACK_NULL };
    DWORD_PTR m_callback { 0 };
    DWORD_PTR m_instance { 0 };
    platform::testing::WaveOutTestOptions m_options;
    std::unique_ptr<platform::wave::OutputBackend> m_pBackend;
    std::deque<Queued> m_queue;
    std::deque<Notice> m_notices;
    // Total bytes handed to the backend since the open or the last reset; a header's nEnd is this
    // total just after its own bytes were added.
    uint64_t m_nSubmittedEnd { 0 };
    bool m_bPaused { false };
    bool m_bClosing { false };
    // Auto-reset: a wake that comes while the driver is busy stays set until its next wait, so it
    // is not lost.
    HANDLE m_hWake { nullptr };
    std::thread::id m_driverThread;
    bool m_bDriverEnded { false };
    std::condition_variable m_driverEnded;
};

namespace {

using platform::testing::WaveOutTestOptions;

enum class SpeakerKind { Sdl, File, Discard };

struct SpeakerConfig {
    SpeakerKind kind { SpeakerKind::Discard };
    std::string path;
    bool bRealTime { true };
};

// Guards the maps, the journal and the test options below. It is not recursive, and it is never
// held together with a device's lock, so the two cannot deadlock; keep it that way.
std::mutex g_mutex;
std::map<WaveOutDevice*, std::shared_ptr<WaveOutDevice>> g_devices;
std::map<UINT, DWORD> g_volumes; // device volume, kept across opens as on the handset
platform::Journal<std::string> g_journal;
WaveOutTestOptions g_options;
// Atomic because the driver threads raise it without holding g_mutex. Headers that a reset hands
// back are not counted.
std::atomic<int> g_nDone { 0 };

DWORD LoadFlags(WAVEHDR* p) { return GetWaveHeaderFlags(p); }
// The flags word is shared by the caller's thread and the driver thread.
void SetFlags(WAVEHDR* p, DWORD set, DWORD clear)
{
    std::atomic_ref<DWORD> flags(p->dwFlags);
    DWORD old = flags.load();
    // A failed exchange reloads old, so a bit the other thread changed in the meantime is kept and
    // the new value is worked out again. A bit named in both set and clear ends up cleared.
    while (!flags.compare_exchange_weak(old, (old | set) & ~clear)) {
    }
}

// Takes g_mutex itself; code that already holds it must add to g_journal directly.
void Journal(std::string entry)
{
    std::lock_guard lock(g_mutex);
    g_journal.Add(std::move(entry));
}

bool SdlDefault()
{
    // Probed once, at the first call without a SPEAKER setting; the answer then stands for the
    // life of the process.
    static const bool available = platform::wave::SdlOutputAvailable();
    return available;
}

// Read afresh at every open, so a changed setting applies to the next device and not to those
// already open. An unknown name, or "file:" with nothing after it, leaves the kind at Discard.
SpeakerConfig ReadConfig()
{
    SpeakerConfig config;
    auto value = platform::device::Setting("SPEAKER");
    std::string speaker = value ? *value : (SdlDefault() ? "sdl" : "null");
    if (speaker == "sdl")
        config.kind = SpeakerKind::Sdl;
    else if (speaker.rfind("file:", 0) == 0 && speaker.size() > 5) {
        config.kind = SpeakerKind::File;
        // Drops the five characters of the prefix: "file:out.wav" gives "out.wav".
        config.path = speaker.substr(5);
    }
    config.bRealTime = platform::device::SettingOr("SPEAKER_PACE", "realtime") != "fast";
    return config;
}

// The handle serves only as a map key and is not dereferenced, so a stale one gives null. The
// returned pointer keeps the device alive even if another thread closes it meanwhile.
std::shared_ptr<WaveOutDevice> Find(HWAVEOUT hwo)
{
    std::lock_guard lock(g_mutex);
    auto it = g_devices.find(hwo);
    return it == g_devices.end() ? nullptr : it->second;
}

DWORD VolumeOf(UINT id)
{
    std::lock_guard lock(g_mutex);
    auto it = g_volumes.find(id);
    // A device whose volume was never set reads as full volume in both 16-bit halves.
    return it == g_volumes.end() ? 0xFFFFFFFFu : it->second;
}

void Deliver(WaveOutDevice& device, const WaveOutDevice::Notice& notice)
{
    const auto& options = device.m_options;
    // Test options drop a notice only here, at delivery. The driver's own bookkeeping goes on, so
    // a suppressed close notice still ends the thread.
    if ((notice.nMessage == WOM_OPEN && options.bNoOpenNotice) || (notice.nMessage == WOM_DONE && options.bNoDoneNotice) ||
        (notice.nMessage == WOM_CLOSE && options.bNoCloseNotice))
        return;
    if (device.m_nCallbackType == CALLBACK_FUNCTION) {
        auto callback = reinterpret_cast<WAVECALLBACK>(device.m_callback);
        callback(&device, notice.nMessage, device.m_instance, reinterpret_cast<DWORD_PTR>(notice.pHeader), 0);
    } else if (device.m_nCallbackType == CALLBACK_EVENT) {
        SetEvent(reinterpret_cast<HANDLE>(device.m_callback));
    }
}

// Marks what has played as done and says how long to sleep; under the device lock.
DWORD Service(WaveOutDevice& device)
{
    auto& backend = *device.m_pBackend;
    // While paused nothing new is submitted, but headers that had already played out are still
    // retired below. Headers written during the pause go out on the first pass after the restart.
    if (!device.m_bPaused) {
        for (auto& queued : device.m_queue) {
            if (queued.bSubmitted)
                continue;
            WAVEHDR* pHeader = queued.pHeader;
            backend.Submit(reinterpret_cast<const BYTE*>(pHeader->lpData), pHeader->dwBufferLength);
            device.m_nSubmittedEnd += pHeader->dwBufferLength;
            // With headers of 3200 and 1600 bytes the ends are 3200 and 4800. At a played count of
            // 4000 the first is done and the second waits for 800 more. A zero-length header
            // shares the end of the one before it and is done together with it.
            queued.nEnd = device.m_nSubmittedEnd;
            queued.bSubmitted = true;
        }
    }
    uint64_t played = backend.Played();
    while (!device.m_queue.empty() && device.m_queue.front().bSubmitted && device.m_queue.front().nEnd <= played) {
        WAVEHDR* pHeader = device.m_queue.front().pHeader;
        device.m_queue.pop_front();
        // The flag is set before the notice is queued, so a callback finds its header already
        // done.
        SetFlags(pHeader, WHDR_DONE, WHDR_INQUEUE);
        device.m_notices.push_back({ WOM_DONE, pHeader });
        ++g_nDone;
    }
    // Nothing here will finish by the passing of time alone; a write, restart, reset or close sets
    // the wake event.
    if (device.m_queue.empty() || device.m_bPaused || !device.m_queue.front().bSubmitted)
        return INFINITE;
    return backend.MillisecondsUntil(device.m_queue.front().nEnd);
}

// Takes the pointer by value: this copy keeps the device alive after waveOutClose has removed it
// from the map.
void RunDriver(std::shared_ptr<WaveOutDevice> device)
{
    {
        // Before any notice: a close from inside the callback must know not to wait.
        std::lock_guard lock(device->m_mutex);
        device->m_driverThread = std::this_thread::get_id();
    }
    for (;;) {
        std::deque<WaveOutDevice::Notice> notices;
        DWORD wait;
        {
            std::lock_guard lock(device->m_mutex);
            // waveOutClose has already closed the backend when m_bClosing is set, so Service must
            // not touch it any more; only notices are left to deliver.
            wait = device->m_bClosing ? INFINITE : Service(*device);
            // Taken out under the lock and delivered without it. Whatever a callback adds lands in
            // m_notices and sets the wake event, so the next pass picks it up.
            notices.swap(device->m_notices);
        }
        bool closed = false;
        for (const auto& notice : notices) {
            Deliver(*device, notice);
            closed = closed || notice.nMessage == WOM_CLOSE;
        }
        if (closed)
            break;
        WaitForSingleObject(device->m_hWake, wait);
    }
    CloseHandle(device->m_hWake);
    // The flag changes under the lock, so the wait in waveOutClose cannot miss it. The guard is a
    // local and unlocks before the device parameter gives up its reference to the object that
    // holds the mutex.
    std::lock_guard lock(device->m_mutex);
    device->m_bDriverEnded = true;
    device->m_driverEnded.notify_all();
}

// Accepts 8 or 16 bit PCM, mono or stereo, from 1000 to 96000 samples per second, and only if the
// derived fields agree. For 8000 Hz mono 16 bit, nBlockAlign must be 1 * 16 / 8 = 2 and
// nAvgBytesPerSec 8000 * 2 = 16000.
MMRESULT CheckFormat(const WAVEFORMATEX* pFormat)
{
    if (!pFormat)
        return MMSYSERR_INVALPARAM;
    const WAVEFORMATEX& f = *pFormat;
    if (f.wFormatTag != WAVE_FORMAT_PCM || f.nChannels < 1 || f.nChannels > 2 ||
        (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) || f.nSamplesPerSec < 1000 || f.nSamplesPerSec > 96000 ||
        f.nBlockAlign != f.nChannels * f.wBitsPerSample / 8 || f.nAvgBytesPerSec != f.nSamplesPerSec * f.nBlockAlign)
        return WAVERR_BADFORMAT;
    return MMSYSERR_NOERROR;
}

// Rate, channels and bits for the journal, such as "8000/1/16".
std::string FormatText(const WAVEFORMATEX& f)
{
    return std::to_string(f.nSamplesPerSec) + "/" + std::to_string(f.nChannels) + "/" + std::to_string(f.wBitsPerSample);
}

std::string Hex(DWORD value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08x", value);
    return text;
}

MMRESULT OpenOne(HWAVEOUT* phwo, UINT id, const WAVEFORMATEX& format, DWORD_PTR dwCallback, DWORD_PTR dwInstance,
                 DWORD nCallbackType, const WaveOutTestOptions& options)
{
    // The test against 32 keeps the shift defined; ids from 32 up cannot be refused. A mask of 5
    // refuses devices 0 and 2.
    if (id < 32 && (options.nRefuseMask & (1u << id))) {
        Journal("refused " + std::to_string(id));
        return MMSYSERR_ALLOCATED;
    }
    SpeakerConfig config = ReadConfig();
    auto device = std::make_shared<WaveOutDevice>();
    device->m_nId = id;
    device->m_format = format;
    device->m_nCallbackType = nCallbackType;
    device->m_callback = dwCallback;
    device->m_instance = dwInstance;
    device->m_options = options;
    if (config.kind == SpeakerKind::Sdl)
        device->m_pBackend = platform::wave::MakeSdlOutput();
    else
        device->m_pBackend = platform::wave::MakeFileOutput(config.path, config.bRealTime);
    std::string error;
    // Any failure of the backend is reported as an allocated device; the reason itself goes only
    // to the journal.
    if (!device->m_pBackend->Open(format, &error)) {
        Journal("failed " + std::to_string(id) + " " + error);
        return MMSYSERR_ALLOCATED;
    }
    // The volume belongs to the device id and not to the open, so it is applied before the first
    // sound.
    device->m_pBackend->SetVolume(VolumeOf(id));
    device->m_hWake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!device->m_hWake)
        return MMSYSERR_NOMEM;
    // Queued before the driver exists, so it needs no lock and is the first notice delivered.
    device->m_notices.push_back({ WOM_OPEN, nullptr });
    {
        // Entered in the map before the thread starts, because the callback may use the handle as
        // early as the open notice.
        std::lock_guard lock(g_mutex);
        g_devices.emplace(device.get(), device);
        g_journal.Add("open " + std::to_string(id) + " " + FormatText(format));
    }
    *phwo = device.get();
    // The driver may let go of the device last, and with it the speaker backend.
    if (!platform::StartLayerThread("the wave-out driver of device " + std::to_string(id), [device] { RunDriver(device); })) {
        // Without a driver nothing else would close the event, so it is closed here along with the
        // map entry.
        std::lock_guard lock(g_mutex);
        g_devices.erase(device.get());
        CloseHandle(device->m_hWake);
        return MMSYSERR_NOMEM;
    }
    return MMSYSERR_NOERROR;
}

} // namespace

UINT waveOutGetNumDevs()
{
    {
        std::lock_guard lock(g_mutex);
        // A negative count means no override; zero lets a test act out a handset without devices.
        if (g_options.nDevices >= 0)
            return static_cast<UINT>(g_options.nDevices);
    }
    return 1;
}

MMRESULT waveOutGetDevCapsW(UINT uDeviceID, WAVEOUTCAPSW* pCaps, UINT cbCaps)
{
    if (!pCaps || cbCaps < sizeof(WAVEOUTCAPSW))
        return MMSYSERR_INVALPARAM;
    if (uDeviceID != WAVE_MAPPER && uDeviceID >= waveOutGetNumDevs())
        return MMSYSERR_BADDEVICEID;
    // Describes the backend that an open would choose now, not the one an open device is using.
    SpeakerConfig config = ReadConfig();
    *pCaps = {};
    pCaps->vDriverVersion = 0x0100;
    const char16_t* name = config.kind == SpeakerKind::Sdl ? u"Vireko speaker (SDL)" : u"Vireko speaker (file)";
    CopyWide(pCaps->szPname, 32, name);
    pCaps->dwFormats = 0xFFF;
    pCaps->wChannels = 2;
    pCaps->dwSupport = 0x0004 | 0x0008; // volume, separate left and right
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutOpen(HWAVEOUT* phwo, UINT uDeviceID, const WAVEFORMATEX* pFormat, DWORD_PTR dwCallback,
                     DWORD_PTR dwInstance, DWORD fdwOpen)
{
    if (MMRESULT bad = CheckFormat(pFormat))
        return bad;
    UINT count = waveOutGetNumDevs();
    if (uDeviceID != WAVE_MAPPER && uDeviceID >= count)
        return MMSYSERR_BADDEVICEID;
    if (count == 0)
        return MMSYSERR_NODRIVER;
    // A query checks only the format and the device id. It returns before phwo and the callback
    // are looked at, so these may be null, and it does not try the backend.
    if (fdwOpen & WAVE_FORMAT_QUERY)
        return MMSYSERR_NOERROR;
    DWORD type = fdwOpen & CALLBACK_TYPEMASK;
    if (type != CALLBACK_NULL && type != CALLBACK_FUNCTION && type != CALLBACK_EVENT)
        return MMSYSERR_INVALFLAG;
    if (!phwo || (type != CALLBACK_NULL && !dwCallback))
        return MMSYSERR_INVALPARAM;
    // One copy serves all attempts below and stays with the device, so later changes to the
    // options do not affect it.
    WaveOutTestOptions options;
    {
        std::lock_guard lock(g_mutex);
        options = g_options;
    }
    if (uDeviceID != WAVE_MAPPER)
        return OpenOne(phwo, uDeviceID, *pFormat, dwCallback, dwInstance, type, options);
    // The mapper takes the first device that opens, from id 0 up; if none does, the caller gets
    // the last failure.
    MMRESULT result = MMSYSERR_ALLOCATED;
    for (UINT id = 0; id < count; ++id)
        if ((result = OpenOne(phwo, id, *pFormat, dwCallback, dwInstance, type, options)) == MMSYSERR_NOERROR)
            break;
    return result;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, WAVEHDR* pHeader, UINT cbHeader)
{
    if (!Find(hwo))
        return MMSYSERR_INVALHANDLE;
    // A null data pointer is accepted only with a length of zero.
    if (!pHeader || cbHeader < sizeof(WAVEHDR) || (!pHeader->lpData && pHeader->dwBufferLength))
        return MMSYSERR_INVALPARAM;
    SetFlags(pHeader, WHDR_PREPARED, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, WAVEHDR* pHeader, UINT cbHeader)
{
    if (!Find(hwo))
        return MMSYSERR_INVALHANDLE;
    if (!pHeader || cbHeader < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    // The driver may still read this header and its data, so it cannot be released yet.
    if (LoadFlags(pHeader) & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    SetFlags(pHeader, 0, WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

// Only the pointer is queued: the header must stay valid until it is marked done. The driver
// thread does the submitting, not this call.
MMRESULT waveOutWrite(HWAVEOUT hwo, WAVEHDR* pHeader, UINT cbHeader)
{
    auto device = Find(hwo);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (!pHeader || cbHeader < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    DWORD flags = LoadFlags(pHeader);
    if (!(flags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (flags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    {
        std::lock_guard lock(device->m_mutex);
        // Set under the lock and before queueing; otherwise the driver could finish the header
        // first and this would mark it as queued again.
        SetFlags(pHeader, WHDR_INQUEUE, WHDR_DONE);
        device->m_queue.push_back({ pHeader, 0, false });
    }
    SetEvent(device->m_hWake);
    return MMSYSERR_NOERROR;
}

namespace {

MMRESULT SetPaused(HWAVEOUT hwo, bool bPaused)
{
    auto device = Find(hwo);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard lock(device->m_mutex);
        device->m_bPaused = bPaused;
        if (bPaused)
            device->m_pBackend->Pause();
        else
            device->m_pBackend->Resume();
    }
    // Written after the device's lock is released, since Journal takes g_mutex.
    Journal(bPaused ? "pause" : "restart");
    // The driver sleeps without a limit while paused, so a restart has to wake it; after a pause
    // it works out its wait anew.
    SetEvent(device->m_hWake);
    return MMSYSERR_NOERROR;
}

} // namespace

MMRESULT waveOutPause(HWAVEOUT hwo) { return SetPaused(hwo, true); }

MMRESULT waveOutRestart(HWAVEOUT hwo) { return SetPaused(hwo, false); }

MMRESULT waveOutReset(HWAVEOUT hwo)
{
    auto device = Find(hwo);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    {
        // The headers are the caller's again when this returns; their notices follow.
        std::lock_guard lock(device->m_mutex);
        device->m_pBackend->Flush();
        for (auto& queued : device->m_queue) {
            SetFlags(queued.pHeader, WHDR_DONE, WHDR_INQUEUE);
            device->m_notices.push_back({ WOM_DONE, queued.pHeader });
        }
        device->m_queue.clear();
        // The queue is empty and the backend flushed, so the ends of the next headers are counted
        // from zero again.
        device->m_nSubmittedEnd = 0;
    }
    Journal("reset");
    SetEvent(device->m_hWake);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetVolume(HWAVEOUT hwo, DWORD* pdwVolume)
{
    if (!pdwVolume)
        return MMSYSERR_INVALPARAM;
    auto device = Find(hwo);
    // A device id may stand in for a handle, as on the handset.
    UINT id = device ? device->m_nId : static_cast<UINT>(reinterpret_cast<uintptr_t>(hwo));
    // With no open device of that handle, its number is tried as an id: a handle value of 0 means
    // device 0, and a number at or past the device count is refused.
    if (!device && id >= waveOutGetNumDevs())
        return MMSYSERR_INVALHANDLE;
    *pdwVolume = VolumeOf(id);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetVolume(HWAVEOUT hwo, DWORD dwVolume)
{
    auto device = Find(hwo);
    UINT id = device ? device->m_nId : static_cast<UINT>(reinterpret_cast<uintptr_t>(hwo));
    if (!device && id >= waveOutGetNumDevs())
        return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard lock(g_mutex);
        // Kept by id so that the next open picks it up. Given a bare id, the call stops at storing
        // it; given an open handle, it also changes the sound at once below.
        g_volumes[id] = dwVolume;
        g_journal.Add("volume " + std::to_string(id) + " " + Hex(dwVolume));
    }
    if (device) {
        std::lock_guard lock(device->m_mutex);
        device->m_pBackend->SetVolume(dwVolume);
    }
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT hwo)
{
    auto device = Find(hwo);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard lock(device->m_mutex);
        // Queued headers block the close; the caller lets them play out or calls waveOutReset
        // first.
        if (!device->m_queue.empty())
            return WAVERR_STILLPLAYING;
        device->m_bClosing = true;
        device->m_pBackend->Close();
        // Goes behind any done notices still waiting, so the close notice is the last one
        // delivered.
        device->m_notices.push_back({ WOM_CLOSE, nullptr });
    }
    {
        std::lock_guard lock(g_mutex);
        // From here on the handle is unknown to the other calls, even while the driver is still
        // delivering. The local pointer keeps the device alive for the wait below.
        g_devices.erase(hwo);
        g_journal.Add("close " + std::to_string(device->m_nId));
    }
    SetEvent(device->m_hWake);
    // Once close returns no notice can reach the caller any more, so that its instance may
    // go. The driver never blocks for long; the bound only guards against a callback that
    // does.
    std::unique_lock lock(device->m_mutex);
    // On the driver's own thread this wait would hold up the very loop it waits for. There the
    // call returns at once and the driver sends the close notice after the callback returns.
    if (device->m_driverThread != std::this_thread::get_id())
        device->m_driverEnded.wait_for(lock, std::chrono::seconds(2), [&] { return device->m_bDriverEnded; });
    return MMSYSERR_NOERROR;
}

namespace platform::testing {

// The refusals and dropped notices apply to devices opened from now on, while the device count
// takes effect at the next call that asks for it.
void SetWaveOutTestOptions(const WaveOutTestOptions& options)
{
    std::lock_guard lock(g_mutex);
    g_options = options;
}

// Devices that are open stay open and keep their own copy of the options.
void ResetWaveOut()
{
    std::lock_guard lock(g_mutex);
    g_options = {};
    g_volumes.clear();
    g_journal.Clear();
    g_nDone = 0;
}

std::vector<std::string> WaveOutJournal()
{
    std::lock_guard lock(g_mutex);
    return g_journal.Entries();
}

int OpenWaveOutCount()
{
    std::lock_guard lock(g_mutex);
    return static_cast<int>(g_devices.size());
}

int WaveOutDoneCount() { return g_nDone; }

int WaveOutQueuedHeaders()
{
    // The devices are copied out first so that no device lock is taken while g_mutex is held. The
    // sum is therefore not a single moment's picture across several devices.
    std::vector<std::shared_ptr<WaveOutDevice>> devices;
    {
        std::lock_guard lock(g_mutex);
        for (auto& entry : g_devices)
            devices.push_back(entry.second);
    }
    int count = 0;
    for (auto& device : devices) {
        std::lock_guard lock(device->m_mutex);
        count += static_cast<int>(device->m_queue.size());
    }
    return count;
}

} // namespace platform::testing
