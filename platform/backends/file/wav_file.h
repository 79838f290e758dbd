#pragma once
// Inside the platform layer: RIFF WAVE files of PCM samples, read by the file microphone
// and written by the file speaker. Every length in a file read is checked.

#include "platform/core/types.h"

#include <cstdio>
#include <string>

namespace platform::wav {

struct Format {
    WORD nChannels { 1 };
    DWORD nSamplesPerSec { 8000 };
    WORD nBitsPerSample { 16 };

    WORD BlockAlign() const { return static_cast<WORD>(nChannels * (nBitsPerSample / 8)); }
    DWORD BytesPerSecond() const { return nSamplesPerSec * BlockAlign(); }
};

// Reads the samples of a PCM file (format tag 1, or the extensible form with a PCM
// subformat), 8 or 16 bits, one or two channels.
class Reader {
public:
    Reader() = default;
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    ~Reader() { Close(); }

    // False with Error() telling why: missing file, not RIFF WAVE, no PCM, cut short.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_pFile != nullptr; }

    const Format& GetFormat() const { return m_format; }
    // Bytes of sample data the file holds (the data chunk as far as the file really goes).
    uint64_t DataSize() const { return m_nDataSize; }
    uint64_t Position() const { return m_nPosition; }
    // Copies up to nBytes of sample data; 0 at the end.
    size_t Read(void* pBuffer, size_t nBytes);
    bool Rewind();
    const std::string& Error() const { return m_error; }

private:
    bool Fail(std::string message);

    std::FILE* m_pFile { nullptr };
    Format m_format;
    long m_nDataOffset { 0 };
    uint64_t m_nDataSize { 0 };
    uint64_t m_nPosition { 0 };
    std::string m_error;
};

// Writes a PCM file; the header's sizes are made right at Close (and by the destructor).
class Writer {
public:
    Writer() = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() { Close(); }

    // Creates or truncates the file and writes the header.
    bool Open(const std::string& path, const Format& format);
    bool Write(const void* pData, size_t nBytes);
    // Patches the sizes and closes; true when every write and the patch went through.
    bool Close();
    bool IsOpen() const { return m_pFile != nullptr; }
    uint64_t DataSize() const { return m_nDataSize; }

private:
    std::FILE* m_pFile { nullptr };
    uint64_t m_nDataSize { 0 };
    bool m_bFailed { false };
};

} // namespace platform::wav
