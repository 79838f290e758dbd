/*
 * Carries one HTTP exchange from the name lookup to the end of the response body, as a state
 * machine driven by two events. Start begins the lookup; network events then lead to the connect,
 * the request head and the reads, while send events ask for the next body piece. Received bytes
 * pass through status line, header and body phases that share one assembly buffer, and the body
 * ends up in the attached sink. Results reach the listener as codes, and a failed slot stays in
 * use until it is closed. AbortFromCaller comes from another thread, so the socket lock guards the
 * socket and the connect state.
 */
#include "net/HTTPEntry.h"

#include "net/HTTPCore.h"
#include "net/HTTPMemorySink.h"
#include "net/HostResolver.h"
#include "net/Connection.h"
#include "platform/core/text.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

const char* const METHODS[] = { "GET", "POST" };
const char* const VERSIONS[] = { "HTTP/1.0", "HTTP/1.1" };

// Header values that must not reach the debug output.
bool IsSecretHeader(std::u16string_view name)
{
    CHeaderNameLess less;
    // Two names are equal when neither sorts before the other, so the ordering alone decides what
    // counts as the same name.
    auto equal = [&](std::u16string_view other) { return !less(name, other) && !less(other, name); };
    return equal(u"Set-Cookie") || equal(u"Cookie") || equal(u"Authorization") || equal(u"Proxy-Authorization");
}

// A decimal Content-Length: digits, optionally followed by blanks; -1 when it is not one.
int32_t ParseContentLength(std::u16string_view text)
{
    int64_t value = 0;
    size_t i = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // Tested after each digit, so the 64-bit value cannot overflow however long the text is:
        // "2147483647" passes and "2147483648" gives -1.
        if (value > std::numeric_limits<int32_t>::max())
            return -1;
    }
    // No leading digit: an empty text, "-5" and " 5" all end here.
    if (i == 0)
        return -1;
    // "12 " gives 12, while "12, 12" gives -1.
    for (; i < text.size(); ++i)
        if (text[i] != u' ' && text[i] != u'\t')
            return -1;
    return static_cast<int32_t>(value);
}

} // namespace

CHTTPEntry::~CHTTPEntry()
{
    // Only a slot in use holds anything. It goes as at a close without a taker: a lookup
    // still running is waited for, and a sink that its owner keeps (a file) stays the owner's.
    if (!m_bInUse)
        return;
    CHTTPBodySink* pSink = Close();
    if (pSink && pSink->IsCoreOwned())
        delete pSink;
}

// Expects a slot that is not in use: the handles are overwritten without being closed. Everything
// left from an earlier request is reset here, so nothing of it shows in the new one.
void CHTTPEntry::Open(int32_t nId, int32_t nMethod, std::u16string host, uint16_t nPort, std::u16string path)
{
    m_nId = nId;
    m_bInUse = 1;
    m_host = std::move(host);
    m_path = std::move(path);
    m_nPort = nPort;
    m_nMethod = nMethod;
    m_nVersion = 1;
    m_nState = EIdle;
    m_nPhase = EStatusLine;
    // The events reset themselves, so each signal leads to one pass of the worker.
    m_hNetworkEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_hSendEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_hConnectCancelEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    {
        CScopedLock lock(&m_socketLock);
        m_nConnectState = EConnectNone;
    }
    m_headers.clear();
    m_head.clear();
    m_nAssemblyFill = 0;
    m_nHeaderBytes = 0;
    m_nChunkRemaining = 0;
    m_nStatus = 0;
    // -1 means no announced length: a POST is then sent in chunks.
    m_nBodyLength = -1;
    m_bBodyFinished = 0;
    m_bWaitingForNetwork = 0;
    m_bCountedResponse = 0;
    m_proxyHost.clear();
    m_pAddresses = nullptr;
    m_nResolveError = 0;
    // A slot has a sink from the start, and the receiving code calls it without a null test.
    AttachSink(new CHTTPMemorySink);
    SetListener(nullptr);
}

