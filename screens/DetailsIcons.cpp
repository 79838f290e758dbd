/*
 * Chooses the three pictures of a row's icon, from a table by set and theme or from the busy
 * animation, and passes them to the row together.
 */
#include "screens/DetailsIcons.h"

#include "controls/ThemeColours.h"
#include "screens/BusyFrames.h"
#include "screens/IconRowHolder.h"

namespace {

// Indexed by TDetailsIconSet, then by theme.
constexpr SIconSet ICON_SETS[][2] = {
    { { 190, 192, 191 }, { 190, 323, 191 } },
    { { 193, 194, 193 }, { 193, 319, 193 } },
    { { 275, 276, 275 }, { 275, 320, 275 } },
    { { 277, 278, 277 }, { 277, 321, 277 } },
    { { 197, 198, 199 }, { 197, 324, 199 } },
    { { 200, 201, 202 }, { 200, 322, 202 } },
    { { 203, 204, 205 }, { 206, 207, 208 } },
};

} // namespace

bool GetDetailsIconSet(TDetailsIconSet nSet, int32_t nTheme, SIconSet& set)
{
    // On failure the caller's set is left untouched. Only the theme is tested, so nSet must be one
    // of the enumerators.
    if (nTheme != 0 && nTheme != 1)
        return false;
    set = ICON_SETS[nSet][nTheme];
    return true;
}

void ApplyDetailsIcons(CIconRowHolder* pRow, TDetailsIconSet nSet, int32_t nNormal)
{
    SIconSet set;
    if (!GetDetailsIconSet(nSet, static_cast<int32_t>(GetThemeIndex()), set))
        return;
    // EIconsPlay in theme 0 with NO_PREVIEW_ICON gives 191, 192, 191 instead of 190, 192, 191.
    if (nNormal != -1)
        set.m_nNormal = nNormal;
    pRow->SetIconImages(set.m_nNormal, set.m_nPressed, set.m_nDisabled);
}

void ApplyWaitingIcon(CIconRowHolder* pRow, int32_t nStep)
{
    // Step 9 shows the last frame, 148, step 10 turns back to 147, and step 18 starts again at
    // 139.
    int32_t const nFrame = BusyFrameAt(nStep);
    pRow->SetIconImages(nFrame, nFrame, nFrame);
}
