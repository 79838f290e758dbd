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
void LayoutButtonContent(CLayoutNode* pElement, int32_t nFirstText, int32_t nSecondText, int32_t nIcon);
void LayoutScrollPanel(CLayoutNode* pRoot);
void LayoutSoftKeyButton(CLayoutNode* pElement);

// Dialogs and the title bar.
void LayoutPopupMenu(CLayoutNode* pRoot, int32_t nRows);
void LayoutMessageDialog(CLayoutNode* pRoot);
void LayoutProgressDialog(CLayoutNode* pRoot);
// Runs once on the new, empty content root; removes nothing.
void LayoutTitleBar(CLayoutNode* pContent);
void LayoutTitleButtonInner(CLayoutNode* pRoot);

// Screens.
void LayoutRecorderScreen(CLayoutNode* pContext);
void LayoutSearchingScreen(CLayoutNode* pContext);
void LayoutSettingsPortrait(CLayoutNode* pContext);
void LayoutSettingsLandscape(CLayoutNode* pContext);
void LayoutTermsFrame(CLayoutNode* pContext);
void LayoutTermsBody(CLayoutNode* pContext);
void LayoutViewFrame(CLayoutNode* pContext);
void LayoutListPanel(CLayoutNode* pRoot);
// Appends nCount rows of nElementId, instances 0 to nCount - 1; removes nothing.
void LayoutRows(CLayoutNode* pContext, int32_t nElementId, int32_t nCount, int32_t nAnchorId);
void LayoutTextPageFrame(CLayoutNode* pContext);
void LayoutTextPageBody(CLayoutNode* pContext);
void LayoutAboutFrame(CLayoutNode* pContext);
void LayoutAboutBody(CLayoutNode* pContext);
void LayoutSearchLanguageFrame(CLayoutNode* pContext);
void LayoutLanguageFrame(CLayoutNode* pContext);
void LayoutConnectionFrame(CLayoutNode* pContext);
void LayoutMessageScreen(CLayoutNode* pContext);
// Append nCount rows; remove nothing.
void LayoutChoiceRows(CLayoutNode* pContext, int32_t nCount);
void LayoutConnectionRows(CLayoutNode* pContext, int32_t nCount);
void LayoutResultScreen(CLayoutNode* pContent, int32_t nFirst, int32_t nSecond);
void LayoutTrackDetails(CLayoutNode* pContent);
void LayoutUserScreen(CLayoutNode* pContent);

// Button contents and skins.
void LayoutModeTabButton(CLayoutNode* pRoot);
void LayoutRecordButton(CLayoutNode* pContent);
void LayoutRecordButtonSkin(CLayoutNode* pSkin);
void LayoutTrackRow(CLayoutNode* pContent);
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
