/*
 * Checks the WAV writer and reader against sox, an independent implementation, and against files
 * built byte by byte. In one direction the writer's output is read by sox, in the other sox makes
 * a tone and the reader must return the same samples. The small helpers put together RIFF chunks,
 * including ones whose stated size is false, for the damaged and unsupported files.
 */
#include "platform/backends/file/wav_file.h"

#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cstring>

using testsupport::Quote;
using testsupport::RunCommand;

namespace {

// Has sox strip the header and print the bare samples to standard output. Its messages are
// discarded so that they cannot mix with the binary data.
std::vector<unsigned char> SoxRaw(const std::string& path)
{
    auto result = RunCommand("sox " + Quote(path) + " -t raw - 2>/dev/null");
    EXPECT_EQ(result.nStatus, 0);
    return std::vector<unsigned char>(result.out.begin(), result.out.end());
}

// Low byte first, as RIFF requires, whatever the machine's own order: 22050, or 0x5622, becomes 22
// 56 00 00.
void PutLE32(std::vector<unsigned char>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<unsigned char>(x >> (8 * i)));
}
void PutLE16(std::vector<unsigned char>& v, uint16_t x)
{
    v.push_back(static_cast<unsigned char>(x));
    v.push_back(static_cast<unsigned char>(x >> 8));
}
// The stated size is separate from the body, so a test can write a false one. Padding follows the
// real body length and is not counted in the size: a 3-byte body takes 4 + 4 + 3 + 1 = 12 bytes.
void PutChunk(std::vector<unsigned char>& v, const char* id, const std::vector<unsigned char>& body, uint32_t size)
{
    v.insert(v.end(), id, id + 4);
    PutLE32(v, size);
    v.insert(v.end(), body.begin(), body.end());
    if (body.size() & 1)
        v.push_back(0);
}
// Builds the 16-byte PCM form. Mono, 8000 Hz, 16 bits gives a byte rate of 16000 and an alignment
// of 2.
std::vector<unsigned char> FormatChunk(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
{
    std::vector<unsigned char> f;
    PutLE16(f, tag);
    PutLE16(f, channels);
    PutLE32(f, rate);
    PutLE32(f, rate * channels * bits / 8);
    PutLE16(f, static_cast<uint16_t>(channels * bits / 8));
    PutLE16(f, bits);
    return f;
}

TEST(WavFile, WriterOutputIsWhatSoxReadsBack)
{
    std::string path = testsupport::ScratchDir() + "/out.wav";
    std::vector<unsigned char> samples;
    // The values run from -20000 to 90963 and the cast wraps them to 16 bits, so the samples cover
    // both signs.
    for (int i = 0; i < 3000; ++i)
        PutLE16(samples, static_cast<uint16_t>(i * 37 - 20000));
    platform::wav::Writer writer;
    ASSERT_TRUE(writer.Open(path, { 2, 22050, 16 }));
    // Two writes of unequal size, 1000 and 5000 bytes, must end up as one continuous run of
    // samples.
    ASSERT_TRUE(writer.Write(samples.data(), 1000));
    ASSERT_TRUE(writer.Write(samples.data() + 1000, samples.size() - 1000));
    // The file is closed before sox reads it, so the sizes in the header are final by then.
    ASSERT_TRUE(writer.Close());

    std::string info;
    for (const char* option : { "-r", "-c", "-b", "-s" })
        info += RunCommand(std::string("soxi ") + option + " " + Quote(path) + " 2>&1").out;
    // 6000 bytes at 4 bytes per stereo frame make 1500 samples per channel, the last number soxi
    // prints.
    EXPECT_EQ(info, "22050\n2\n16\n1500\n");
    EXPECT_EQ(SoxRaw(path), samples);
}

TEST(WavFile, ReaderGivesTheSamplesSoxWrote)
{
    std::string dir = testsupport::ScratchDir();
    struct Case {
        const char* args;
        WORD channels;
        DWORD rate;
        WORD bits;
    } cases[] = {
        { "-r 8000 -c 1 -b 16", 1, 8000, 16 },
        { "-r 44100 -c 2 -b 16", 2, 44100, 16 },
        { "-r 11025 -c 1 -b 8", 1, 11025, 8 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string path = dir + "/tone.wav";
        ASSERT_EQ(RunCommand(std::string("sox -n ") + c.args + " " + Quote(path) + " synth 0.25 sine 440").nStatus, 0);
        platform::wav::Reader reader;
        ASSERT_TRUE(reader.Open(path)) << reader.Error();
        EXPECT_EQ(reader.GetFormat().nChannels, c.channels);
        EXPECT_EQ(reader.GetFormat().nSamplesPerSec, c.rate);
        EXPECT_EQ(reader.GetFormat().nBitsPerSample, c.bits);
        std::vector<unsigned char> got(reader.DataSize());
        ASSERT_EQ(reader.Read(got.data(), got.size()), got.size());
        // Everything has been read, so one more byte gives 0 rather than an error or old data.
        EXPECT_EQ(reader.Read(got.data(), 1), 0u);
        EXPECT_EQ(got, SoxRaw(path));
        // Rewinding must lead back to the first sample, not to the start of the file, where the
        // bytes would be the RIFF header.
        ASSERT_TRUE(reader.Rewind());
        unsigned char first[4];
        ASSERT_EQ(reader.Read(first, 4), 4u);
        EXPECT_EQ(std::memcmp(first, got.data(), 4), 0);
    }
}

TEST(WavFile, ReaderSkipsOtherChunksAndTrustsTheFileOverACutDataSize)
{
    std::string path = testsupport::ScratchDir() + "/odd.wav";
    std::vector<unsigned char> body = { 'W', 'A', 'V', 'E' };
    PutChunk(body, "LIST", { 'a', 'b', 'c' }, 3); // odd size, padded
    PutChunk(body, "fmt ", FormatChunk(1, 1, 8000, 16), 16);
    std::vector<unsigned char> data = { 1, 2, 3, 4, 5, 6, 7 };
    PutChunk(body, "data", data, 0xFFFFFFFFu); // a writer that never finished
    std::vector<unsigned char> file = { 'R', 'I', 'F', 'F' };
    // Taken before the last byte is removed: the header says 4 + 12 + 24 + 16 = 56 bytes, while 55
    // follow.
    PutLE32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    file.pop_back(); // the pad byte of the odd data is missing too
    ASSERT_TRUE(testsupport::WriteFileBytes(path, file.data(), file.size()));

    platform::wav::Reader reader;
    ASSERT_TRUE(reader.Open(path)) << reader.Error();
    // Seven bytes are left in the file whatever the chunk claims; at 2 bytes a sample, 6 are
    // usable.
    EXPECT_EQ(reader.DataSize(), 6u); // whole samples only
    unsigned char got[8];
    // Asks for 8 bytes to show that the read stops at the usable 6.
    EXPECT_EQ(reader.Read(got, sizeof(got)), 6u);
    EXPECT_EQ(std::memcmp(got, data.data(), 6), 0);
}

TEST(WavFile, ReaderRefusesWhatItCannotPlay)
{
    std::string dir = testsupport::ScratchDir();
    // The RIFF size counts the WAVE tag as well as the chunks, hence the 4 added.
    auto riff = [](std::vector<unsigned char> chunks) {
        std::vector<unsigned char> file = { 'R', 'I', 'F', 'F' };
        PutLE32(file, static_cast<uint32_t>(chunks.size() + 4));
        file.insert(file.end(), { 'W', 'A', 'V', 'E' });
        file.insert(file.end(), chunks.begin(), chunks.end());
        return file;
    };
    // Each file has its own reason to be refused. The 24-bit one, for example, has matching rate
    // and alignment fields and one whole 3-byte sample, so only the depth is at fault.
    std::vector<unsigned char> fmt24, fmtAlaw, noData, dataFirst, shortFmt;
    PutChunk(fmt24, "fmt ", FormatChunk(1, 1, 8000, 24), 16);
    PutChunk(fmt24, "data", { 0, 0, 0 }, 3);
    PutChunk(fmtAlaw, "fmt ", FormatChunk(6, 1, 8000, 8), 16);
    PutChunk(fmtAlaw, "data", { 0, 0 }, 2);
    PutChunk(noData, "fmt ", FormatChunk(1, 1, 8000, 16), 16);
    PutChunk(dataFirst, "data", { 0, 0 }, 2);
    PutChunk(shortFmt, "fmt ", { 1, 0, 1, 0 }, 4);
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* error;
    } cases[] = {
        { "text", { 'h', 'e', 'l', 'l', 'o' }, "not a RIFF WAVE" },
        { "24-bit", riff(fmt24), "unsupported" },
        { "a-law", riff(fmtAlaw), "not PCM" },
        { "no data", riff(noData), "no data chunk" },
        { "data first", riff(dataFirst), "data before" },
        { "short format", riff(shortFmt), "too short" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir + "/bad.wav";
        ASSERT_TRUE(testsupport::WriteFileBytes(path, c.bytes.data(), c.bytes.size()));
        platform::wav::Reader reader;
        EXPECT_FALSE(reader.Open(path));
        // Looks for part of the message only, so the rest of its wording can change without
        // breaking the test.
        EXPECT_NE(reader.Error().find(c.error), std::string::npos) << reader.Error();
        // A failed Open must leave the reader closed, even when it had already read part of the
        // file.
        EXPECT_FALSE(reader.IsOpen());
    }
    platform::wav::Reader reader;
    EXPECT_FALSE(reader.Open(dir + "/missing.wav"));
    EXPECT_NE(reader.Error().find("cannot open"), std::string::npos);
}

} // namespace
