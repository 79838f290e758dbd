#pragma once
// The layout declarations of every tree of the interface. The shell, the toolkit's
// controls, the views and the dialogs call them; the layouts library implements them
// (link it wherever one of these is called). Each builder runs the builder operations
// on the element it is given, declares its elements with instance -1 unless said
// otherwise, and does not solve. Unless a builder's description says otherwise it first
// removes the element's children.

#include "shell/layout.h"

// Element ids of the root window tree that other parts of the program use.
enum RootLayoutId : int32_t {
    ROOT_LAYOUT_PANEL_FIRST = 2,
    ROOT_LAYOUT_PANEL_SECOND = 3,
    ROOT_LAYOUT_SOFT_KEY_LEFT = 4,
    ROOT_LAYOUT_SOFT_KEY_RIGHT = 5,
    ROOT_LAYOUT_VIEW_AREA = 6,
    // Text size k is the solved height of element 34 + k, k = 0 to 4.
    ROOT_LAYOUT_TEXT_SIZE_0 = 34,
    ROOT_LAYOUT_BUSY_ANIMATION = 41,
    ROOT_LAYOUT_DIALOG_BAND = 42,
    ROOT_LAYOUT_MODAL_DIALOG = 43,
    ROOT_LAYOUT_DIALOG_CORNER = 49,
    ROOT_LAYOUT_POPUP_DIALOG = 52,
    ROOT_LAYOUT_OPTION_MENU = 53,
};

// Layout condition 0 of the root tree from the display rotation in degrees.
inline int32_t LayoutRotationCode(int32_t nDegrees)
{
    switch (nDegrees) {
    case 90:
        return 3;
    case 180:
        return 2;
    case 270:
        return 1;
    default:
        return 0;
    }
}

// The root window: a new root (count 0) that the caller holds and deletes when it
// replaces it. Its view area (6) has no rules: the caller pins it to the main window's
// rectangle before every solve. A failure while building deletes the partly built root.
CLayoutNode* LayoutRootWindow();
// Appends the overlay elements (41, the dialog band 42 with 48, 49 and the modal slot
// 43, the popup slot 52, the option-menu slot 53 and 59) to the root; removes nothing.
void LayoutAppOverlays(CLayoutNode* pRoot);

// Toolkit control contents.
// The push button's default tree (first text, second text, icon flags, each present when
// not 0): always #7 (its size is the skin's corner size, 1/40 of the shorter side), #10
// the icon, #8 and #9 the texts, inside a content box one corner in from every side; an
// absent part is hidden and has no width or height.
void LayoutButtonContent(CLayoutNode* pElement, int32_t nFirstText, int32_t nSecondText, int32_t nIcon);
// #27 the scroll bar's strip (1/32 of the shorter side at the right edge, unmanaged) and
// #28 the whole panel, in which the owner declares the scrolled content. No variant is
// keyed on condition 1, which the panel sets to 0 before every relayout.
void LayoutScrollPanel(CLayoutNode* pRoot);
// #40, the key's text box a third of the key's height in from every side, inside the
// root window's element (#4 or #5) to which the key is bound.
void LayoutSoftKeyButton(CLayoutNode* pElement);

// Dialogs and the title bar.
// #58 the frame's corner measure, #54 the menu's area, and rows #55/0 to #55/(n - 1)
// stacked upwards from the bottom of #54 (the lowest is instance 0), each holding #56/i
// and its separator line #57/i (hidden for row 0). Nothing but #58 and #54 for n of 0 or
// less; the option menu uses 255. No condition.
void LayoutPopupMenu(CLayoutNode* pRoot, int32_t nRows);
// #44 title, #45 icon (under a hidden column of no width), #46 message, #50 and #51 the
// buttons. Condition 15 must be set before the first solve: 1 without a first button
// (#50 hidden, #51 over the whole strip), else 0.
void LayoutMessageDialog(CLayoutNode* pRoot);
// The message dialog's elements and condition plus #47, the progress bar.
void LayoutProgressDialog(CLayoutNode* pRoot);
// #60 back button, #62 right button, #61 title. Condition 10 must be set before the first
// solve: 1 shows #62 and ends the title before it, 0 hides it.
// Runs once on the new, empty content root; removes nothing.
void LayoutTitleBar(CLayoutNode* pContent);
// The shown right button's (#62) width: its share of the longer side (nPixels 0), or as many
// pixels as its caption needs beyond that share.
void SetTitleButtonWidth(CLayoutNode* pContent, int32_t nPixels);
// The title bar's right push button: #7 corner, #8 its text; #9 and #10 hidden.
void LayoutTitleButtonInner(CLayoutNode* pRoot);
// After LayoutTitleButtonInner: #8 as high as the bar's title (#61) and level with it, so
// that the caption takes the title's font and stands on the title's line.
void LayoutTitleButtonText(CLayoutNode* pRoot);

