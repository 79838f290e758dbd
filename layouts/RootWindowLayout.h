#pragma once
// The root window tree beyond its builders (declared in layouts/ScreenLayouts.h).

#include "layouts/ScreenLayouts.h"

// Gives the dialog band a pixel height centred on the screen, as a message or progress
// dialog does to fit its text; the height is kept between 0 and the view area's solved
// height, so that a long message never pushes the dialog's buttons off the screen.
// Returns the height declared; the caller lays the root out again. Nothing happens
// without a band.
int32_t SetDialogBandHeight(CLayoutNode* pRoot, int32_t nHeight);
