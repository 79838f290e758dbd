// The real window's size on a desktop: the screen's own, made smaller with its aspect kept
// where it would take more than nine tenths of the desktop's height or width.

#include "platform/backends/sdl/window_fit.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowFit, TheWindowTakesAtMostNineTenthsOfTheDesktopWithTheScreensAspect)
{
    struct Case {
        int nDesktopWidth, nDesktopHeight, nWidth, nHeight, nFitWidth, nFitHeight;
    };
    Case const cases[] = {
        { 1920, 1080, 480, 800, 480, 800 }, // it fits
        { 1366, 768, 800, 480, 800, 480 },
        { 1366, 768, 480, 800, 414, 691 },  // 691 = 768 * 9 / 10, 414 = 480 * 691 / 800
        { 1024, 600, 480, 800, 324, 540 },
        { 640, 480, 800, 480, 576, 345 },   // too high (720x432), then too wide
        { 500, 2000, 800, 480, 450, 270 },  // too wide only
        { 5, 5, 480, 800, 2, 4 },
        { 1, 1, 480, 800, 480, 800 },       // no room at all: left as it is
        { 0, 0, 480, 800, 480, 800 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nWidth << "x" << c.nHeight << " on " << c.nDesktopWidth << "x" << c.nDesktopHeight);
        int width = c.nWidth, height = c.nHeight;
        platform::display::FitToDesktop({ 0, 0, c.nDesktopWidth, c.nDesktopHeight }, width, height);
        EXPECT_EQ(width, c.nFitWidth);
        EXPECT_EQ(height, c.nFitHeight);
    }
}

} // namespace
