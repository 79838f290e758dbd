#pragma once
// For the tests of the toolkit's controls and of the view parts: a shell on a headless
// screen of either orientation, pictures of solid colours registered under image ids, the
// 100 ms tick fired by hand, the touch feedback played read back as kinds, and the screen
// saved as PNG for a look.

#include "controls/CtlPanel.h"
#include "controls/DeviceServices.h"
#include "controls/SkinSet.h"
#include "platform/device/feedback.h"
#include "shell/Bitmap.h"
#include "shell/Events.h"
#include "shell/Resources.h"
#include "tests/controls/ControlTesting.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace toolkittest {

namespace pt = platform::testing;
using controltest::CWindowShell;

// The RGB565 pixel that an opaque 0xAARRGGBB colour gives on the screen.
constexpr uint16_t Rgb565(uint32_t nColor)
{
    return static_cast<uint16_t>(((nColor >> 8) & 0xF800) | ((nColor >> 5) & 0x07E0) | ((nColor >> 3) & 0x001F));
}

// A picture of nWidth by nHeight: the left half (nWidth / 2 columns) in one colour, the
// rest in another, opaque; or all of it in the first colour.
class CSolidImageSource : public CImageSourceBase {
public:
    CSolidImageSource(int32_t nWidth, int32_t nHeight, uint32_t nLeft, uint32_t nRight)
        : m_nWidth(nWidth)
        , m_nHeight(nHeight)
        , m_nLeft(nLeft)
        , m_nRight(nRight)
    {
    }
    void Load(CRefPtr<CBitmap>& out) override
    {
        ++m_nLoads;
        uint8_t* pBits = nullptr;
        HBITMAP hBitmap = Create32BitDib(m_nWidth, m_nHeight, BI_RGB, pBits);
        for (int32_t y = 0; y < m_nHeight; ++y) {
            for (int32_t x = 0; x < m_nWidth; ++x) {
                uint32_t const c = x < m_nWidth / 2 ? m_nLeft : m_nRight;
                uint8_t* p = pBits + (static_cast<size_t>(y) * m_nWidth + x) * 4;
                p[0] = static_cast<uint8_t>(c);
                p[1] = static_cast<uint8_t>(c >> 8);
                p[2] = static_cast<uint8_t>(c >> 16);
                p[3] = 0xFF;
            }
        }
        out = new CBitmap;
        out->SetHandle(hBitmap);
    }
    int m_nLoads { 0 };

private:
    int32_t m_nWidth;
    int32_t m_nHeight;
    uint32_t m_nLeft;
    uint32_t m_nRight;
};

// Registers the picture under the id; the registry keeps the source, the test may read
// its loads.
inline CSolidImageSource* RegisterSolidImage(int32_t nId, int32_t nWidth, int32_t nHeight, uint32_t nLeft,
    uint32_t nRight)
{
    auto* pSource = new CSolidImageSource(nWidth, nHeight, nLeft, nRight);
    RegisterImageSource(nId, pSource);
    return pSource;
}
inline CSolidImageSource* RegisterSolidImage(int32_t nId, int32_t nWidth, int32_t nHeight, uint32_t nColor)
{
    return RegisterSolidImage(nId, nWidth, nHeight, nColor, nColor);
}

// A string source with a fixed text.
class CTextSource : public CStringSource {
public:
    explicit CTextSource(std::u16string text)
        : m_text(std::move(text))
    {
    }
    void GetText(std::u16string& text) override { text = m_text; }

private:
    std::u16string m_text;
};

// The nine image ids of a skin set, in part order; nine ids from nFirst on; the border
// parts 0 around a centre.
inline std::vector<int32_t> Ids(const SkinSet& set) { return std::vector<int32_t>(set.m_nIds, set.m_nIds + SKIN_PART_COUNT); }
inline std::vector<int32_t> Range(int32_t nFirst)
{
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < SKIN_PART_COUNT; ++i)
        ids.push_back(nFirst + i);
    return ids;
}
inline std::vector<int32_t> CentreOnly(int32_t nCentre) { return { 0, 0, 0, 0, nCentre, 0, 0, 0, 0 }; }

// A skin preset of a button and the ids it fills in the focused, normal and pressed sets
// at a theme.
template <class TButton>
struct SkinPreset {
    const char* pszName;
    void (*pfnApply)(TButton*);
    int32_t nTheme;
    std::vector<int32_t> focused;
    std::vector<int32_t> normal;
    std::vector<int32_t> pressed;
};

// A callback that counts its calls in the int it targets.
inline void Increment(CDelegate*, void* p) { ++*static_cast<int*>(p); }

