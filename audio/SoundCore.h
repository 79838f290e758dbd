#pragma once
// Plays an MP3 stream from a CMP3Source through the waveform output. The decoder runs on a
// thread of its own; the core's thread feeds it, turns each frame into 16-bit mono and
// queues it in a ring of output slots over the shared audio buffer. While it plays, the
// audio device is kept powered and the handset in unattended mode. Every change is
// posted on the player-state channel.

#include "audio/MP3Decoder.h"
#include "platform/audio/wave.h"
#include "shell/BusyGuard.h"
#include "shell/wrappers.h"

class CAudioBuffer;
class CMP3Source;

// Player events on the player-state channel.
enum TSoundEvent : int32_t {
    ESoundOpened = 0,
    ESoundPlaying = 1,
    ESoundPaused = 2,
    ESoundResumed = 3,
    ESoundEnded = 4,
    ESoundNetworkUp = 5,
    ESoundWaitingForNetwork = 6,
    ESoundError = 7,
};

// Posts a CPlayerStateMessage; the error event also logs "[VIREKO] Sound core error\n".
// Any thread; nothing without an application.
void PostSoundEvent(int32_t nEvent);
// Takes every event that PostSoundEvent queued and that has not run yet out of the queue.
// The events carry no player: once their player is gone, an error still queued would
// stop the next preview. UI thread, with no player's threads running.
void CancelQueuedSoundEvents();

// libmad's samples (28 fraction bits) to 16-bit: rounded, clipped, shifted by 13.
void ConvertPCMMono(int16_t* pOut, const mad_fixed_t* pLeft, DWORD nSamples);
// Both channels converted, then their mean.
void ConvertPCMStereo(int16_t* pOut, const mad_fixed_t* pLeft, const mad_fixed_t* pRight, DWORD nSamples);

class CSoundCore {
public:
    enum TState : int32_t { EStateNone = 0, EStateOpen = 1, EStatePlaying = 2, EStatePaused = 3, EStateEnded = 4 };

    static constexpr DWORD SLOT_COUNT = 16;
    static constexpr DWORD SLOT_SIZE = 32768;
    static constexpr DWORD INPUT_SIZE = 10240;
    // How long the core waits for the output device's open and close notices: a driver
    // that never answers must not hold the preview, nor Stop on the UI thread.
    static constexpr DWORD DEVICE_NOTICE_TIMEOUT = 2000;

    explicit CSoundCore(CAudioBuffer* pAudioBuffer);
    CSoundCore(const CSoundCore&) = delete;
    CSoundCore& operator=(const CSoundCore&) = delete;
    ~CSoundCore();

    // 0, or -1 when the buffer, an event or a thread cannot be had, or the core has been
    // started before. The source must outlive the core's thread (Stop).
    int Start(CMP3Source* pSource);
    // Ends playback and waits for the core's thread.
    void Stop();
    // Only while playing with the device open.
    void Pause();
    // Only while paused.
    void Resume();
    int32_t GetState();
    // Seconds played; 0 while the device is not open.
    DWORD GetPosition();
    void SetAudioPower(bool bOn);

private:
    static DWORD ThreadProc(LPVOID pParameter);
    void Run();
    void OnNeedInput();
    void OnSourceReady();
    void Refill(bool bEndGuard);
    // Reads into the block behind what libmad left of it, an ID3v2 tag at the stream's start
    // left out. Once the stream's audio has begun, a block that libmad goes on with by
    // itself (it begins with such a frame, or holds too little to tell) goes after one
    // read; at the start, a block that begins with such a frame goes once the source has
    // nothing more. Any other block is one that libmad looks for a frame in: it is read
    // until it is full or the stream ends, since libmad learns a free-format frame's bit
    // rate only from the next header in the same block. False while the source is waited
    // for.
    bool ReadBlock();
    enum TBlockStart { EStartTooShort, EStartFrame, EStartNoFrame };
    // EStartFrame: the block begins with a header that libmad decodes without looking
    // further, one that names its bit rate or a free-format one whose rate libmad knows.
    TBlockStart LookAtBlockStart() const;
    // The bytes before the block's first frame header but one go: libmad passes over them
    // as it looks for a frame, and it now finds the header with the rest of the block
    // behind it. The one byte left keeps libmad looking, so that it still checks that the
    // next frame follows where the header says.
    void PassOverJunk();
    void OnDecodedFrame();
    bool OpenDevice();
    void OnBufferDone();
    void CloseDevice();
    void EndPlayback();
    bool IsRingEmpty() const { return m_nPlayIndex == m_nWriteIndex; }
    BYTE* Slot(DWORD nIndex) const;
    static void OnWaveOutNotice(void* hDevice, UINT nMessage, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR dwParam2);
    void CloseHandles();

    CAudioBuffer* m_pAudioBuffer;
    CMP3Source* m_pSource { nullptr };
    CMP3Decoder m_decoder;

    DWORD m_nWriteIndex { 0 };
    DWORD m_nPlayIndex { 0 };
    uint8_t m_bRingFull { 0 };
    uint64_t m_nBytesPlayed { 0 };
    WAVEHDR m_headers[SLOT_COUNT] {};

    HANDLE m_hThread { nullptr };
    HANDLE m_hStarted { nullptr };
    HANDLE m_hStop { nullptr };
    HANDLE m_hOutputDone { nullptr };
    HANDLE m_hClose { nullptr };

    BYTE* m_pInput { nullptr };
    DWORD m_nInputFill { 0 };
    // The input buffer's bytes have been handed to the decoder, which now says how far it got.
    uint8_t m_bBlockGiven { 0 };
    // The decoder waits for input that has not been given yet.
    uint8_t m_bInputWanted { 0 };
    // Checked once at the stream's start: an ID3v2 tag there is left out.
    uint8_t m_bTagChecked { 0 };
    DWORD m_nTagSkip { 0 };
    // Audio of the stream has gone to the decoder.
    uint8_t m_bFirstBlockGiven { 0 };
    // libmad decodes a frame only when bytes follow it; at the end some zeros do.
    uint8_t m_bEndGuardGiven { 0 };
    uint8_t m_bDecoderRunning { 0 };
    uint8_t m_bFailureReported { 0 };

    uint8_t m_bFirstFrame { 1 };
    uint8_t m_bNoDevice { 0 };
    WAVEFORMATEX m_format {};
    HWAVEOUT m_hDevice { nullptr };
    uint8_t m_bDeviceOpen { 0 };

    CLock m_lock;
    CLock m_powerLock;
    int32_t m_nState { EStateNone };
    uint8_t m_bSourceEnded { 0 };
    CBusyGuard m_busyGuard;
    HANDLE m_hPowerRequirement { nullptr };
    uint8_t m_bPowerHeld { 0 };
};
