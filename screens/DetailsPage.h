#pragma once
// What the detail pages (the recording and track details and the user profile) have in
// common beyond their rows: the scroll panel they show everything in, the main-menu items
// they keep in step, and the measuring of the texts whose heights they declare.

#include "shell/CtlScrollPanel.h"
#include "shell/Graphics.h"

#include <string>

// A scroll panel under the parent on the theme's background, with the thumb pictures 37,
// 38 and 39 and no track.
CtlScrollPanel* CreateDetailsScrollPanel(CControl* pParent);
// Main-menu item 0 (play) shown, item 5 (back to the results) enabled while the last search
// has a result page.
void ShowDetailsMenuItems();
// The height the text needs word-wrapped (alignment 0) at the width in the font, measured
// on the control's window.
int32_t MeasureWrappedHeight(CControl* pControl, const std::u16string& text, const FontSpec& font, int32_t nWidth);
