#include "audio/SpeexEncoder.h"

#include "audio/AudioBuffer.h"
#include "platform/kernel/kernel.h"
#include "tests/audio/SpeexTesting.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <ogg/ogg.h>
#include <speex/speex.h>
#include <speex/speex_header.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using testsupport::Quote;
using testsupport::RunCommand;

namespace {

// Puts the PCM at the start of the shared buffer, as the recorder captures it, and runs it
// through the encoder in slices; answers the encoded stream.
Bytes EncodeInSlices(CAudioBuffer& buffer, const Bytes& pcm, DWORD nSlice = 2000)
{
    std::memcpy(buffer.GetData(), pcm.data(), pcm.size());
    CSpeexEncoder encoder;
    encoder.Start(buffer.GetData(), buffer.GetSize());
    for (size_t nFed = 0; nFed < pcm.size(); nFed += nSlice) {
        DWORD n = static_cast<DWORD>(std::min<size_t>(nSlice, pcm.size() - nFed));
        encoder.Feed(n);
        EXPECT_EQ(WaitForSingleObject(encoder.GetSliceDoneEvent(), 10000), WAIT_OBJECT_0);
    }
    DWORD nEncoded = encoder.GetEncodedSize();
    encoder.Stop();
    return Bytes(buffer.GetData(), buffer.GetData() + nEncoded);
}

uint32_t Le32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// Wraps frames in an Ogg Speex file with a standard header of the test's own, one frame
// per packet, for Debian's speexdec.
void WriteOggSpeex(const std::string& path, const std::vector<Bytes>& frames)
{
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x5eed);
    std::string file;
    auto flush = [&](bool bAll) {
        ogg_page page;
        while (bAll ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
            file.append(reinterpret_cast<char*>(page.header), static_cast<size_t>(page.header_len));
            file.append(reinterpret_cast<char*>(page.body), static_cast<size_t>(page.body_len));
        }
    };
    SpeexHeader header;
    speex_init_header(&header, 8000, 1, speex_lib_get_mode(SPEEX_MODEID_NB));
    header.frames_per_packet = 1;
    int nHeaderSize = 0;
    char* pHeader = speex_header_to_packet(&header, &nHeaderSize);
    ogg_packet packet {};
    packet.packet = reinterpret_cast<unsigned char*>(pHeader);
    packet.bytes = nHeaderSize;
    packet.b_o_s = 1;
    ogg_stream_packetin(&stream, &packet);
    flush(true);
    speex_header_free(pHeader);

    unsigned char comments[8] = { 0, 0, 0, 0, 0, 0, 0, 0 }; // no vendor, no comments
    packet = {};
    packet.packet = comments;
    packet.bytes = sizeof(comments);
    packet.packetno = 1;
    ogg_stream_packetin(&stream, &packet);
    flush(true);

    for (size_t i = 0; i < frames.size(); ++i) {
        packet = {};
        packet.packet = const_cast<unsigned char*>(frames[i].data());
        packet.bytes = static_cast<long>(frames[i].size());
        packet.granulepos = static_cast<ogg_int64_t>((i + 1) * 160);
        packet.packetno = static_cast<ogg_int64_t>(i + 2);
        packet.e_o_s = i + 1 == frames.size();
        ogg_stream_packetin(&stream, &packet);
        flush(false);
    }
    flush(true);
    ogg_stream_clear(&stream);
    ASSERT_TRUE(testsupport::WriteFileBytes(path, file.data(), file.size()));
}

class SpeexEncoderTest : public ::testing::Test {
protected:
    void SetUp() override { m_buffer.Allocate(); }
    CAudioBuffer m_buffer;
};

} // namespace

