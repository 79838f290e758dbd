/*
 * Skin ids are chosen by theme and written into whichever skin set the caller's selector makes
 * current.
 */
#include "screens/HolderSkins.h"

#include "controls/ThemeColours.h"

int32_t ByTheme(int32_t nTheme0, int32_t nTheme1)
{
    uint32_t const nTheme = GetThemeIndex();
    return nTheme == 0 ? nTheme0 : nTheme == 1 ? nTheme1 : -1;
}

void FillSkinSet(CtlAdvButton* pButton, CtlAdvButton* (CtlAdvButton::*pfnSelect)(), const SkinIds& ids)
{
    (pButton->*pfnSelect)();
    // Only -1 is skipped; an id of 0 is written, so the border zeros from CentreOnly do replace
    // earlier ids.
    for (int32_t nPart = 0; nPart < SKIN_PART_COUNT; ++nPart)
        if (ids[static_cast<size_t>(nPart)] != -1)
            pButton->SetSkinPart(nPart, ids[static_cast<size_t>(nPart)]);
}

SkinIds CentreOnly(int32_t nCentre) { return { 0, 0, 0, 0, nCentre, 0, 0, 0, 0 }; }
