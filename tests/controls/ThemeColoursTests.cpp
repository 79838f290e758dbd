// The theme colours: the table for themes 0 and 1, and opaque black for any other index.

#include "controls/ThemeColours.h"

#include "tests/controls/ToolkitTesting.h"
#include "tests/support/Contrast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

struct Row {
    const char* pszRole;
    uint32_t (*pfnGet)(uint32_t);
    uint32_t nTheme0;
    uint32_t nTheme1;
};

// The table of roles, as the colours are given for the two skins.
const Row kTable[] = {
    { "background", GetBackgroundColour, 0xff000000, 0xff000000 },
    { "text", GetTextColour, 0xffffffff, 0xffffffff },
    { "disabled text", GetDisabledTextColour, 0xff808080, 0xff808080 },
    { "link", GetLinkColour, 0xff3370ff, 0xff877152 },
    { "pressed link", GetLinkPressedColour, 0xff8080ff, 0xffc3b8a8 },
    { "selector text", GetSelectorTextColour, 0xffb0ffef, 0xff877152 },
    { "dialog text", GetDialogTextColour, 0xffffffff, 0xff000000 },
    { "menu background", GetMenuBackgroundColour, 0xff292929, 0xffffffff },
    { "menu highlight", GetMenuHighlightColour, 0xff0068b3, 0xff716045 },
    { "dialog fill", GetDialogFillColour, 0xff363636, 0xffffffff },
    { "dialog outline", GetDialogOutlineColour, 0xffacacac, 0xffacacac },
    { "help text", GetHelpTextColour, 0xffa8a8a8, 0xffa8a8a8 },
    { "active tab text", GetActiveTabTextColour, 0xff27d4fe, 0xff877152 },
    { "inactive tab text", GetInactiveTabTextColour, 0xff555555, 0xff555555 },
    { "hint text", GetHintTextColour, 0xffa2a2a2, 0xffa2a2a2 },
    { "sing mode text", GetSingModeTextColour, 0xffffebb2, 0xffffebb2 },
    { "grab mode text", GetGrabModeTextColour, 0xffffd2bf, 0xffffd2bf },
    { "searching text", GetSearchingTextColour, 0xffbfbfbf, 0xffbfbfbf },
    { "title text", GetTitleTextColour, 0xffffffff, 0xff877152 },
};

TEST(ThemeColours, EachRoleHasItsColourInThemesZeroAndOneAndBlackInAnyOther)
{
    EXPECT_EQ(std::size(kTable), 19u);
    for (const Row& row : kTable) {
        SCOPED_TRACE(row.pszRole);
        EXPECT_EQ(row.pfnGet(0), row.nTheme0);
        EXPECT_EQ(row.pfnGet(1), row.nTheme1);
        for (uint32_t nOther : { 2u, 7u, 0xffffffffu })
            EXPECT_EQ(row.pfnGet(nOther), 0xff000000u) << nOther;
    }
}

class ThemeIndex : public toolkittest::ToolkitTest {
};

TEST_F(ThemeIndex, IsTheApplicationsSkinVariant)
{
    EXPECT_EQ(GetThemeIndex(), 0u);
    EXPECT_EQ(GetLinkColour(), 0xff3370ffu);
    Shell().m_nSkinVariant = 1;
    EXPECT_EQ(GetThemeIndex(), 1u);
    EXPECT_EQ(GetLinkColour(), 0xff877152u);
    // A negative variant compares as a large unsigned index: an unknown theme.
    Shell().m_nSkinVariant = -1;
    EXPECT_EQ(GetTextColour(), 0xff000000u);
}

// The link of skin 0 is read on the black background: at least 4.5:1 as given and as the
// screen shows it in RGB 565, blue before all (a link), and apart from the pressed colour
// by a quarter of a channel's range at least. Skin 1's pair stays as the table has it.
TEST(ThemeColours, TheLinkOfSkinZeroReadsOnItsBackgroundAndLooksALink)
{
    uint32_t const link = GetLinkColour(0), pressed = GetLinkPressedColour(0), background = GetBackgroundColour(0);
    EXPECT_GE(testsupport::ColourContrastRatio(link, background), 4.5);
    EXPECT_GE(testsupport::ContrastRatio(toolkittest::Rgb565(link), toolkittest::Rgb565(background)), 4.5);
    auto Channel = [](uint32_t c, int nShift) { return static_cast<int>((c >> nShift) & 255); };
    EXPECT_GE(Channel(link, 0) - std::max(Channel(link, 16), Channel(link, 8)), 0x80) << std::hex << link;
    int nApart = 0;
    for (int nShift : { 16, 8, 0 })
        nApart = std::max(nApart, std::abs(Channel(link, nShift) - Channel(pressed, nShift)));
    EXPECT_GE(nApart, 0x40) << std::hex << link << " " << pressed;
}

TEST(ThemeIndexWithoutApplication, IsZero) { EXPECT_EQ(GetThemeIndex(), 0u); }

} // namespace
