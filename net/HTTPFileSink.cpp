/*
 * Streams a body to disk: Open creates the file and zeroes the counts, Begin records the announced
 * length, and Append writes at the written count, then advances it. Both repost the progress
 * message, which picks up the counts when it runs. Free closes the file but keeps the counts
 * readable. The folder is shared by the sinks under its own mutex.
 */
#include "net/HTTPFileSink.h"

#include "platform/storage/files.h"

#include <mutex>

namespace {

std::mutex s_folderMutex;
std::u16string s_folder;

} // namespace

void SetFileSinkFolder(const std::u16string& folder)
{
    std::lock_guard lock(s_folderMutex);
    s_folder = folder;
}

std::u16string CHTTPFileSink::BuildPath(const WCHAR* pszName)
{
    std::lock_guard lock(s_folderMutex);
    return s_folder + u"\\" + (pszName ? pszName : u"");
}

void CHTTPFileSink::DeleteFile(const WCHAR* pszName) { DeleteFileW(BuildPath(pszName).c_str()); }

CHTTPFileSink::CHTTPFileSink()
    : m_hFile(INVALID_HANDLE_VALUE)
{
}

CHTTPFileSink::~CHTTPFileSink()
{
    // The message points back into this sink, so it is cancelled before the members go.
    if (AppUiExists())
        m_progress.Cancel();
    CloseFile();
}

void CHTTPFileSink::Open(const WCHAR* pszName)
{
    CScopedLock lock(&m_lock);
    // Closed first: the handle is unshared, so reopening the same name would fail while it is
    // held.
    CloseFile();
    std::u16string path = BuildPath(pszName);
    m_hFile = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
    m_nExpected = 0;
    m_nWritten = 0;
    if (m_hFile == INVALID_HANDLE_VALUE)
        RaiseError(Env::ESysFailure);
}

int32_t CHTTPFileSink::Begin(int32_t nLength, int32_t nStatus)
{
    CScopedLock lock(&m_lock);
    m_nExpected = nLength;
    PostProgress();
    // Status 206 with length 500 gives -1, though 500 is already recorded and posted.
    return nStatus == 200 && nLength >= 0 ? 0 : -1;
}

int32_t CHTTPFileSink::Append(const BYTE* pData, int32_t nCount)
{
    CScopedLock lock(&m_lock);
    if (m_hFile == INVALID_HANDLE_VALUE || nCount < 0)
        return -1;
    // Seeking to the count makes a later piece overwrite what a failed, partial write left behind.
    if (SetFilePointer(m_hFile, m_nWritten, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        return -1;
    DWORD nDone = 0;
    if (!WriteFile(m_hFile, pData, static_cast<DWORD>(nCount), &nDone, nullptr) || nDone != static_cast<DWORD>(nCount))
        return -1;
    m_nWritten += nCount;
    PostProgress();
    return 0;
}

int32_t CHTTPFileSink::GetLength()
{
    CScopedLock lock(&m_lock);
    return m_nWritten;
}

int32_t CHTTPFileSink::GetExpectedLength()
{
    CScopedLock lock(&m_lock);
    return m_nExpected;
}

void CHTTPFileSink::Free()
{
    CScopedLock lock(&m_lock);
    CloseFile();
}

void CHTTPFileSink::CloseFile()
{
    if (m_hFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
}

void CHTTPFileSink::PostProgress()
{
    if (AppUiExists())
        m_progress.Repost();
}

void CHTTPFileSink::CProgressMessage::Execute()
{
    {
        // Both counts are copied under one lock, released before the base class runs so that
        // Append need not wait for it.
        CScopedLock lock(&m_pSink->m_lock);
        m_payload = { m_pSink->m_nWritten, m_pSink->m_nExpected };
    }
    CDownloadProgressMessage::Execute();
}
