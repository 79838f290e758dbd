/*
 * Carries MP3 bytes from a source to the wave output on one thread, which sleeps on five events
 * and answers each with its own handler. Refill and ReadBlock hand the decoder a block,
 * OnDecodedFrame puts the result in the next ring slot, and OnBufferDone frees slots as the device
 * finishes them. m_lock guards the ring and the state shared with Pause, Resume, GetState and
 * GetPosition; where locks nest, it is taken before the power lock and the event list's lock.
 * Start succeeds at most once per core, and Stop joins the thread before the destructor frees what
 * it used.
 */
#include "audio/SoundCore.h"

#include "audio/AudioBuffer.h"
#include "audio/MP3Header.h"
#include "audio/MP3Source.h"
#include "platform/device/power.h"
#include "platform/kernel/kernel.h"
#include "shell/Events.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace {

// The player events on their way, so that the application can drop them with their player.
std::mutex s_soundEventsLock;
std::vector<CEventMessage*> s_soundEvents;

// Keeps itself in s_soundEvents from construction to destruction, so the list holds no pointer to
// a message that is gone.
class CSoundEventMessage final : public CPlayerStateMessage {
public:
    explicit CSoundEventMessage(int32_t nEvent)
        : CPlayerStateMessage(false)
    {
        m_payload = nEvent;
        std::lock_guard lock(s_soundEventsLock);
        s_soundEvents.push_back(this);
    }
    ~CSoundEventMessage() override
    {
        std::lock_guard lock(s_soundEventsLock);
        std::erase(s_soundEvents, this);
    }
};

// Adds half of an output step, clips, then drops 13 bits. With 28 fraction bits, 0.5 is 134217728;
// plus 4096 and shifted it gives 16384. Full scale clips to 32767 and -32768. The sum is 64 bits
// wide so that it cannot wrap before the clipping.
int16_t ScaleSample(mad_fixed_t nSample)
{
    int64_t value = static_cast<int64_t>(nSample) + (1 << (MAD_F_FRACBITS - 16));
    if (value >= MAD_F_ONE)
        value = MAD_F_ONE - 1;
    else if (value < -MAD_F_ONE)
        value = -MAD_F_ONE;
    return static_cast<int16_t>(value >> (MAD_F_FRACBITS + 1 - 16));
}

} // namespace

void PostSoundEvent(int32_t nEvent)
{
    if (nEvent == ESoundError)
        DebugLog(u"[VIREKO] Sound core error\n");
    if (AppUiExists())
        (new CSoundEventMessage(nEvent))->Post();
}

void CancelQueuedSoundEvents()
{
    // Cancelling works on a copy, after the lock is released: a message destroyed on the way takes
    // the same non-recursive lock in its destructor and erases itself from the list.
    std::vector<CEventMessage*> queued;
    {
        std::lock_guard lock(s_soundEventsLock);
        for (CEventMessage* pMessage : s_soundEvents)
            if (pMessage->IsQueued())
                queued.push_back(pMessage);
    }
    // Only the UI thread runs or cancels them, so none of these can go meanwhile.
    for (CEventMessage* pMessage : queued)
        pMessage->Cancel();
}

void ConvertPCMMono(int16_t* pOut, const mad_fixed_t* pLeft, DWORD nSamples)
{
    for (DWORD i = 0; i < nSamples; ++i)
        pOut[i] = ScaleSample(pLeft[i]);
}

void ConvertPCMStereo(int16_t* pOut, const mad_fixed_t* pLeft, const mad_fixed_t* pRight, DWORD nSamples)
{
    // The sum of two samples is an int, so 32767 + 32767 does not overflow and halves to 32767.
    // The shift rounds down: -3 becomes -2.
    for (DWORD i = 0; i < nSamples; ++i)
        pOut[i] = static_cast<int16_t>((ScaleSample(pLeft[i]) + ScaleSample(pRight[i])) >> 1);
}

CSoundCore::CSoundCore(CAudioBuffer* pAudioBuffer)
    : m_pAudioBuffer(pAudioBuffer)
{
}

