#pragma once
// A body sink that writes the body into a file of the storage folder and reports the
// download's progress on the UI thread. Its owner keeps it (the core never deletes it);
// every operation takes its lock, because the owner reads it while the worker writes.

#include "net/HTTPBodySink.h"
#include "shell/Events.h"
#include "shell/wrappers.h"

#include <string>

class CHTTPFileSink : public CHTTPBodySink {
public:
    CHTTPFileSink();
    ~CHTTPFileSink() override;

    // Creates folder + "\" + name afresh for reading and writing, not shared; throws error
    // code 7 when it cannot.
    void Open(const WCHAR* pszName);
    static void DeleteFile(const WCHAR* pszName);
    // The storage folder + "\" + name.
    static std::u16string BuildPath(const WCHAR* pszName);

    // Refuses anything but status 200 with a known length.
    int32_t Begin(int32_t nLength, int32_t nStatus) override;
    int32_t Append(const BYTE* pData, int32_t nCount) override;
    int32_t GetLength() override;
    int32_t GetExpectedLength() override;
    void Free() override;
    BYTE* GetData() override { return nullptr; }
    int32_t IsCoreOwned() override { return 0; }
    int32_t OnComplete(const CHTTPHeaderMap&) override { return 0; }

private:
    // The one progress message: it takes the sink's figures when it runs, so at most one
    // waits in the queue and it never reads them while the worker writes them.
    class CProgressMessage final : public CDownloadProgressMessage {
    public:
        explicit CProgressMessage(CHTTPFileSink* pSink)
            : m_pSink(pSink)
        {
        }
        void Execute() override;

    private:
        CHTTPFileSink* m_pSink;
    };

    void PostProgress();
    void CloseFile();

    HANDLE m_hFile;
    CLock m_lock;
    int32_t m_nExpected { -1 };
    int32_t m_nWritten { 0 };
    CProgressMessage m_progress { this };
};

// The folder that file sinks write into: the application sets it to the storage folder
// once it has chosen it (a device path without a trailing "\").
void SetFileSinkFolder(const std::u16string& folder);
