#pragma once
// Where the sound core reads its MP3 stream from: a cached file, or the preview file that
// the HTTP core is still writing.

#include "platform/core/types.h"

class CMP3Source {
public:
    CMP3Source() = default;
    CMP3Source(const CMP3Source&) = delete;
    CMP3Source& operator=(const CMP3Source&) = delete;

    // Copies up to nCount bytes from the read position; answers how many.
    virtual DWORD Read(BYTE* pBuffer, DWORD nCount) = 0;
    // No more data will come.
    virtual bool IsAtEnd() = 0;
    // Everything received so far has been read.
    virtual bool IsEmpty() = 0;
    // Asks for the ready event to be signalled once reading may go on.
    virtual void RequestReady() = 0;
    // Auto-reset.
    virtual HANDLE GetReadyEvent() = 0;

    virtual ~CMP3Source() = default;
};
