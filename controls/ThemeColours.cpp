/*
 * Maps each colour role to one of two constants. Every role getter builds a ThemePair and hands it
 * to Pick, which chooses by theme index; GetThemeIndex supplies that index from the running
 * application. No state is kept between calls, so a colour follows the skin variant only when it
 * is asked for again.
 */
#include "controls/ThemeColours.h"

#include "controls/AppUi.h"

namespace {

constexpr uint32_t UNKNOWN_THEME = 0xff000000;

struct ThemePair {
    uint32_t m_nTheme0;
    uint32_t m_nTheme1;
};

// The unsigned type makes a variant of -1 arrive as 0xffffffff, which matches neither test and
// falls through to UNKNOWN_THEME.
uint32_t Pick(const ThemePair& pair, uint32_t nTheme)
{
    if (nTheme == 0)
        return pair.m_nTheme0;
    if (nTheme == 1)
        return pair.m_nTheme1;
    return UNKNOWN_THEME;
}

} // namespace

uint32_t GetThemeIndex()
{
    CAppUi* pApp = GetAppUi();
    return pApp ? static_cast<uint32_t>(pApp->GetSkinVariant()) : 0;
}

uint32_t GetBackgroundColour(uint32_t nTheme) { return Pick({ 0xff000000, 0xff000000 }, nTheme); }
// Both values are equal, yet the index still counts: index 0 or 1 gives white, index 2 gives
// opaque black.
uint32_t GetTextColour(uint32_t nTheme) { return Pick({ 0xffffffff, 0xffffffff }, nTheme); }
uint32_t GetDisabledTextColour(uint32_t nTheme) { return Pick({ 0xff808080, 0xff808080 }, nTheme); }
// Skin 0's link is a lighter blue than pure blue, which reads at 2.4:1 on black; this one
// reads at 4.9:1 and stays apart from the pale pressed blue.
uint32_t GetLinkColour(uint32_t nTheme) { return Pick({ 0xff3370ff, 0xff877152 }, nTheme); }
uint32_t GetLinkPressedColour(uint32_t nTheme) { return Pick({ 0xff8080ff, 0xffc3b8a8 }, nTheme); }
uint32_t GetSelectorTextColour(uint32_t nTheme) { return Pick({ 0xffb0ffef, 0xff877152 }, nTheme); }
// Read together with GetDialogFillColour: white on 0x363636 in theme 0, black on white in theme 1.
// Changing one side alone can cost the contrast.
uint32_t GetDialogTextColour(uint32_t nTheme) { return Pick({ 0xffffffff, 0xff000000 }, nTheme); }
// SetMenuTitle in framework/BasicMenu.cpp holds its own 0x29 grey and white and chooses by
// resolution, so a change here does not reach that menu body.
uint32_t GetMenuBackgroundColour(uint32_t nTheme) { return Pick({ 0xff292929, 0xffffffff }, nTheme); }
uint32_t GetMenuHighlightColour(uint32_t nTheme) { return Pick({ 0xff0068b3, 0xff716045 }, nTheme); }
uint32_t GetDialogFillColour(uint32_t nTheme) { return Pick({ 0xff363636, 0xffffffff }, nTheme); }
uint32_t GetDialogOutlineColour(uint32_t nTheme) { return Pick({ 0xffacacac, 0xffacacac }, nTheme); }
uint32_t GetHelpTextColour(uint32_t nTheme) { return Pick({ 0xffa8a8a8, 0xffa8a8a8 }, nTheme); }
uint32_t GetActiveTabTextColour(uint32_t nTheme) { return Pick({ 0xff27d4fe, 0xff877152 }, nTheme); }
uint32_t GetInactiveTabTextColour(uint32_t nTheme) { return Pick({ 0xff555555, 0xff555555 }, nTheme); }
uint32_t GetHintTextColour(uint32_t nTheme) { return Pick({ 0xffa2a2a2, 0xffa2a2a2 }, nTheme); }
uint32_t GetSingModeTextColour(uint32_t nTheme) { return Pick({ 0xffffebb2, 0xffffebb2 }, nTheme); }
uint32_t GetGrabModeTextColour(uint32_t nTheme) { return Pick({ 0xffffd2bf, 0xffffd2bf }, nTheme); }
uint32_t GetSearchingTextColour(uint32_t nTheme) { return Pick({ 0xffbfbfbf, 0xffbfbfbf }, nTheme); }
uint32_t GetTitleTextColour(uint32_t nTheme) { return Pick({ 0xffffffff, 0xff877152 }, nTheme); }
uint32_t GetFocusColour(uint32_t nTheme) { return Pick({ 0xff27d4fe, 0xffd3b27c }, nTheme); }