// The 100 ms tick, as the shell's timer fires it.
inline void Ticks(int nCount)
{
    for (int i = 0; i < nCount; ++i)
        CheckError(GetTickChannel()->Fire(nullptr));
}

// The kinds of touch feedback played since the journal was last reset, read back from
// what the platform recorded (all switches on: a vibration, then the kind's sound).
inline std::vector<int> FeedbackKinds()
{
    std::vector<int> kinds;
    auto journal = pt::FeedbackJournal();
    for (size_t i = 0; i < journal.size(); ++i) {
        std::u16string effect, sound;
        if (journal[i].kind == pt::FeedbackRecord::Kind::Vibration) {
            effect = journal[i].name;
            if (i + 1 < journal.size() && journal[i + 1].kind == pt::FeedbackRecord::Kind::Sound)
                sound = journal[++i].name;
        } else {
            sound = journal[i].name;
        }
        int nKind = 0;
        for (int k = 1; k <= 15 && nKind == 0; ++k) {
            const WCHAR* pszEffect = nullptr;
            const WCHAR* pszSound = nullptr;
            GetFeedbackEntry(k, pszEffect, pszSound);
            if (effect == (pszEffect ? pszEffect : u"") && sound == (pszSound ? pszSound : u""))
                nKind = k;
        }
        kinds.push_back(nKind);
    }
    return kinds;
}

// A fresh headless window manager with a screen of the given size, a device of its own, a
// resource registry and the shell (made by MakeShell), per test.
class ToolkitTest : public ::testing::Test {
protected:
    explicit ToolkitTest(const char* pszScreenSize = "480x800")
        : m_pszScreenSize(pszScreenSize)
    {
    }
    void SetUp() override
    {
        controltest::StartHeadless(std::string(m_pszScreenSize));
        pt::SetTestFont(true);
        m_device = std::make_unique<CTempDevice>();
        CreateResourceRegistry();
        m_shell.reset(MakeShell());
    }
    void TearDown() override
    {
        m_shell.reset();
        ReleaseResourceRegistry();
        m_device.reset();
        pt::SetTestFont(false);
        controltest::EndHeadless();
    }
    virtual CWindowShell* MakeShell() { return new CWindowShell; }

    CWindowShell& Shell() { return *m_shell; }
    // A panel under the shell over rc, filled black unless told not, for a test's controls.
    CtlPanel* MakeView(const RECT& rc, bool bBlack = true)
    {
        CtlPanel* pView = CtlPanel::Create(&Shell());
        pView->SetWindowRect(rc);
        if (bBlack)
            pView->SetBackgroundColor(0xff000000);
        return pView;
    }
    // Each preset applied at its theme to a new button under the parent fills the sets so.
    template <class TButton>
    void ExpectSkinPresets(CControl* pParent, const std::vector<SkinPreset<TButton>>& presets)
    {
        for (const SkinPreset<TButton>& c : presets) {
            SCOPED_TRACE(std::string(c.pszName) + " theme " + std::to_string(c.nTheme));
            Shell().m_nSkinVariant = c.nTheme;
            TButton* pButton = TButton::Create(pParent);
            c.pfnApply(pButton);
            EXPECT_EQ(Ids(pButton->GetFocusedSet()), c.focused);
            EXPECT_EQ(Ids(pButton->GetNormalSet()), c.normal);
            EXPECT_EQ(Ids(pButton->GetPressedSet()), c.pressed);
            delete pButton;
        }
    }
    static void Pump() { pt::PumpUntilIdle(); }
    // The screen as a PNG under VIREKO_SCREENSHOT_DIR, when that is set, for a person to
    // look at; nothing otherwise.
    static void SaveScreen(const std::string& name)
    {
        const char* pszDir = std::getenv("VIREKO_SCREENSHOT_DIR");
        if (pszDir && *pszDir) {
            EXPECT_TRUE(pt::SaveScreenPng(std::string(pszDir) + "/" + name + ".png"));
        }
    }

    const char* m_pszScreenSize;
    std::unique_ptr<CTempDevice> m_device;
    std::unique_ptr<CWindowShell> m_shell;
};

// A toolkit test whose controls go under a panel over the whole portrait screen, black
// unless told not.
class ToolkitViewTest : public ToolkitTest {
protected:
    explicit ToolkitViewTest(bool bBlack = true)
        : m_bBlackView(bBlack)
    {
    }
    void SetUp() override
    {
        ToolkitTest::SetUp();
        m_pView = MakeView({ 0, 0, 480, 800 }, m_bBlackView);
    }

    CtlPanel* m_pView { nullptr };

private:
    bool m_bBlackView;
};

} // namespace toolkittest
