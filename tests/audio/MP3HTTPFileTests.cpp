#include "audio/MP3HTTPFile.h"

#include "net/HTTPFileSink.h"
#include "platform/core/testing.h"
#include "platform/kernel/kernel.h"
#include "platform/storage/files.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/TempDevice.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>

using namespace platform::testing;

namespace {

// MPEG 1 layer III, 128 kbit/s, 44100 Hz, joint stereo.
constexpr BYTE FRAME_128K[4] = { 0xFF, 0xFB, 0x90, 0x44 };

// A body of nSize bytes that begins with a frame header (the rest does not matter here).
std::vector<BYTE> Stream(size_t nSize, const BYTE* pHeader = FRAME_128K)
{
    std::vector<BYTE> bytes(nSize, 0);
    std::memcpy(bytes.data(), pHeader, 4);
    return bytes;
}

// An ID3v2.3 tag of nTotal bytes (header included) in front of a stream.
std::vector<BYTE> Tagged(size_t nTotal, const std::vector<BYTE>& stream)
{
    size_t body = nTotal - 10;
    std::vector<BYTE> bytes = { 'I', 'D', '3', 3, 0, 0, static_cast<BYTE>((body >> 21) & 0x7F),
                                static_cast<BYTE>((body >> 14) & 0x7F), static_cast<BYTE>((body >> 7) & 0x7F),
                                static_cast<BYTE>(body & 0x7F) };
    bytes.resize(nTotal, 'T');
    bytes.insert(bytes.end(), stream.begin(), stream.end());
    return bytes;
}

bool IsSignalled(HANDLE hEvent) { return WaitForSingleObject(hEvent, 0) == WAIT_OBJECT_0; }

class MP3HTTPFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateDirectoryW(u"\\virekostore", nullptr);
        SetFileSinkFolder(u"\\virekostore");
        EnableFakeClock(1000);
    }
    void TearDown() override
    {
        DisableFakeClock();
        SetFileSinkFolder(u"");
    }
    std::string HostBuffer() const { return m_device.DeviceRoot() + "/virekostore/buffer.dat"; }

    // Feeds the body in pieces of nPiece bytes, the clock moving nStep ms before each but
    // the first, the reader having asked to be told; the 1-based number of the piece after
    // which the ready event was signalled, 0 when it never was.
    static size_t FirstReadyPiece(CMP3HTTPFile& file, const std::vector<BYTE>& body, size_t nPiece, DWORD nStep,
                                  size_t nFrom = 0, size_t nPiecesBefore = 0)
    {
        size_t index = nPiecesBefore;
        for (size_t at = nFrom; at < body.size(); at += nPiece) {
            if (index++ > 0)
                AdvanceClock(nStep);
            size_t n = std::min(nPiece, body.size() - at);
            EXPECT_EQ(file.Append(body.data() + at, static_cast<int32_t>(n)), 0);
            if (IsSignalled(file.GetReadyEvent()))
                return index;
        }
        return 0;
    }

    CTempDevice m_device;
};

TEST_F(MP3HTTPFile, TakesOnlyAWholeCountedResponse)
{
    struct Case {
        int32_t status;
        int32_t length;
        int32_t result;
    } cases[] = { { 200, 1000, 0 }, { 200, 0, 0 }, { 404, 1000, -1 }, { 206, 1000, -1 }, { 200, -1, -1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.status << " " << c.length);
        CMP3HTTPFile file;
        ASSERT_EQ(file.CreateBufferFile(), 0u);
        EXPECT_EQ(file.GetExpectedLength(), -1);
        EXPECT_EQ(file.Begin(c.length, c.status), c.result);
        EXPECT_EQ(file.GetExpectedLength(), c.length);
        EXPECT_EQ(file.IsCoreOwned(), 0);
        EXPECT_EQ(file.GetData(), nullptr);
        // Nothing came, whatever was announced: nothing for the cache.
        EXPECT_FALSE(file.IsDownloadComplete());
    }
}

