#pragma once
// For the tests of the view parts and holders: the toolkit's shell that also stands in for
// the application object's actions (recording each call), a solid picture under every
// image id the parts name, and the strings they show.

#include "controls/FocusLooks.h"
#include "shell/AppActions.h"
#include "tests/controls/ToolkitTesting.h"

namespace screenstest {

using namespace toolkittest;

// The empty picture of image id 0.
class CEmptyPictureSource : public CImageSourceBase {
public:
    void Load(CRefPtr<CBitmap>& out) override { out = new CBitmap; }
};

// The shell with the application's actions, each call counted.
class CActionShell : public CWindowShell, public CAppActions {
public:
    void GoBackOrCancelSearch() override { ++m_nGoBacks; }
    int m_nGoBacks { 0 };
};

// The colour of image id n in these tests: a colour of its own for each id.
constexpr uint32_t ColourOf(int32_t nId) { return 0xff000000u | (static_cast<uint32_t>(nId) * 0x9e3779u & 0xffffffu); }

// Every image id 1 to 389 and each of our own (400 on) as a 16 by 16 picture of its own
// colour, id 0 empty.
inline void RegisterColouredImages()
{
    RegisterImageSource(0, new CEmptyPictureSource);
    for (int32_t nId = 1; nId <= 389; ++nId)
        RegisterSolidImage(nId, 16, 16, ColourOf(nId));
    for (int32_t nId = FIRST_OWN_IMAGE_ID; nId <= LAST_OWN_IMAGE_ID; ++nId)
        RegisterSolidImage(nId, 16, 16, ColourOf(nId));
}

// The coloured images and the strings 0 (empty) to 3.
class ScreensTest : public ToolkitTest {
protected:
    explicit ScreensTest(const char* pszScreenSize = "480x800")
        : ToolkitTest(pszScreenSize)
    {
    }
    void SetUp() override
    {
        ToolkitTest::SetUp();
        RegisterColouredImages();
        RegisterStringSource(0, new CTextSource(u""));
        RegisterStringSource(1, new CTextSource(u"Results"));
        RegisterStringSource(2, new CTextSource(u"Language"));
    }
    CWindowShell* MakeShell() override { return new CActionShell; }
    CActionShell& ActionShell() { return static_cast<CActionShell&>(Shell()); }
    // The screen shows image n there.
    static bool Shows(int x, int y, int32_t nId) { return pt::ScreenPixel(x, y) == Rgb565(ColourOf(nId)); }
};

} // namespace screenstest
