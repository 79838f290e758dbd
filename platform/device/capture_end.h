#pragma once
// Inside the platform layer: the end of what the microphones' device count keeps running
// (platform/audio's capture devices through SDL), for the platform's end.

namespace platform::capture {

// Lets go of SDL's audio, which counting the capture devices keeps up, and of the threads
// SDL's driver runs for it. A count after this keeps nothing.
void EndCaptureCount();

} // namespace platform::capture
