/*
 * Parses PCM WAV files into a bounded range of sample bytes, and writes such files behind a fixed
 * 44-byte header. Reader::Open walks the chunks until it reaches the samples; Read and Rewind then
 * move only inside the range it found. Writer::Open puts down a header for zero samples, Write
 * appends and counts, and Close goes back to fill in the two sizes. Numbers are assembled byte by
 * byte, so the host's byte order does not matter.
 */
#include "platform/backends/file/wav_file.h"

#include <cstring>

namespace platform::wav {

namespace {

// The top byte is widened before its shift, because a value of 0x80 or more shifted by 24 would
// not fit a signed int.
uint32_t ReadLE32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t ReadLE16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void PutLE32(BYTE* p, uint32_t v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}
void PutLE16(BYTE* p, uint16_t v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}

constexpr uint16_t FORMAT_PCM = 1;
constexpr uint16_t FORMAT_EXTENSIBLE = 0xFFFE;
// RIFF sizes are 32-bit; longer output is cut there rather than wrapping.
constexpr uint64_t MAX_DATA = 0xFFFFFFFFull - 36;

} // namespace

// Open's failures end here, so a failed reader holds no file and Read gives 0. m_format may
// already carry the refused values: it counts only after an Open that succeeded.
bool Reader::Fail(std::string message)
{
    Close();
    m_error = std::move(message);
    return false;
}

bool Reader::Open(const std::string& path)
{
    Close();
    m_error.clear();
    m_pFile = std::fopen(path.c_str(), "rb");
    if (!m_pFile)
        return Fail("cannot open " + path + ": " + std::strerror(errno));
    std::fseek(m_pFile, 0, SEEK_END);
    long fileSize = std::ftell(m_pFile);
    std::fseek(m_pFile, 0, SEEK_SET);

    BYTE riff[12];
    if (std::fread(riff, 1, sizeof(riff), m_pFile) != sizeof(riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return Fail(path + " is not a RIFF WAVE file");

    bool haveFormat = false;
    // The first chunk follows the 12 bytes of "RIFF", size and "WAVE". The RIFF size itself is not
    // used; the bounds come from the file's real length.
    long offset = 12;
    for (;;) {
        BYTE chunk[8];
        // Running out of chunks ends the walk here, and haveFormat tells which one was missing.
        if (offset + 8 > fileSize || std::fseek(m_pFile, offset, SEEK_SET) != 0 ||
            std::fread(chunk, 1, sizeof(chunk), m_pFile) != sizeof(chunk))
            return Fail(path + (haveFormat ? " has no data chunk" : " has no format chunk"));
        uint32_t size = ReadLE32(chunk + 4);
        long body = offset + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            BYTE fmt[40] = {};
            if (size < 16 || body + 16 > fileSize)
                return Fail(path + ": format chunk too short");
            // Takes at most the 40 bytes of the extensible form; a longer chunk's remainder is
            // skipped by the offset, not by reading.
            size_t want = size < sizeof(fmt) ? size : sizeof(fmt);
            if (std::fread(fmt, 1, want, m_pFile) != want)
                return Fail(path + ": format chunk cut short");
            uint16_t tag = ReadLE16(fmt);
            // The extensible form's subformat starts at byte 24 and its first two bytes hold the
            // real tag, hence the 26 bytes. A shorter chunk keeps the tag 0xFFFE and is refused
            // below.
            if (tag == FORMAT_EXTENSIBLE && want >= 26)
                tag = ReadLE16(fmt + 24);
            m_format.nChannels = ReadLE16(fmt + 2);
            m_format.nSamplesPerSec = ReadLE32(fmt + 4);
            m_format.nBitsPerSample = ReadLE16(fmt + 14);
            if (tag != FORMAT_PCM)
                return Fail(path + ": not PCM samples");
            // These limits also keep BlockAlign at 1, 2 or 4, so the remainder taken for the data
            // size never divides by zero.
            if (m_format.nChannels < 1 || m_format.nChannels > 2 ||
                (m_format.nBitsPerSample != 8 && m_format.nBitsPerSample != 16) || m_format.nSamplesPerSec == 0 ||
                m_format.nSamplesPerSec > 192000)
                return Fail(path + ": unsupported PCM layout");
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                return Fail(path + ": data before the format chunk");
            m_nDataOffset = body;
            // A writer that died leaves a size too large (or 0xFFFFFFFF): the file decides.
            uint64_t available = static_cast<uint64_t>(fileSize - body);
            m_nDataSize = size < available ? size : available;
            // Only whole blocks count. With a stated size of 0xFFFFFFFF, a body at 44 and a file
            // of 1047 bytes, 1003 are available; 16-bit stereo keeps 1000.
            m_nDataSize -= m_nDataSize % m_format.BlockAlign();
            m_nPosition = 0;
            std::fseek(m_pFile, m_nDataOffset, SEEK_SET);
            return true;
        }
        // Chunks start at even offsets, so an odd size has a pad byte after it: a body at 20 with
        // size 5 leads to 26.
        offset = body + static_cast<long>(size) + (size & 1);
        if (offset < body)
            return Fail(path + ": chunk size out of range");
    }
}

void Reader::Close()
{
    if (m_pFile)
        std::fclose(m_pFile);
    m_pFile = nullptr;
    m_nDataSize = 0;
    m_nPosition = 0;
}

size_t Reader::Read(void* pBuffer, size_t nBytes)
{
    if (!m_pFile)
        return 0;
    // Stops at the end of the data chunk, so that chunks stored after it are not handed out as
    // samples.
    uint64_t left = m_nDataSize - m_nPosition;
    if (nBytes > left)
        nBytes = static_cast<size_t>(left);
    size_t got = std::fread(pBuffer, 1, nBytes, m_pFile);
    m_nPosition += got;
    return got;
}

bool Reader::Rewind()
{
    if (!m_pFile || std::fseek(m_pFile, m_nDataOffset, SEEK_SET) != 0)
        return false;
    m_nPosition = 0;
    return true;
}

// Closes a file still open from before, which completes its header first.
bool Writer::Open(const std::string& path, const Format& format)
{
    Close();
    m_pFile = std::fopen(path.c_str(), "wb");
    if (!m_pFile)
        return false;
    m_nDataSize = 0;
    m_bFailed = false;
    BYTE header[44] = {};
    std::memcpy(header, "RIFF", 4);
    // The RIFF size leaves out its own 8 leading bytes: 44 - 8 = 36 without samples. After 1000
    // bytes of samples, Close writes 1036 here and 1000 at offset 40.
    PutLE32(header + 4, 36);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutLE32(header + 16, 16);
    PutLE16(header + 20, FORMAT_PCM);
    PutLE16(header + 22, format.nChannels);
    PutLE32(header + 24, format.nSamplesPerSec);
    PutLE32(header + 28, format.BytesPerSecond());
    PutLE16(header + 32, format.BlockAlign());
    PutLE16(header + 34, format.nBitsPerSample);
    std::memcpy(header + 36, "data", 4);
    if (std::fwrite(header, 1, sizeof(header), m_pFile) != sizeof(header))
        m_bFailed = true;
    return !m_bFailed;
}

bool Writer::Write(const void* pData, size_t nBytes)
{
    if (!m_pFile)
        return false;
    // What still fits is written, but the failure sticks: this and each later Write, and the
    // Close, return false.
    if (m_nDataSize + nBytes > MAX_DATA) {
        m_bFailed = true;
        nBytes = static_cast<size_t>(MAX_DATA - m_nDataSize);
    }
    size_t put = std::fwrite(pData, 1, nBytes, m_pFile);
    m_nDataSize += put;
    if (put != nBytes)
        m_bFailed = true;
    return !m_bFailed;
}

bool Writer::Close()
{
    if (!m_pFile)
        return false;
    BYTE size[4];
    bool ok = !m_bFailed;
    PutLE32(size, static_cast<uint32_t>(36 + m_nDataSize));
    // ok stands last in each of these conditions so that an earlier failure does not skip the
    // later steps; the file is closed in any case.
    ok = std::fseek(m_pFile, 4, SEEK_SET) == 0 && std::fwrite(size, 1, 4, m_pFile) == 4 && ok;
    PutLE32(size, static_cast<uint32_t>(m_nDataSize));
    ok = std::fseek(m_pFile, 40, SEEK_SET) == 0 && std::fwrite(size, 1, 4, m_pFile) == 4 && ok;
    ok = std::fclose(m_pFile) == 0 && ok;
    m_pFile = nullptr;
    return ok;
}

} // namespace platform::wav
