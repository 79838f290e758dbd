#pragma once
// Filling the three skin sets of a holder's nine-image button. An id of -1 leaves the part
// as it was, which is what a theme other than 0 and 1 does to the parts that depend on it.

#include "controls/CtlAdvButton.h"

#include <array>

using SkinIds = std::array<int32_t, SKIN_PART_COUNT>;

// The id for theme 0 or theme 1 (the application's skin variant); -1 for another theme.
int32_t ByTheme(int32_t nTheme0, int32_t nTheme1);
// The nine parts of the set that the selector picks, in part order.
void FillSkinSet(CtlAdvButton* pButton, CtlAdvButton* (CtlAdvButton::*pfnSelect)(), const SkinIds& ids);
// Every border part 0 and the given centre, in one set.
SkinIds CentreOnly(int32_t nCentre);