CSoundCore::~CSoundCore()
{
    // The thread has to be gone first, since it uses the input block and waits on the handles
    // released below.
    Stop();
    delete[] m_pInput;
    m_pInput = nullptr;
    CloseHandles();
    m_busyGuard.ClearBusy();
    SetAudioPower(false);
}

void CSoundCore::CloseHandles()
{
    for (HANDLE* pHandle : { &m_hThread, &m_hStarted, &m_hStop, &m_hOutputDone, &m_hClose }) {
        if (*pHandle)
            CloseHandle(*pHandle);
        *pHandle = nullptr;
    }
}

// Needs an audio buffer of at least 16 * 32768 = 524288 bytes. After a success m_hStarted stays
// set until the destructor, which is what turns a second call away.
int CSoundCore::Start(CMP3Source* pSource)
{
    // One core plays one preview: a second start finds its handles made.
    if (m_hStarted || !pSource || !m_pAudioBuffer || m_pAudioBuffer->GetSize() < SLOT_COUNT * SLOT_SIZE)
        return -1;
    m_pSource = pSource;
    // All four events reset themselves and start unsignalled, so several signals before a wait
    // count as one.
    m_hStarted = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_hOutputDone = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_hStop = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_hClose = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!m_hStarted || !m_hOutputDone || !m_hStop || !m_hClose) {
        CloseHandles();
        return -1;
    }
    // The extra room is for the zeros that Refill puts behind a block that may already be full.
    m_pInput = new BYTE[INPUT_SIZE + MAD_BUFFER_GUARD];
    // Told before the thread runs: its first frame may already fail, and that must come after.
    m_busyGuard.SetBusy();
    {
        CScopedLock lock(&m_lock);
        m_nState = EStateOpen;
    }
    PostSoundEvent(ESoundOpened);
    SetAudioPower(true);
    m_hThread = CreateThread(nullptr, 0, &CSoundCore::ThreadProc, this, 0, nullptr);
    if (!m_hThread) {
        CloseHandles();
        EndPlayback();
        m_busyGuard.ClearBusy();
        return -1;
    }
    // m_bDecoderRunning is written by the thread before it signals, so it may be read only after
    // this wait.
    WaitForSingleObject(m_hStarted, INFINITE);
    // Run returned without reaching its own EndPlayback, so the thread is joined and the end is
    // told from here.
    if (!m_bDecoderRunning) {
        WaitForSingleObject(m_hThread, INFINITE);
        CloseHandle(m_hThread);
        m_hThread = nullptr;
        EndPlayback();
        m_busyGuard.ClearBusy();
        return -1;
    }
    return 0;
}

// Must not be called with m_lock held: the thread takes that lock in its handlers and while
// closing the device, and this waits for it without a limit. Does nothing when no thread runs, so
// the destructor may call it again.
void CSoundCore::Stop()
{
    if (!m_hThread)
        return;
    SetEvent(m_hStop);
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread = nullptr;
}

void CSoundCore::Pause()
{
    // Holding the lock over the driver call keeps CloseDevice from taking the device away between
    // the check and the use.
    CScopedLock lock(&m_lock);
    if (!m_bDeviceOpen || m_nState != EStatePlaying)
        return;
    waveOutPause(m_hDevice);
    m_nState = EStatePaused;
    PostSoundEvent(ESoundPaused);
    SetAudioPower(false);
}

void CSoundCore::Resume()
{
    CScopedLock lock(&m_lock);
    if (!m_bDeviceOpen || m_nState != EStatePaused)
        return;
    waveOutRestart(m_hDevice);
    m_nState = EStatePlaying;
    PostSoundEvent(ESoundResumed);
    SetAudioPower(true);
}

int32_t CSoundCore::GetState()
{
    CScopedLock lock(&m_lock);
    return m_nState;
}

// Counts finished slots only, in whole seconds. At 44100 Hz the format gives 88200 bytes a second,
// so 230400 bytes played give 2.
DWORD CSoundCore::GetPosition()
{
    CScopedLock lock(&m_lock);
    if (!m_bDeviceOpen || m_format.nAvgBytesPerSec == 0)
        return 0;
    return static_cast<DWORD>(m_nBytesPlayed / m_format.nAvgBytesPerSec);
}

