// The framework's base: the density rule and its table, shared values and their handles,
// and the exact trace lines.

#include "framework/CIImage.h"
#include "framework/CKyControl.h"
#include "framework/CKyFont.h"
#include "framework/FrameworkTesting.h"
#include "framework/KyMetrics.h"
#include "framework/KyTrace.h"
#include "platform/core/testing.h"
#include "platform/core/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace pt = platform::testing;

// The table's entries in its order, as (unit, N) or the KyEdit pair.
std::vector<int> TableOf(const KyMetrics& m)
{
    // The order matters: the tests compare the list by position, and the one for a missing screen
    // context picks out entries 13 and 14, the two submenu widths.
    return { m.m_nPanelFocusTolerance, m.m_nEditInputPanelRoom, m.m_nLabelMarqueeStep, m.m_nMenuPartInset,
        m.m_nMenuCaptionLeft, m.m_nMenuCaptionRightEnd, m.m_nMenuArrowGap, m.m_nMenuCheckX, m.m_nMenuMarkCaptionGap,
        m.m_nMenuRadioX, m.m_nMenuRadioGap, m.m_nMenuSideInset, m.m_nMenuTopInset, m.m_nSubmenuWidth,
        m.m_nSubmenuMaxWidth, m.m_nMenuItemHeightPortrait, m.m_nMenuItemHeightLandscape, m.m_nMenuPagingMargin,
        m.m_nMenuPagingSecondMargin, m.m_nMenuPageButtonTop, m.m_nMenuPageButtonBottom };
}

// The metrics made afresh at a density; the densities are read again afterwards.
KyMetrics MetricsAt(int nDpi)
{
    // A unit keeps the first density it reads, so one read earlier in the process would otherwise
    // be used in place of nDpi.
    framework::testing::ForgetDensities();
    // A negative nDpi stands for a screen context that cannot be had, which the scaling sees as d
    // = -1.
    if (nDpi < 0)
        pt::SetScreenContextUnavailable(true);
    else
        pt::SetDisplayDpi(nDpi);
    // Computed while the chosen density is still in force; the lines after it undo the setting.
    KyMetrics m = ComputeKyMetrics();
    pt::SetScreenContextUnavailable(false);
    pt::SetDisplayDpi(0);
    // Forgotten once more, or the units just read would keep nDpi for every later test in this
    // process.
    framework::testing::ForgetDensities();
    return m;
}

TEST(Density, SizesScaleByTheRuleWithTheKyEditPairRoundedApart)
{
    // At 192 dpi every size is its N; the KyEdit entry is S(52) + S(5).
    EXPECT_EQ(TableOf(MetricsAt(192)),
        (std::vector<int> { 20, 57, 3, 2, 22, 25, 13, 14, 20, 18, 16, 2, 4, 352, 450, 66, 56, 9, 9, 11, 11 }));
    // At 96 dpi S(N) = (N + 1) / 2: S(52) = 26, S(5) = 3.
    KyMetrics m96 = MetricsAt(96);
    // S(57) = 58 / 2 is 29 as well, so this density cannot tell a sum of two roundings from one
    // rounding of the sum; 131 dpi below can.
    EXPECT_EQ(m96.m_nEditInputPanelRoom, 29);
    EXPECT_EQ(TableOf(m96), (std::vector<int> { 10, 29, 2, 1, 11, 13, 7, 7, 10, 9, 8, 1, 2, 176, 225, 33, 28, 5, 5, 6, 6 }));
    // At 131 dpi: S(52) = (6812 + 96) / 192 = 35, S(5) = 751 / 192 = 3, where S(57) would be 39.
    KyMetrics m131 = MetricsAt(131);
    EXPECT_EQ(m131.m_nEditInputPanelRoom, 38);
    EXPECT_EQ(ScaleWithDensity(57, 131), 39);
    EXPECT_EQ(m131.m_nSubmenuWidth, (352 * 131 + 96) / 192);
    // Without a screen context d = -1: (96 - N) / 192 truncated, 0 up to 287 and -1 beyond.
    KyMetrics mNone = MetricsAt(-1);
    // The submenu widths 352 and 450 are the only sizes above 287: (96 - 352) / 192 and (96 - 450)
    // / 192 both truncate to -1. The KyEdit pair gives 0 + 0.
    std::vector<int> none = TableOf(mNone);
    for (size_t i = 0; i < none.size(); ++i) {
        if (i == 13 || i == 14)
            EXPECT_EQ(none[i], -1) << i;
        else
            EXPECT_EQ(none[i], 0) << i;
    }
    EXPECT_EQ(ScaleWithDensity(287, -1), 0);
    EXPECT_EQ(ScaleWithDensity(288, -1), -1);
}