TEST(SpeexUploadBody, HeaderIsTheFixedRecord)
{
    const BYTE* p = CSpeexEncoder::GetHeader();
    EXPECT_EQ(std::memcmp(p, "Speex   ", 8), 0);
    const char version[20] = "1.2beta3";
    EXPECT_EQ(std::memcmp(p + 8, version, 20), 0);
    struct Field {
        size_t nOffset;
        uint32_t nValue;
    };
    const Field fields[] = {
        { 28, 1 }, { 32, 80 }, { 36, 8000 }, { 40, 0 }, { 44, 4 }, { 48, 1 }, { 52, 0xFFFFFFFFu },
        { 56, 160 }, { 60, 0 }, { 64, 0 }, { 68, 0 }, { 72, 0 }, { 76, 0 },
    };
    for (const Field& field : fields)
        EXPECT_EQ(Le32(p + field.nOffset), field.nValue) << "offset " << field.nOffset;
    EXPECT_EQ(SPEEX_HEADER_SIZE, 80u);
    // The same bytes, spelled out.
    const Bytes expected = {
        0x53, 0x70, 0x65, 0x65, 0x78, 0x20, 0x20, 0x20, 0x31, 0x2e, 0x32, 0x62, 0x65, 0x74, 0x61, 0x33,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 80, 0, 0, 0, 0x40, 0x1f, 0, 0,
        0, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0xa0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    };
    EXPECT_EQ(Bytes(p, p + 80), expected);
}

TEST_F(SpeexEncoderTest, SlicesCarryTheirRemainderAndFramesAreLengthPrefixed)
{
    Bytes pcm = SoxPcm("0.5 sine 440 gain -6");
    ASSERT_EQ(pcm.size(), 8000u);
    std::memcpy(m_buffer.GetData(), pcm.data(), pcm.size());
    CSpeexEncoder encoder;
    encoder.Start(m_buffer.GetData(), m_buffer.GetSize());
    HANDLE hDone = encoder.GetSliceDoneEvent();
    // The thread's start-up signal is not a slice.
    EXPECT_EQ(WaitForSingleObject(hDone, 0), WAIT_TIMEOUT);

    // At quality 8 every narrowband frame is 300 bits: 38 bytes after its length 00 26.
    struct Step {
        DWORD nFeed;
        DWORD nEncodedAfter;
    };
    const Step steps[] = {
        { 2000, 6 * 40 },  // 6 frames, 80 bytes carried
        { 2000, 12 * 40 }, // 6 frames, 160 carried: 4000 bytes leave 160 unencoded
        { 100, 12 * 40 },  // 260 carried
        { 60, 13 * 40 },   // exactly one more frame
        { 0, 13 * 40 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.nFeed);
        encoder.Feed(step.nFeed);
        ASSERT_EQ(WaitForSingleObject(hDone, 10000), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(hDone, 0), WAIT_TIMEOUT);
        EXPECT_EQ(encoder.GetEncodedSize(), step.nEncodedAfter);
    }
    DWORD nEncoded = encoder.GetEncodedSize();
    Bytes stream(m_buffer.GetData(), m_buffer.GetData() + nEncoded);
    for (size_t nPos = 0; nPos < stream.size(); nPos += 40) {
        EXPECT_EQ(stream[nPos], 0x00);
        EXPECT_EQ(stream[nPos + 1], 0x26);
    }
    // Frame for frame what libspeex makes of the same samples out of place: the in-place
    // writing never overtook the samples still to be read.
    auto frames = SplitFrames(stream);
    auto reference = ReferenceFrames(Bytes(pcm.begin(), pcm.begin() + 13 * 320));
    ASSERT_EQ(frames.size(), 13u);
    EXPECT_EQ(frames, reference);
    // What lies behind the frames is the PCM not yet reached.
    EXPECT_EQ(std::memcmp(m_buffer.GetData() + 13 * 320, pcm.data() + 13 * 320, pcm.size() - 13 * 320), 0);
    encoder.Stop();
    encoder.Stop();
}

TEST_F(SpeexEncoderTest, StartWaitsForTheThreadWithoutASpuriousSlice)
{
    // The thread runs at once and waits on slice ready itself: a start-up signal on that
    // event could be taken by the thread instead of Start, which then waited for ever.
    CSpeexEncoder encoder;
    encoder.Feed(320);
    EXPECT_EQ(encoder.GetEncodedSize(), 0u);
    EXPECT_EQ(encoder.PlaceTrailer(), nullptr);
    for (int i = 0; i < 300; ++i) {
        encoder.Start(m_buffer.GetData(), m_buffer.GetSize());
        EXPECT_EQ(encoder.GetEncodedSize(), 0u);
        encoder.Feed(320);
        ASSERT_EQ(WaitForSingleObject(encoder.GetSliceDoneEvent(), 10000), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(encoder.GetSliceDoneEvent(), 0), WAIT_TIMEOUT);
        EXPECT_EQ(encoder.GetEncodedSize(), 40u);
        if (i % 2)
            encoder.Stop(); // else the next Start stops it
    }
}

