/*
 * Reads a local MP3 file in sequence for the sound core. Open finds the first frame's byte rate,
 * derives the duration from it and rewinds, so that Read hands out the whole file, tag included.
 */
#include "audio/MP3File.h"

#include "audio/MP3Header.h"
#include "platform/storage/files.h"

#include <vector>

CMP3File::~CMP3File() { Close(); }

void CMP3File::Close()
{
    if (m_hFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    if (m_hReady)
        CloseHandle(m_hReady);
    m_hReady = nullptr;
}

DWORD CMP3File::Open(LPCWSTR pszPath)
{
    Close();
    m_bEnd = 0;
    m_hFile = CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_hFile == INVALID_HANDLE_VALUE)
        return GetLastError();
    DWORD size = GetFileSize(m_hFile, nullptr);
    BYTE head[MP3_TAG_HEADER_SIZE];
    DWORD got = 0;
    if (!ReadFile(m_hFile, head, sizeof(head), &got, nullptr)) {
        DWORD error = GetLastError();
        Close();
        return error;
    }
    // The rate is that of the first frame, which an ID3v2 tag puts further in.
    DWORD tag = MP3TagSize(head, got);
    std::vector<BYTE> start(MP3_FRAME_SEARCH_SIZE + MP3_FRAME_CHECK_SIZE);
    got = 0;
    if (SetFilePointer(m_hFile, static_cast<LONG>(tag), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER)
        ReadFile(m_hFile, start.data(), static_cast<DWORD>(start.size()), &got, nullptr);
    // A failed GetFileSize is caught here too, before size enters any arithmetic.
    if (got < 4 || size == INVALID_FILE_SIZE || size < tag + 4) {
        Close();
        return static_cast<DWORD>(-1);
    }
    m_nByteRate = MP3ByteRate(start.data(), got);
    DWORD audio = tag;
    if (m_nByteRate == MP3_UNKNOWN_BYTE_RATE) {
        // A read shorter than the buffer tells the search that no bytes follow.
        MP3FirstFrame first = MP3FindFirstFrame(start.data(), got, got < start.size());
        if (first.nByteRate) {
            m_nByteRate = first.nByteRate;
            audio += first.nOffset;
        }
    }
    // Bytes ahead of the first frame found do not count: 480,000 bytes left at 16,000 per second
    // give 30 seconds.
    m_nDuration = (size - audio) / m_nByteRate;
    SetFilePointer(m_hFile, 0, nullptr, FILE_BEGIN);
    m_hReady = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return 0;
}

DWORD CMP3File::Read(BYTE* pBuffer, DWORD nCount)
{
    DWORD got = 0;
    if (m_hFile == INVALID_HANDLE_VALUE || !ReadFile(m_hFile, pBuffer, nCount, &got, nullptr))
        got = 0;
    // A failed read counts as the end. A file that is an exact multiple of nCount ends only on a
    // further read of 0 bytes.
    if (got < nCount)
        m_bEnd = 1;
    return got;
}