TEST_F(MP3HTTPFile, TheReaderGetsWhatTheWorkerWroteAndNoMore)
{
    CTempDevice::WriteHostFile(HostBuffer(), std::string(20000, 'o'));
    std::vector<BYTE> body = Stream(5000);
    for (size_t i = 4; i < body.size(); ++i)
        body[i] = static_cast<BYTE>(i * 7);
    CMP3HTTPFile file;
    ASSERT_EQ(file.CreateBufferFile(), 0u);
    EXPECT_EQ(file.GetPath(), u"\\virekostore\\buffer.dat");
    ASSERT_EQ(file.Begin(5000, 200), 0);
    EXPECT_TRUE(file.IsEmpty());
    EXPECT_FALSE(file.IsAtEnd());

    ASSERT_EQ(file.Append(body.data(), 3000), 0);
    EXPECT_EQ(file.GetLength(), 3000);
    EXPECT_FALSE(file.IsEmpty());
    std::vector<BYTE> got(8000);
    EXPECT_EQ(file.Read(got.data(), 1000), 1000u);
    EXPECT_EQ(file.Read(got.data() + 1000, 4096), 2000u);
    EXPECT_TRUE(file.IsEmpty());
    EXPECT_FALSE(file.IsAtEnd());
    EXPECT_EQ(file.Read(got.data() + 3000, 4096), 0u);
    EXPECT_FALSE(file.IsDownloadComplete());

    ASSERT_EQ(file.Append(body.data() + 3000, 2000), 0);
    EXPECT_TRUE(file.IsDownloadComplete());
    EXPECT_EQ(file.Read(got.data() + 3000, 4096), 2000u);
    EXPECT_TRUE(file.IsEmpty());
    EXPECT_TRUE(file.IsAtEnd());
    got.resize(5000);
    EXPECT_EQ(got, body);
    // Created afresh: the old, longer file is gone.
    std::string disk = CTempDevice::ReadHostFile(HostBuffer());
    EXPECT_EQ(disk, std::string(body.begin(), body.end()));

    // The file is not shared while the preview streams.
    HANDLE hOther = CreateFileW(u"\\virekostore\\buffer.dat", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(hOther, INVALID_HANDLE_VALUE);
    if (hOther != INVALID_HANDLE_VALUE)
        CloseHandle(hOther);
}

TEST_F(MP3HTTPFile, ByteRateAndDurationComeFromTheFirstFrame)
{
    const BYTE mpeg2At64k[4] = { 0xFF, 0xF3, 0x80, 0xC4 }; // MPEG 2 layer III, 64 kbit/s, mono
    std::vector<BYTE> text(20480, 'x');
    struct Case {
        const char* name;
        std::vector<BYTE> body;
        size_t piece;
        DWORD byteRate;
        int32_t seconds;
    } cases[] = {
        // kbit/s x 1000 / 8: a 30-second file shows 30 seconds.
        { "128k", Stream(480000), 8192, 16000, 30 },
        { "128k header split", Stream(48000), 1, 16000, 3 },
        { "64k", Stream(80000, mpeg2At64k), 3, 8000, 10 },
        // No frame sync at the start.
        { "text", text, 4096, 1024, 20 },
        // The tag is no sound, and its header splits over pieces.
        { "tagged", Tagged(20480, Stream(48000)), 3, 16000, 3 },
        { "tagged, one piece", Tagged(20480, Stream(48000)), 100000, 16000, 3 },
        // Too short to look at: what there is, once it is all there.
        { "tiny", { 0xFF, 0xFB, 0x90 }, 1, 1024, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMP3HTTPFile file;
        ASSERT_EQ(file.CreateBufferFile(), 0u);
        EXPECT_EQ(file.GetDuration(), -1);
        ASSERT_EQ(file.Begin(static_cast<int32_t>(c.body.size()), 200), 0);
        EXPECT_EQ(file.GetDuration(), -1);
        for (size_t at = 0; at < c.body.size(); at += c.piece) {
            size_t n = std::min(c.piece, c.body.size() - at);
            ASSERT_EQ(file.Append(c.body.data() + at, static_cast<int32_t>(n)), 0);
        }
        EXPECT_EQ(file.GetByteRate(), c.byteRate);
        EXPECT_EQ(file.GetDuration(), c.seconds);
    }
}

TEST_F(MP3HTTPFile, AFreeFormatDownloadHasTheLengthMpg123Finds)
{
    for (const CFreeFormatFixture& f : FREE_FORMAT_FIXTURES) {
        std::vector<BYTE> body = ReadFixture((std::string(f.name) + ".mp3").c_str());
        for (size_t piece : { 4, 97, 4096 }) {
            SCOPED_TRACE(testing::Message() << f.name << " in pieces of " << piece);
            CMP3HTTPFile file;
            ASSERT_EQ(file.CreateBufferFile(), 0u);
            ASSERT_EQ(file.Begin(static_cast<int32_t>(body.size()), 200), 0);
            // Once a length is shown it is the true one: none while the first frame's rate is
            // not known yet.
            int32_t shown = -1;
            for (size_t at = 0; at < body.size(); at += piece) {
                size_t n = std::min(piece, body.size() - at);
                ASSERT_EQ(file.Append(body.data() + at, static_cast<int32_t>(n)), 0);
                if (file.GetDuration() != shown) {
                    shown = file.GetDuration();
                    ASSERT_TRUE(IsLengthLikeMpg123(f, shown)) << "after " << at + n << " bytes";
                }
            }
            EXPECT_EQ(file.GetByteRate(), f.kbits * 1000 / 8);
            EXPECT_TRUE(IsLengthLikeMpg123(f, file.GetDuration()));
        }
    }
}

TEST_F(MP3HTTPFile, StartRuleWaitsUntilTheRestCanArriveInTime)
{
    struct Case {
        const char* name;
        std::vector<BYTE> body;
        size_t piece;
        DWORD step;
        size_t readyAt;
    } cases[] = {
        // 30 s at 16000 B/s, downloading at 32000 B/s. Piece 2 gives a rate of 8000 (the
        // window of four holds one rate): 57 s to download against 30 to play; piece 3
        // gives 16000: 28 s against 30.
        { "twice the playing rate", Stream(480000), 8192, 256, 3 },
        // Every piece at the same tick: the rate stays 0 until the file is whole.
        { "no time passes", Stream(3 * 8192), 8192, 0, 3 },
        // No frame sync: 1024 B/s, 20 s to play; piece 2 gives 1024 B/s, 12 s to download.
        { "no sync", std::vector<BYTE>(20480, 'x'), 4096, 1000, 2 },
        // 48000 bytes of sound behind a 20480-byte tag: 3 s to play. At 4096 B/s piece 13
        // leaves 15232 bytes (3 s); piece 12 leaves 19328 (4 s).
        { "behind a tag", Tagged(20480, Stream(48000)), 4096, 1000, 13 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMP3HTTPFile file;
        ASSERT_EQ(file.CreateBufferFile(), 0u);
        ASSERT_EQ(file.Begin(static_cast<int32_t>(c.body.size()), 200), 0);
        file.RequestReady();
        EXPECT_FALSE(IsSignalled(file.GetReadyEvent()));
        EXPECT_EQ(FirstReadyPiece(file, c.body, c.piece, c.step), c.readyAt);
        EXPECT_FALSE(file.IsReadyRequested());
    }
}

TEST_F(MP3HTTPFile, AfterAStallTheReaderWaitsForTheRuleAgain)
{
    std::vector<BYTE> body = Stream(480000);
    CMP3HTTPFile file;
    ASSERT_EQ(file.CreateBufferFile(), 0u);
    ASSERT_EQ(file.Begin(480000, 200), 0);
    file.RequestReady();
    ASSERT_EQ(FirstReadyPiece(file, std::vector<BYTE>(body.begin(), body.begin() + 3 * 8192), 8192, 256), 3u);
    // The reader catches up and asks again: nothing new, no signal.
    std::vector<BYTE> got(3 * 8192);
    EXPECT_EQ(file.Read(got.data(), static_cast<DWORD>(got.size())), got.size());
    file.RequestReady();
    EXPECT_FALSE(IsSignalled(file.GetReadyEvent()));
    // Piece 4 comes 10 s late, then pieces come every 256 ms again. The overall mean keeps
    // the rate low (worked out by hand from the rule's formulas): 28 s to play against
    // 191 s to download after piece 4, 29 s after piece 20, 27 s after piece 21.
    AdvanceClock(10000);
    ASSERT_EQ(file.Append(body.data() + 3 * 8192, 8192), 0);
    EXPECT_EQ(file.GetDownloadRate(), 2337u);
    EXPECT_FALSE(IsSignalled(file.GetReadyEvent()));
    EXPECT_EQ(FirstReadyPiece(file, body, 8192, 256, 4 * 8192, 4), 21u);
}

TEST_F(MP3HTTPFile, AskingAfterTheDataCameIsAnsweredAtOnce)
{
    // The piece that satisfies the rule may come between the reader's "empty?" and its
    // request: the request itself must then answer. ("buffer.dat" is not shared: one
    // file at a time.)
    std::vector<BYTE> body = Stream(10000);
    std::vector<BYTE> got(10000);
    {
        CMP3HTTPFile file;
        ASSERT_EQ(file.CreateBufferFile(), 0u);
        ASSERT_EQ(file.Begin(10000, 200), 0);
        ASSERT_EQ(file.Append(body.data(), 5000), 0);
        ASSERT_EQ(file.Append(body.data() + 5000, 5000), 0);
        EXPECT_FALSE(IsSignalled(file.GetReadyEvent()));
        file.RequestReady();
        EXPECT_TRUE(IsSignalled(file.GetReadyEvent()));
        EXPECT_FALSE(file.IsReadyRequested());
    }
    {
        // With everything read there is nothing to be told about yet.
        CMP3HTTPFile file;
        ASSERT_EQ(file.CreateBufferFile(), 0u);
        ASSERT_EQ(file.Begin(10000, 200), 0);
        ASSERT_EQ(file.Append(body.data(), 5000), 0);
        EXPECT_EQ(file.Read(got.data(), 10000), 5000u);
        file.RequestReady();
        EXPECT_FALSE(IsSignalled(file.GetReadyEvent()));
        EXPECT_TRUE(file.IsReadyRequested());
    }
    {
        // A reader that waits at the start of an empty body hears of its end.
        CMP3HTTPFile file;
        ASSERT_EQ(file.CreateBufferFile(), 0u);
        file.RequestReady();
        ASSERT_EQ(file.Begin(0, 200), 0);
        EXPECT_TRUE(IsSignalled(file.GetReadyEvent()));
        EXPECT_TRUE(file.IsAtEnd());
    }
}

TEST_F(MP3HTTPFile, AHeldFileLetsTheReaderStartOnlyThroughTheRule)
{
    // The first piece may come before the sound core first looks: held, the file looks
    // empty to it until the rule lets it go, however much is there.
    std::vector<BYTE> body = Stream(48000); // 3 s at 16000 B/s
    std::vector<BYTE> got(48000);
    CMP3HTTPFile file;
    ASSERT_EQ(file.CreateBufferFile(), 0u);
    file.HoldUntilStart();
    ASSERT_EQ(file.Begin(48000, 200), 0);
    ASSERT_EQ(file.Append(body.data(), 4096), 0);
    EXPECT_TRUE(file.IsEmpty());
    // One piece gives no rate: 10000 s to download against 3 to play.
    file.RequestReady();
    EXPECT_FALSE(IsSignalled(file.GetReadyEvent()));
    EXPECT_TRUE(file.IsEmpty());
    // 4096 bytes in 1 ms: the window's mean is 1024000 B/s, the rest takes no time.
    AdvanceClock(1);
    ASSERT_EQ(file.Append(body.data() + 4096, 4096), 0);
    EXPECT_TRUE(IsSignalled(file.GetReadyEvent()));
    EXPECT_FALSE(file.IsEmpty());
    EXPECT_EQ(file.Read(got.data(), 48000), 8192u);
    // Let go once, it is an ordinary file again: a reader that caught up waits, and new
    // bytes are there to be read.
    EXPECT_TRUE(file.IsEmpty());
    ASSERT_EQ(file.Append(body.data() + 8192, 4096), 0);
    EXPECT_FALSE(file.IsEmpty());
}

TEST_F(MP3HTTPFile, AFailedSeekOrWriteRefusesThePieceWithItsLine)
{
    std::vector<BYTE> body = Stream(16384);
    {
        DebugCapture log;
        CMP3HTTPFile file;
        ASSERT_EQ(file.CreateBufferFile(), 0u);
        ASSERT_EQ(file.Begin(16384, 200), 0);
        ASSERT_EQ(file.Append(body.data(), 100), 0);
        file.Free();
        EXPECT_EQ(file.Append(body.data() + 100, 100), -1);
        EXPECT_EQ(file.GetLength(), 100);
        EXPECT_TRUE(log.Contains("[VIREKO] CMP3HTTPFile::AppendData(0) error: -1, LastError: 6, m_WritePos: 100\n"))
            << log.Text();
    }
    {
        // A file size limit cuts the write short.
        DebugCapture log;
        CMP3HTTPFile file;
        ASSERT_EQ(file.CreateBufferFile(), 0u);
        ASSERT_EQ(file.Begin(16384, 200), 0);
        ASSERT_EQ(file.Append(body.data(), 4000), 0);
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old {};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit limit = old;
        limit.rlim_cur = 10000;
        setrlimit(RLIMIT_FSIZE, &limit);
        int32_t result = file.Append(body.data() + 4000, 8000);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(file.GetLength(), 4000);
        EXPECT_TRUE(log.Contains("[VIREKO] CMP3HTTPFile::AppendData(1) error: 0, LastError: 31, size: 8000, wrsize: 6000\n"))
            << log.Text();
    }
}

} // namespace
