/*
 * Drives CRecorder from a simulated microphone to the server's reply and compares what was sent,
 * byte for byte, with frames from a reference encoder. The fixture makes a 35-second tone, builds
 * one recorder at a time on a shared audio buffer and test host, and gathers the states it posts
 * by pumping the UI thread. A connection made before the start leads to a streamed, chunked
 * upload; otherwise, or through a proxy, the body is counted. State waits look through the whole
 * history, so a test that runs several searches must clear that history before each. Tests of
 * timing swap in a fake clock before the recorder starts and move it once the expected threads are
 * waiting.
 */
#include "audio/Recorder.h"

#include "audio/AudioBuffer.h"
#include "net/ClientIdentity.h"
#include "net/HTTPBodySink.h"
#include "platform/core/settings.h"
#include "platform/core/text.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/audio/SpeexTesting.h"
#include "tests/net/HTTPCoreFixture.h"
#include "tests/support/Peers.h"
#include "tests/support/Process.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/SearchService.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <thread>

using namespace platform::testing;
using testsupport::CPythonHttpPeer;
using testsupport::CScriptedServer;
using testsupport::CServerScript;
using testsupport::Filter;
using testsupport::Quote;
using testsupport::RunCommand;

namespace {

const char* const SEARCH_PATH = "/v2/?method=search&type=grabbing&lang=EN";
const std::string REPLY_XML = "<?xml version=\"1.0\"?><brenvik><tracks total=\"0\"/></brenvik>";
// How long the UI thread waits for a state: a whole recording may be captured, encoded and sent.
constexpr int RECORDING_WAIT_MS = 60000;

// Settings a test can change between recordings. Mode 1 records for the maximum length in seconds;
// mode 0 ignores that length and records for 30 seconds. Being atomic, they can be read from
// whichever thread the recorder asks on.
class CTestRecorderHost : public CRecorderHost {
public:
    int32_t GetSearchMode() override { return m_nMode; }
    DWORD GetMaximumSearchLength() override { return m_nMaximumLength; }

    std::atomic<int32_t> m_nMode { 1 };
    std::atomic<DWORD> m_nMaximumLength { 5 };
};

// The recorder states in the order the UI thread ran them.
class CRecorderStates : public CEventListener {
public:
    CRecorderStates() { GetRecorderStatusChannel()->Subscribe(this); }
    ~CRecorderStates() override { GetRecorderStatusChannel()->Unsubscribe(this); }
    // The payload points at an int32_t state, which is copied out here, so nothing depends on the
    // payload after the call. The history grows until a test clears it.
    void OnEvent(void* pPayload) override { m_states.push_back(*static_cast<int32_t*>(pPayload)); }
    bool Has(int32_t nState) const { return std::find(m_states.begin(), m_states.end(), nState) != m_states.end(); }

