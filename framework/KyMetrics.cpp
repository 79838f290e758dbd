/*
 * Scales design sizes to the screen through a density that each unit reads on demand and caches
 * separately. The table of menu, edit, label and panel sizes is computed from those cached
 * densities. GetKyMetrics keeps one table for good, while ComputeKyMetrics builds a fresh one at
 * each call.
 */
#include "framework/KyMetrics.h"

#include "framework/FrameworkTesting.h"
#include "platform/gdi/gdi.h"
#include "platform/windows/window.h"

#include <cstdint>

namespace {

// The flag is separate from the value because -1 is also a result worth keeping: a failed read is
// cached like any other and not tried again.
struct UnitDensity {
    bool m_bRead { false };
    int m_nDensity { -1 };
};

UnitDensity g_densities[static_cast<int>(KyUnit::Count)];

int DensityOf(KyUnit unit)
{
    UnitDensity& density = g_densities[static_cast<int>(unit)];
    if (!density.m_bRead) {
        density.m_nDensity = ReadScreenDensity();
        density.m_bRead = true;
    }
    return density.m_nDensity;
}

} // namespace

int ReadScreenDensity()
{
    HDC hdc = GetDC(nullptr);
    if (!hdc)
        return -1;
    int nDensity = GetDeviceCaps(hdc, LOGPIXELSX);
    ReleaseDC(nullptr, hdc);
    return nDensity;
}

// Adding 96, half of the divisor, rounds a positive size to the nearest pixel: 5 at a density of
// 96 is (480 + 96) / 192 = 3.
int ScaleWithDensity(int n, int nDensity)
{
    // Wide arithmetic so that no size overflows; the quotient truncates toward zero.
    return static_cast<int>((int64_t(n) * nDensity + 96) / 192);
}

int ScaleForDpi(KyUnit unit, int n) { return ScaleWithDensity(n, DensityOf(unit)); }

int GetUnitDensity(KyUnit unit) { return DensityOf(unit); }

KyMetrics ComputeKyMetrics()
{
    KyMetrics m;
    m.m_nPanelFocusTolerance = ScaleForDpi(KyUnit::KyPanel, 20);
    // The two parts are rounded separately, so the sum can differ from scaling 57 at once: at a
    // density of 160 it is 43 + 4 = 47, while 57 gives 48.
    m.m_nEditInputPanelRoom = ScaleForDpi(KyUnit::KyEdit, 52) + ScaleForDpi(KyUnit::KyEdit, 5);
    m.m_nLabelMarqueeStep = ScaleForDpi(KyUnit::KyLabel, 3);
    m.m_nMenuPartInset = ScaleForDpi(KyUnit::BasicMenu, 2);
    m.m_nMenuCaptionLeft = ScaleForDpi(KyUnit::BasicMenu, 22);
    m.m_nMenuCaptionRightEnd = ScaleForDpi(KyUnit::BasicMenu, 25);
    m.m_nMenuArrowGap = ScaleForDpi(KyUnit::BasicMenu, 13);
    m.m_nMenuCheckX = ScaleForDpi(KyUnit::BasicMenu, 14);
    m.m_nMenuMarkCaptionGap = ScaleForDpi(KyUnit::BasicMenu, 20);
    m.m_nMenuRadioX = ScaleForDpi(KyUnit::BasicMenu, 18);
    m.m_nMenuRadioGap = ScaleForDpi(KyUnit::BasicMenu, 16);
    m.m_nMenuSideInset = ScaleForDpi(KyUnit::BasicMenu, 2);
    m.m_nMenuTopInset = ScaleForDpi(KyUnit::BasicMenu, 4);
    m.m_nSubmenuWidth = ScaleForDpi(KyUnit::BasicMenu, 352);
    m.m_nSubmenuMaxWidth = ScaleForDpi(KyUnit::BasicMenu, 450);
    m.m_nMenuItemHeightPortrait = ScaleForDpi(KyUnit::BasicMenu, 66);
    m.m_nMenuItemHeightLandscape = ScaleForDpi(KyUnit::BasicMenu, 56);
    m.m_nMenuPagingMargin = ScaleForDpi(KyUnit::BasicMenu, 9);
    m.m_nMenuPagingSecondMargin = ScaleForDpi(KyUnit::BasicMenu, 9);
    m.m_nMenuPageButtonTop = ScaleForDpi(KyUnit::BasicMenu, 11);
    m.m_nMenuPageButtonBottom = ScaleForDpi(KyUnit::BasicMenu, 11);
    return m;
}

const KyMetrics& GetKyMetrics()
{
    static const KyMetrics metrics = ComputeKyMetrics();
    return metrics;
}

namespace framework::testing {

// Affects later scaling only; a table that GetKyMetrics has already built keeps its sizes.
void ForgetDensities()
{
    for (UnitDensity& density : g_densities)
        density = UnitDensity {};
}

} // namespace framework::testing
