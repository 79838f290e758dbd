// The headless display: the screen surface is all there is; tests read it.

#include "platform/windows/display_backend.h"

namespace platform::display {

namespace {

class HeadlessBackend final : public DisplayBackend {
public:
    const char* ScreenShownBy() const override { return "headless"; }
    void Present(const Surface&) override { }
    bool IsInteractive() const override { return false; }
};

} // namespace

std::unique_ptr<DisplayBackend> CreateHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

} // namespace platform::display