// Hands the sink back without deleting it, so the caller decides its fate.
CHTTPBodySink* CHTTPEntry::Close()
{
    CHTTPBodySink* pSink = m_pSink;
    m_pSink = nullptr;
    m_nVersion = 1;
    m_bInUse = 0;
    // A running lookup still holds the event and the address of m_pAddresses, so it is cancelled
    // before either is released.
    if (m_nState == EResolving)
        if (CHostResolver* pResolver = GetHostResolver())
            pResolver->Cancel(m_hNetworkEvent, &m_pAddresses);
    FreeAddrInfoA(m_pAddresses);
    m_pAddresses = nullptr;
    CloseHandle(m_hNetworkEvent);
    CloseHandle(m_hSendEvent);
    m_hNetworkEvent = nullptr;
    m_hSendEvent = nullptr;
    CloseSocket();
    CloseHandle(m_hConnectCancelEvent);
    m_hConnectCancelEvent = nullptr;
    m_headers.clear();
    m_head.clear();
    m_bBodyFinished = 0;
    m_bWaitingForNetwork = 0;
    m_nBodyLength = -1;
    SetListener(nullptr);
    return pSink;
}

// Runs on the closing caller's thread while the worker may be busy with this slot. The event ends
// a wait for the network; if none is running the signal stays, and the next set-up clears it
// first.
void CHTTPEntry::AbortFromCaller()
{
    if (m_hConnectCancelEvent)
        SetEvent(m_hConnectCancelEvent);
    CScopedLock lock(&m_socketLock);
    // Only a running connect is cut off, by closing the socket under it. The aborted state tells
    // Connect why its call ended, and the cleared handle keeps the socket from being closed twice.
    // In other states the socket is left to the worker.
    if (m_nConnectState == EConnectRunning) {
        m_nConnectState = EConnectAborted;
        if (m_socket != INVALID_SOCKET)
            closesocket(m_socket);
        m_socket = INVALID_SOCKET;
    }
}

// Attaching the sink that is already in place must not delete it, hence the comparison.
void CHTTPEntry::AttachSink(CHTTPBodySink* pSink)
{
    // Only a sink the core owns is deleted here; a sink its owner keeps stays the owner's.
    if (m_pSink && m_pSink != pSink && m_pSink->IsCoreOwned())
        delete m_pSink;
    m_pSink = pSink;
}

void CHTTPEntry::Report(int32_t nCode)
{
    if (nCode >= HTTP_FIRST_FAILURE)
        DebugLog(u"[VIREKO] HTTP core id: %d error: %d host: %s path: %s port %d\n", m_nId, nCode, m_host.c_str(),
                 m_path.c_str(), static_cast<int>(m_nPort));
    // The listener runs on the calling thread, normally the worker, so a slow one holds up all
    // slots.
    m_pListener->OnHTTPEvent(m_nId, nCode);
}

// Serves the first start and the later retries alike. True means the lookup has been set going,
// not that the server was reached; later failures come through the listener.
bool CHTTPEntry::Start(CHTTPCore& core, bool* pbCancelled)
{
    bool bCancelled = false;
    bool bUp = IsConnectionUp(true);
    if (!bUp)
        bUp = core.EstablishConnectionFor(this, &bCancelled);
    if (pbCancelled)
        *pbCancelled = bCancelled && !bUp;
    if (!bUp) {
        // A cancelled set-up is not reported as a missing network.
        if (!bCancelled)
            Report(EHttpNoNetwork);
        // Makes the worker's loop shorten its wait and try this slot again.
        m_bWaitingForNetwork = 1;
        return false;
    }
    Report(EHttpNetworkUp);
    m_bWaitingForNetwork = 0;
    // Kept for the whole request, so that the lookup, the port choice and the form of the request
    // line agree on whether a proxy is used.
    m_proxyHost = GetProxyHost();
    // Set before the lookup begins: its event is told from a connect or a receive by this state,
    // and Close cancels a lookup only in this state.
    m_nState = EResolving;
    FreeAddrInfoA(m_pAddresses);
    m_pAddresses = nullptr;
    m_nResolveError = 0;
    std::string host = platform::Utf16ToUtf8(m_proxyHost.empty() ? m_host : m_proxyHost);
    if (CHostResolver* pResolver = GetHostResolver()) {
        pResolver->Resolve(host, &m_pAddresses, m_hNetworkEvent, &m_nResolveError);
    } else {
        // Without a resolver the failure takes the same road as a failed lookup: the event fires
        // and Connect reports it from the loop.
        m_nResolveError = WSANOTINITIALISED;
        SetEvent(m_hNetworkEvent);
    }
    return true;
}

