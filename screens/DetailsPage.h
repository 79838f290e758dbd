#pragma once
// What the detail pages (the recording and track details and the user profile) have in
// common beyond their rows: the scroll panel they show everything in under the title bar,
// the main-menu items they keep in step, what they stop when they go, the preview's bar
// and the measuring of the texts whose heights they declare.

#include "controls/CtlScrollBar.h"
#include "controls/CtlScrollPanel.h"
#include "shell/Graphics.h"

#include <string>

class CCaptionBinder;
class CLayoutNode;

// A scroll panel under the parent on the theme's background, with the thumb pictures 37,
// 38 and 39 and no track.
CtlScrollPanel* CreateDetailsScrollPanel(CControl* pParent);
// The page's frame bound: LayoutViewFrame on the view's element, the title bar on #114 and
// the scroll panel on #69; the panel's content layout, for the page's own declaration.
CLayoutNode* BindDetailsFrame(CLayoutNode* pElement, CCaptionBinder* pCaption, CtlScrollPanel* pPanel);
// Main-menu item 0 (play) shown, item 5 (back to the results) enabled while the last search
// has a result page.
void ShowDetailsMenuItems();
// The page goes: the panel's layout handler removed (a layout still queued with it would
// ask for pictures for a page that is gone), the user model's requests cancelled and
// main-menu item 0 hidden.
void LeaveDetailsPage(CtlScrollPanel* pPanel);
// The preview's position against its duration on the bar, 1000 while the duration is
// unknown (a position beyond the duration shows the end).
void ShowPreviewProgress(CtlScrollBar* pBar);
// The height the text needs word-wrapped (alignment 0) at the width in the font, measured
// on the control's window.
int32_t MeasureWrappedHeight(CControl* pControl, const std::u16string& text, const FontSpec& font, int32_t nWidth);