TEST(Density, AUnitReadsTheDensityOnceForTheLifeOfTheProcess)
{
    framework::testing::ForgetDensities();
    pt::SetDisplayDpi(96);
    // (50 * 96 + 96) / 192 = 25.5, cut to 25.
    EXPECT_EQ(ScaleForDpi(KyUnit::KyLabel, 50), 25);
    pt::SetDisplayDpi(192);
    // A fresh reading at 192 dpi would give 50.
    EXPECT_EQ(ScaleForDpi(KyUnit::KyLabel, 50), 25);
    // Another unit reads it at its own first size.
    EXPECT_EQ(ScaleForDpi(KyUnit::KyPanel, 50), 50);
    // A missing context counts as read too.
    framework::testing::ForgetDensities();
    pt::SetScreenContextUnavailable(true);
    EXPECT_EQ(ScaleForDpi(KyUnit::BasicMenu, 450), -1);
    pt::SetScreenContextUnavailable(false);
    // The context is back and the display still at 192 dpi, so a second reading would give 450;
    // the remembered -1 stays until the densities are forgotten.
    EXPECT_EQ(ScaleForDpi(KyUnit::BasicMenu, 450), -1);
    pt::SetDisplayDpi(0);
    framework::testing::ForgetDensities();
}

TEST(Handles, CopiesShareOneValueThatTheLastHandleDeletes)
{
    // Images that live elsewhere in the process may hold values too, so the counts are taken
    // relative to this one.
    int const nLive = CIImage::GetLiveValueCount();
    {
        CIImage a;
        EXPECT_EQ(CIImage::GetLiveValueCount(), nLive + 1);
        EXPECT_EQ(a.GetValue()->GetRefCount(), 1);
        EXPECT_TRUE(a.GetValue()->IsShareable());
        EXPECT_EQ(a.GetWidth(), 123);
        {
            CIImage b(a);
            EXPECT_EQ(b.GetValue(), a.GetValue());
            EXPECT_EQ(a.GetValue()->GetRefCount(), 2);
            // Assigning itself, or a handle of the same value, changes no count.
            b = a;
            CIImage& self = a;
            a = self;
            EXPECT_EQ(a.GetValue()->GetRefCount(), 2);
        }
        // The end of b's scope gave back its share without deleting the value, which a still
        // holds.
        EXPECT_EQ(a.GetValue()->GetRefCount(), 1);
        CIImage c;
        EXPECT_EQ(CIImage::GetLiveValueCount(), nLive + 2);
        // Taking another value drops the old one, which was c's last.
        c = a;
        EXPECT_EQ(CIImage::GetLiveValueCount(), nLive + 1);
        EXPECT_EQ(a.GetValue()->GetRefCount(), 2);
    }
    EXPECT_EQ(CIImage::GetLiveValueCount(), nLive);

    CKyFont font(500, 25, 0x123456, u"Tahoma", FALSE, FALSE);
    CKyFont copy = font;
    EXPECT_EQ(copy.GetValue(), font.GetValue());
    EXPECT_EQ(font.GetValue()->GetRefCount(), 2);
    copy.SetColor(0x00FF00);
    // Setting the colour through one handle changes the shared value itself; the copy does not
    // split off, so every handle of that font sees the new colour.
    EXPECT_EQ(font.GetColor(), 0x00FF00u);
    EXPECT_NE(font.GetHandle(), nullptr);
}

class Traces : public ::testing::Test {
protected:
    // The name is remembered for the process; forgetting it makes each test start before the first
    // read, whatever ran earlier.
    void SetUp() override { framework::testing::ForgetModuleName(); }
    pt::DebugCapture m_capture;
};

