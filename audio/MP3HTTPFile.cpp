/*
 * Lets a download write a growing MP3 into one file while the sound core reads it from the front.
 * Begin takes the announced length; AppendData then stores each piece, probes for the byte rate,
 * updates the download rate and applies the start rule. The reader calls RequestReady and waits
 * for the event which that rule sets. Both sides share the file handle, positions and rates under
 * m_lock, which the helpers expect their caller to hold.
 */
#include "audio/MP3HTTPFile.h"

#include "audio/MP3Header.h"
#include "net/HTTPFileSink.h"
#include "platform/kernel/kernel.h"
#include "platform/storage/files.h"

#include <algorithm>
#include <vector>

CMP3HTTPFile::~CMP3HTTPFile() { Free(); }

DWORD CMP3HTTPFile::CreateBufferFile()
{
    CScopedLock lock(&m_lock);
    CloseFile();
    m_strPath = CHTTPFileSink::BuildPath(u"buffer.dat");
    m_hFile = CreateFileW(m_strPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
    if (m_hFile == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        // The fallback keeps a failure from being answered as 0, which means success.
        return error ? error : ERROR_GEN_FAILURE;
    }
    if (!m_hReady)
        m_hReady = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!m_hReady) {
        CloseFile();
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    return 0;
}

void CMP3HTTPFile::CloseFile()
{
    if (m_hFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
}

int32_t CMP3HTTPFile::Begin(int32_t nLength, int32_t nStatus)
{
    CScopedLock lock(&m_lock);
    m_nLength = nLength;
    // The start rule and the duration both need the total, so a body of unknown length is refused
    // like any status but 200.
    if (nStatus != 200 || nLength < 0)
        return -1;
    // An empty body is whole at once: a reader that waits must hear of its end.
    CheckStartRule();
    return 0;
}

// Answers the bytes stored so far; the announced total comes from GetExpectedLength.
int32_t CMP3HTTPFile::GetLength()
{
    CScopedLock lock(&m_lock);
    return m_WritePos;
}

int32_t CMP3HTTPFile::GetExpectedLength()
{
    CScopedLock lock(&m_lock);
    return m_nLength;
}

void CMP3HTTPFile::Free()
{
    CScopedLock lock(&m_lock);
    CloseFile();
    if (m_hReady)
        CloseHandle(m_hReady);
    m_hReady = nullptr;
}

int32_t CMP3HTTPFile::AppendData(const BYTE* pData, int32_t nCount)
{
    CScopedLock lock(&m_lock);
    if (nCount < 0)
        return -1;
    // ReadAt moves the same file pointer, so each write must first seek back to the end of the
    // stored bytes.
    if (SetFilePointer(m_hFile, m_WritePos, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
        DWORD error = GetLastError();
        DebugLog(u"[VIREKO] CMP3HTTPFile::AppendData(0) error: %d, LastError: %d, m_WritePos: %d\n", -1,
                 static_cast<int>(error), static_cast<int>(m_WritePos));
        return -1;
    }
    DWORD nWritten = 0;
    BOOL bWritten = WriteFile(m_hFile, pData, static_cast<DWORD>(nCount), &nWritten, nullptr);
    if (!bWritten || nWritten != static_cast<DWORD>(nCount)) {
        DWORD error = GetLastError();
        DebugLog(u"[VIREKO] CMP3HTTPFile::AppendData(1) error: %d, LastError: %d, size: %d, wrsize: %d\n",
                 static_cast<int>(bWritten), static_cast<int>(error), static_cast<int>(nCount),
                 static_cast<int>(nWritten));
        return -1;
    }
    // The position moves only after a full write, so readers never see part of a failed piece. The
    // start rule comes last because it uses the rates that the two calls before it work out.
    m_WritePos += nCount;
    ProbeStream();
    EstimateDownloadRate(nCount);
    CheckStartRule();
    return 0;
}

bool CMP3HTTPFile::ReadAt(int32_t nPosition, BYTE* pBuffer, DWORD nCount, DWORD& nGot)
{
    nGot = 0;
    if (SetFilePointer(m_hFile, nPosition, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        return false;
    return ReadFile(m_hFile, pBuffer, nCount, &nGot, nullptr) != FALSE;
}

// Works in stages, tag size, then first header, then search, and takes up again with each new
// piece where it had to wait for bytes.
void CMP3HTTPFile::ProbeStream()
{
    bool bComplete = IsWhole();
    // The rate is that of the first frame, which an ID3v2 tag puts further in; the tag's
    // header says how far.
    if (m_nAudioStart < 0) {
        if (m_WritePos < static_cast<int32_t>(MP3_TAG_HEADER_SIZE) && !bComplete)
            return;
        BYTE head[MP3_TAG_HEADER_SIZE];
        DWORD nGot = 0;
        ReadAt(0, head, sizeof(head), nGot);
        m_nAudioStart = static_cast<int32_t>(MP3TagSize(head, nGot));
        m_nFrameStart = m_nAudioStart;
    }
    if (m_nProbe == EProbeStart) {
        // Negative while a long tag is still arriving, hence the signed 64-bit arithmetic.
        int64_t nAudio = static_cast<int64_t>(m_WritePos) - m_nAudioStart;
        if (nAudio < static_cast<int64_t>(MP3_FRAME_PROBE_SIZE) && !bComplete)
            return;
        BYTE probe[MP3_FRAME_PROBE_SIZE];
        DWORD nGot = 0;
        if (nAudio > 0)
            ReadAt(m_nAudioStart, probe, static_cast<DWORD>(std::min<int64_t>(nAudio, sizeof(probe))), nGot);
        m_nByteRate = MP3ByteRate(probe, nGot);
        if (m_nByteRate != MP3_UNKNOWN_BYTE_RATE) {
            m_nProbe = EProbeDone;
            return;
        }
        // A free-format start has no rate until the next headers are in. A start that is no
        // frame plays at the unknown rate until a frame is found further on.
        if (nGot >= 4 && MP3IsFrameHeader(probe) && MP3IsFreeFormat(probe))
            m_nByteRate = 0;
        m_nProbe = EProbeSearch;
        m_nSearchFrom = m_nAudioStart;
        m_nSearchWanted = 0;
    }
    SearchFirstFrame(bComplete);
}

// Moves m_nSearchFrom past bytes already ruled out, so each look begins where the last one could
// not decide.
void CMP3HTTPFile::SearchFirstFrame(bool bComplete)
{
    while (m_nProbe == EProbeSearch) {
        // A place that could not be told yet is looked at again once the bytes behind it have
        // doubled, so that a body in small pieces is not read over and over.
        int64_t nHave = static_cast<int64_t>(m_WritePos) - m_nSearchFrom;
        if (nHave < m_nSearchWanted && !bComplete)
            return;
        DWORD nCount = static_cast<DWORD>(std::min<int64_t>(nHave, SEARCH_READ_SIZE));
        std::vector<BYTE> bytes(nCount);
        DWORD nGot = 0;
        ReadAt(m_nSearchFrom, bytes.data(), nCount, nGot);
        // Only a read that reaches the last byte of a whole body may tell the search that nothing
        // follows.
        bool bEnd = bComplete && nGot == nHave;
        MP3FirstFrame first = MP3FindFirstFrame(bytes.data(), nGot, bEnd);
        if (first.nByteRate) {
            m_nByteRate = first.nByteRate;
            m_nFrameStart = m_nSearchFrom + static_cast<int32_t>(first.nOffset);
            m_nProbe = EProbeDone;
            return;
        }
        m_nSearchFrom += static_cast<int32_t>(first.nOffset);
        // The search gives up at the end of the body, after MP3_FRAME_SEARCH_SIZE bytes or on a
        // short read. A rate still at zero then becomes the unknown rate, or the start rule would
        // wait for the whole body.
        if (bEnd || m_nSearchFrom - m_nAudioStart >= static_cast<int32_t>(MP3_FRAME_SEARCH_SIZE) || nGot < nCount) {
            if (!m_nByteRate)
                m_nByteRate = MP3_UNKNOWN_BYTE_RATE;
            m_nProbe = EProbeDone;
            return;
        }
        // What was not read yet is looked at at once.
        int64_t nLeft = static_cast<int64_t>(m_WritePos) - m_nSearchFrom;
        // With 3,000 undecided bytes the next look waits for at least 6,000. The lower bound keeps
        // the wait above zero when nothing is left, so that the loop returns.
        m_nSearchWanted = nCount < nHave ? 0 : std::max<int64_t>(2 * nLeft, MP3_FRAME_PROBE_SIZE);
    }
}

// Takes the lower of the average since the first piece and the mean of the latest pieces, so a
// recent slowdown delays the start and a short burst does not hasten it.
void CMP3HTTPFile::EstimateDownloadRate(int32_t nPiece)
{
    DWORD now = GetTickCount();
    // The first piece only starts the clock: how long it took is not known, so its bytes stay out
    // of the average.
    if (m_nFirstPieceSize < 0) {
        m_dwFirstTick = now;
        m_dwLastTick = now;
        m_nFirstPieceSize = nPiece;
        m_nDownloadRate = 0;
        return;
    }
    DWORD sinceFirst = now - m_dwFirstTick;
    // m_WritePos already includes this piece. With 12,000 bytes stored, a first piece of 4,000 and
    // 500 ms since then, the average is 16,000 bytes per second.
    int64_t overall = sinceFirst ? static_cast<int64_t>(m_WritePos - m_nFirstPieceSize) * 1000 / sinceFirst : 1000;
    // Drops the oldest rate and leaves the last slot for this piece.
    std::copy(m_nPieceRates + 1, m_nPieceRates + RATE_WINDOW, m_nPieceRates);
    int64_t sum = 0;
    for (int i = 0; i < RATE_WINDOW - 1; ++i)
        sum += m_nPieceRates[i];
    DWORD sinceLast = now - m_dwLastTick;
    if (sinceLast) {
        m_nPieceRates[RATE_WINDOW - 1] = static_cast<int64_t>(nPiece) * 1000 / sinceLast;
        sum += m_nPieceRates[RATE_WINDOW - 1];
    } else {
        // Kept for the window, but a piece that took no time says nothing of this call's rate.
        m_nPieceRates[RATE_WINDOW - 1] = 1000;
    }
    m_nDownloadRate = std::min(overall, sum / RATE_WINDOW);
    m_dwLastTick = now;
}

// Wakes a waiting reader once the rest should arrive no later than it is needed. Of 400,000 bytes
// at 16,000 per second, 25 seconds are left to play; with 100,000 stored, a download at 10,000 per
// second needs 30 and waits, while one at 12,000 needs 25 and starts.
void CMP3HTTPFile::CheckStartRule()
{
    if (!m_bReadyRequested)
        return;
    // Only news wakes the reader, more bytes or the end: else it would only ask again.
    bool bAtEnd = m_nLength >= 0 && m_nReadPos >= m_nLength;
    if (m_WritePos <= m_nReadPos && !bAtEnd)
        return;
    if (!IsWhole()) {
        if (!m_nByteRate || m_nLength < 0)
            return;
        // Bytes already read, or lying before the first frame, give no more playing time.
        int64_t nFrom = std::max<int64_t>(m_nReadPos, m_nFrameStart);
        int64_t nPlayLeft = std::max<int64_t>(m_nLength - nFrom, 0) / m_nByteRate;
        int64_t nDownloadLeft =
            m_nDownloadRate > 0 ? (static_cast<int64_t>(m_nLength) - m_WritePos) / m_nDownloadRate : UNKNOWN_DOWNLOAD_TIME;
        if (nPlayLeft < nDownloadLeft)
            return;
    }
    // Clearing the request first makes one request give one signal; the reader must ask again for
    // the next.
    m_bReadyRequested = 0;
    m_bHeld = 0;
    SetEvent(m_hReady);
}

DWORD CMP3HTTPFile::Read(BYTE* pBuffer, DWORD nCount)
{
    CScopedLock lock(&m_lock);
    // The read position never passes the write position, so the difference is not negative.
    // Nothing waits here: 0 means no bytes now, not the end.
    DWORD nWant = static_cast<DWORD>(std::min<int64_t>(nCount, m_WritePos - m_nReadPos));
    if (nWant == 0)
        return 0;
    DWORD nGot = 0;
    ReadAt(m_nReadPos, pBuffer, nWant, nGot);
    m_nReadPos += static_cast<int32_t>(nGot);
    return nGot;
}

bool CMP3HTTPFile::IsAtEnd()
{
    CScopedLock lock(&m_lock);
    return m_nReadPos == m_nLength;
}

bool CMP3HTTPFile::IsEmpty()
{
    CScopedLock lock(&m_lock);
    // Also true once everything has been read, so IsAtEnd must tell a finished stream from one
    // that waits for bytes.
    return m_bHeld || m_nReadPos == m_WritePos;
}

void CMP3HTTPFile::HoldUntilStart()
{
    CScopedLock lock(&m_lock);
    // CheckStartRule lifts the hold when it grants a request, so until then even stored bytes are
    // reported as missing.
    m_bHeld = 1;
}

void CMP3HTTPFile::RequestReady()
{
    CScopedLock lock(&m_lock);
    m_bReadyRequested = 1;
    // Checked at once, since the last piece may already be in and no later one would set the
    // event.
    CheckStartRule();
}

bool CMP3HTTPFile::IsDownloadComplete()
{
    CScopedLock lock(&m_lock);
    // An empty body does not count as a complete download, though its reader is told of the end.
    return m_nLength > 0 && m_WritePos == m_nLength;
}

int32_t CMP3HTTPFile::GetDuration()
{
    CScopedLock lock(&m_lock);
    // While a frame is looked for further in, the rate the start rule has is no length.
    if (!m_nByteRate || m_nLength < 0 || m_nProbe == EProbeSearch)
        return -1;
    // 484,000 bytes with the first frame at 4,000 and 16,000 bytes per second give 30 seconds.
    int64_t nAudio = std::max<int64_t>(static_cast<int64_t>(m_nLength) - std::max(m_nFrameStart, 0), 0);
    return static_cast<int32_t>(nAudio / m_nByteRate);
}

DWORD CMP3HTTPFile::GetByteRate()
{
    CScopedLock lock(&m_lock);
    return m_nByteRate;
}

DWORD CMP3HTTPFile::GetDownloadRate()
{
    CScopedLock lock(&m_lock);
    // Stays 0 after the first piece; a rate needs at least two.
    return static_cast<DWORD>(m_nDownloadRate);
}

int32_t CMP3HTTPFile::GetReadPosition()
{
    CScopedLock lock(&m_lock);
    return m_nReadPos;
}

bool CMP3HTTPFile::IsReadyRequested()
{
    CScopedLock lock(&m_lock);
    return m_bReadyRequested != 0;
}