    std::vector<int32_t> m_states;
};

// HTTP header names ignore case, so a lookup of "Content-Length" also finds "content-length".
struct CaseLess {
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

// A request as the server received it.
struct ReceivedRequest {
    std::string m_requestLine;
    std::map<std::string, std::string, CaseLess> m_headers;
    std::string m_body;
};

// Splits at the first empty line: what follows is the body, still chunked if it was sent so. A
// header that occurs twice keeps its last value.
ReceivedRequest ParseRequest(const std::string& bytes)
{
    ReceivedRequest request;
    size_t nEnd = bytes.find("\r\n\r\n");
    EXPECT_NE(nEnd, std::string::npos);
    // EXPECT_NE records the failure but does not return, so the function has to leave by itself
    // before the offsets are used.
    if (nEnd == std::string::npos)
        return request;
    request.m_body = bytes.substr(nEnd + 4);
    size_t nPos = bytes.find("\r\n");
    request.m_requestLine = bytes.substr(0, nPos);
    // nPos stands on the CRLF that ends the line before. In "POST / HTTP/1.1\r\nA: b\r\n\r\n" it
    // starts at 15, the header line is the 4 characters from 17, and the next CRLF at 21 equals
    // nEnd, which ends the loop. A request without headers has nPos equal to nEnd at once.
    while (nPos < nEnd) {
        size_t nNext = bytes.find("\r\n", nPos + 2);
        std::string line = bytes.substr(nPos + 2, nNext - nPos - 2);
        size_t nColon = line.find(": ");
        EXPECT_NE(nColon, std::string::npos) << line;
        if (nColon != std::string::npos)
            request.m_headers[line.substr(0, nColon)] = line.substr(nColon + 2);
        nPos = nNext;
    }
    return request;
}

// Unframes a chunked body strictly: size line, data and CRLF for every chunk, the zero
// chunk with its empty trailer last, nothing after it.
std::vector<Bytes> Chunks(const std::string& body)
{
    std::vector<Bytes> chunks;
    size_t nPos = 0;
    for (;;) {
        size_t nLineEnd = body.find("\r\n", nPos);
        if (nLineEnd == std::string::npos) {
            ADD_FAILURE() << "no chunk size line at " << nPos;
            return chunks;
        }
        std::string sizeText = body.substr(nPos, nLineEnd - nPos);
        EXPECT_EQ(sizeText.find_first_not_of("0123456789abcdef"), std::string::npos) << sizeText;
        // Chunk sizes are hexadecimal: "50" announces 80 bytes.
        size_t nSize = std::stoul(sizeText, nullptr, 16);
        nPos = nLineEnd + 2;
        if (nSize == 0) {
            // Comparing all that is left with one CRLF checks two things together: that the
            // trailer is empty and that no byte follows the body.
            EXPECT_EQ(body.substr(nPos), "\r\n");
            return chunks;
        }
        EXPECT_LE(nPos + nSize + 2, body.size());
        chunks.emplace_back(body.begin() + static_cast<long>(nPos), body.begin() + static_cast<long>(nPos + nSize));
        EXPECT_EQ(body.substr(nPos + nSize, 2), "\r\n");
        nPos += nSize + 2;
    }
}

// Puts each frame's length before it in two bytes, high byte first, as the upload carries it. A
// frame of 38 bytes gets 0x00 0x26 and takes 40 bytes in the stream.
Bytes Frames(const std::vector<Bytes>& frames)
{
    Bytes stream;
    for (const Bytes& frame : frames) {
        stream.push_back(static_cast<BYTE>(frame.size() >> 8));
        stream.push_back(static_cast<BYTE>(frame.size() & 0xFF));
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string GzipReply(const std::string& xml)
{
    // With -n gzip stores neither name nor time. The length below is that of the packed bytes,
    // while the tests expect the recorder to hand out the unpacked XML.
    std::string packed = Filter("gzip -c -n", xml);
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Encoding: gzip\r\nContent-Length: " + std::to_string(packed.size())
        + "\r\n\r\n" + packed;
}

// Gives an empty string for a null sink or one without data. The sink stays the caller's to
// delete.
std::string BodyText(CHTTPBodySink* pSink)
{
    if (!pSink || !pSink->GetData())
        return "";
    return std::string(reinterpret_cast<char*>(pSink->GetData()), static_cast<size_t>(pSink->GetLength()));
}

class Recorder : public HTTPCoreTest {
protected:
    void SetUp() override
    {
        HTTPCoreTest::SetUp();
        // Start fails on a buffer that was not allocated, which the failed-start test relies on.
        m_buffer.Allocate();
        m_dir = testsupport::ScratchDir();
        m_mic = m_dir + "/mic.wav";
        // 35 seconds is longer than the longest recording here, 524000 bytes or 32.75 seconds, so
        // each captured byte is compared with tone and not with padding.
        ASSERT_EQ(RunCommand("sox -n -r 8000 -c 1 -b 16 " + Quote(m_mic) + " synth 35 sine 440 gain -6").nStatus, 0);
        m_pcm = SoxRawSamples(m_mic);
        // 35 seconds at 8000 samples of 2 bytes make 560000 bytes.
        ASSERT_EQ(m_pcm.size(), 560000u);
        UseMic(m_mic, "fast");
        SetDeviceSetting("TELEPHONY", "cellular");
        SetDeviceSetting("SERIAL_NUMBER", "356938035643809");
        // Acquired after the serial number is set, since the identity line is expected to carry
        // that number as its IMEI.
        AcquireClientIdentity();
    }
    void TearDown() override
    {
        // Real time comes back first, so that a timed wait while the recorder ends does not hang
        // on a clock nobody moves. The recorder then goes before the identity and the core it was
        // built on, and the pump runs what it had posted.
        DisableFakeClock();
        m_pRecorder.reset();
        ReleaseClientIdentity();
        m_appUi.Pump();
        MuteWaveInDrivers(false);
        SetNetworkMode(NetworkMode::Connected);
        ClearDeviceSettings();
        HTTPCoreTest::TearDown();
    }

    // files may list several devices separated by commas, tried in that order. The pace "fast"
    // does not wait for the sound's duration; "realtime" does, and the tests pair it with the fake
    // clock.
    static void UseMic(const std::string& files, const char* pszPace)
    {
        SetDeviceSetting("MIC", "file:" + files);
        SetDeviceSetting("MIC_PACE", std::string(pszPace));
    }
    CRecorder& NewRecorder()
    {
        // Without this the assignment below would build the new recorder while the old one still
        // lived, with both on the same core and audio buffer. References from an earlier call end
        // here.
        m_pRecorder.reset();
        m_pRecorder = std::make_unique<CRecorder>(Core(), m_buffer, m_host);
        return *m_pRecorder;
    }
    // Returns Start's result, 0 or -1 when it fails. NewRecorder must have been called first.
    int32_t StartOn(const std::string& url) { return m_pRecorder->Start(Wide(url).c_str()); }

    bool PumpUntilState(int32_t nState)
    {
        // Succeeds at once if the state is already in the history, even from an earlier search.
        return m_appUi.PumpUntil([&] { return m_states.Has(nState); }, RECORDING_WAIT_MS);
    }

    // The network is up without a proxy before the search starts, so the upload streams.
    void ConnectFirst()
    {
        // An auto-reset event that starts unsignalled and is not set by this helper, so nothing
        // cancels the connection attempt.
        HANDLE hCancel = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        bool bCancelled = false;
        ASSERT_TRUE(EstablishConnection(hCancel, &bCancelled));
        CloseHandle(hCancel);
    }
    void Disconnect()
    {
        // Drops both the connection and a proxy left by the previous run, so each form starts from
        // the same state.
        ReleaseConnection();
        m_settings.m_strings.erase(u"proxy");
    }
    // One search in the form the network gives it (streamed when it is up first, else
    // counted), up to the response; reply: the response's body.
    void SearchAndTakeReply(const std::string& url, bool bStreamed, std::string& reply)
    {
        Disconnect();
        if (bStreamed)
            ConnectFirst();
        m_states.m_states.clear();
        CRecorder& recorder = NewRecorder();
        ASSERT_EQ(StartOn(url), 0);
        ASSERT_TRUE(PumpUntilState(ERecorderResponseComplete));
        CHTTPBodySink* pSink = nullptr;
        recorder.TakeResponse(&pSink);
        reply = BodyText(pSink);
        // TakeResponse hands the sink over, so whoever takes it deletes it.
        delete pSink;
    }

    // What the microphone gave for a recording of n bytes: the file, then silence.
    Bytes CapturedPcm(size_t n) const
    {
        Bytes pcm(m_pcm.begin(), m_pcm.begin() + static_cast<long>(std::min(n, m_pcm.size())));
        pcm.resize(n, 0);
        return pcm;
    }
    // Turns a count of recorded bytes into the expected frame stream: 80000 bytes are 250 frames
    // of 320 bytes, each 40 bytes once encoded and prefixed with its length.
    Bytes ExpectedFrames(size_t nRecorded) const { return Frames(ReferenceFrames(CapturedPcm(nRecorded))); }

    CAudioBuffer m_buffer;
    CTestRecorderHost m_host;
    CRecorderStates m_states;
    std::unique_ptr<CRecorder> m_pRecorder;
    std::string m_dir;
    std::string m_mic;
    Bytes m_pcm;
};

// Moves the test clock once the given number of threads sit in timed waits: a wait
// begun after the move would be that much longer.
void AdvanceWhenWaiting(DWORD nMs, int nWaiters = 1)
{
    // Waiting for at least this many waiters guards against moving the clock too early. The count
    // must cover each thread the step depends on.
    ASSERT_TRUE(WaitUntil([&] { return TimedWaiterCount() >= nWaiters; }));
    AdvanceClock(nMs);
}

// The same for the microphone's driver, which waits for its sound beside the HTTP worker's
// idle wait.
void AdvanceWhenTheMicrophoneWaits(DWORD nMs) { AdvanceWhenWaiting(nMs, 2); }

} // namespace

TEST_F(Recorder, UploadBodyByteForByteStreamedAndCounted)
{
    const Bytes header(CSpeexEncoder::GetHeader(), CSpeexEncoder::GetHeader() + SPEEX_HEADER_SIZE);
    ASSERT_EQ(std::string(header.begin(), header.begin() + 8), "Speex   ");
    // A 5-second grab: 20 buffers, 250 frames.
    const Bytes expectedFrames = ExpectedFrames(80000);
    ASSERT_EQ(expectedFrames.size(), 250u * 40);

    struct Form {
        const char* pszName;
        bool bConnectFirst;
        bool bProxy;
        bool bChunked;
        std::vector<int32_t> states;
    };
    // The order of the states tells the forms apart. Streamed, the network's 6 comes before the 1
    // and 2 of recording and encoding; counted, it comes after them, because Content-Length must
    // be known before the request can go out.
    const Form forms[] = {
        { "network up, no proxy: streamed", true, false, true, { 6, 1, 2, 3, 4 } },
        { "no network yet: counted", false, false, false, { 1, 2, 6, 3, 4 } },
        { "network up through a proxy: counted", true, true, false, { 1, 2, 6, 3, 4 } },
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.pszName);
        Disconnect();
        m_states.m_states.clear();
        CScriptedServer server(CServerScript().ReadRequest().Send(GzipReply(REPLY_XML)));
        std::string url = server.Url(SEARCH_PATH);
        if (form.bProxy) {
            // The scripted server plays the proxy itself, so the host in the URL does not have to
            // resolve. The request line must then carry the whole URL and not just the path.
            m_settings.m_strings[u"proxy"] = u"127.0.0.1:" + Wide(std::to_string(server.Port()));
            url = std::string("http://search.vireko.example") + SEARCH_PATH;
        }
        // The search service's host: it learns the handset's numbers.
        m_settings.m_strings[u"graburl"] = Wide(url);
        if (form.bConnectFirst)
            ConnectFirst();

        CRecorder& recorder = NewRecorder();
        ASSERT_EQ(StartOn(url), 0);
        ASSERT_TRUE(PumpUntilState(ERecorderResponseComplete));
        EXPECT_EQ(m_states.m_states, form.states);
        // Progress counts steps of 160 bytes, or 10 ms: 80000 / 160 = 500.
        EXPECT_EQ(recorder.GetProgress(), 500u);

        CHTTPBodySink* pSink = nullptr;
        EXPECT_EQ(recorder.TakeResponse(&pSink), 0);
        ASSERT_NE(pSink, nullptr);
        EXPECT_EQ(BodyText(pSink), REPLY_XML);
        delete pSink;
        recorder.Shutdown();

        ReceivedRequest request = ParseRequest(server.Request(0));
        EXPECT_EQ(request.m_requestLine, "POST " + (form.bProxy ? url : std::string(SEARCH_PATH)) + " HTTP/1.1");
        std::string clientId = platform::Utf16ToUtf8(GetClientIdentity()->GetClientId(Wide(url).c_str()));
        EXPECT_EQ(request.m_headers["User-Agent"], clientId);
        // rfind with position 0 can match at the start alone, so this checks a prefix and leaves
        // the rest of the line open.
        EXPECT_EQ(clientId.rfind("AppNumber=10 AppVersion=1.6.57.0 APIVersion=1.0.0.0 IMEI=356938035643809 ", 0), 0u) << clientId;
        EXPECT_EQ(request.m_headers["Content-Type"], "binary/octet-stream");
        EXPECT_EQ(request.m_headers["Accept-Encoding"], "gzip");
        if (form.bChunked) {
            EXPECT_EQ(request.m_headers["Transfer-Encoding"], "chunked");
            // Absence is tested with count, because operator[] on the map would insert the missing
            // header.
            EXPECT_EQ(request.m_headers.count("Content-Length"), 0u);
            // The header alone first, then runs of whole frames, then the empty end chunk.
            std::vector<Bytes> chunks = Chunks(request.m_body);
            ASSERT_GE(chunks.size(), 2u);
            EXPECT_EQ(chunks[0], header);
            Bytes stream;
            // Where the stream is cut depends on timing, so each piece is checked to split into
            // frames and the pieces are joined before they are compared.
            for (size_t i = 1; i < chunks.size(); ++i) {
                EXPECT_FALSE(SplitFrames(chunks[i]).empty());
                stream.insert(stream.end(), chunks[i].begin(), chunks[i].end());
            }
            EXPECT_TRUE(stream == expectedFrames);
        } else {
            EXPECT_EQ(request.m_headers.count("Transfer-Encoding"), 0u);
            // For 5 seconds this is 80 + 10000 + 40 = 10120. The last 40 bytes are a zero-filled
            // block that the counted form ends with and the streamed form lacks.
            EXPECT_EQ(request.m_headers["Content-Length"], std::to_string(80 + expectedFrames.size() + 40));
            Bytes expected = header;
            expected.insert(expected.end(), expectedFrames.begin(), expectedFrames.end());
            expected.insert(expected.end(), 40, 0);
            EXPECT_TRUE(AsBytes(request.m_body) == expected);
        }
    }
}

TEST_F(Recorder, UploadDecodesBackToTheSoundThatWasRecorded)
{
    // A peer of its own stores what it received; libspeex decodes the frames.
    CPythonHttpPeer python;
    for (bool bStreamed : { true, false }) {
        SCOPED_TRACE(bStreamed ? "streamed" : "counted");
        std::string reply;
        // An ASSERT inside the helper leaves just the helper; this wrapper makes its failure end
        // the test as well.
        ASSERT_NO_FATAL_FAILURE(SearchAndTakeReply(python.Url(SEARCH_PATH), bStreamed, reply));
        EXPECT_NE(reply.find(bStreamed ? "chunked 1\n" : "chunked 0\n"), std::string::npos) << reply;

        // The peer numbers uploads across both rounds, so the streamed search has to run first to
        // be number 1.
        Bytes body = AsBytes(python.Upload(bStreamed ? 1 : 2));
        ASSERT_GT(body.size(), 80u + (bStreamed ? 0 : 40));
        // Takes off the 80-byte header and, in the counted form, the 40 zero bytes at the end,
        // leaving nothing but frames.
        Bytes stream(body.begin() + 80, body.end() - (bStreamed ? 0 : 40));
        auto decoded = DecodeWithLibspeex(SplitFrames(stream));
        // 5 seconds of sound, at the microphone's pitch and loudness.
        EXPECT_EQ(decoded.size(), 40000u);
        std::vector<int16_t> input = AsSamples(CapturedPcm(80000));
        // The codec is lossy, so pitch and loudness are compared and not samples. A tolerance of 2
        // dB lets the level ratio lie between about 0.79 and 1.26.
        EXPECT_NEAR(ZeroCrossingFrequency(decoded, 320), 440.0, 4.0);
        EXPECT_NEAR(20 * std::log10(Rms(decoded, 320) / Rms(input, 320)), 0.0, 2.0);
    }
}

TEST_F(Recorder, TheLocalSearchServiceTakesTheUploadInBothForms)
{
    testsupport::CSearchServicePeer service;
    std::string base = service.BaseUrl();
    m_settings.m_strings[u"graburl"] = Wide(base);
    // The base's last character is dropped because the path added here brings its own leading
    // slash.
    std::string url = base.substr(0, base.size() - 1) + "/v2/?method=search&type=grabbing&lang=all";
    for (bool bStreamed : { true, false }) {
        SCOPED_TRACE(bStreamed ? "streamed" : "counted");
        std::string reply;
        ASSERT_NO_FATAL_FAILURE(SearchAndTakeReply(url, bStreamed, reply));
        EXPECT_NE(reply.find("<brenvik"), std::string::npos) << reply;

        // The service's own checks of the address, the identity line and the body.
        for (const char* pszField : { "url_ok", "agent_ok", "upload_ok" })
            EXPECT_EQ(service.LastField("search.upload", pszField), "true") << pszField;
        EXPECT_EQ(service.LastField("search.upload", "upload.frames"), "250");
        EXPECT_EQ(service.LastField("search.upload", "upload.trailer"), bStreamed ? "false" : "true");
    }
}

TEST_F(Recorder, LengthLimitsEndTheRecording)
{
    struct Limit {
        const char* pszName;
        int32_t nMode;
        DWORD nMaximumLength;
        DWORD nRecorded;
    };
    // A second is 16000 bytes and a buffer 4000, so 30 seconds are 120 buffers and 12 seconds are
    // 48. 40 seconds would need 640000 bytes, more than the 131 buffers or 524000 bytes there are.
    // The last setting is too large for a 32-bit byte count and must end at the same place, not
    // wrap round to some shorter length.
    const Limit limits[] = {
        // The 120th buffer is the last one queued; the grab setting does not count.
        { "singing: 30 seconds", 0, 12, 480000 },
        { "grabbing 12 seconds", 1, 12, 192000 },
        // The shared buffer holds 131 buffers: the recording stops at its end.
        { "grabbing 40 seconds", 1, 40, 524000 },
        { "grabbing a setting that overflows", 1, 0xFFFFFFFFu, 524000 },
    };
    for (const Limit& limit : limits) {
        SCOPED_TRACE(limit.pszName);
        m_host.m_nMode = limit.nMode;
        m_host.m_nMaximumLength = limit.nMaximumLength;
        Disconnect();
        m_states.m_states.clear();
        CScriptedServer server(CServerScript().ReadRequest().Send(GzipReply(REPLY_XML)));
        CRecorder& recorder = NewRecorder();
        ASSERT_EQ(StartOn(server.Url(SEARCH_PATH)), 0);
        ASSERT_TRUE(PumpUntilState(ERecorderResponseComplete));
        EXPECT_EQ(m_states.m_states, (std::vector<int32_t> { 1, 2, 6, 3, 4 }));
        EXPECT_EQ(recorder.GetProgress(), limit.nRecorded / 160);
        recorder.Shutdown();

        Bytes frames = ExpectedFrames(limit.nRecorded);
        // The division drops a part frame: 524000 bytes are 1637 frames with 160 bytes over, half
        // a frame, which is not sent. The stream is then 65480 bytes.
        EXPECT_EQ(frames.size(), limit.nRecorded / 320 * 40);
        ReceivedRequest request = ParseRequest(server.Request(0));
        EXPECT_EQ(request.m_headers["Content-Length"], std::to_string(80 + frames.size() + 40));
        // Must hold before the body is sliced below, since the iterators count on the header and
        // the final block being there.
        ASSERT_EQ(request.m_body.size(), 80 + frames.size() + 40);
        EXPECT_TRUE(Bytes(request.m_body.begin() + 80, request.m_body.end() - 40) == frames);
    }
}

TEST_F(Recorder, StopDuringCaptureStillDeliversTheQueuedBuffers)
{
    EnableFakeClock();
    UseMic(m_mic, "realtime");
    // Well beyond the two seconds used here, so it is StopRecording and not the limit that ends
    // the capture.
    m_host.m_nMaximumLength = 30;
    CScriptedServer server(CServerScript().ReadRequest().Send(GzipReply(REPLY_XML)));
    CRecorder& recorder = NewRecorder();
    ASSERT_EQ(StartOn(server.Url(SEARCH_PATH)), 0);
    EXPECT_EQ(recorder.GetProgress(), 0u);

    // One second: four buffers back, four more queued.
    AdvanceWhenTheMicrophoneWaits(1000);
    // One second is 16000 bytes, and 16000 / 160 = 100. The state list is still empty after it:
    // capturing buffers posts no state of its own.
    ASSERT_TRUE(m_appUi.PumpUntil([&] { return recorder.GetProgress() == 100; }, RECORDING_WAIT_MS));
    EXPECT_TRUE(m_states.m_states.empty());
    recorder.StopRecording();
    // The queued buffers still come back; capture ends with the last of them.
    AdvanceWhenTheMicrophoneWaits(1000);
    ASSERT_TRUE(PumpUntilState(ERecorderResponseComplete));
    EXPECT_EQ(m_states.m_states, (std::vector<int32_t> { 1, 2, 6, 3, 4 }));
    EXPECT_EQ(recorder.GetProgress(), 200u);
    EXPECT_EQ(OpenWaveInCount(), 0);
    recorder.Shutdown();

    // Eight buffers of 4000 bytes, four from before the stop and four that were queued at it, give
    // 100 frames.
    Bytes frames = ExpectedFrames(32000);
    ReceivedRequest request = ParseRequest(server.Request(0));
    ASSERT_EQ(request.m_body.size(), 80 + frames.size() + 40);
    EXPECT_TRUE(Bytes(request.m_body.begin() + 80, request.m_body.end() - 40) == frames);
}

TEST_F(Recorder, AFailureIsFinalAndEndsTheCapture)
{
    EnableFakeClock();
    UseMic(m_mic, "realtime");
    ConnectFirst();
    // The server holds its malformed answer until released, so the failure is sure to arrive while
    // the capture is running.
    CScriptedServer server(CServerScript().WaitForRelease().Send("NOT HTTP AT ALL\r\n\r\n").ReadUntilClose());
    CRecorder& recorder = NewRecorder();
    ASSERT_EQ(StartOn(server.Url(SEARCH_PATH)), 0);
    // Capture has begun: the microphone waits for its first buffer's sound.
    ASSERT_TRUE(WaitUntil([] { return TimedWaiterCount() >= 2; }));
    server.Release();
    ASSERT_TRUE(PumpUntilState(ERecorderFailed));
    EXPECT_EQ(m_states.m_states, (std::vector<int32_t> { 6, 8 }));

    // The buffer already queued comes back, none follows, and the end of the capture
    // posts nothing.
    AdvanceWhenTheMicrophoneWaits(250);
    ASSERT_TRUE(
        m_appUi.PumpUntil([&] { return OpenWaveInCount() == 0 && recorder.GetProgress() == 25; }, RECORDING_WAIT_MS));
    // Later failures, a completion or the network post nothing either.
    for (int32_t nCode : { 12, 22, 6, 8, 9 })
        recorder.OnHTTPEvent(1, nCode);
    // States reach the listener through the UI queue, so it has to be pumped before an unchanged
    // list proves anything.
    m_appUi.Pump();
    EXPECT_EQ(m_states.m_states, (std::vector<int32_t> { 6, 8 }));
}

TEST_F(Recorder, EarlyCompletionIsTakenAndNothingMoreGoesToTheClosedRequest)
{
    EnableFakeClock();
    UseMic(m_mic, "realtime");
    ConnectFirst();
    // The service answers before the body has ended.
    CScriptedServer server(CServerScript().Send(GzipReply(REPLY_XML)).ReadUntilClose());
    CRecorder& recorder = NewRecorder();
    ASSERT_EQ(StartOn(server.Url(SEARCH_PATH)), 0);
    ASSERT_TRUE(PumpUntilState(ERecorderResponseComplete));
    EXPECT_EQ(m_states.m_states, (std::vector<int32_t> { 6, 4 }));

    CHTTPBodySink* pSink = nullptr;
    EXPECT_EQ(recorder.TakeResponse(&pSink), 0);
    EXPECT_EQ(BodyText(pSink), REPLY_XML);
    delete pSink;
    // The server's script must have finished before its bytes are read, or more of the body could
    // still arrive after the copy.
    ASSERT_TRUE(server.WaitFinished(1));
    std::string raw = server.Request(0);
    size_t nHeadEnd = raw.find("\r\n\r\n");
    std::string received = nHeadEnd == std::string::npos ? "" : raw.substr(nHeadEnd + 4);

    // The recording runs to its limit and is encoded, but no piece and no end of body
    // goes anywhere: the request is closed.
    AdvanceWhenTheMicrophoneWaits(6000);
    ASSERT_TRUE(PumpUntilState(ERecorderAllEncoded));
    m_appUi.Pump();
    EXPECT_EQ(m_states.m_states, (std::vector<int32_t> { 6, 4, 1, 2 }));
    EXPECT_EQ(recorder.GetProgress(), 500u);
    // At most the header went before the close.
    const std::string headerChunk = "50\r\n" + std::string(reinterpret_cast<const char*>(CSpeexEncoder::GetHeader()), 80) + "\r\n";
    EXPECT_TRUE(received.empty() || received == headerChunk) << received.size();
    // A single request in total: the pieces encoded later did not open another one.
    EXPECT_EQ(server.Received().size(), 1u);

    // The pointer starts as a non-null marker, so the check below proves that TakeResponse wrote
    // null. A response is handed out once; asking again still returns 0.
    pSink = reinterpret_cast<CHTTPBodySink*>(1);
    EXPECT_EQ(recorder.TakeResponse(&pSink), 0);
    EXPECT_EQ(pSink, nullptr);
}

TEST_F(Recorder, WaitsForTheNetworkThenUploads)
{
    EnableFakeClock();
    SetNetworkMode(NetworkMode::Refused);
    CScriptedServer server(CServerScript().ReadRequest().Send(GzipReply(REPLY_XML)));
    CRecorder& recorder = NewRecorder();
    ASSERT_EQ(StartOn(server.Url(SEARCH_PATH)), 0);
    ASSERT_TRUE(PumpUntilState(ERecorderWaitingForNetwork));
    // Recording and encoding finish without a network, and the recorder then reports that it waits
    // for one.
    EXPECT_EQ(m_states.m_states, (std::vector<int32_t> { 1, 2, 5 }));

    SetNetworkMode(NetworkMode::Connected);
    // One waiter is enough here: the microphone runs at the fast pace and the recording is over,
    // which leaves the core's wait before its next attempt.
    AdvanceWhenWaiting(CHTTPCore::NETWORK_RETRY_MS);
    ASSERT_TRUE(PumpUntilState(ERecorderResponseComplete));
    EXPECT_EQ(m_states.m_states, (std::vector<int32_t> { 1, 2, 5, 6, 3, 4 }));
    recorder.Shutdown();
    EXPECT_EQ(ParseRequest(server.Request(0)).m_body.size(), 80 + 250u * 40 + 40);
}

TEST_F(Recorder, AFailedStartReleasesWhatItOpenedAndSaysSo)
{
    std::string hiFi = m_dir + "/hifi.wav";
    ASSERT_EQ(RunCommand("sox -n -r 44100 -c 2 -b 16 " + Quote(hiFi) + " synth 1 sine 440").nStatus, 0);
    struct Case {
        const char* pszName;
        std::string mic;
        std::string url;
        int nHeldSlots;
        bool bNoBuffer;
    };
    // Each case makes Start fail for a different reason: at the device, at the request or at the
    // buffer. The outcome must be the same for all: -1, one failed state, no open device and no
    // slot kept.
    const Case cases[] = {
        { "no capture device", "none", "http://127.0.0.1:9/", 0, false },
        { "no device takes the format", "file:" + hiFi, "http://127.0.0.1:9/", 0, false },
        { "a request the core refuses", "file:" + m_mic, "https://127.0.0.1/", 0, false },
        { "no free slot", "file:" + m_mic, "http://127.0.0.1:9/", CHTTPCore::SLOT_COUNT, false },
        { "no audio buffer", "file:" + m_mic, "http://127.0.0.1:9/", 0, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        SetDeviceSetting("MIC", c.mic);
        m_states.m_states.clear();
        std::vector<int32_t> held;
        // Takes every slot in the case that needs it, so the recorder's own request finds none
        // free.
        for (int i = 0; i < c.nHeldSlots; ++i)
            held.push_back(Core().Open(0, u"http://127.0.0.1:9/"));
        CAudioBuffer none;
        std::unique_ptr<CRecorder> recorder = std::make_unique<CRecorder>(Core(), c.bNoBuffer ? none : m_buffer, m_host);
        EXPECT_EQ(recorder->Start(Wide(c.url).c_str()), -1);
        ASSERT_TRUE(PumpUntilState(ERecorderFailed));
        EXPECT_EQ(OpenWaveInCount(), 0);
        for (int32_t nId : held)
            EXPECT_EQ(Core().Close(nId, nullptr), 0);
        // Every slot is free again.
        for (int i = 0; i < CHTTPCore::SLOT_COUNT; ++i)
            held.push_back(Core().Open(0, u"http://127.0.0.1:9/"));
        for (int32_t nId : held)
            Core().Close(nId, nullptr);
        EXPECT_EQ(std::count(held.begin(), held.end(), -1), 0);
        CHTTPBodySink* pSink = nullptr;
        EXPECT_EQ(recorder->TakeResponse(&pSink), 0);
        EXPECT_EQ(pSink, nullptr);
        // Stopping and shutting down after a failed start must be harmless; the final list shows
        // that they add no state to the single 8.
        recorder->StopRecording();
        recorder->Shutdown();
        recorder.reset();
        m_appUi.Pump();
        EXPECT_EQ(m_states.m_states, std::vector<int32_t> { 8 });
    }
}

TEST_F(Recorder, ADriverThatNeverAnswersIsGivenUpAfterTheBound)
{
    std::string refusing = m_dir + "/refusing.wav";
    ASSERT_EQ(RunCommand("sox -n -r 22050 -c 1 -b 16 " + Quote(refusing) + " synth 1 sine 440").nStatus, 0);
    for (bool bAnotherDevice : { false, true }) {
        SCOPED_TRACE(bAnotherDevice ? "a device after it" : "the only one that takes the format");
        // The first device refuses the format and the second goes silent. With a third in the list
        // the start can still succeed; without it the start fails.
        UseMic(refusing + "," + m_mic + (bAnotherDevice ? "," + m_mic : ""), "realtime");
        m_states.m_states.clear();
        EnableFakeClock();
        MuteWaveInDrivers(true);
        CRecorder& recorder = NewRecorder();
        // Start returns 0 or -1, so 1 means that it has not returned yet.
        std::atomic<int32_t> nResult { 1 };
        // Start blocks while it waits for the driver, so it runs on its own thread and leaves this
        // one free to move the clock.
        std::thread ui([&] { nResult = StartOn(std::string("http://127.0.0.1:9") + SEARCH_PATH); });

        // The timed waiters are the HTTP worker and the start, here for the open notice.
        ASSERT_TRUE(WaitUntil([] { return TimedWaiterCount() >= 2; }));
        // Unmuted before the clock moves, so that a device opened after the timeout answers. The
        // one already open stays silent, which is why a second timeout is needed for its close.
        MuteWaveInDrivers(false);
        AdvanceClock(CRecorder::DEVICE_NOTICE_TIMEOUT_MS);
        // Given up and closed; the close notice does not come either.
        ASSERT_TRUE(WaitUntil([&] { return OpenWaveInCount() == 0 && TimedWaiterCount() >= 2; }));
        EXPECT_EQ(nResult, 1);
        AdvanceClock(CRecorder::DEVICE_NOTICE_TIMEOUT_MS);
        ui.join();
        if (bAnotherDevice) {
            EXPECT_EQ(nResult, 0);
            EXPECT_EQ(OpenWaveInCount(), 1);
        } else {
            EXPECT_EQ(nResult, -1);
            EXPECT_EQ(OpenWaveInCount(), 0);
            ASSERT_TRUE(PumpUntilState(ERecorderFailed));
        }
        recorder.Shutdown();
        EXPECT_EQ(OpenWaveInCount(), 0);
        // Real time returns before the recorder is destroyed, and the recorder goes before the
        // next round sets up its devices.
        DisableFakeClock();
        m_pRecorder.reset();
    }
}

// Feeds codes straight into a recorder that was not started, so the states come from the mapping
// alone, without capture or network.
TEST(RecorderListener, MapsCoreNotificationsToStatesUntilAFailure)
{
    CTestAppUi app;
    CRecorderStates states;
    CHTTPCore core;
    CAudioBuffer buffer;
    CTestRecorderHost host;
    CRecorder recorder(core, buffer, host);
    struct Mapping {
        int32_t nCode;
        std::vector<int32_t> states;
    };
    // One recorder takes the entries in order, so their order matters: 6, 8 and 9 post 4, 5 and 6
    // before code 21 and nothing after it. An empty list means the code posts no state.
    const Mapping mappings[] = {
        { 1, {} }, { 2, {} }, { 3, {} }, { 4, {} }, { 5, {} }, { 6, { 4 } }, { 7, {} }, { 8, { 5 } }, { 9, { 6 } }, { 10, {} },
        // The first failure is final.
        { 21, { 8 } }, { 11, {} }, { 6, {} }, { 9, {} }, { 8, {} },
    };
    for (const Mapping& mapping : mappings) {
        SCOPED_TRACE(mapping.nCode);
        states.m_states.clear();
        recorder.OnHTTPEvent(1, mapping.nCode);
        app.Pump();
        EXPECT_EQ(states.m_states, mapping.states);
    }
}
