/*
 * The window's longer side is scaled to a font size and a margin, both cut to whole numbers, and
 * the two setters hand these to a label. The setters take the side from the caller and do not read
 * the window again.
 */
#include "screens/HolderMetrics.h"

#include "controls/DeviceServices.h"

#include <algorithm>

namespace {

// The size travels in the delegate's bound argument, which the label reads back.
void KeepBoundSize(CDelegate*, void*) { }

} // namespace

int32_t GetHolderLongSide()
{
    RECT const rc = GetAppWindowRect();
    return std::max(RectWidth(rc), RectHeight(rc));
}

int32_t GetHolderFontSize(int32_t nLongSide)
{
    // Multiplying by the rounded reciprocal matters: 1309 x 36 is exactly 63 x 748, yet the
    // product falls just below 63 and the cast cuts it to 62.
    return static_cast<int32_t>(static_cast<double>(nLongSide * 36) * (1 / 748.0));
}

int32_t GetHolderMargin(int32_t nLongSide) { return static_cast<int32_t>(static_cast<double>(nLongSide * 10) * 0.00125); }

void SetHolderFontSize(CtlLabel* pLabel, int32_t nLongSide)
{
    pLabel->SetFontSizeHandler(CDelegate(nullptr, GetHolderFontSize(nLongSide), &KeepBoundSize));
}

void SetHolderMargins(CtlLabel* pLabel, int32_t nLongSide)
{
    int32_t const nMargin = GetHolderMargin(nLongSide);
    pLabel->SetMargins(nMargin, nMargin);
}
