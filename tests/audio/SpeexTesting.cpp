/*
 * Runs sox and libspeex to give Speex tests their input sound, their expected frames and a decoded
 * result to measure. PCM bytes from sox go into ReferenceFrames for the expected packets, while an
 * encoded stream goes through SplitFrames into DecodeWithLibspeex. AsSamples brings the input PCM
 * into the same form as the decoded samples, so the frequency and loudness measures work on both.
 * No state outlives a call, and problems are reported as gtest expectations, so a helper still
 * returns what it has.
 */
#include "tests/audio/SpeexTesting.h"

#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <speex/speex.h>

#include <cmath>
#include <cstring>

using testsupport::Quote;
using testsupport::RunCommand;

Bytes SoxPcm(const std::string& synth)
{
    auto result = RunCommand("sox -n -r 8000 -c 1 -b 16 -e signed -L -t raw - synth " + synth + " 2>/dev/null");
    EXPECT_EQ(result.nStatus, 0) << synth;
    return Bytes(result.out.begin(), result.out.end());
}

Bytes SoxRawSamples(const std::string& path)
{
    auto result = RunCommand("sox " + Quote(path) + " -e signed -b 16 -L -t raw - 2>/dev/null");
    EXPECT_EQ(result.nStatus, 0) << path;
    return Bytes(result.out.begin(), result.out.end());
}

std::vector<Bytes> ReferenceFrames(const Bytes& pcm)
{
    void* pState = speex_encoder_init(speex_lib_get_mode(SPEEX_MODEID_NB));
    spx_int32_t vbr = 0, quality = 8, complexity = 1, highpass = 1;
    speex_encoder_ctl(pState, SPEEX_SET_VBR, &vbr);
    speex_encoder_ctl(pState, SPEEX_SET_QUALITY, &quality);
    speex_encoder_ctl(pState, SPEEX_SET_COMPLEXITY, &complexity);
    speex_encoder_ctl(pState, SPEEX_SET_HIGHPASS, &highpass);
    SpeexBits bits;
    speex_bits_init(&bits);
    std::vector<Bytes> frames;
    // A frame is 160 samples of two bytes, 20 ms at 8000 Hz. A shorter tail is dropped: 700 bytes
    // give two frames and leave 60 unused.
    for (size_t nPos = 0; nPos + 320 <= pcm.size(); nPos += 320) {
        spx_int16_t samples[160];
        std::memcpy(samples, pcm.data() + nPos, 320);
        // Emptying the bits makes each packet hold one frame, while the encoder state carries on
        // from frame to frame.
        speex_bits_reset(&bits);
        speex_encode_int(pState, samples, &bits);
        char out[200];
        int n = speex_bits_write(&bits, out, 200);
        frames.emplace_back(out, out + n);
    }
    speex_bits_destroy(&bits);
    speex_encoder_destroy(pState);
    return frames;
}

std::vector<Bytes> SplitFrames(const Bytes& stream)
{
    std::vector<Bytes> frames;
    size_t nPos = 0;
    while (nPos + 2 <= stream.size()) {
        size_t n = (static_cast<size_t>(stream[nPos]) << 8) | stream[nPos + 1];
        EXPECT_LE(n, 200u);
        EXPECT_LE(nPos + 2 + n, stream.size());
        // The expectations above do not stop the function, so this break keeps the copy inside the
        // stream. nPos then stays short of the end and the last check fails too.
        if (nPos + 2 + n > stream.size())
            break;
        frames.emplace_back(stream.begin() + static_cast<long>(nPos + 2), stream.begin() + static_cast<long>(nPos + 2 + n));
        nPos += 2 + n;
    }
    EXPECT_EQ(nPos, stream.size());
    return frames;
}

std::vector<int16_t> DecodeWithLibspeex(const std::vector<Bytes>& frames)
{
    void* pState = speex_decoder_init(speex_lib_get_mode(SPEEX_MODEID_NB));
    SpeexBits bits;
    speex_bits_init(&bits);
    std::vector<int16_t> samples;
    for (const Bytes& frame : frames) {
        speex_bits_read_from(&bits, reinterpret_cast<const char*>(frame.data()), static_cast<int>(frame.size()));
        spx_int16_t out[160];
        EXPECT_EQ(speex_decode_int(pState, &bits, out), 0);
        // Every bit of the frame belongs to it.
        EXPECT_LT(speex_bits_remaining(&bits), 8);
        samples.insert(samples.end(), out, out + 160);
    }
    speex_bits_destroy(&bits);
    speex_decoder_destroy(pState);
    return samples;
}

double ZeroCrossingFrequency(const std::vector<int16_t>& samples, size_t nSkip)
{
    int nCrossings = 0;
    for (size_t i = nSkip + 1; i < samples.size(); ++i)
        if ((samples[i - 1] < 0) != (samples[i] < 0))
            ++nCrossings;
    // A cycle crosses zero twice: 880 crossings over 8000 intervals, one second, give 440 Hz. At
    // least two samples are needed from nSkip on.
    return nCrossings / 2.0 / ((samples.size() - nSkip - 1) / 8000.0);
}

double Rms(const std::vector<int16_t>& samples, size_t nSkip)
{
    double sum = 0;
    for (size_t i = nSkip; i < samples.size(); ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>(samples.size() - nSkip));
}

std::vector<int16_t> AsSamples(const Bytes& pcm)
{
    // An odd last byte is dropped.
    std::vector<int16_t> samples(pcm.size() / 2);
    std::memcpy(samples.data(), pcm.data(), samples.size() * 2);
    return samples;
}