// m_bPowerHeld lets callers repeat a request freely: each switch to unattended mode is matched by
// one switch back, however many paths ask for power to go off.
void CSoundCore::SetAudioPower(bool bOn)
{
    CScopedLock lock(&m_powerLock);
    if (bOn && !m_bPowerHeld) {
        m_hPowerRequirement = SetPowerRequirement(u"WAV1:", D0, POWER_NAME, nullptr, 0);
        PowerPolicyNotify(PPN_UNATTENDEDMODE, TRUE);
        DebugLog(u"[VIREKO] * PowerPolicyNotify (PPN_UNATTENDEDMODE,TRUE)\n");
        m_bPowerHeld = 1;
    } else if (!bOn && m_bPowerHeld) {
        PowerPolicyNotify(PPN_UNATTENDEDMODE, FALSE);
        if (m_hPowerRequirement)
            ReleasePowerRequirement(m_hPowerRequirement);
        m_hPowerRequirement = nullptr;
        DebugLog(u"[VIREKO] * PowerPolicyNotify (PPN_UNATTENDEDMODE,FALSE)\n");
        m_bPowerHeld = 0;
    }
}

DWORD CSoundCore::ThreadProc(LPVOID pParameter)
{
    static_cast<CSoundCore*>(pParameter)->Run();
    return 0;
}

void CSoundCore::Run()
{
    m_bDecoderRunning = m_decoder.Start() ? 1 : 0;
    SetEvent(m_hStarted);
    if (!m_bDecoderRunning)
        return;
    // When several events are signalled the lowest index wins, so stop comes first. The order here
    // must match the cases below.
    HANDLE handles[5] = { m_hStop, m_decoder.GetNeedsInputEvent(), m_decoder.GetOutputReadyEvent(),
                          m_pSource->GetReadyEvent(), m_hOutputDone };
    bool bRunning = true;
    while (bRunning) {
        switch (WaitForMultipleObjects(5, handles, FALSE, INFINITE)) {
        case WAIT_OBJECT_0 + 1:
            OnNeedInput();
            break;
        case WAIT_OBJECT_0 + 2:
            OnDecodedFrame();
            break;
        case WAIT_OBJECT_0 + 3:
            OnSourceReady();
            break;
        case WAIT_OBJECT_0 + 4:
            OnBufferDone();
            break;
        default: // stop, or a wait that failed
            bRunning = false;
            break;
        }
    }
    // The device is silenced before the end is told, and the decoder is stopped last.
    CloseDevice();
    EndPlayback();
    m_decoder.Stop();
}

// Runs when the decoder asks for bytes. At the end of the source the first request gets the guard
// zeros and the next one marks the stream as ended; sound still in the ring then plays out, and
// OnBufferDone ends playback.
void CSoundCore::OnNeedInput()
{
    CScopedLock lock(&m_lock);
    m_bInputWanted = 1;
    if (m_decoder.HasFailed()) {
        // Only an error libmad cannot get past ends the preview.
        if (!m_bFailureReported)
            PostSoundEvent(ESoundError);
        m_bFailureReported = 1;
        m_bSourceEnded = 1;
        if (IsRingEmpty())
            EndPlayback();
        return;
    }
    if (m_pSource->IsAtEnd()) {
        if (!m_bEndGuardGiven) {
            Refill(true);
            return;
        }
        m_bSourceEnded = 1;
        if (IsRingEmpty())
            EndPlayback();
        return;
    }
    if (m_pSource->IsEmpty()) {
        // m_bInputWanted stays set, so OnSourceReady does the refill once bytes arrive.
        m_pSource->RequestReady();
        return;
    }
    Refill(false);
}

void CSoundCore::OnSourceReady()
{
    CScopedLock lock(&m_lock);
    // A ready signal while the decoder still works on its block must not replace that block.
    if (m_bInputWanted && !m_bSourceEnded)
        Refill(false);
}

