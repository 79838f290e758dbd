#include "audio/MP3Header.h"

#include "tests/audio/AudioTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(MP3Header, ByteRateIsTheTrueRateOfTheFirstHeader)
{
    struct Case {
        const char* name;
        BYTE header[4];
        DWORD expected;
    } cases[] = {
        { "MPEG 1 layer III 128 kbit/s", { 0xFF, 0xFB, 0x90, 0x44 }, 16000 },
        { "MPEG 1 layer III 320 kbit/s", { 0xFF, 0xFA, 0xE0, 0x00 }, 40000 },
        { "MPEG 2 layer III 64 kbit/s", { 0xFF, 0xF3, 0x80, 0xC4 }, 8000 },
        { "MPEG 2.5 layer III 8 kbit/s", { 0xFF, 0xE3, 0x10, 0xC0 }, 1000 },
        { "MPEG 1 layer II 160 kbit/s", { 0xFF, 0xFD, 0x90, 0x00 }, 20000 },
        { "MPEG 1 layer I 288 kbit/s", { 0xFF, 0xFF, 0x90, 0x00 }, 36000 },
        { "MPEG 2 layer I 144 kbit/s", { 0xFF, 0xF7, 0x90, 0x00 }, 18000 },
        { "free format", { 0xFF, 0xFB, 0x00, 0x44 }, 1024 },
        { "forbidden index", { 0xFF, 0xFB, 0xF0, 0x44 }, 1024 },
        { "reserved layer", { 0xFF, 0xF9, 0x90, 0x44 }, 1024 },
        { "reserved version", { 0xFF, 0xEB, 0x90, 0x44 }, 1024 },
        { "no sync", { 0xFF, 0xDF, 0x90, 0x44 }, 1024 },
        { "an ID3 tag", { 'I', 'D', '3', 0x03 }, 1024 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MP3ByteRate(c.header, 4), c.expected);
    }
    EXPECT_EQ(MP3ByteRate(cases[0].header, 3), 1024u);
}

TEST(MP3Header, TagSizeComesFromTheSyncSafeHeader)
{
    const BYTE tag[10] = { 'I', 'D', '3', 3, 0, 0, 0x00, 0x00, 0x5E, 0x58 };
    EXPECT_EQ(MP3TagSize(tag, 10), 10u + (0x5E << 7) + 0x58);
    const BYTE footer[10] = { 'I', 'D', '3', 4, 0, 0x10, 0x01, 0x00, 0x00, 0x00 };
    EXPECT_EQ(MP3TagSize(footer, 10), 10u + (1u << 21) + 10u);
    const BYTE notSyncSafe[10] = { 'I', 'D', '3', 3, 0, 0, 0x00, 0x80, 0x00, 0x00 };
    EXPECT_EQ(MP3TagSize(notSyncSafe, 10), 0u);
    const BYTE badVersion[10] = { 'I', 'D', '3', 0xFF, 0, 0, 0, 0, 0, 1 };
    EXPECT_EQ(MP3TagSize(badVersion, 10), 0u);
    EXPECT_EQ(MP3TagSize(tag, 9), 0u);
    const BYTE frame[10] = { 0xFF, 0xFB, 0x90, 0x44 };
    EXPECT_EQ(MP3TagSize(frame, 10), 0u);
}

TEST(MP3Header, DurationsFromTheByteRateMatchTheTones)
{
    // size / rate against the length sox gave the tone; lame's Info and Xing frames carry
    // the counts that constant and variable streams need.
    struct Case {
        const char* file;
        double seconds;
    } cases[] = {
        { "cbr_44s.mp3", 3.0 }, { "cbr_22m_bare.mp3", 3.0 }, { "vbr_44m.mp3", 2.0 },
        { "id3_44s.mp3", 3.0 }, { "hide_44s.mp3", 3.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto data = ReadFixture(c.file);
        ASSERT_GT(data.size(), 1000u);
        DWORD tag = MP3TagSize(data.data(), static_cast<DWORD>(data.size()));
        DWORD rate = MP3ByteRate(data.data() + tag, static_cast<DWORD>(data.size() - tag));
        double duration = static_cast<double>(data.size() - tag) / rate;
        EXPECT_NEAR(duration, c.seconds, c.seconds * 0.04) << "rate " << rate;
    }
}

TEST(MP3Header, TheFirstFreeFormatFrameAndItsRateAreThoseLameWrote)
{
    for (const CFreeFormatFixture& f : FREE_FORMAT_FIXTURES) {
        SCOPED_TRACE(f.name);
        auto data = ReadFixture((std::string(f.name) + ".mp3").c_str());
        DWORD tag = MP3TagSize(data.data(), static_cast<DWORD>(data.size()));
        const BYTE* pAudio = data.data() + tag;
        DWORD nAudio = static_cast<DWORD>(data.size()) - tag;
        MP3FirstFrame first = MP3FindFirstFrame(pAudio, nAudio, true);
        EXPECT_EQ(tag + first.nOffset, f.firstFrame);
        EXPECT_EQ(first.nByteRate, f.kbits * 1000 / 8);

        // While the bytes end before the third header, with more to come, the frame is not
        // known, and the search goes on no further than where it begins.
        DWORD frame = f.kbits * 1000 * (f.samplesPerFrame / 8) / f.sampleRate;
        DWORD before = f.firstFrame - tag;
        for (DWORD cut = 0; cut < before + 2 * frame; cut += 97) {
            MP3FirstFrame part = MP3FindFirstFrame(pAudio, cut, false);
            ASSERT_EQ(part.nByteRate, 0u) << cut;
            ASSERT_LE(part.nOffset, before) << cut;
        }
    }
}

TEST(MP3Header, AFrameFoundBehindJunkIsOneThatTheNextFollows)
{
    // MPEG 1 layer III at 44100 Hz: 128 kbit/s frames are 417 bytes, 418 with padding.
    const BYTE frame128[4] = { 0xFF, 0xFB, 0x90, 0x44 };
    const BYTE padded128[4] = { 0xFF, 0xFB, 0x92, 0x44 };
    auto put = [](std::vector<BYTE>& bytes, size_t at, const BYTE* pHeader) {
        std::copy(pHeader, pHeader + 4, bytes.begin() + at);
    };
    std::vector<BYTE> stream(3000, 0);
    // A header in the junk that no frame follows, then two frames, the first padded.
    put(stream, 100, frame128);
    put(stream, 1000, padded128);
    put(stream, 1418, frame128);
    MP3FirstFrame first = MP3FindFirstFrame(stream.data(), static_cast<DWORD>(stream.size()), true);
    EXPECT_EQ(first.nOffset, 1000u);
    EXPECT_EQ(first.nByteRate, 16000u);
    // Until the next header is in, it is not known.
    first = MP3FindFirstFrame(stream.data(), 1420, false);
    EXPECT_EQ(first.nOffset, 1000u);
    EXPECT_EQ(first.nByteRate, 0u);
    // A stream of junk alone: the search goes on with the last three bytes, or ends.
    std::vector<BYTE> junk(500, 0x55);
    junk[499] = 0xFF;
    EXPECT_EQ(MP3FindFirstFrame(junk.data(), 500, false).nOffset, 497u);
    EXPECT_EQ(MP3FindFirstFrame(junk.data(), 500, true).nOffset, 500u);
    EXPECT_EQ(MP3FindFirstFrame(junk.data(), 500, true).nByteRate, 0u);
}

} // namespace