TEST_F(SpeexEncoderTest, CountedBodyEndsWithFortyZeroBytes)
{
    Bytes pcm = SoxPcm("0.25 sine 700");
    Bytes stream = EncodeInSlices(m_buffer, pcm);
    ASSERT_EQ(stream.size(), 12u * 40);

    // The body as the recorder sends it: header, the frames in one piece, then the trailer
    // laid over the buffer's start once the frames have gone.
    CSpeexEncoder encoder;
    encoder.Start(m_buffer.GetData(), m_buffer.GetSize());
    Bytes body(CSpeexEncoder::GetHeader(), CSpeexEncoder::GetHeader() + SPEEX_HEADER_SIZE);
    body.insert(body.end(), stream.begin(), stream.end());
    const BYTE* pTrailer = encoder.PlaceTrailer();
    EXPECT_EQ(pTrailer, m_buffer.GetData());
    body.insert(body.end(), pTrailer, pTrailer + SPEEX_TRAILER_SIZE);
    encoder.Stop();

    EXPECT_EQ(body.size(), CSpeexEncoder::GetCountedBodyLength(static_cast<DWORD>(stream.size())));
    EXPECT_EQ(body.size(), 80u + 480 + 40);
    EXPECT_EQ(Bytes(body.end() - 40, body.end()), Bytes(40, 0));
    EXPECT_EQ(SplitFrames(Bytes(body.begin() + 80, body.end() - 40)).size(), 12u);
}

TEST_F(SpeexEncoderTest, RoundTripThroughLibspeexKeepsDurationLoudnessAndPitch)
{
    // 1.01 s: 50 frames, and 160 samples short of a 51st that are not encoded.
    Bytes pcm = SoxPcm("1.01 sine 440 gain -6");
    ASSERT_EQ(pcm.size(), 16160u);
    auto frames = SplitFrames(EncodeInSlices(m_buffer, pcm));
    ASSERT_EQ(frames.size(), 50u);
    auto decoded = DecodeWithLibspeex(frames);
    ASSERT_EQ(decoded.size(), 8000u);

    auto input = AsSamples(pcm);
    input.resize(8000);
    // The decoder's delay and the high-pass filter settle within the first 40 ms.
    EXPECT_NEAR(ZeroCrossingFrequency(decoded, 320), 440.0, 4.0);
    double nLevel = 20 * std::log10(Rms(decoded, 320) / Rms(input, 320));
    EXPECT_NEAR(nLevel, 0.0, 2.0);
}

TEST_F(SpeexEncoderTest, RoundTripThroughSpeexdec)
{
    std::string dir = testsupport::ScratchDir();
    Bytes pcm = SoxPcm("2 sine 1000 gain -6");
    auto frames = SplitFrames(EncodeInSlices(m_buffer, pcm, 1760));
    ASSERT_EQ(frames.size(), 100u);
    WriteOggSpeex(dir + "/upload.spx", frames);
    auto result = RunCommand("speexdec " + Quote(dir + "/upload.spx") + " " + Quote(dir + "/decoded.wav") + " 2>&1");
    ASSERT_EQ(result.nStatus, 0) << result.out;

    auto info = RunCommand("soxi -r " + Quote(dir + "/decoded.wav") + "; soxi -c " + Quote(dir + "/decoded.wav") + "; soxi -s " + Quote(dir + "/decoded.wav"));
    EXPECT_EQ(info.out, "8000\n1\n16000\n") << info.out;
    auto decoded = AsSamples(SoxRawSamples(dir + "/decoded.wav"));
    ASSERT_EQ(decoded.size(), 16000u);
    EXPECT_NEAR(ZeroCrossingFrequency(decoded, 320), 1000.0, 4.0);
    EXPECT_NEAR(20 * std::log10(Rms(decoded, 320) / Rms(AsSamples(pcm), 320)), 0.0, 2.0);
}
