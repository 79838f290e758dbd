#pragma once
// One search upload: the microphone (8000 Hz, 16-bit mono) is captured into the shared
// audio buffer, encoded there by the Speex encoder thread and sent as the body of a POST
// while it records: streamed (chunked) when the network is up and there is no proxy,
// else counted and sent once everything is encoded. Progress reaches the UI thread as
// recorder states on the recorder-status channel.

#include "audio/SpeexEncoder.h"
#include "audio/WaveInBuffers.h"
#include "net/HTTPListener.h"
#include "platform/audio/wave.h"
#include "shell/wrappers.h"

#include <atomic>

class CAudioBuffer;
class CHTTPBodySink;
class CHTTPCore;

// Recorder states, posted as CRecorderStatusMessage. 7 (cancelled by the user) is the
// application's own; a state of 8 or more is final.
enum TRecorderState : int32_t {
    ERecorderCaptureFinished = 1,
    ERecorderAllEncoded = 2,
    ERecorderBodySent = 3,
    ERecorderResponseComplete = 4,
    ERecorderWaitingForNetwork = 5,
    ERecorderNetworkUp = 6,
    ERecorderCancelled = 7,
    ERecorderFailed = 8,
};

// What the recorder reads of the application while it records: the search mode of the
// application model and the grab limit of the settings. The capture thread asks each
// time it queues a buffer.
class CRecorderHost {
public:
    virtual ~CRecorderHost() = default;
    // 0 singing, 1 grabbing.
    virtual int32_t GetSearchMode() = 0;
    // The setting "maximum_search_length", in seconds.
    virtual DWORD GetMaximumSearchLength() = 0;
};

class CRecorder : public CHTTPListener {
public:
    static constexpr DWORD SING_LIMIT = 480000;
    static constexpr DWORD BYTES_PER_SECOND = 16000;
    // The longest body piece the encoder is handed at once.
    static constexpr DWORD SLICE_BYTES = 2000;
    // How long a capture device may take to answer its open and its close.
    static constexpr DWORD DEVICE_NOTICE_TIMEOUT_MS = 5000;

    CRecorder(CHTTPCore& core, CAudioBuffer& buffer, CRecorderHost& host);
    CRecorder(const CRecorder&) = delete;
    CRecorder& operator=(const CRecorder&) = delete;
    // Shuts down what still runs and closes the request if it is open.
    ~CRecorder() override;

    // UI thread. 0, or -1 when no capture device opens, the request cannot be opened or
    // the encoder cannot start; a failed start leaves nothing open and posts state 8.
    int32_t Start(const WCHAR* pszUrl);
    // Capture ends after the buffers already queued; what was recorded is still encoded
    // and sent. Virtual, like GetProgress, so that the views' tests can stand in a recorder
    // whose progress they set.
    virtual void StopRecording();
    // Ends the capture thread and the encoder and closes the request; a response not
    // taken is deleted with it.
    void Shutdown();
    // Closes the request and hands its body sink over (the result of the close); without
    // a request the sink is null and the result 0. Nothing is sent on the request afterwards.
    int32_t TakeResponse(CHTTPBodySink** ppSink);
    // Hundredths of a second captured, read under the data lock.
    virtual DWORD GetProgress();

    // The upload request's listener, on the core's worker thread.
    void OnHTTPEvent(int32_t nId, int32_t nCode) override;

private:
    static DWORD ThreadProc(LPVOID pParameter);
    static void OnCaptureNotice(void* hDevice, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR dwParam2);

    bool OpenDevice();
    bool WaitForNotice(const std::atomic<bool>& bArrived);
    void CloseDevice();
    int32_t Fail();
    DWORD Run();
    DWORD GetLengthLimit();
    void StartCapture();
    void QueueBuffers();
    void FinishCapture();
    void OnWaveIn();
    void OnEncoded();
    void FeedNextSlice();
    void FinishEncoding();
    void Send();
    void Write(const BYTE* pData, DWORD nCount, bool bLast = false);
    void CloseRequest(CHTTPBodySink** ppSink);
    void PostState(int32_t nState);
    void PublishProgress();
    void CloseHandles();

    CHTTPCore& m_core;
    CAudioBuffer& m_audioBuffer;
    CRecorderHost& m_host;

    HANDLE m_hThread { nullptr };
    HANDLE m_hStop { nullptr };
    HANDLE m_hQuit { nullptr };
    HANDLE m_hCapture { nullptr };
    HANDLE m_hSendNext { nullptr };
    HANDLE m_hStarted { nullptr };
    HANDLE m_hStartCapture { nullptr };

    HWAVEIN m_hDevice { nullptr };
    // Set by the device's driver thread.
    std::atomic<bool> m_bOpenNotice { false };
    std::atomic<bool> m_bCloseNotice { false };

    // The request's slot: TakeResponse closes it on the UI thread while the capture thread
    // may be about to write to it.
    CLock m_slotLock;
    int32_t m_nSlotId { -1 };

    // Capture thread (and Start before the thread runs).
    CWaveInBuffers m_buffers;
    bool m_bCaptureStarted { false };
    CSpeexEncoder m_encoder;
    bool m_bCaptureFinished { false };
    bool m_bSliceInProgress { false };
    DWORD m_nFed { 0 };
    bool m_bAllEncoded { false };
    DWORD m_nSent { 0 };
    bool m_bHeaderPending { true };
    bool m_bBodyEnded { false };
    // Cleared by the worker's notification 2: nothing is written before the head has gone.
    std::atomic<bool> m_bWriteInFlight { true };
    // Set before the request starts.
    bool m_bBuffered { false };

    CLock m_dataLock;
    DWORD m_nProgress { 0 };

    CLock m_stateLock;
    int32_t m_nFinalState { 0 };
};