TEST_F(Traces, EveryCheckWritesItsLineUnderTheModuleAndTheOperation)
{
    const CKyTrace trace(u".\\Unit", u"CClass::Method");
    // The expected numbers count on from here, so the five calls from CPR to ChildControl must
    // stay on consecutive lines directly below; a blank line or comment among them breaks the
    // test.
    int const nLine = __LINE__ + 1;
    trace.CPR(u"pThing");
    trace.CBR(u"n > 0");
    trace.CHR(u"hr", static_cast<HRESULT>(0x80004005u));
    trace.ReleaseObj(u"m_pBitmap");
    trace.ChildControl(u"pControl", u"this", 7);
    trace.Message(u"hWnd(%p), this(%p)\n", nullptr, reinterpret_cast<void*>(0x1234));
    // The captured lines are UTF-16, while the expected ones are put together as narrow strings
    // because of the numbers in them.
    auto line = [](const char* text) { return platform::Utf8ToUtf16(text); };
    auto lines = m_capture.Lines();
    ASSERT_EQ(lines.size(), 6u);
    std::string n0 = std::to_string(nLine), n1 = std::to_string(nLine + 1), n2 = std::to_string(nLine + 2);
    std::string n3 = std::to_string(nLine + 3), n4 = std::to_string(nLine + 4);
    EXPECT_EQ(lines[0], line(("[Vireko.exe]CClass::Method..Error CPR(pThing):.\\Unit line " + n0 + "\n").c_str()));
    EXPECT_EQ(lines[1], line(("[Vireko.exe]CClass::Method..Error CBR(n > 0):.\\Unit line " + n1 + "\n").c_str()));
    // The result is printed as a signed decimal: 0x80004005 is 2147500037 - 4294967296 =
    // -2147467259.
    EXPECT_EQ(lines[2],
        line(("[Vireko.exe]CClass::Method..Error CHR(hr):.\\Unit line " + n2 + ", hr = -2147467259\n").c_str()));
    EXPECT_EQ(lines[3], line(("[Vireko.exe]CClass::Method..Error RELEASE_OBJ(m_pBitmap):.\\Unit line " + n3 + "\n").c_str()));
    // This form differs from the others: spaces around the colon and a comma before "line".
    EXPECT_EQ(lines[4],
        line(("[Vireko.exe]CClass::Method..Error pControl = this->GetChildControl(7) : .\\Unit, line " + n4 + "\n").c_str()));
    // Message adds neither place nor line end; the newline comes from the format. A pointer prints
    // as 16 hexadecimal digits without 0x.
    EXPECT_EQ(lines[5], u"[Vireko.exe]CClass::Method..hWnd(0000000000000000), this(0000000000001234)\n");
}

TEST_F(Traces, TheModuleNameIsReadAtTheFirstTraceOnly)
{
    // The counter runs on across tests, so only its growth is checked: two failed checks write two
    // lines but read the name once.
    int const nReads = framework::testing::ModuleNameReads();
    CKyControl control;
    control.SetName(nullptr);
    control.SetParent(nullptr);
    EXPECT_EQ(framework::testing::ModuleNameReads(), nReads + 1);
    EXPECT_EQ(KyModuleName(), std::u16string(u"Vireko.exe"));
    // The text stops before the number, which depends on where the check stands in the control's
    // own source.
    EXPECT_TRUE(m_capture.Contains("[Vireko.exe]CKyControl::SetName..Error CPR(pwszName):.\\KyControl line "));
    EXPECT_TRUE(m_capture.Contains("[Vireko.exe]CKyControl::SetParent..Error CPR(pParent):.\\KyControl line "));
    EXPECT_EQ(control.GetName(), nullptr);
}

TEST_F(Traces, ALongMessageIsCutAndNeverOverrunsTheSharedBuffers)
{
    std::u16string path(5000, u'p');
    CKyTrace(u".\\Unit", u"A::B").Message(u"%s: ", path.c_str());
    auto lines = m_capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    // The limit covers the whole line: the 18 characters of the prefix leave 493 of the 5000 for
    // the path, and the ": " after it is lost.
    EXPECT_EQ(lines[0].size(), 511u);
    EXPECT_EQ(lines[0].substr(0, 18), u"[Vireko.exe]A::B..");
}

} // namespace
