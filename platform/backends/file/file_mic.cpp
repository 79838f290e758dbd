// The file microphone: each device is a WAV file whose own format is the only one it
// records. Every open starts the file from its beginning; after its end the microphone
// hears silence. Sound is paced by the platform clock (the test clock when enabled), at
// the pace VIREKO_MIC_PACE gives (speed 0: as fast as it is taken).

#include "platform/audio/capture.h"

#include "platform/backends/file/wav_file.h"
#include "platform/core/text.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace platform::capture {

namespace {

// The two derived fields are compared too, so an asked format must agree with itself: for 8000 Hz,
// mono, 16 bits it needs nBlockAlign 2 and nAvgBytesPerSec 16000.
bool SameFormat(const WAVEFORMATEX& asked, const wav::Format& file)
{
    return asked.wFormatTag == WAVE_FORMAT_PCM && asked.nChannels == file.nChannels && asked.nSamplesPerSec == file.nSamplesPerSec
        && asked.wBitsPerSample == file.nBitsPerSample && asked.nBlockAlign == file.BlockAlign()
        && asked.nAvgBytesPerSec == file.BytesPerSecond();
}

class FileStream final : public CaptureStream {
public:
    FileStream(std::unique_ptr<wav::Reader> reader, double speed)
        : m_reader(std::move(reader))
        , m_format(m_reader->GetFormat())
        , m_speed(speed)
    {
    }

    // Restarts the pacing but leaves the reader where it is, so a Stop followed by a Start goes on
    // with the next unread sample.
    void Start() override
    {
        m_nStartTick = GetTickCount();
        m_nTakenSinceStart = 0;
        m_bRunning = true;
    }
    void Stop() override { m_bRunning = false; }

    // Gives the whole blocks that are due by now, at most nBytes, and sets nWaitMs to the time
    // until the rest of the request is due. At speed 0 a running stream fills the request at once.
    size_t Take(BYTE* pTarget, size_t nBytes, DWORD& nWaitMs) override
    {
        nBytes -= nBytes % m_format.BlockAlign();
        size_t nReady = nBytes;
        if (m_speed > 0) {
            // The unsigned 32-bit difference stays right when the tick count wraps past zero
            // between Start and now.
            uint64_t nDue = DueBytes(static_cast<DWORD>(GetTickCount() - m_nStartTick));
            uint64_t nAhead = nDue > m_nTakenSinceStart ? nDue - m_nTakenSinceStart : 0;
            if (nReady > nAhead)
                nReady = static_cast<size_t>(nAhead);
        }
        if (!m_bRunning)
            nReady = 0;
        size_t nRead = m_reader->Read(pTarget, nReady);
        // Past the file's end the microphone hears silence.
        std::memset(pTarget + nRead, SilenceByte(), nReady - nRead);
        // Silence counts as taken like samples do, so the pace holds after the file's end.
        m_nTakenSinceStart += nReady;

        nWaitMs = 0;
        if (nReady < nBytes) {
            if (!m_bRunning) {
                nWaitMs = INFINITE;
            } else {
                // At 16000 bytes a second and speed 1, a request for 3200 bytes made 50 ms after
                // Start gets 800. The target is then 3200 bytes, due at 200 ms, so the wait is 150
                // ms.
                uint64_t nTarget = m_nTakenSinceStart + (nBytes - nReady);
                double msNeeded = std::ceil(static_cast<double>(nTarget) * 1000.0 / (m_format.BytesPerSecond() * m_speed) - 1e-9);
                DWORD nElapsed = GetTickCount() - m_nStartTick;
                // At least 1, so that a caller with an unfilled request does not spin when the
                // clock moved on since the first reading.
                nWaitMs = msNeeded > nElapsed ? static_cast<DWORD>(msNeeded - nElapsed) : 1;
            }
        }
        return nReady;
    }

private:
    uint64_t DueBytes(DWORD nElapsedMs) const
    {
        // The small term keeps a product just under a whole number from losing a byte. At 22050
        // bytes a second, 20 ms give 441 bytes, which the block size of 2 cuts to 440.
        double due = std::floor(static_cast<double>(nElapsedMs) * m_format.BytesPerSecond() * m_speed / 1000.0 + 1e-9);
        uint64_t nDue = static_cast<uint64_t>(due);
        return nDue - nDue % m_format.BlockAlign();
    }
    // 8-bit PCM is unsigned with its middle at 0x80; 16-bit PCM is signed around 0.
    BYTE SilenceByte() const { return m_format.nBitsPerSample == 8 ? 0x80 : 0; }

    // Must stay declared before m_format: members are initialised in this order, and m_format is
    // read through m_reader.
    std::unique_ptr<wav::Reader> m_reader;
    wav::Format m_format;
    double m_speed;
    DWORD m_nStartTick { 0 };
    uint64_t m_nTakenSinceStart { 0 };
    bool m_bRunning { false };
};

class FileBackend final : public CaptureBackend {
public:
    FileBackend(const std::string& paths, double speed)
        : m_paths(platform::SplitList(paths))
        , m_speed(speed)
    {
    }

    UINT DeviceCount() override { return static_cast<UINT>(m_paths.size()); }

    std::u16string DeviceName(UINT nDevice) override
    {
        // An index past the list makes at() throw std::out_of_range.
        const std::string& path = m_paths.at(nDevice);
        size_t nSlash = path.rfind('/');
        return u"File " + Utf8ToUtf16(nSlash == std::string::npos ? path : path.substr(nSlash + 1));
    }

    // Opens the file afresh for each question; 0 means that it cannot be read as a supported WAV
    // file.
    WORD DeviceChannels(UINT nDevice) override
    {
        wav::Reader reader;
        return reader.Open(m_paths.at(nDevice)) ? reader.GetFormat().nChannels : 0;
    }

    // Each stream gets a reader of its own, so streams on one file do not share a position. With a
    // null pStream the file and format are checked and nothing is kept. The callback is not used:
    // a caller learns from Take's nWaitMs when to come back.
    MMRESULT Open(UINT nDevice, const WAVEFORMATEX& format, std::function<void()>, std::unique_ptr<CaptureStream>* pStream) override
    {
        auto reader = std::make_unique<wav::Reader>();
        if (!reader->Open(m_paths.at(nDevice))) {
            OutputDebugStringW(Utf8ToUtf16("[wave-in] file microphone: " + reader->Error() + "\n").c_str());
            return MMSYSERR_NODRIVER;
        }
        if (!SameFormat(format, reader->GetFormat()))
            return WAVERR_BADFORMAT;
        if (pStream)
            *pStream = std::make_unique<FileStream>(std::move(reader), m_speed);
        return MMSYSERR_NOERROR;
    }

private:
    std::vector<std::string> m_paths;
    double m_speed;
};

} // namespace

std::shared_ptr<CaptureBackend> MakeFileBackend(const std::string& paths, double speed)
{
    return std::make_shared<FileBackend>(paths, speed);
}

} // namespace platform::capture
