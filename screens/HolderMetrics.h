#pragma once
// The two sizes of the row and button holders, from L, the longer side of the application
// window's rectangle as it is when a holder is built: the size font and the size margin.
// Both are reckoned in double precision exactly as the handset's code reckons them, so
// from L = 1309 on the font differs from L x 36 / 748 (at 1309: 62, not 63).

#include "controls/CtlLabel.h"

#include <cstdint>

// The longer side of the application window's rectangle.
int32_t GetHolderLongSide();
// (int)((double)(L x 36) x (1 / 748.0)): 15 at 320, 23 at 480, 38 at 800.
int32_t GetHolderFontSize(int32_t nLongSide);
// (int)((double)(L x 10) x 0.00125): 4 at 320, 6 at 480, 10 at 800.
int32_t GetHolderMargin(int32_t nLongSide);

// "Font size L": a font-size callback that answers the size font whatever the label's
// height (automatic font size turns on).
void SetHolderFontSize(CtlLabel* pLabel, int32_t nLongSide);
// "Margins": the size margin on both axes.
void SetHolderMargins(CtlLabel* pLabel, int32_t nLongSide);