// Screens. The frames run on the view area (#6 of the root window tree) and the bodies on
// #28 of a scroll panel's tree; each removes the context's children first unless said
// otherwise, and names only elements it declared itself or ones of the root window.
// #114 (hidden, no height), #73 and in it the tabs #83 and #84, the line #85, #79, #80,
// the record button #75, #86 to #88, #76 with #77 and #78, and the picture #74.
// Condition 0 must be set on the view area after the root's own condition 0: 1 when the
// window is wider than high, else 0; other values leave elements without a variant.
void LayoutRecorderScreen(CLayoutNode* pContext);
// After LayoutRecorderScreen: in landscape the text block (#76) starts a 40th of the
// shorter side below the tabs, not at their line; upright it keeps its room.
void SpaceRecorderHeading(CLayoutNode* pContext);
// #114 (hidden), #96 with #97, the tabs #83, #84, #85, the status text #100 and the
// animation #99. The same declaration serves the view area and the popup's root.
void LayoutSearchingScreen(CLayoutNode* pContext);
// #114, #101 with the spacers #108 and #109, the headings #102 and #104, the update button
// #103, the language selector #105 and the lines #106 and #107, in the same order in both.
void LayoutSettingsPortrait(CLayoutNode* pContext);
void LayoutSettingsLandscape(CLayoutNode* pContext);
// #114 and the text panel #110; the body: the text #112 and the link #113.
void LayoutTermsFrame(CLayoutNode* pContext);
void LayoutTermsBody(CLayoutNode* pContext);
// #114 (3/32 of the longer side) over #69, the view's content.
void LayoutViewFrame(CLayoutNode* pContext);
// #115 the header holding #116, the list area holding the list #117 and the empty-list
// text #118. Condition 3 must be set before the first solve; the panel uses 0, which
// hides the header and gives it no height.
void LayoutListPanel(CLayoutNode* pRoot);
// Appends nCount rows of nElementId, instances 0 to nCount - 1, each 3/14 of the shorter
// side high, each on the bottom of the one before; the first at the context's top for an
// anchor of -2, else at the bottom of element nAnchorId (any instance), which must be
// declared in the same tree before. Nothing for a count of 0 or less. A row names the
// previous one by id and instance, so a second call with the same id on the same tree
// would chain onto the first call's rows; removes nothing.
void LayoutRows(CLayoutNode* pContext, int32_t nElementId, int32_t nCount, int32_t nAnchorId);
// Appends #120, the program's own line under a list, as high as a row and a 20th of the
// shorter side in from either side, on the bottom of row nLastRow of nRowId; removes
// nothing.
void LayoutListEnd(CLayoutNode* pContext, int32_t nRowId, int32_t nLastRow);
// #114 and the text panel #160; the body: the logo #162, #163 with #164 to #171, the
// footer text #173 and picture #172. The body makes the context solve depth-first; the
// texts of no height (#164, #166, #169, #171 and #173's box) take their height from
// measure callbacks the view sets after the build.
void LayoutTextPageFrame(CLayoutNode* pContext);
void LayoutTextPageBody(CLayoutNode* pContext);
// #176 (hidden, no height) and the text panel #175; the body: the logo #177, the heading
// #178 and the sections #179 to #184, of no height until the view gives each a top (on
// the same element as declared, so it replaces the declared one) and a height.
void LayoutAboutFrame(CLayoutNode* pContext);
void LayoutAboutBody(CLayoutNode* pContext);
// #200 and the list #201 (view 8); #114 and #228 (view 21); #114 and #231 (view 22).
void LayoutSearchLanguageFrame(CLayoutNode* pContext);
void LayoutLanguageFrame(CLayoutNode* pContext);
void LayoutConnectionFrame(CLayoutNode* pContext);
// #209 (hidden, no height) and #210 holding the picture box #213 with #214, the title
// #211 and the text #212.
void LayoutMessageScreen(CLayoutNode* pContext);
// Append nCount rows (#229/i and #232/i), 11/100 of the longer side each, chained from
// the context's top like LayoutRows; nothing for a count of 0 or less; remove nothing.
void LayoutChoiceRows(CLayoutNode* pContext, int32_t nCount);
void LayoutConnectionRows(CLayoutNode* pContext, int32_t nCount);
// The recording details' column: #126 to #143, the rule #145, the footer #146 to #149 and
// the page's ends #144 and #151 (zero-size elements of our own under #149 and #148, which
// keep the last line clear of the soft-key bar).
// The two integers change nothing. Conditions, set on the content before the first solve,
// each with one variant per value: 5 (the result is a user's recording), 6 (isPreview),
// 9 (bit 0 the extended part is open, bit 1 isVideo, bit 2 isLyrics; variants keyed
// with masks 1, 3 and 4), 11 (isAMG) and 14 (a buy link has arrived). The footer texts
// #148 and #149 have variants {11, 0} and {11, 1} with height 0: the view gives the
// variant of the current value its measured height (select it, then set the height).
// #134 has only a default variant and is solved in every combination.
void LayoutResultScreen(CLayoutNode* pContent, int32_t nFirst, int32_t nSecond);
// #126 to #129, the preview row #150, #141 to #143, #145, the footer #146 to #149 and the
// page's ends #144 and #151.
// Conditions 11 (isAMG), 12 (isVideo), 13 (isLyrics) and 14 (a buy link has arrived);
// no element uses condition 7. The footer texts as in the recording details.
void LayoutTrackDetails(CLayoutNode* pContent);
// #185 to #194, #196 to #199 and #145 to #149 (no controls). Condition 8: 1 when the
// first block's text is known. #194's top is #193's bottom; a view that hangs it under
// #190 instead gives another anchor to the same edge, which clears its vertical rules,
// and so gives it its height 0 again.
void LayoutUserScreen(CLayoutNode* pContent);

