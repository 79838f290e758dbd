#pragma once
// The streamed preview's file "buffer.dat" in the storage folder. The HTTP core's worker
// writes the body into it as a body sink while the sound core reads it as its source;
// both go through one file handle under one lock, each seeking to its own position. It
// tells the sound core to go on (the start rule) only once the rest of the download can
// arrive before the sound that is already there has played.

#include "audio/MP3Header.h"
#include "audio/MP3Source.h"
#include "net/HTTPBodySink.h"
#include "shell/wrappers.h"

#include <string>

class CMP3HTTPFile : public CHTTPBodySink, public CMP3Source {
public:
    // Seconds of download left while no rate is known yet.
    static constexpr int64_t UNKNOWN_DOWNLOAD_TIME = 10000;
    static constexpr int RATE_WINDOW = 4;

    CMP3HTTPFile() = default;
    ~CMP3HTTPFile() override;

    // Creates the storage folder's "buffer.dat" afresh for reading and writing, not shared,
    // and the ready event; 0, or the system error.
    DWORD CreateBufferFile();
    const std::u16string& GetPath() const { return m_strPath; }

    // The body sink. Only a response with status 200 and a length is taken.
    int32_t Begin(int32_t nLength, int32_t nStatus) override;
    int32_t Append(const BYTE* pData, int32_t nCount) override { return AppendData(pData, nCount); }
    // Bytes written.
    int32_t GetLength() override;
    // The announced length, -1 until the response head came.
    int32_t GetExpectedLength() override;
    // Closes the file and the ready event.
    void Free() override;
    BYTE* GetData() override { return nullptr; }
    int32_t IsCoreOwned() override { return 0; }
    int32_t OnComplete(const CHTTPHeaderMap&) override { return 0; }

    // The sound core's source.
    DWORD Read(BYTE* pBuffer, DWORD nCount) override;
    bool IsAtEnd() override;
    bool IsEmpty() override;
    // Also answers at once when what is there already satisfies the start rule: the
    // piece that does may have come between the reader's look and its request.
    void RequestReady() override;
    HANDLE GetReadyEvent() override { return m_hReady; }

    // Until the start rule first lets the reader go, the file looks empty to it: a piece
    // that arrives before the reader's first look must not start the sound by itself.
    void HoldUntilStart();

    // Writes one body piece behind the last; -1 refuses it (a failed seek or write).
    int32_t AppendData(const BYTE* pData, int32_t nCount);

    // The whole announced body is in the file (an empty body never counts): what the
    // preview cache may keep.
    bool IsDownloadComplete();
    // Seconds of sound in the announced length at the stream's byte rate (an ID3v2 tag and
    // the bytes before the first frame left out); -1 while the first frame and its rate
    // are not known.
    int32_t GetDuration();
    // Bytes per second of the stream, 0 until its first frame (or the whole body) is in; a
    // free-format frame is known once the next two headers are in. A body that does not
    // begin with a frame has the unknown rate until a frame is found further in.
    DWORD GetByteRate();
    // Bytes per second of the download as the start rule sees it.
    DWORD GetDownloadRate();
    int32_t GetReadPosition();
    bool IsReadyRequested();

private:
    void CloseFile();
    // Everything announced has been written.
    bool IsWhole() const { return m_nLength >= 0 && m_WritePos >= m_nLength; }
    void ProbeStream();
    void SearchFirstFrame(bool bComplete);
    void EstimateDownloadRate(int32_t nPiece);
    // Signals the ready event when asked for and the start rule holds.
    void CheckStartRule();
    bool ReadAt(int32_t nPosition, BYTE* pBuffer, DWORD nCount, DWORD& nGot);

    HANDLE m_hFile { INVALID_HANDLE_VALUE };
    HANDLE m_hReady { nullptr };
    CLock m_lock;
    std::u16string m_strPath;

    int32_t m_nLength { -1 };
    int32_t m_nReadPos { 0 };
    int32_t m_WritePos { 0 };
    uint8_t m_bReadyRequested { 0 };
    uint8_t m_bHeld { 0 };

    DWORD m_dwFirstTick { 0 };
    DWORD m_dwLastTick { 0 };
    int64_t m_nPieceRates[RATE_WINDOW] {};
    int32_t m_nFirstPieceSize { -1 };
    int64_t m_nDownloadRate { 0 };

    // What the search for the first frame reads at a time.
    static constexpr DWORD SEARCH_READ_SIZE = MP3_FRAME_CHECK_SIZE + 16384;
    enum TProbe : uint8_t { EProbeStart, EProbeSearch, EProbeDone };

    DWORD m_nByteRate { 0 };
    // Where the audio begins: behind an ID3v2 tag, once the tag's header is in.
    int32_t m_nAudioStart { -1 };
    // Where the first frame begins, once it is found; the audio's start till then.
    int32_t m_nFrameStart { -1 };
    TProbe m_nProbe { EProbeStart };
    int32_t m_nSearchFrom { 0 };
    int64_t m_nSearchWanted { 0 };
};
