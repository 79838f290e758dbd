/*
 * Stands in for a speaker by bookkeeping: sound counts as played by elapsed time, and goes to the
 * WAV file as it does. In real time Submit queues a copy, and Advance turns the ticks since the
 * last call into whole frames, moves the played mark and writes those bytes. The methods that
 * depend on the mark call Advance first, so no timer or thread is needed. Without real time,
 * Submit writes and counts everything as played at once.
 */
#include "platform/audio/wave_out_backend.h"

#include "platform/backends/file/wav_file.h"
#include "platform/kernel/kernel.h"

#include <deque>
#include <vector>

namespace platform::wave {

namespace {

class FileOutput final : public OutputBackend {
public:
    FileOutput(std::string path, bool bRealTime)
        : m_path(std::move(path))
        , m_bRealTime(bRealTime)
    {
    }
    ~FileOutput() override { Close(); }

    bool Open(const WAVEFORMATEX& format, std::string* pError) override
    {
        // Never 0, since MillisecondsUntil divides by it.
        m_nBlockAlign = format.nBlockAlign ? format.nBlockAlign : 1;
        m_nRate = format.nSamplesPerSec;
        if (!m_path.empty()) {
            wav::Format wavFormat { format.nChannels, format.nSamplesPerSec, format.wBitsPerSample };
            if (!m_writer.Open(m_path, wavFormat)) {
                if (pError)
                    *pError = "cannot write " + m_path;
                return false;
            }
        }
        return true;
    }

    void Submit(const BYTE* pData, size_t nBytes) override
    {
        if (nBytes == 0)
            return;
        if (!m_bRealTime) {
            Write(pData, nBytes);
            m_nSubmitted += nBytes;
            m_nPlayed = m_nSubmitted;
            return;
        }
        // Comes before the comparison: only after the elapsed time is booked does it show whether
        // the queue has run dry.
        Advance();
        if (m_nPlayed == m_nSubmitted) {
            // Playback starts now; the idle time before is no credit.
            m_nLastTick = GetTickCount();
            m_nFraction = 0;
        }
        m_pending.emplace_back(pData, pData + nBytes);
        m_nSubmitted += nBytes;
    }

    uint64_t Played() override
    {
        Advance();
        return m_nPlayed;
    }

    DWORD MillisecondsUntil(uint64_t nTarget) override
    {
        Advance();
        if (m_bPaused)
            return INFINITE;
        if (nTarget <= m_nPlayed || m_nRate == 0)
            return 0;
        // Rounds up to whole frames, and the division below to whole milliseconds, so the wait is
        // not too short. At 11025 Hz with 2-byte frames and a fraction of 25, 220 bytes are 110
        // frames: 110000 - 25 = 109975, which gives 10 ms.
        uint64_t frames = (nTarget - m_nPlayed + m_nBlockAlign - 1) / m_nBlockAlign;
        uint64_t needed = frames * 1000;
        needed = needed > m_nFraction ? needed - m_nFraction : 0;
        return static_cast<DWORD>((needed + m_nRate - 1) / m_nRate);
    }

    void Pause() override
    {
        // Books the time up to now; once m_bPaused is set, Advance does nothing.
        Advance();
        m_bPaused = true;
    }

    void Resume() override
    {
        // Moving the tick while playing would lose the time since the last Advance.
        if (!m_bPaused)
            return;
        m_bPaused = false;
        m_nLastTick = GetTickCount();
    }

    void Flush() override
    {
        // What has played by now still reaches the file before the queue is dropped. A pause stays
        // in force.
        Advance();
        m_pending.clear();
        m_nFront = 0;
        m_nSubmitted = 0;
        m_nPlayed = 0;
        m_nFraction = 0;
    }

    // The file gets the samples at the level they were submitted.
    void SetVolume(DWORD) override { }

    void Close() override
    {
        if (m_writer.IsOpen())
            m_writer.Close();
    }

private:
    void Write(const BYTE* pData, size_t nBytes)
    {
        if (m_writer.IsOpen())
            m_writer.Write(pData, nBytes);
    }

    // Moves the played mark by the time that passed and writes what has played.
    void Advance()
    {
        if (!m_bRealTime || m_bPaused)
            return;
        DWORD now = GetTickCount();
        // Counted in thousandths of a frame, so no time is lost to rounding between calls. At
        // 11025 Hz, 1 ms gives 11025: 11 frames now, and 25 carried over.
        uint64_t budget = static_cast<uint64_t>(now - m_nLastTick) * m_nRate + m_nFraction;
        m_nLastTick = now;
        uint64_t bytes = budget / 1000 * m_nBlockAlign;
        m_nFraction = budget % 1000;
        uint64_t waiting = m_nSubmitted - m_nPlayed;
        // The queue ran dry, so the time left over is dropped and does not count towards the next
        // sound.
        if (bytes >= waiting) {
            bytes = waiting;
            m_nFraction = 0;
        }
        m_nPlayed += bytes;
        while (bytes > 0 && !m_pending.empty()) {
            std::vector<BYTE>& front = m_pending.front();
            // A step may end inside a buffer or span several; m_nFront marks how much of the first
            // one is already written.
            size_t take = static_cast<size_t>(std::min<uint64_t>(bytes, front.size() - m_nFront));
            Write(front.data() + m_nFront, take);
            m_nFront += take;
            bytes -= take;
            if (m_nFront == front.size()) {
                m_pending.pop_front();
                m_nFront = 0;
            }
        }
    }

    std::string m_path;
    bool m_bRealTime;
    wav::Writer m_writer;
    DWORD m_nRate { 0 };
    WORD m_nBlockAlign { 1 };
    std::deque<std::vector<BYTE>> m_pending;
    size_t m_nFront { 0 };
    // m_nPlayed never passes this, so their difference cannot wrap.
    uint64_t m_nSubmitted { 0 };
    uint64_t m_nPlayed { 0 };
    DWORD m_nLastTick { 0 };
    uint64_t m_nFraction { 0 };
    bool m_bPaused { false };
};

} // namespace

std::unique_ptr<OutputBackend> MakeFileOutput(std::string path, bool bRealTime)
{
    return std::make_unique<FileOutput>(std::move(path), bRealTime);
}

} // namespace platform::wave
