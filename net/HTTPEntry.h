#pragma once
// One connection slot of the HTTP core: a request from its opening to its close, with the
// wire side of it (connect, request head, body pieces, status line, header and body
// readers). Everything here runs on the core's worker thread except the caller's part of
// a close, which takes the slot lock and the socket lock.

#include "net/HTTPBodySink.h"
#include "net/HTTPHeaderMap.h"
#include "net/HTTPListener.h"
#include "platform/net/sockets.h"
#include "shell/wrappers.h"

#include <string>

class CHTTPCore;

class CHTTPEntry {
public:
    static constexpr int32_t RECEIVE_BUFFER_SIZE = 8192;
    static constexpr int32_t ASSEMBLY_BUFFER_SIZE = 16384;
    // The most header lines a response may carry, in bytes. Each distinct name costs the
    // header map some 120 bytes however short its line, and nothing else bounds their
    // number: 32 MB of "h1:" lines would cost 400 MB. Real heads are a few hundred bytes;
    // browsers take 256 KB.
    static constexpr int32_t MAX_HEADER_BYTES = 256 * 1024;

    enum TConnectionState : int32_t { EIdle = 0, EResolving = 1, EConnecting = 2, ESendingHead = 3, EReceiving = 4 };
    enum TReceivePhase : int32_t { EStatusLine = 0, EHeaders = 1, EBody = 2, EComplete = 3 };
    enum TConnectState : int32_t { EConnectNone = 0, EConnectRunning = 1, EConnectAborted = 2 };

    CHTTPEntry() = default;
    CHTTPEntry(const CHTTPEntry&) = delete;
    CHTTPEntry& operator=(const CHTTPEntry&) = delete;
    // Closes what the slot still holds; deletes its sink only when the core owns it.
    ~CHTTPEntry();

    // Opens the free slot for a request: fields reset, three new events, a memory sink and
    // the default listener.
    void Open(int32_t nId, int32_t nMethod, std::u16string host, uint16_t nPort, std::u16string path);
    // The worker's part of a close: the slot is free again; returns the detached sink.
    CHTTPBodySink* Close();
    // The caller's part of a close, before the command is posted: stops a running network
    // set-up and a connect in progress. The core holds its slot lock.
    void AbortFromCaller();

    // The start sequence: true once the network is up and the name resolution runs; false
    // with the waiting flag set when there is no network yet. *pbCancelled tells whether
    // the set-up was cut short (by a close of the slot or the stop) rather than failed.
    bool Start(CHTTPCore& core, bool* pbCancelled = nullptr);
    // The handlers of the slot's two events.
    void OnNetworkEvent();
    void OnSendEvent();
    // One piece of the request body (count 0 ends a chunked body); -1 when the piece would
    // go past a counted body.
    int32_t SendBody(const BYTE* pData, int32_t nCount);
    // Closes an open socket, reporting nCode unless the response is complete (or silently).
    void Drop(int32_t nCode, bool bSilentWhenComplete);

    bool HasSocket() const { return m_socket != INVALID_SOCKET; }
    void SetHeader(const std::u16string& name, const std::u16string& value) { m_headers[name] = value; }
    // Replaces the attached sink; the old one is deleted when the core owns it.
    void AttachSink(CHTTPBodySink* pSink);
    void SetListener(CHTTPListener* pListener) { m_pListener = pListener ? pListener : CDefaultHTTPListener::Instance(); }

    // The request head that the head writer sends.
    std::string BuildHead();
    // Runs the status-line, header and body readers on received bytes; false when one
    // failed (and reported why). The framing fuzz target feeds it without a socket.
    bool ProcessReceived(const BYTE* pData, int32_t nCount);

    int32_t m_nId { 0 };
    uint8_t m_bInUse { 0 };
    std::u16string m_host;
    std::u16string m_path;
    uint16_t m_nPort { 80 };
    int32_t m_nMethod { 0 };
    int32_t m_nVersion { 1 };
    int32_t m_nState { EIdle };
    int32_t m_nPhase { EStatusLine };
    HANDLE m_hNetworkEvent { nullptr };
    HANDLE m_hSendEvent { nullptr };
    HANDLE m_hConnectCancelEvent { nullptr };
    SOCKET m_socket { INVALID_SOCKET };
    CLock m_socketLock;
    int32_t m_nConnectState { EConnectNone };
    CHTTPHeaderMap m_headers;
    std::string m_head;
    WSAOVERLAPPED m_sendOverlapped {};
    WSAOVERLAPPED m_receiveOverlapped {};
    BYTE m_receiveBuffer[RECEIVE_BUFFER_SIZE];
    BYTE m_assembly[ASSEMBLY_BUFFER_SIZE];
    int32_t m_nAssemblyFill { 0 };
    int32_t m_nHeaderBytes { 0 }; // of the header lines read so far
    int32_t m_nChunkRemaining { 0 };
    int32_t m_nStatus { 0 };
    CHTTPListener* m_pListener { nullptr };
    CHTTPBodySink* m_pSink { nullptr };
    int32_t m_nBodyLength { -1 };
    uint8_t m_bBodyFinished { 0 };
    char m_szChunkSize[16] {};
    const char* m_pszChunkTrailer { "\r\n" };
    uint8_t m_bWaitingForNetwork { 0 };
    std::u16string m_proxyHost;
    ADDRINFOA* m_pAddresses { nullptr };
    int32_t m_nResolveError { 0 };
    // Set by the header reader when the response announced a valid Content-Length.
    uint8_t m_bCountedResponse { 0 };

private:
    void Report(int32_t nCode);
    void Connect();
    void WriteHead();
    void OnReceive();
    void PostReceive();
    void CloseSocket();

    // The readers; each returns false when it failed (and reported why).
    bool ReadStatusLine(const BYTE* pData, int32_t nCount);
    bool ReadHeaders(const BYTE* pData, int32_t nCount, bool bAlreadyAppended);
    bool ReadBody(const BYTE* pData, int32_t nCount, bool bAlreadyAppended);
    bool ReadCountedBody(const BYTE* pData, int32_t nCount, bool bAlreadyAppended, int32_t nExpected);
    bool ReadChunkedBody(const BYTE* pData, int32_t nCount, bool bAlreadyAppended);
    bool Complete();
    bool AppendToAssembly(const BYTE* pData, int32_t nCount);
    void DropFromAssembly(int32_t nCount);
    int32_t FindInAssembly(char c, int32_t nFrom = 0) const;
};