// One event serves the lookup, the connect and the receives, and the state tells which of them has
// finished.
void CHTTPEntry::OnNetworkEvent()
{
    switch (m_nState) {
    case EResolving:
        Connect();
        break;
    case EConnecting:
        WriteHead();
        break;
    // The first receive is posted right after the head, so an answer can arrive while the request
    // body is still going out.
    case ESendingHead:
    case EReceiving:
        OnReceive();
        break;
    default:
        Report(EHttpUnexpectedEvent);
        break;
    }
}

void CHTTPEntry::OnSendEvent()
{
    if (m_nState != ESendingHead) {
        Report(EHttpUnexpectedEvent);
        return;
    }
    DWORD nSent = 0;
    DWORD dwFlags = 0;
    if (!WSAGetOverlappedResult(m_socket, &m_sendOverlapped, &nSent, FALSE, &dwFlags)) {
        // After a drop the socket is gone and the failed send is no news, so nothing is reported.
        if (HasSocket())
            Report(EHttpTransferFailed);
        return;
    }
    // A GET is finished with its head. A POST stays in this state until its last piece is out and
    // is asked for more after each send. One with an announced length of 0 is asked once too, and
    // an empty SendBody ends it.
    if (m_nMethod == 0 || m_bBodyFinished) {
        m_nState = EReceiving;
        return;
    }
    Report(EHttpReadyForBody);
}

void CHTTPEntry::Connect()
{
    m_nState = EConnecting;
    // The address list is freed on every way out of this method, here and below.
    if (m_nResolveError != 0 || !m_pAddresses) {
        FreeAddrInfoA(m_pAddresses);
        m_pAddresses = nullptr;
        Report(EHttpNotResolved);
        return;
    }
    SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
    if (s == INVALID_SOCKET) {
        FreeAddrInfoA(m_pAddresses);
        m_pAddresses = nullptr;
        Report(EHttpConnectFailed);
        return;
    }
    // This also makes the socket non-blocking, so the outcome of the connect arrives as a network
    // event and is read in WriteHead.
    WSAEventSelect(s, m_hNetworkEvent, FD_CONNECT);
    SOCKADDR_IN address {};
    // The first address is copied, up to the smaller of the two sizes, because the list is freed
    // before the connect.
    std::memcpy(&address, m_pAddresses->ai_addr, std::min(sizeof(address), m_pAddresses->ai_addrlen));
    uint16_t nPort = m_proxyHost.empty() ? m_nPort : static_cast<uint16_t>(GetProxyPort());
    WSAHtons(s, nPort, &address.sin_port);
    FreeAddrInfoA(m_pAddresses);
    m_pAddresses = nullptr;

    {
        // The socket is made known before the connect begins, so that a closing caller can end it.
        CScopedLock lock(&m_socketLock);
        m_socket = s;
        m_nConnectState = EConnectRunning;
    }
    int rc = WSAConnect(s, reinterpret_cast<SOCKADDR*>(&address), sizeof(address), nullptr, nullptr, nullptr, nullptr);
    // Taken at once, before another call can replace the thread's last error.
    int nError = rc == 0 ? 0 : WSAGetLastError();
    bool bAborted;
    {
        // State and flag change under one lock: an abort either came before and is seen here, or
        // comes later, finds no connect running and leaves the socket alone.
        CScopedLock lock(&m_socketLock);
        bAborted = m_nConnectState == EConnectAborted;
        if (!bAborted)
            m_nConnectState = EConnectNone;
    }
    if (bAborted) {
        // A signal left from the closed socket would otherwise send the loop into WriteHead.
        ResetEvent(m_hNetworkEvent);
        Report(EHttpCancelled);
        return;
    }
    // A pending connect is the usual case. An immediate success also waits for its event, so both
    // go on through WriteHead.
    if (rc == 0 || nError == WSAEWOULDBLOCK)
        return;
    ResetEvent(m_hNetworkEvent);
    Report(EHttpConnectFailed);
}

