#pragma once
// For the galleries, which draw the toolkit's controls and the view parts with the
// program's own pictures (the built Vireko.res) and fonts for a person to look at: the
// four scenes (portrait and landscape, skins 0 and 1) and a test of one scene on a black
// view over the whole screen. Its tests need VIREKO_PROGRAM_OUTPUT_DIR.

#include "catalogue/VirekoImages.h"
#include "tests/controls/ToolkitTesting.h"

#include <string>

namespace toolkittest {

struct GalleryScene {
    const char* pszScreen;
    int32_t nSkin;
};

// "480x800-skin0", the scene in the names of the saved screens.
inline std::string NameOf(const GalleryScene& scene)
{
    return std::string(scene.pszScreen) + "-skin" + std::to_string(scene.nSkin);
}

// The four scenes, and their test names ("480x800_skin0").
inline auto GalleryScenes()
{
    return ::testing::Values(GalleryScene { "480x800", 0 }, GalleryScene { "800x480", 0 }, GalleryScene { "480x800", 1 },
        GalleryScene { "800x480", 1 });
}
inline std::string GallerySceneName(const ::testing::TestParamInfo<GalleryScene>& info)
{
    std::string name = NameOf(info.param);
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}

class GalleryTest : public ToolkitTest, public ::testing::WithParamInterface<GalleryScene> {
protected:
    static constexpr uint32_t kBlack = 0xff000000;

    GalleryTest()
        : ToolkitTest(GetParam().pszScreen)
    {
    }
    void SetUp() override
    {
        ToolkitTest::SetUp();
        pt::SetTestFont(false);
        m_device->SetProgramDir(VIREKO_PROGRAM_OUTPUT_DIR);
        RegisterImages();
        Shell().m_nSkinVariant = GetParam().nSkin;
        UpdateImageOrientation();
        RECT const rc = GetScreenRect();
        m_nWidth = RectWidth(rc);
        m_nHeight = RectHeight(rc);
        m_pView = MakeView(rc);
    }
    // The pixel is something other than the view's black.
    static bool Drawn(int x, int y) { return pt::ScreenPixel(x, y) != Rgb565(kBlack); }

    int32_t m_nWidth { 0 };
    int32_t m_nHeight { 0 };
    CtlPanel* m_pView { nullptr };
};

} // namespace toolkittest
