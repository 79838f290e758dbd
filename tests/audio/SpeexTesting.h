#pragma once
// What the Speex tests share: sox-made sound, libspeex itself as the reference encoder and
// as the decoder of uploaded frames, and measures to compare decoded sound with its input.

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// Raw signed 16-bit little-endian mono at 8000 Hz, made by sox from a synth effect.
Bytes SoxPcm(const std::string& synth);
// A sound file's samples as sox reads them: signed 16-bit little-endian.
Bytes SoxRawSamples(const std::string& path);
// The frames libspeex makes of the PCM with the upload's settings, one frame at a time,
// out of place.
std::vector<Bytes> ReferenceFrames(const Bytes& pcm);
// Splits an encoded stream at its big-endian length prefixes; fails the test when they do
// not tile it exactly.
std::vector<Bytes> SplitFrames(const Bytes& stream);
std::vector<int16_t> DecodeWithLibspeex(const std::vector<Bytes>& frames);
std::vector<int16_t> AsSamples(const Bytes& pcm);
// Measured from sample nSkip on, past the decoder's settling.
double ZeroCrossingFrequency(const std::vector<int16_t>& samples, size_t nSkip);
double Rms(const std::vector<int16_t>& samples, size_t nSkip);