std::string CHTTPEntry::BuildHead()
{
    // The host as the request line through a proxy and the "Host" header name it.
    std::string host = platform::Utf16ToUtf8(m_host);
    // The standard port is left out: "host" for 80, "host:8080" for 8080.
    if (m_nPort != 80) {
        host += ':';
        host += std::to_string(m_nPort);
    }
    std::string path = platform::Utf16ToUtf8(m_path);
    bool const bProxy = !m_proxyHost.empty();
    std::string head;
    head += METHODS[m_nMethod == 1 ? 1 : 0];
    head += " ";
    if (bProxy) {
        head += "http://";
        head += host;
    }
    head += path;
    head += " ";
    head += VERSIONS[m_nVersion == 0 ? 0 : 1];
    head += "\r\n";
    head += "Host:";
    head += " ";
    head += host;
    head += "\r\n";
    if (m_nMethod == 1) {
        // SendBody makes the same test on the same field, so the length must not change between
        // counted and chunked once the head is built. A length of 0 is still counted and gives
        // "Content-Length: 0".
        if (m_nBodyLength >= 0) {
            head += "Content-Length";
            head += ": ";
            head += std::to_string(m_nBodyLength);
        } else {
            head += "Transfer-Encoding";
            head += ": ";
            head += "chunked";
        }
        head += "\r\n";
    }
    // Stored among the caller's headers, so it replaces one of the same name and is written by the
    // loop below.
    if (bProxy)
        m_headers[u"Proxy-Connection"] = u"Keep-Alive";
    for (const auto& [name, value] : m_headers) {
        head += platform::Utf16ToUtf8(name);
        head += ": ";
        head += platform::Utf16ToUtf8(value);
        head += "\r\n";
    }
    head += "\r\n";
    return head;
}

void CHTTPEntry::WriteHead()
{
    WSANETWORKEVENTS events {};
    // Fetches the connect's result and resets the event in one call.
    int rc = WSAEnumNetworkEvents(m_socket, m_hNetworkEvent, &events);
    if (rc != 0 || events.lNetworkEvents != FD_CONNECT || events.iErrorCode[FD_CONNECT_BIT] != 0) {
        if (HasSocket())
            Report(EHttpConnectFailed);
        return;
    }
    Report(EHttpConnected);
    m_head = BuildHead();
    // From here on the map holds the response's headers. Left in place, a request header could be
    // taken for one the server sent.
    m_headers.clear();
    m_nState = ESendingHead;
    m_nPhase = EStatusLine;
    m_nAssemblyFill = 0;
    m_nHeaderBytes = 0;
    m_nStatus = 0;
    m_nChunkRemaining = 0;
    m_bCountedResponse = 0;

    // The event selection goes first, because a socket cannot be made blocking while one is in
    // force. It also frees the network event for the overlapped receives.
    WSAEventSelect(m_socket, nullptr, 0);
    ULONG nBlocking = 0;
    ioctlsocket(m_socket, FIONBIO, &nBlocking);

    // The head is a member, not a local, because the overlapped send may read it after this method
    // has returned.
    WSABUF piece { static_cast<ULONG>(m_head.size()), m_head.data() };
    m_sendOverlapped = {};
    m_sendOverlapped.hEvent = m_hSendEvent;
    DWORD nSent = 0;
    if (WSASend(m_socket, &piece, 1, &nSent, 0, &m_sendOverlapped, nullptr) != 0 &&
        WSAGetLastError() != WSA_IO_PENDING) {
        Report(EHttpConnectFailed);
        return;
    }
    // Posted before any body is sent, so that an early answer or a close by the server is noticed.
    PostReceive();
}

