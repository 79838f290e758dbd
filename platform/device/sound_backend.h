#pragma once
// Inside the platform layer: what plays a touch sound on the machine's speaker when the
// real window is shown.

#include <string>

namespace platform::sound {

// Plays the WAV file and returns at once; a sound still playing stops first. False when
// the file is not a WAV that SDL reads or no audio device opens.
bool PlayWavFile(const std::string& hostPath);
// Stops what plays, if anything.
void StopSound();
// Stops what plays and lets the audio device go, before the process ends.
void EndSound();

} // namespace platform::sound