// Keeps what the decoder left and adds new bytes behind it: of 10240 bytes with 9800 consumed, 440
// move to the front and 9800 can be read. Called with m_lock held, and only while the decoder
// waits for input, since it changes the block in place.
void CSoundCore::Refill(bool bEndGuard)
{
    if (m_bBlockGiven) {
        // Clamped to the fill because the subtraction below is unsigned and would wrap.
        DWORD consumed = m_decoder.GetBytesConsumed();
        if (consumed > m_nInputFill)
            consumed = m_nInputFill;
        // libmad takes nothing of a full block only when a frame header claims more than the
        // block holds, which no real frame does (a free-format header may claim 27000 bytes
        // at a rate learnt from frames before it): the byte goes, and libmad looks for the
        // next header, where the same block would come back for ever.
        if (consumed == 0 && m_nInputFill >= INPUT_SIZE)
            consumed = 1;
        std::memmove(m_pInput, m_pInput + consumed, m_nInputFill - consumed);
        m_nInputFill -= consumed;
        // ReadBlock may return false and Refill run again later; with the flag cleared, the same
        // consumed bytes are not taken off twice.
        m_bBlockGiven = 0;
    }
    if (bEndGuard) {
        std::memset(m_pInput + m_nInputFill, 0, MAD_BUFFER_GUARD);
        m_nInputFill += MAD_BUFFER_GUARD;
        m_bEndGuardGiven = 1;
    } else if (!ReadBlock()) {
        return;
    }
    // A block that was all tag goes out empty and does not count as audio, so the rules for the
    // stream's start still hold.
    if (m_nInputFill > 0)
        m_bFirstBlockGiven = 1;
    m_bBlockGiven = 1;
    m_bInputWanted = 0;
    m_decoder.GiveData(m_pInput, m_nInputFill);
}

static_assert(CSoundCore::INPUT_SIZE == MP3_FREE_FRAME_WINDOW, "a free-format frame's next header is in its block");

bool CSoundCore::ReadBlock()
{
    for (;;) {
        DWORD got = m_pSource->Read(m_pInput + m_nInputFill, INPUT_SIZE - m_nInputFill);
        m_nInputFill += got;
        bool bEnd = m_pSource->IsAtEnd();
        bool bEmpty = !bEnd && m_pSource->IsEmpty();
        // A read that gets nothing of what the source says it has would get nothing again.
        bool bStuck = got == 0 && !bEnd && !bEmpty;
        // The tag is looked for once enough bytes for its header are there, or no more can be had.
        if (!m_bTagChecked && (m_nInputFill >= MP3_TAG_HEADER_SIZE || bEnd || bStuck)) {
            m_nTagSkip = MP3TagSize(m_pInput, m_nInputFill);
            m_bTagChecked = 1;
        }
        // A tag longer than the block is dropped in parts. With full reads, a tag of 25000 bytes
        // takes 10240, then 10240, then 4520, which leaves 5720 bytes of audio in the third block.
        if (m_nTagSkip > 0) {
            DWORD drop = m_nTagSkip < m_nInputFill ? m_nTagSkip : m_nInputFill;
            std::memmove(m_pInput, m_pInput + drop, m_nInputFill - drop);
            m_nInputFill -= drop;
            m_nTagSkip -= drop;
            // A block that was all tag goes to libmad empty and comes back at once: a long
            // tag is read a block at a time, with the lock let go between.
            if (m_nTagSkip > 0)
                return true;
        }
        // Until the tag check is done the first bytes may belong to a tag, so they are not
        // searched for a frame.
        TBlockStart start = m_bTagChecked ? LookAtBlockStart() : EStartTooShort;
        if (start == EStartNoFrame)
            PassOverJunk();
        // Tested after junk has gone, so a block that shrank is topped up by another read. A stuck
        // source must leave here, or the loop would spin with the lock held.
        if (m_nInputFill == INPUT_SIZE || bEnd || bStuck)
            return true;
        if (m_bFirstBlockGiven && start != EStartNoFrame)
            return true;
        if (bEmpty) {
            if (start == EStartFrame)
                return true;
            m_pSource->RequestReady();
            return false;
        }
    }
}