// Frames one piece of the request body. The bytes, the chunk-size text and the overlapped block
// must stay as they are until the send event, so the next piece has to wait for it.
int32_t CHTTPEntry::SendBody(const BYTE* pData, int32_t nCount)
{
    if (nCount < 0 || (nCount > 0 && !pData))
        return -1;
    WSABUF pieces[3];
    DWORD nPieces = 0;
    if (m_nBodyLength >= 0) {
        // More than was announced would break the framing of the request.
        if (nCount > m_nBodyLength)
            return -1;
        // The field counts down what is still owed: with 100 announced, a piece of 60 leaves 40,
        // another 60 is refused, and 40 finishes the body.
        m_bBodyFinished = nCount == m_nBodyLength ? 1 : 0;
        m_nBodyLength -= nCount;
        pieces[nPieces++] = { static_cast<ULONG>(nCount), reinterpret_cast<char*>(const_cast<BYTE*>(pData)) };
    } else if (nCount > 0) {
        // A chunk is its size in hexadecimal, the data and a line end: 26 bytes go out behind
        // "1a\r\n".
        int n = std::snprintf(m_szChunkSize, sizeof(m_szChunkSize), "%x\r\n", static_cast<unsigned>(nCount));
        pieces[nPieces++] = { static_cast<ULONG>(n), m_szChunkSize };
        pieces[nPieces++] = { static_cast<ULONG>(nCount), reinterpret_cast<char*>(const_cast<BYTE*>(pData)) };
        pieces[nPieces++] = { 2, const_cast<char*>(m_pszChunkTrailer) };
    } else {
        // An empty piece ends a chunked body: "0\r\n" and a line end with no data between them.
        std::strcpy(m_szChunkSize, "0\r\n");
        pieces[nPieces++] = { 3, m_szChunkSize };
        pieces[nPieces++] = { 2, const_cast<char*>(m_pszChunkTrailer) };
        m_bBodyFinished = 1;
    }
    m_sendOverlapped = {};
    m_sendOverlapped.hEvent = m_hSendEvent;
    DWORD nSent = 0;
    WSASend(m_socket, pieces, nPieces, &nSent, 0, &m_sendOverlapped, nullptr);
    return 0;
}

// A slot without a socket has nothing to lose and stays silent. Operations still pending fail once
// the socket is closed, and their handlers then see that it is gone and report nothing more.
void CHTTPEntry::Drop(int32_t nCode, bool bSilentWhenComplete)
{
    if (!HasSocket())
        return;
    // With the silent flag, a connection whose response is complete goes without a word, as its
    // listener already has the result.
    if (!(bSilentWhenComplete && m_nPhase == EComplete))
        Report(nCode);
    CloseSocket();
}

void CHTTPEntry::CloseSocket()
{
    CScopedLock lock(&m_socketLock);
    if (m_socket != INVALID_SOCKET)
        closesocket(m_socket);
    // Marks the socket as gone, so a second call does nothing.
    m_socket = INVALID_SOCKET;
}

// One receive is outstanding at a time, because there is a single buffer and a single overlapped
// block; the next is posted after the block has been used up.
void CHTTPEntry::PostReceive()
{
    WSABUF piece { RECEIVE_BUFFER_SIZE, reinterpret_cast<char*>(m_receiveBuffer) };
    m_receiveOverlapped = {};
    m_receiveOverlapped.hEvent = m_hNetworkEvent;
    DWORD nReceived = 0;
    DWORD dwFlags = 0;
    if (WSARecv(m_socket, &piece, 1, &nReceived, &dwFlags, &m_receiveOverlapped, nullptr) == 0) {
        m_receiveOverlapped.InternalHigh = nReceived;
        // A receive that finishes at once is handled through the event too, so the data is
        // processed from the loop and not by a nested call.
        SetEvent(m_hNetworkEvent);
        return;
    }
    if (WSAGetLastError() != WSA_IO_PENDING)
        Report(EHttpReceiveFailed);
}

void CHTTPEntry::OnReceive()
{
    DWORD nReceived = 0;
    DWORD dwFlags = 0;
    if (!WSAGetOverlappedResult(m_socket, &m_receiveOverlapped, &nReceived, FALSE, &dwFlags)) {
        if (HasSocket())
            Report(EHttpTransferFailed);
        return;
    }
    // Zero bytes mean that the server closed its side: harmless after a complete response, a
    // failure before it.
    if (nReceived == 0) {
        Report(m_nPhase == EComplete ? EHttpClosedAfterCompletion : EHttpClosedEarly);
        return;
    }
    // A false result ends the reading. A completed response returns true, and the next receive
    // then waits for the server's close.
    if (!ProcessReceived(m_receiveBuffer, static_cast<int32_t>(nReceived)))
        return;
    PostReceive();
}

