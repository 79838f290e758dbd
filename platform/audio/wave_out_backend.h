#pragma once
// Inside the platform layer: the speaker behind waveOut*. The driver (platform/audio/wave_out.cpp)
// keeps the queue of headers and the notices; a backend only takes bytes and tells how
// far playback has come. The driver calls a backend under its device lock only.

#include "platform/audio/wave.h"
#include "platform/core/types.h"

#include <memory>
#include <string>

namespace platform::wave {

class OutputBackend {
public:
    virtual ~OutputBackend() = default;

    // False when the speaker cannot take this format now; pError says why.
    virtual bool Open(const WAVEFORMATEX& format, std::string* pError) = 0;
    virtual void Submit(const BYTE* pData, size_t nBytes) = 0;
    // Bytes, of everything submitted since Open or the last Flush, that have played.
    virtual uint64_t Played() = 0;
    // How long the driver may wait before checking again whether nTarget bytes have
    // played; INFINITE while paused.
    virtual DWORD MillisecondsUntil(uint64_t nTarget) = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // Drops what has not played; Played() starts again from 0.
    virtual void Flush() = 0;
    // Low word left, high word right, 0xFFFF full.
    virtual void SetVolume(DWORD nVolume) = 0;
    virtual void Close() = 0;
};

// Writes what plays to a WAV file (an empty path discards it). In real time the bytes
// play at the format's rate by the layer's clock (the test clock when enabled); else at
// once.
std::unique_ptr<OutputBackend> MakeFileOutput(std::string path, bool bRealTime);
// The machine's default output device through SDL2.
std::unique_ptr<OutputBackend> MakeSdlOutput();
// Whether SDL2 has an audio driver that plays to a real device here.
bool SdlOutputAvailable();

} // namespace platform::wave
