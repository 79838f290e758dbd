/*
 * Tests previews that play while they are still downloading. A test opens a URL, the file sink
 * collects the body in buffer.dat, and the sound core holds back until the start rule finds that
 * the rest can arrive in time; the file speaker then records what is played. Scripted servers let
 * out pieces and a fake clock moves between them, which gives each piece a known arrival time. The
 * download goes on by itself, while player events are collected as the application pumps. Once the
 * player is gone, a complete download moves on to the cache and an incomplete one does not.
 */
#include "audio/HTTPSoundPlayer.h"

#include "audio/AudioBuffer.h"
#include "audio/FileSoundPlayer.h"
#include "net/ClientIdentity.h"
#include "net/HTTPFileSink.h"
#include "platform/core/settings.h"
#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "service/StorageFolder.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/net/HTTPCoreFixture.h"
#include "tests/support/Peers.h"
#include "tests/support/Process.h"
#include "tests/support/ScriptedServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace platform::testing;
using testsupport::CScriptedServer;
using testsupport::CServerScript;

namespace {

// One piece per 1024 ms of the fake clock is 4096 / 1.024 = 4000 bytes a second, the slow rate
// used below.
constexpr size_t PIECE = 4096;

// Declares nLength whatever is sent after it, which lets a test promise more than it delivers.
std::string Head(size_t nLength) { return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(nLength) + "\r\n\r\n"; }

std::string Text(const std::vector<BYTE>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A preview let out piece by piece: the head and the first piece, then each further piece
// once the test has released it; then the connection is held until the client closes it,
// or closed at once when the whole body has gone.
CServerScript Gated(const std::vector<BYTE>& body, size_t nPieces, size_t nPiece = PIECE)
{
    std::string text = Text(body);
    CServerScript script;
    // The first piece needs no release and piece k + 1 waits for release k, so n pieces take n - 1
    // releases. A body of 10000 bytes goes out as 4096, 4096 and 1808, since substr cuts the last
    // one short.
    script.ReadRequest().Send(Head(body.size()) + text.substr(0, nPiece));
    for (size_t k = 1; k < nPieces && k * nPiece < text.size(); ++k)
        script.WaitForRelease(static_cast<int>(k)).Send(text.substr(k * nPiece, nPiece));
    // With part of the body still owed, closing here would turn an unfinished download into a
    // failed one; the server stays until the client hangs up.
    if (nPieces * nPiece < text.size())
        script.ReadUntilClose();
    return script;
}

// Sets up what a streamed preview needs around the HTTP core: client identity, audio buffer, file
// speaker and the folder shared by download and cache. A test has to destroy its player before
// TearDown takes these away again.
class HTTPSoundPlayer : public HTTPCoreTest {
protected:
    void SetUp() override
    {
        HTTPCoreTest::SetUp();
        // Comes before the first request, because the request's User-Agent is the identity's
        // client id.
        AcquireClientIdentity();
        m_buffer.Allocate();
        m_wav = UseFileSpeaker();
        m_track.m_nPreviewKind = 2;
        m_track.m_strTrackId = u"t1";
        m_pStorage = std::make_unique<CStorageFolder>();
        m_pStorage->GetFolder(m_folder);
        // The download is written into the same folder that holds the cache, where StorePreview
        // finds it as buffer.dat.
        SetFileSinkFolder(m_folder);
    }
    void TearDown() override
    {
        // Runs the events still queued while the speaker, the identity and the HTTP core are
        // there.
        m_appUi.Pump();
        SetFileSinkFolder(u"");
        ForgetFileSpeaker();
        ReleaseClientIdentity();
        HTTPCoreTest::TearDown();
    }

    std::unique_ptr<CHTTPSoundPlayer> Open(const std::string& url)
    {
        auto player = std::make_unique<CHTTPSoundPlayer>(&Core(), &m_buffer);
        std::u16string wide = Wide(url);
        // 0 is success here, with the request under way; a request that cannot be opened gives -1.
        EXPECT_EQ(player->Open(wide.c_str()), 0);
        return player;
    }
    // Lets the gated pieces out, the clock moving nStep ms before each, until nPieces are
    // in the file. bWhileWaiting: before each release, the sound core must still be waiting
    // for the start rule without having read a byte.
    void LetOut(CHTTPSoundPlayer& player, CScriptedServer& server, size_t nBody, size_t nPieces, DWORD nStep,
                bool bWhileWaiting = false)
    {
        CMP3HTTPFile& file = player.GetFile();
        for (size_t k = 1; k <= nPieces; ++k) {
            // The last piece may be shorter: piece 12 of a 48000-byte body ends at 48000, not at
            // 49152.
            int32_t end = static_cast<int32_t>(std::min(k * PIECE, nBody));
            // The clock may move only after the piece is in the file. Moved earlier, it would give
            // the piece a later arrival time and change the rate that the start rule works with.
            ASSERT_TRUE(WaitUntil([&] { return file.GetLength() == end; })) << "piece " << k;
            if (bWhileWaiting) {
                // Waits until the core has either asked for more or begun to read. Without this
                // the position could be 0 just because the core had not looked yet, and a start
                // that comes too early fails the next check instead of timing out.
                ASSERT_TRUE(WaitUntil([&] { return file.IsReadyRequested() || file.GetReadPosition() > 0; }));
                ASSERT_EQ(file.GetReadPosition(), 0) << "started at piece " << k;
            }
            // Leaves the release after the last wanted piece to the caller, who can then set the
            // clock for it.
            if (k == nPieces)
                break;
            AdvanceClock(nStep);
            server.Release();
        }
    }
    // What the application does when a streamed preview stops: a complete download goes
    // to the cache once the player is gone.
    int StopStreamed(std::unique_ptr<CHTTPSoundPlayer>& player, const CItemRecord& item)
    {
        // Has to be asked before the reset, which destroys the player that knows the answer.
        bool bComplete = player->IsDownloadComplete();
        player.reset();
        return bComplete ? m_pStorage->StorePreview(item) : 0;
    }
    // For use after the player is gone and the events have run: outputs, the power requirement on
    // the wave device, unattended mode and busy marks must all be given back, also when the sound
    // stopped halfway.
    void ExpectNothingHeld()
    {
        EXPECT_EQ(OpenWaveOutCount(), 0);
        EXPECT_EQ(PowerRequirementCount(u"WAV1:"), 0);
        EXPECT_EQ(UnattendedModeCount(), 0);
        EXPECT_EQ(m_appUi.BusyCount(), 0);
    }
    void ExpectPlayedLike(const char* fixture)
    {
        auto ours = ReadWavSamples(m_wav);
        auto reference = ReadReference(fixture);
        // lame's Info frame plays as one frame of silence, which mpg123 skips.
        ASSERT_EQ(ours.size(), reference.size() + 1152);
        // Skipping 1152 samples of ours lines both up at the first audible frame; off by a frame,
        // the noise would be about as loud as the signal.
        EXPECT_GE(SignalToNoise(ours, 1152, reference, 0, reference.size()), 60);
    }
    std::string HostPath(const std::u16string& devicePath) const
    {
        // Maps a device path to the host by turning backslashes round; each character is narrowed
        // to one byte, so the path must be ASCII.
        std::string path = m_device.DeviceRoot();
        for (char16_t c : devicePath)
            path += c == u'\\' ? '/' : static_cast<char>(c);
        return path;
    }

    CAudioBuffer m_buffer;
    CPlayerEvents m_events;
    std::string m_wav;
    std::unique_ptr<CStorageFolder> m_pStorage;
    std::u16string m_folder;
    // A track preview, cached as "t1.mp3_".
    CItemRecord m_track;
};

TEST_F(HTTPSoundPlayer, StartsOnceTheRestCanArriveBeforeTheSoundRunsOut)
{
    auto body = ReadFixture("cbr_44s.mp3"); // 3 s at 128 kbit/s
    // Rounded up, so that a last, shorter piece counts as well.
    size_t nPieces = (body.size() + PIECE - 1) / PIECE;
    // At 4000 B/s, a quarter of the playing rate, the rate is 4000 from piece 5 on (the
    // window of four is full): the rule holds once the bytes left take no more whole
    // seconds at that rate than the file plays (3 s).
    size_t slowStart = 5;
    // Both divisions drop the fraction. A body of 48000 bytes, for example, plays 3 s: after 7
    // pieces the remaining 19328 bytes take 4 s, after 8 the remaining 15232 take 3, so slowStart
    // would be 8.
    while ((body.size() - slowStart * PIECE) / 4000 > body.size() / 16000)
        ++slowStart;
    // Makes sure that the slow case really waits for a late piece; otherwise it would prove little
    // more than the fast one.
    EXPECT_GT(slowStart, nPieces / 2);
    struct Case {
        const char* name;
        DWORD step;
        // The start rule holds first after this piece.
        size_t startsAfter;
    } cases[] = {
        // 4096 bytes a millisecond: the first piece gives no rate, the second a rate at which
        // the rest takes no time.
        { "fast", 1, 2 },
        { "slow", 1024, slowStart },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_events.m_events.clear();
        EnableFakeClock(1000);
        DebugCapture log;
        CScriptedServer server(Gated(body, nPieces));
        auto player = Open(server.Url("/previews/track-7.mp3"));
        EXPECT_EQ(player->GetState(), CSoundCore::EStateOpen);
        // Stops one piece short of the start and checks before each release that nothing has been
        // read.
        ASSERT_NO_FATAL_FAILURE(LetOut(*player, server, body.size(), c.startsAfter - 1, c.step, true));
        // A pause before the sound has started changes nothing: the state stays open and no event
        // follows.
        EXPECT_EQ(player->Pause(), CSoundCore::EStateOpen);
        // The application shows busy while the start is awaited; the mark is gone once
        // ESoundPlaying has come.
        EXPECT_EQ(m_appUi.BusyCount(), 1);
        // The length is known long before the download is complete.
        EXPECT_EQ(player->GetDuration(), 3);
        // The piece that fulfils the rule is let out by hand, with the clock moved first so that
        // it arrives one step after the piece before it.
        AdvanceClock(c.step);
        server.Release();
        // Started: it reads while the server still holds the rest.
        ASSERT_TRUE(WaitUntil([&] { return player->GetFile().GetReadPosition() > 0; }));
        ASSERT_TRUE(m_appUi.PumpUntil([&] { return m_events.Count(ESoundPlaying) == 1; }));
        EXPECT_FALSE(player->IsDownloadComplete());
        EXPECT_EQ(m_appUi.BusyCount(), 0);
        // Lets out the rest without waiting for each piece, since the start is already decided.
        // For 12 pieces and a start after 2, that is none in LetOut, one by hand and 10 here: the
        // 11 releases the script waits for.
        for (size_t k = c.startsAfter; k < nPieces; ++k) {
            AdvanceClock(c.step);
            server.Release();
        }
        ASSERT_TRUE(m_appUi.PumpUntil([&] { return m_events.Count(ESoundEnded) == 1; }));
        EXPECT_TRUE(player->IsDownloadComplete());
        EXPECT_EQ(player->GetState(), CSoundCore::EStateEnded);
        // An ended sound cannot be resumed; the event list below shows no trace of the attempt.
        EXPECT_EQ(player->Resume(), CSoundCore::EStateEnded);
        player.reset();
        DisableFakeClock();
        m_appUi.Pump();
        // Checked after the player is gone: destroying one that has already ended must not add a
        // second ESoundEnded.
        EXPECT_EQ(m_events.m_events, (std::vector<int32_t> { ESoundOpened, ESoundNetworkUp, ESoundPlaying, ESoundEnded }));
        ExpectPlayedLike("cbr_44s");
        ExpectNothingHeld();
        std::string request = server.Request(0);
        // Searching backwards from position 0 can match only at the very start, so this checks the
        // request line as a prefix.
        EXPECT_EQ(request.rfind("GET /previews/track-7.mp3 HTTP/1.1\r\n", 0), 0u) << request;
        std::string url = server.Url("/previews/track-7.mp3");
        // The client id is asked for with the full URL of the request, port included.
        std::string agent = platform::Utf16ToUtf8(GetClientIdentity()->GetClientId(Wide(url).c_str()));
        EXPECT_FALSE(agent.empty());
        EXPECT_NE(request.find("\r\nUser-Agent: " + agent + "\r\n"), std::string::npos) << request;
        EXPECT_TRUE(log.Contains("[VIREKO] HTTP sound player url: " + url + "\n")) << log.Text();
    }
}

TEST_F(HTTPSoundPlayer, AFreeFormatPreviewStreamsWholeAtItsOwnPaceAndShowsItsLength)
{
    for (const char* name : { "free_44s_junk", "free_8m_256_junk", "free_22m_33" }) {
        SCOPED_TRACE(name);
        // The names above must be in FREE_FORMAT_FIXTURES, because the search result is
        // dereferenced without a check.
        const CFreeFormatFixture& f =
            *std::find_if(std::begin(FREE_FORMAT_FIXTURES), std::end(FREE_FORMAT_FIXTURES),
                          [&](const CFreeFormatFixture& fixture) { return std::string(fixture.name) == name; });
        m_events.m_events.clear();
        EnableFakeClock(1000);
        auto body = ReadFixture((std::string(name) + ".mp3").c_str());
        // Pieces shorter than a frame, so that the header of the first frame behind the
        // junk comes without the next one.
        const size_t piece = 997;
        // In the junk fixtures the first frame lies at 21000, so its header comes with piece 22:
        // 21 pieces end at 20937, 22 at 21934.
        size_t nPieces = (body.size() + piece - 1) / piece;
        CScriptedServer server(Gated(body, nPieces, piece));
        auto player = Open(server.Url("/preview.mp3"));
        CMP3HTTPFile& file = player->GetFile();
        // -1 stands for no length yet. From then on each new value must be right at once; a guess
        // made from the tag or the zero bytes and corrected later would fail.
        int32_t shown = -1;
        for (size_t k = 1; k <= nPieces; ++k) {
            int32_t end = static_cast<int32_t>(std::min(k * piece, body.size()));
            ASSERT_TRUE(WaitUntil([&] { return file.GetLength() == end; })) << "piece " << k;
            if (player->GetDuration() != shown) {
                shown = player->GetDuration();
                ASSERT_TRUE(IsLengthLikeMpg123(f, shown)) << "piece " << k;
            }
            if (k == nPieces)
                break;
            // The rest can come in time: the sound starts before the download ends.
            if (k + 1 == nPieces) {
                // One piece is still held back here, so ESoundPlaying cannot be owed to a finished
                // download.
                ASSERT_TRUE(m_appUi.PumpUntil([&] { return m_events.Count(ESoundPlaying) == 1; }));
            }
            // Each piece comes in the time it plays.
            AdvanceClock(static_cast<DWORD>((k + 1) * piece * 8 / f.kbits - k * piece * 8 / f.kbits));
            server.Release();
        }
        ASSERT_TRUE(m_appUi.PumpUntil([&] { return m_events.Count(ESoundEnded) == 1; }));
        EXPECT_TRUE(IsLengthLikeMpg123(f, player->GetDuration()));
        player.reset();
        DisableFakeClock();
        m_appUi.Pump();
        EXPECT_EQ(m_events.m_events, (std::vector<int32_t> { ESoundOpened, ESoundNetworkUp, ESoundPlaying, ESoundEnded }));
        auto ours = ReadWavSamples(m_wav);
        auto reference = ReadReference(name);
        // The lengths match exactly, without the extra frame of silence that ExpectPlayedLike
        // allows for.
        ASSERT_EQ(ours.size(), reference.size());
        EXPECT_GE(SignalToNoise(ours, 0, reference, 0, reference.size()), 60);
        ExpectNothingHeld();
    }
}

TEST_F(HTTPSoundPlayer, StopsAndPausesInEveryStateOfTheDownload)
{
    auto body = ReadFixture("cbr_44s.mp3");
    struct Case {
        const char* name;
        // Pieces the server lets out before it holds the connection (0: not even the head).
        size_t pieces;
        bool pause;
        std::vector<int32_t> events;
    } cases[] = {
        { "before the response", 0, false, { ESoundOpened, ESoundNetworkUp, ESoundEnded } },
        { "waiting for the start rule", 1, false, { ESoundOpened, ESoundNetworkUp, ESoundEnded } },
        { "playing", 2, false, { ESoundOpened, ESoundNetworkUp, ESoundPlaying, ESoundEnded } },
        { "paused", 2, true, { ESoundOpened, ESoundNetworkUp, ESoundPlaying, ESoundPaused, ESoundEnded } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_events.m_events.clear();
        EnableFakeClock(1000);
        // Without pieces the server reads the request and never answers, which keeps the player in
        // front of the response.
        CScriptedServer server(c.pieces ? Gated(body, c.pieces) : CServerScript().ReadRequest().ReadUntilClose());
        auto player = Open(server.Url("/preview.mp3"));
        if (c.pieces == 0) {
            // ESoundNetworkUp comes although the server has sent nothing: it tells of the network,
            // not of a response.
            ASSERT_TRUE(m_appUi.PumpUntil([&] { return m_events.Count(ESoundNetworkUp) == 1; }));
            EXPECT_TRUE(server.Request(0).size() > 0);
            EXPECT_EQ(player->GetDuration(), -1);
        } else {
            // At 1 ms a step one piece gives no rate yet, so the core still waits, while the
            // second fulfils the start rule.
            ASSERT_NO_FATAL_FAILURE(LetOut(*player, server, body.size(), c.pieces, 1));
        }
        if (c.pieces >= 2) {
            ASSERT_TRUE(m_appUi.PumpUntil([&] { return m_events.Count(ESoundPlaying) == 1; }));
            // Everything that came has been read; the core waits for more, still playing.
            ASSERT_TRUE(WaitUntil([&] { return player->GetFile().IsEmpty(); }));
            // Running dry in the middle of a download is not the end: the state stays playing and
            // no ESoundEnded is sent.
            EXPECT_EQ(player->GetState(), CSoundCore::EStatePlaying);
        } else {
            // Before the start neither pause nor resume has an effect, and neither may leave an
            // event in the list.
            EXPECT_EQ(player->Pause(), CSoundCore::EStateOpen);
            EXPECT_EQ(player->Resume(), CSoundCore::EStateOpen);
        }
        if (c.pause) {
            // The second pause answers the same state and adds no second ESoundPaused.
            EXPECT_EQ(player->Pause(), CSoundCore::EStatePaused);
            EXPECT_EQ(player->Pause(), CSoundCore::EStatePaused);
            // A paused player gives back its power requirement at once, not only when it is
            // destroyed.
            EXPECT_EQ(PowerRequirementCount(u"WAV1:"), 0);
        }
        EXPECT_FALSE(player->IsDownloadComplete());
        // Destroys the player in the middle of its work; 0 because StorePreview is not called for
        // an incomplete download.
        EXPECT_EQ(StopStreamed(player, m_track), 0);
        // The request was closed: the server saw the client go.
        EXPECT_TRUE(server.WaitFinished(1));
        DisableFakeClock();
        m_appUi.Pump();
        // In each of these states the destruction delivers ESoundEnded exactly once, even if the
        // sound never started, and a paused sound ends without ESoundResumed.
        EXPECT_EQ(m_events.m_events, c.events);
        ExpectNothingHeld();
        // What came stays in "buffer.dat"; nothing went to the cache.
        EXPECT_EQ(CTempDevice::ReadHostFile(HostPath(m_folder + u"\\buffer.dat")),
                  Text(body).substr(0, c.pieces * PIECE));
        std::u16string cached;
        EXPECT_EQ(CStorageFolder::IsPreviewCached(m_folder, m_track, cached), 0);
    }
}

TEST_F(HTTPSoundPlayer, PauseAndResumeWhilePlayingTheDownload)
{
    auto body = ReadFixture("cbr_44s.mp3");
    size_t nPieces = (body.size() + PIECE - 1) / PIECE;
    EnableFakeClock(1000);
    CScriptedServer server(Gated(body, nPieces));
    auto player = Open(server.Url("/preview.mp3"));
    // Two pieces a millisecond apart are enough for the start rule, and the rest stays with the
    // server.
    ASSERT_NO_FATAL_FAILURE(LetOut(*player, server, body.size(), 2, 1));
    ASSERT_TRUE(m_appUi.PumpUntil([&] { return m_events.Count(ESoundPlaying) == 1; }));
    // Resuming a sound that is playing changes nothing, so the list below has only the two
    // ESoundResumed that followed a pause.
    EXPECT_EQ(player->Resume(), CSoundCore::EStatePlaying);
    EXPECT_EQ(player->Pause(), CSoundCore::EStatePaused);
    EXPECT_EQ(player->Resume(), CSoundCore::EStatePlaying);
    EXPECT_EQ(player->Pause(), CSoundCore::EStatePaused);
    // The download goes on while paused; the sound waits for the resume.
    for (size_t k = 2; k < nPieces; ++k) {
        AdvanceClock(1);
        server.Release();
    }
    // Waits without pumping, as the download needs no help from the UI thread.
    ASSERT_TRUE(WaitUntil([&] { return player->IsDownloadComplete(); }));
    // Runs whatever is queued first, so that a wrongly sent ESoundEnded would be seen by the next
    // check.
    m_appUi.Pump();
    EXPECT_EQ(m_events.Count(ESoundEnded), 0);
    EXPECT_EQ(player->Resume(), CSoundCore::EStatePlaying);
    ASSERT_TRUE(m_appUi.PumpUntil([&] { return m_events.Count(ESoundEnded) == 1; }));
    player.reset();
    DisableFakeClock();
    m_appUi.Pump();
    EXPECT_EQ(m_events.m_events, (std::vector<int32_t> { ESoundOpened, ESoundNetworkUp, ESoundPlaying, ESoundPaused,
                                                         ESoundResumed, ESoundPaused, ESoundResumed, ESoundEnded }));
    // Two pauses must neither drop nor repeat a sample, as the length has to match exactly.
    ExpectPlayedLike("cbr_44s");
    ExpectNothingHeld();
}

TEST_F(HTTPSoundPlayer, ACompleteDownloadGoesToTheCacheAndPlaysFromThere)
{
    // Python's http.server as the peer: a real, unthrottled download.
    testsupport::CPythonHttpPeer python;
    auto body = ReadFixture("cbr_22m_bare.mp3");
    testsupport::WriteFileText(python.DocumentRoot() + "/track-42.mp3", Text(body));
    auto player = Open(python.Url("/track-42.mp3"));
    ASSERT_TRUE(m_appUi.PumpUntil([&] { return m_events.Count(ESoundEnded) == 1; }));
    EXPECT_TRUE(player->IsDownloadComplete());
    EXPECT_EQ(player->GetDuration(), 3);

    std::u16string cached;
    // A complete download is not yet a cached one: the entry appears only when the stopped
    // player's file is stored.
    EXPECT_EQ(CStorageFolder::IsPreviewCached(m_folder, m_track, cached), 0);
    EXPECT_EQ(StopStreamed(player, m_track), 1);
    // Read now, because the playback from the cache writes its sound to the same WAV path.
    auto ours = ReadWavSamples(m_wav);
    EXPECT_EQ(ours.size(), ReadReference("cbr_22m_bare").size());
    ASSERT_EQ(CStorageFolder::IsPreviewCached(m_folder, m_track, cached), 1);
    EXPECT_EQ(cached, m_folder + u"\\t1.mp3_");
    EXPECT_EQ(CTempDevice::ReadHostFile(HostPath(cached)), Text(body));
    // Storing leaves no copy behind: buffer.dat is gone and the cache file has its contents.
    EXPECT_EQ(GetFileAttributesW((m_folder + u"\\buffer.dat").c_str()), INVALID_FILE_ATTRIBUTES);
    m_appUi.Pump();
    EXPECT_EQ(m_events.m_events, (std::vector<int32_t> { ESoundOpened, ESoundNetworkUp, ESoundPlaying, ESoundEnded }));

    // The next time the same preview plays from the cache, without a request.
    m_events.m_events.clear();
    {
        // Uses the same audio buffer as the streaming player, which StopStreamed has already
        // destroyed.
        CFileSoundPlayer cachedPlayer(&m_buffer);
        ASSERT_EQ(cachedPlayer.Open(cached.c_str()), 1);
        EXPECT_EQ(cachedPlayer.GetDuration(), 3u);
        ASSERT_TRUE(m_appUi.PumpUntil([&] { return m_events.Count(ESoundEnded) == 1; }));
    }
    m_appUi.Pump();
    // Without a request there is no ESoundNetworkUp, the one difference from the streamed list.
    EXPECT_EQ(m_events.m_events, (std::vector<int32_t> { ESoundOpened, ESoundPlaying, ESoundEnded }));
    auto fromCache = ReadWavSamples(m_wav);
    EXPECT_EQ(fromCache, ours);
    ExpectNothingHeld();
}

TEST_F(HTTPSoundPlayer, AFailedDownloadIsOnePlayerErrorAndNothingIsCached)
{
    auto body = Text(ReadFixture("cbr_44s.mp3"));
    struct Case {
        const char* name;
        std::string reply;
    } cases[] = {
        { "not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found" },
        { "no length", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n" },
        { "cut short", Head(body.size()) + body.substr(0, 1000) },
        { "not HTTP/1.1", "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nabcd" },
    };
    // Each reply fails for a reason of its own: the status, a body without Content-Length even
    // though its chunks are well formed, a connection closed after 1000 bytes of a longer body,
    // and a version other than HTTP/1.1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_events.m_events.clear();
        DebugCapture log;
        CScriptedServer server(CServerScript().ReadRequest().Send(c.reply));
        auto player = Open(server.Url("/preview.mp3"));
        ASSERT_TRUE(m_appUi.PumpUntil([&] { return m_events.Count(ESoundError) == 1; }, 3000)) << log.Text();
        EXPECT_TRUE(log.Contains("[VIREKO] Player error look to HTTP core\n")) << log.Text();
        EXPECT_FALSE(player->IsDownloadComplete());
        EXPECT_EQ(StopStreamed(player, m_track), 0);
        m_appUi.Pump();
        // A failed download reports one error and still one end, unlike a failed Open, which gives
        // the error alone. Only the counts and the first event are checked, so the order of the
        // two is left open.
        EXPECT_EQ(m_events.Count(ESoundError), 1);
        EXPECT_EQ(m_events.Count(ESoundEnded), 1);
        EXPECT_EQ(m_events.m_events.front(), ESoundOpened);
        ExpectNothingHeld();
    }
}

TEST_F(HTTPSoundPlayer, AnEmptyPreviewEndsAndIsNotCached)
{
    CScriptedServer server(CServerScript().ReadRequest().Send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"));
    auto player = Open(server.Url("/preview.mp3"));
    ASSERT_TRUE(m_appUi.PumpUntil([&] { return m_events.Count(ESoundEnded) == 1; }));
    // Nothing is missing from the 0 bytes promised, yet the download does not count as complete,
    // and this keeps an empty file out of the cache.
    EXPECT_FALSE(player->IsDownloadComplete());
    EXPECT_EQ(StopStreamed(player, m_track), 0);
    m_appUi.Pump();
    EXPECT_EQ(m_events.m_events, (std::vector<int32_t> { ESoundOpened, ESoundNetworkUp, ESoundEnded }));
    std::u16string cached;
    EXPECT_EQ(CStorageFolder::IsPreviewCached(m_folder, m_track, cached), 0);
    ExpectNothingHeld();
}

TEST_F(HTTPSoundPlayer, ARequestThatCannotBeOpenedStartsNoSoundCore)
{
    // Two schemes the player does not open and one URL without a host.
    for (const char* url : { "https://127.0.0.1/preview.mp3", "ftp://127.0.0.1/preview.mp3", "http:///preview.mp3" }) {
        SCOPED_TRACE(url);
        m_events.m_events.clear();
        DebugCapture log;
        {
            CHTTPSoundPlayer player(&Core(), &m_buffer);
            std::u16string wide = Wide(url);
            EXPECT_EQ(player.Open(wide.c_str()), -1);
            EXPECT_EQ(player.GetState(), CSoundCore::EStateNone);
            EXPECT_EQ(player.Pause(), CSoundCore::EStateNone);
            EXPECT_FALSE(player.IsDownloadComplete());
        }
        m_appUi.Pump();
        // The error stands alone: no ESoundOpened before it, and no ESoundEnded when the player is
        // destroyed.
        EXPECT_EQ(m_events.m_events, (std::vector<int32_t> { ESoundError }));
        EXPECT_TRUE(log.Contains("[VIREKO] Player error look to HTTP core\n")) << log.Text();
    }
    EXPECT_TRUE(WaveOutJournal().empty());
    EXPECT_TRUE(PowerLog().empty());
    ExpectNothingHeld();

    // Nor does one whose file cannot be made.
    m_events.m_events.clear();
    SetFileSinkFolder(u"\\no such folder");
    CScriptedServer server(CServerScript().ReadRequest().Send(Head(4) + "abcd"));
    {
        CHTTPSoundPlayer player(&Core(), &m_buffer);
        std::u16string wide = Wide(server.Url("/preview.mp3"));
        EXPECT_EQ(player.Open(wide.c_str()), -1);
        // A second try on the same player fails again but adds no second ESoundError.
        EXPECT_EQ(player.Open(wide.c_str()), -1);
    }
    m_appUi.Pump();
    EXPECT_EQ(m_events.m_events, (std::vector<int32_t> { ESoundError }));
    // The file is made before the connection, so the server never hears of this request.
    EXPECT_EQ(server.Connections(), 0);
}

TEST_F(HTTPSoundPlayer, TellsWhileItWaitsForTheNetwork)
{
    EnableFakeClock(1000);
    // Set before the player opens, so that its first attempt already finds no network.
    SetNetworkMode(NetworkMode::Refused);
    auto body = ReadFixture("cbr_22m_bare.mp3");
    CScriptedServer server(CServerScript().ReadRequest().Send(Head(body.size()) + Text(body)));
    auto player = Open(server.Url("/preview.mp3"));
    ASSERT_TRUE(m_appUi.PumpUntil([&] { return m_events.Count(ESoundWaitingForNetwork) == 1; }));
    EXPECT_EQ(player->GetState(), CSoundCore::EStateOpen);
    SetNetworkMode(NetworkMode::Connected);
    // The worker tries again a second later.
    for (int i = 0; i < 10 && m_events.Count(ESoundNetworkUp) == 0; ++i) {
        // The clock may move only when a timed wait has begun; a step made earlier would not count
        // for a wait that starts after it. The count does not tell whose wait it is, so a round
        // may miss the worker, hence up to ten of them.
        WaitUntil([] { return TimedWaiterCount() > 0; });
        AdvanceClock(CHTTPCore::NETWORK_RETRY_MS);
        // Gives the retry up to half a second of real time before the clock is moved again.
        m_appUi.PumpUntil([&] { return m_events.Count(ESoundNetworkUp) == 1; }, 500);
    }
    ASSERT_TRUE(m_appUi.PumpUntil([&] { return m_events.Count(ESoundEnded) == 1; }));
    EXPECT_TRUE(player->IsDownloadComplete());
    player.reset();
    DisableFakeClock();
    m_appUi.Pump();
    EXPECT_EQ(m_events.m_events, (std::vector<int32_t> { ESoundOpened, ESoundWaitingForNetwork, ESoundNetworkUp,
                                                         ESoundPlaying, ESoundEnded }));
}

} // namespace