// One block can run through all three phases. The first that needs it copies it whole into the
// assembly buffer, and bAppended keeps later phases from adding the same bytes again.
bool CHTTPEntry::ProcessReceived(const BYTE* pData, int32_t nCount)
{
    bool bAppended = false;
    if (m_nPhase == EStatusLine) {
        if (!ReadStatusLine(pData, nCount))
            return false;
        if (m_nPhase != EHeaders)
            return true;
        bAppended = true;
    }
    if (m_nPhase == EHeaders) {
        if (!ReadHeaders(pData, nCount, bAppended))
            return false;
        if (m_nPhase != EBody)
            return true;
        bAppended = true;
    }
    // Entered even when no body bytes have come yet, which lets an announced length of 0 complete
    // at once. Bytes after completion fall through and are ignored.
    if (m_nPhase == EBody)
        return ReadBody(pData, nCount, bAppended);
    return true;
}

bool CHTTPEntry::AppendToAssembly(const BYTE* pData, int32_t nCount)
{
    // All or nothing: a block that does not fit leaves the buffer unchanged.
    if (nCount > ASSEMBLY_BUFFER_SIZE - m_nAssemblyFill)
        return false;
    std::memcpy(m_assembly + m_nAssemblyFill, pData, static_cast<size_t>(nCount));
    m_nAssemblyFill += nCount;
    return true;
}

void CHTTPEntry::DropFromAssembly(int32_t nCount)
{
    // The two ranges can overlap, so memmove is needed. nCount must not exceed the fill.
    std::memmove(m_assembly, m_assembly + nCount, static_cast<size_t>(m_nAssemblyFill - nCount));
    m_nAssemblyFill -= nCount;
}

int32_t CHTTPEntry::FindInAssembly(char c, int32_t nFrom) const
{
    // The result counts from the start of the buffer, not from nFrom. A search from the very end
    // covers no bytes and gives -1.
    const void* p = std::memchr(m_assembly + nFrom, c, static_cast<size_t>(m_nAssemblyFill - nFrom));
    return p ? static_cast<int32_t>(static_cast<const BYTE*>(p) - m_assembly) : -1;
}

bool CHTTPEntry::ReadStatusLine(const BYTE* pData, int32_t nCount)
{
    // A status line that does not fit the assembly buffer is as bad as a malformed one.
    if (!AppendToAssembly(pData, nCount)) {
        Report(EHttpBadStatusLine);
        return false;
    }
    // Without a line feed the bytes stay in the buffer and the next block adds to them.
    int32_t nLineFeed = FindInAssembly('\n');
    if (nLineFeed < 0)
        return true;
    auto digit = [&](int i) { return m_assembly[i] >= '0' && m_assembly[i] <= '9'; };
    // The code is read at offsets 9 to 11, so the line must reach that far.
    if (nLineFeed < 12 || std::memcmp(m_assembly, "HTTP/1.1", 8) != 0 || m_assembly[8] != ' ' || !digit(9) ||
        !digit(10) || !digit(11)) {
        Report(EHttpBadStatusLine);
        return false;
    }
    // The characters "404" give 4 * 100 + 0 * 10 + 4 = 404; the text after the code goes with the
    // line.
    m_nStatus = (m_assembly[9] - '0') * 100 + (m_assembly[10] - '0') * 10 + (m_assembly[11] - '0');
    DropFromAssembly(nLineFeed + 1);
    m_nPhase = EHeaders;
    Report(EHttpStatusRead);
    return true;
}