CSoundCore::TBlockStart CSoundCore::LookAtBlockStart() const
{
    if (m_nInputFill < 4)
        return EStartTooShort;
    if (!MP3IsFrameHeader(m_pInput))
        return EStartNoFrame;
    // libmad works a free-format frame's rate out once, from the distance to the next header
    // in the same block.
    return MP3IsFreeFormat(m_pInput) && m_decoder.GetFreeRate() == 0 ? EStartNoFrame : EStartFrame;
}

// With the first header at 300, 299 bytes go and the header lands at index 1. Index 0 then holds a
// byte already found to start no header, so another pass changes nothing. If no header is found,
// the block stays whole.
void CSoundCore::PassOverJunk()
{
    for (DWORD at = 0; at + 4 <= m_nInputFill; ++at) {
        if (!MP3IsFrameHeader(m_pInput + at))
            continue;
        if (at > 1) {
            std::memmove(m_pInput, m_pInput + at - 1, m_nInputFill - (at - 1));
            m_nInputFill -= at - 1;
        }
        return;
    }
}

BYTE* CSoundCore::Slot(DWORD nIndex) const { return m_pAudioBuffer->GetData() + nIndex * SLOT_SIZE; }

void CSoundCore::OnDecodedFrame()
{
    {
        CScopedLock lock(&m_lock);
        // One slot stays free so that equal indexes can mean empty: at most 15 hold sound. With
        // write at 15 and play at 0, (15 + 1) % 16 is 0 and the ring is full. The frame stays with
        // the decoder until OnBufferDone asks for it again.
        if ((m_nWriteIndex + 1) % SLOT_COUNT == m_nPlayIndex) {
            m_bRingFull = 1;
            return;
        }
        // m_bFirstFrame is still set after a failed open, so without this return the next frame
        // signal would try the devices again.
        if (m_bNoDevice)
            return;
    }
    if (m_bFirstFrame) {
        // Opened without the lock: the UI thread's calls must not wait for the driver.
        m_format = { WAVE_FORMAT_PCM, 1, m_decoder.GetSampleRate(), m_decoder.GetSampleRate() * 2, 2, 16, 0 };
        if (!OpenDevice()) {
            CScopedLock lock(&m_lock);
            m_bNoDevice = 1;
            PostSoundEvent(ESoundError);
            DebugLog(u"[VIREKO] Sound core: No free sound devices\n");
            SetAudioPower(false);
            return;
        }
        CScopedLock lock(&m_lock);
        m_bFirstFrame = 0;
        m_busyGuard.ClearBusy();
        m_nState = EStatePlaying;
        PostSoundEvent(ESoundPlaying);
        SetAudioPower(true);
    }
    CScopedLock lock(&m_lock);
    WAVEHDR& header = m_headers[m_nWriteIndex];
    auto* pOut = reinterpret_cast<int16_t*>(Slot(m_nWriteIndex));
    DWORD samples = m_decoder.GetSamples();
    // A slot holds 16384 samples of two bytes; the limit keeps a frame out of the neighbouring
    // slot.
    if (samples * 2 > SLOT_SIZE)
        samples = SLOT_SIZE / 2;
    if (m_decoder.GetChannels() == 1)
        ConvertPCMMono(pOut, m_decoder.GetLeft(), samples);
    else
        ConvertPCMStereo(pOut, m_decoder.GetLeft(), m_decoder.GetRight(), samples);
    header.dwBufferLength = samples * 2;
    // The index moves only for a slot the driver accepted. A refused one would not be marked done,
    // and OnBufferDone would wait at it.
    if (waveOutWrite(m_hDevice, &header, sizeof(WAVEHDR)) == MMSYSERR_NOERROR)
        m_nWriteIndex = (m_nWriteIndex + 1) % SLOT_COUNT;
    m_decoder.TakeFrame();
}