// Button contents and skins.
// Skins: #7 alone (record button 1/32 of the shorter side square, language selector 26 by
// 0 px, stretch 0 by 0, details row 0 by 1 px), or #7 with #8 to #10 that nothing binds
// (dialog button 7/240 of the shorter side square, track row 0 by 1 px).
// Push buttons: #7 and the button's three children #8, #9 and #10.
// Contents: the record button (#7, #10, #234, #8, #9, #226, #227) and the track row (#18
// to #21; condition 16 must be set before the first solve, 0 hides the preview button
// #20 and gives it no width) remove the content's children first; the others add to the
// (new, empty) content tree: #61 for the language selector and the update button, #60
// and #61 for a choice row, #10 to #13 for a preview row, #10 and #11 for a link row,
// #11 for a dialog button.
void LayoutModeTabButton(CLayoutNode* pRoot);
void LayoutRecordButton(CLayoutNode* pContent);
void LayoutRecordButtonSkin(CLayoutNode* pSkin);
void LayoutTrackRow(CLayoutNode* pContent);
// After LayoutTrackRow: the title (#18), and the artist under it, a 44th of the longer side
// below the row's top instead of a 50th.
void LowerTrackRowTitle(CLayoutNode* pContent);
void LayoutTrackRowSkin(CLayoutNode* pSkin);
void LayoutLanguageSelector(CLayoutNode* pContent);
void LayoutLanguageSelectorSkin(CLayoutNode* pSkin);
void LayoutUpdateButton(CLayoutNode* pContent);
void LayoutStretchSkin(CLayoutNode* pSkin);
void LayoutChoiceRow(CLayoutNode* pContent);
void LayoutUserLinkButton(CLayoutNode* pRoot);
// nTwoLines 0 gives the one-line metrics, any other value the two-line ones.
void LayoutPreviewRow(CLayoutNode* pContent, int32_t nTwoLines);
void LayoutLinkRow(CLayoutNode* pContent);
void LayoutDetailsRowSkin(CLayoutNode* pSkin);
void LayoutDialogButton(CLayoutNode* pContent);
void LayoutDialogButtonSkin(CLayoutNode* pSkin);