bool CHTTPEntry::ReadHeaders(const BYTE* pData, int32_t nCount, bool bAlreadyAppended)
{
    if (!bAlreadyAppended && !AppendToAssembly(pData, nCount)) {
        Report(EHttpBadHeaderLine);
        return false;
    }
    // Takes one whole line for each pass; an unfinished one waits in the buffer for the next
    // block.
    for (;;) {
        int32_t nLineEnd = -1;
        // A line ends at a line feed with a carriage return before it; a lone line feed is passed
        // over and stays part of the line.
        for (int32_t at = FindInAssembly('\n'); at >= 0; at = FindInAssembly('\n', at + 1)) {
            if (at > 0 && m_assembly[at - 1] == '\r') {
                nLineEnd = at - 1;
                break;
            }
        }
        if (nLineEnd < 0)
            return true;
        // Counts the line and its two end bytes, and adds up over all blocks, so many short lines
        // reach the limit as surely as a few long ones.
        m_nHeaderBytes += nLineEnd + 2;
        if (m_nHeaderBytes > MAX_HEADER_BYTES) {
            Report(EHttpBadHeaderLine);
            return false;
        }
        // The empty line ends the headers; what stays in the buffer already belongs to the body.
        if (nLineEnd == 0) {
            DropFromAssembly(2);
            m_nPhase = EBody;
            Report(EHttpHeadersRead);
            int32_t nExpected = -1;
            auto it = m_headers.find(std::u16string_view(u"Content-Length"));
            if (it != m_headers.end()) {
                nExpected = ParseContentLength(it->second);
                if (nExpected < 0) {
                    // A length that is not a number gives no usable length.
                    Report(EHttpNoLength);
                    return false;
                }
                m_bCountedResponse = 1;
            }
            // The sink hears the length, or -1 without one, before it gets any data, and may
            // refuse the response here.
            if (m_pSink->Begin(nExpected, m_nStatus) == -1) {
                Report(EHttpSinkRefusedResponse);
                return false;
            }
            return true;
        }
        int32_t nColon = FindInAssembly(':');
        // The search covers the whole buffer, so a colon past the line's end belongs to a later
        // line and this one has none.
        if (nColon < 0 || nColon > nLineEnd) {
            Report(EHttpBadHeaderLine);
            return false;
        }
        int32_t nValue = nColon + 1;
        while (nValue < nLineEnd && (m_assembly[nValue] == ' ' || m_assembly[nValue] == '\t'))
            ++nValue;
        std::u16string name = platform::Utf8ToUtf16(
            std::string_view(reinterpret_cast<const char*>(m_assembly), static_cast<size_t>(nColon)));
        std::u16string value = platform::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(m_assembly + nValue),
                                                                      static_cast<size_t>(nLineEnd - nValue)));
        DebugLog(u"[VIREKO] CHTTPEntry::ParseHeaders(%d) %s: %s\n", m_nId, name.c_str(),
                 IsSecretHeader(name) ? u"(hidden)" : value.c_str());
        // A repeated header keeps its last value. Blanks after the value stay in it, which is why
        // the length parser allows them.
        m_headers[name] = std::move(value);
        DropFromAssembly(nLineEnd + 2);
    }
}

bool CHTTPEntry::Complete()
{
    // The phase changes even if the sink then refuses, so a later close by the server counts as
    // one after the end.
    m_nPhase = EComplete;
    // The sink finishes before completion is reported, so the listener hears of it with the data
    // ready.
    if (m_pSink->OnComplete(m_headers) != 0) {
        Report(EHttpSinkRefusedData);
        return false;
    }
    Report(EHttpComplete);
    return true;
}

bool CHTTPEntry::ReadBody(const BYTE* pData, int32_t nCount, bool bAlreadyAppended)
{
    int32_t nExpected = m_pSink->GetExpectedLength();
    // A positive length selects counting. Otherwise the flag from the header phase tells a real
    // length of 0 from none, and without it the body must be chunked.
    if (nExpected > 0)
        return ReadCountedBody(pData, nCount, bAlreadyAppended, nExpected);
    // "Content-Length: 0" is a complete empty body.
    if (nExpected == 0 && m_bCountedResponse) {
        m_nAssemblyFill = 0;
        return Complete();
    }
    return ReadChunkedBody(pData, nCount, bAlreadyAppended);
}