// Tries the devices in order and keeps the first that opens and answers. The open notice comes on
// m_hOutputDone, which is free for it because nothing has been written yet. Headers are prepared
// once, each tied to its slot, and reused until CloseDevice.
bool CSoundCore::OpenDevice()
{
    UINT count = waveOutGetNumDevs();
    for (UINT id = 0; id < count; ++id) {
        HWAVEOUT hDevice = nullptr;
        if (waveOutOpen(&hDevice, id, &m_format, reinterpret_cast<DWORD_PTR>(&CSoundCore::OnWaveOutNotice),
                        reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION) != MMSYSERR_NOERROR)
            continue;
        if (WaitForSingleObject(m_hOutputDone, DEVICE_NOTICE_TIMEOUT) != WAIT_OBJECT_0) {
            // A device that does not answer its open is as good as none.
            waveOutClose(hDevice);
            continue;
        }
        for (DWORD i = 0; i < SLOT_COUNT; ++i) {
            m_headers[i] = {};
            m_headers[i].lpData = reinterpret_cast<char*>(Slot(i));
            m_headers[i].dwBufferLength = SLOT_SIZE;
            waveOutPrepareHeader(hDevice, &m_headers[i], sizeof(WAVEHDR));
        }
        // The device's volume is the user's: it is left as it is.
        CScopedLock lock(&m_lock);
        m_hDevice = hDevice;
        m_bDeviceOpen = 1;
        return true;
    }
    return false;
}

void CSoundCore::OnBufferDone()
{
    CScopedLock lock(&m_lock);
    if (!m_bDeviceOpen)
        return;
    // Several finished buffers may have left a single signal, so all done slots are freed here,
    // oldest first, up to the first one still playing.
    while (m_nPlayIndex != m_nWriteIndex && (GetWaveHeaderFlags(&m_headers[m_nPlayIndex]) & WHDR_DONE)) {
        m_nBytesPlayed += m_headers[m_nPlayIndex].dwBufferLength;
        m_nPlayIndex = (m_nPlayIndex + 1) % SLOT_COUNT;
    }
    if (m_bRingFull) {
        m_bRingFull = 0;
        m_decoder.RepeatOutputReady();
    }
    if (IsRingEmpty() && m_bSourceEnded)
        EndPlayback();
}

void CSoundCore::CloseDevice()
{
    HWAVEOUT hDevice;
    {
        CScopedLock lock(&m_lock);
        if (!m_bDeviceOpen)
            return;
        // Cleared under the lock before the device goes, so Pause and Resume turn back instead of
        // using a closed handle. The driver calls below run without the lock.
        m_bDeviceOpen = 0;
        hDevice = m_hDevice;
        m_hDevice = nullptr;
    }
    // The reset hands back the buffers still queued; the driver refuses to unprepare or close
    // while it holds them.
    waveOutReset(hDevice);
    for (WAVEHDR& header : m_headers)
        waveOutUnprepareHeader(hDevice, &header, sizeof(WAVEHDR));
    if (waveOutClose(hDevice) == MMSYSERR_NOERROR)
        WaitForSingleObject(m_hClose, DEVICE_NOTICE_TIMEOUT);
}

// Callers may already hold m_lock, as OnNeedInput and OnBufferDone do, so the lock must let its
// own thread in again.
void CSoundCore::EndPlayback()
{
    CScopedLock lock(&m_lock);
    // "Ended" is told once per preview, whether the sound ran out or was stopped.
    if (m_nState == EStateEnded)
        return;
    m_nState = EStateEnded;
    PostSoundEvent(ESoundEnded);
    SetAudioPower(false);
}

// Called by the driver, so it only sets events and leaves the work to the core's thread. Open and
// done share one event, which OpenDevice waits on first and Run afterwards.
void CSoundCore::OnWaveOutNotice(void*, UINT nMessage, DWORD_PTR dwInstance, DWORD_PTR, DWORD_PTR)
{
    auto* self = reinterpret_cast<CSoundCore*>(dwInstance);
    if (nMessage == WOM_OPEN || nMessage == WOM_DONE)
        SetEvent(self->m_hOutputDone);
    else if (nMessage == WOM_CLOSE)
        SetEvent(self->m_hClose);
}
