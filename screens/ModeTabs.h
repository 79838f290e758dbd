#pragma once
// The sing and grab tabs at the top of the home view (2) and the searching view (12): a
// push button each, its icon above its text, the tab of the search mode in the selected
// skin and colour with its selected icon, the other greyed. The home view's tabs take taps
// and show a pressed icon; the searching view's only show the mode. A tab's index is its
// mode: 0 sing, 1 grab. UI thread only.

#include "controls/CtlButton.h"

// The tab under the parent, drawn on it: the mode-tab content layout, disabled (no focus,
// no keys), its text (string 37 or 38) bold at the automatic size, centred and
// word-wrapped, in the selected tab's colour.
CtlButton* BuildModeTab(CControl* pParent, int32_t nTab);
// The mode's look on both tabs: the mode's tab (grab for 1, sing for any other mode) in
// the selected skin and colour with its text and its selected icon, the other in the
// unselected skin and grey with its unselected icon.
void ShowModeTabs(CtlButton* pSing, CtlButton* pGrab, int32_t nMode);
// The tab's icon while the mode is selected: its selected icon when it is the mode's tab,
// else its unselected icon, or its pressed one while pressed. Under a theme other than 0
// and 1 the selected and the pressed icons are left as they are.
void ShowModeTabIcon(CtlButton* pTab, int32_t nTab, int32_t nMode, bool bPressed);