bool CHTTPEntry::ReadCountedBody(const BYTE* pData, int32_t nCount, bool bAlreadyAppended, int32_t nExpected)
{
    bool bStored = false;
    auto feed = [&](const BYTE* p, int32_t n) {
        // Takes no more than was announced: with 100 expected and 90 stored, a block of 30 gives
        // 10 to the sink and the other 20 are dropped.
        int32_t nRoom = nExpected - m_pSink->GetLength();
        int32_t nTake = n < nRoom ? n : nRoom;
        if (nTake <= 0)
            return true;
        if (m_pSink->Append(p, nTake) < 0) {
            Report(EHttpSinkRefusedData);
            return false;
        }
        bStored = true;
        return true;
    };
    // Body bytes that came along with the headers are stored first, ahead of newer ones.
    if (m_nAssemblyFill > 0) {
        int32_t nLeft = m_nAssemblyFill;
        m_nAssemblyFill = 0;
        if (!feed(m_assembly, nLeft))
            return false;
    }
    if (!bAlreadyAppended && !feed(pData, nCount))
        return false;
    // The last block is reported as completion alone, without a stored report before it.
    if (m_pSink->GetLength() >= nExpected)
        return Complete();
    if (bStored)
        Report(EHttpBodyStored);
    return true;
}

bool CHTTPEntry::ReadChunkedBody(const BYTE* pData, int32_t nCount, bool bAlreadyAppended)
{
    // With neither a length nor chunks, the end of the body could not be found.
    if (m_headers.find(std::u16string_view(u"Transfer-Encoding")) == m_headers.end()) {
        Report(EHttpNoLength);
        return false;
    }
    if (m_nChunkRemaining == -1) {
        Report(EHttpChunkAfterEnd);
        return false;
    }
    // A chunk-size line that does not fit, or is not a number, leaves no length to go by.
    if (!bAlreadyAppended && !AppendToAssembly(pData, nCount)) {
        Report(EHttpNoLength);
        return false;
    }
    // What was stored is reported once for the block, as for a counted body: a report for
    // every chunk posted one message to the UI thread for every few bytes of a body of tiny
    // chunks, 5.6 million of them for 32 MB.
    bool bStored = false;
    auto reportAndAwaitMore = [&] {
        if (bStored)
            Report(EHttpBodyStored);
        return true;
    };
    for (;;) {
        // Zero remaining means that a size line comes next, or the line end that closes the
        // previous chunk.
        if (m_nChunkRemaining == 0) {
            int32_t nLineFeed = FindInAssembly('\n');
            if (nLineFeed < 0)
                return reportAndAwaitMore();
            int32_t nLength = nLineFeed;
            if (nLength > 0 && m_assembly[nLength - 1] == '\r')
                --nLength;
            if (nLength == 0) {
                // The line end after the previous chunk's data.
                DropFromAssembly(nLineFeed + 1);
                continue;
            }
            // Hexadecimal in either case; what follows the number (an extension) is ignored.
            const char* pLine = reinterpret_cast<const char*>(m_assembly);
            uint32_t nSize = 0;
            // Parsing stops at the first character that is no hexadecimal digit: "1a;x" gives 26.
            // A line without a leading digit is refused, and so is a size beyond the signed 32-bit
            // counter.
            auto [pEnd, error] = std::from_chars(pLine, pLine + nLength, nSize, 16);
            if (pEnd == pLine || error != std::errc() || nSize > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
                Report(EHttpNoLength);
                return false;
            }
            DropFromAssembly(nLineFeed + 1);
            // The zero-sized chunk ends the body. Whatever follows it in the buffer, such as
            // trailer lines, is thrown away.
            if (nSize == 0) {
                bool bOk = Complete();
                m_nChunkRemaining = -1;
                m_nAssemblyFill = 0;
                return bOk;
            }
            m_nChunkRemaining = static_cast<int32_t>(nSize);
            continue;
        }
        // The size line has been read but its data has not come yet, so the sink is not given an
        // empty piece.
        if (m_nAssemblyFill == 0)
            return reportAndAwaitMore();
        // A chunk may be spread over several blocks: with 26 bytes due and 10 at hand, 10 are
        // stored and 16 remain for the next block.
        int32_t nTake = m_nAssemblyFill > m_nChunkRemaining ? m_nChunkRemaining : m_nAssemblyFill;
        if (m_pSink->Append(m_assembly, nTake) < 0) {
            Report(EHttpSinkRefusedData);
            return false;
        }
        bStored = true;
        DropFromAssembly(nTake);
        m_nChunkRemaining -= nTake;
        if (m_nAssemblyFill == 0)
            return reportAndAwaitMore();
    }
}
