#pragma once
// The basic look of the framework's menus: two process-wide tables of "IIMAGE" ids that the
// application fills once at start (ten menu images for the rows, 26 skin images for the
// frame, the title bar and the buttons), the images and fonts they give (made at the first
// menu that needs them and kept for the life of the process), the item descriptors a menu
// tree is built from, and the builders of a menu's frame, title, page buttons and
// separators. An id of -1 is no image: its picture draws nothing and measures 0 x 0.
//
// UI thread only; the tables, images, fonts and the back caption are unguarded.

#include "platform/core/types.h"
#include "platform/core/wintypes.h"

#include <string>

class CBasicMenu;
class CIImage;
class CKyControl;
class CKyFont;
class CKyPicture;

inline constexpr int MENU_METRIC_COUNT = 10;
inline constexpr int MENU_SKIN_IMAGE_COUNT = 26;

// Menu images by index: 0 focused row fill, 1-3 pressed row caps and middle, 4-5 arrows
// (normal, pressed or focused), 6-7 check marks, 8-9 radio marks.
void SetMenuMetrics(int n0, int n1, int n2, int n3, int n4, int n5, int n6, int n7, int n8, int n9);
// Skin images by index: 0-7 the frame, 8-10 the title bar, 11-16 the page buttons (normal,
// pressed, disabled of up and down), 17-25 the title button (normal, focused, pressed).
void SetMenuSkinImages(const int (&ids)[MENU_SKIN_IMAGE_COUNT]);
int GetMenuMetric(int nIndex);
int GetMenuSkinImage(int nIndex);

// One row of a menu to build: its caption, the id a choice hands on, its mark (0 none, 1
// check, 2 radio), its state (1 disabled) and the rows of its submenu, if any.
struct BasicMenuItemDesc {
    std::u16string text;
    int nID { 0 };
    int nMark { 0 };
    int nState { 0 };
    const BasicMenuItemDesc* pSubItems { nullptr };
    int nSubItemCount { 0 };
};

// The frame (with a title bar when the caption is not empty), the body, the page buttons,
// the title button and, on a high-resolution screen, the separators; once per menu, after
// its items exist.
void SetMenuTitle(CBasicMenu* pMenu, const WCHAR* pszCaption);
// 1 when no button was built (the back caption is empty), else 0.
int CreateMenuTitleButton(CBasicMenu* pMenu, int nID);
// A separator line under item nIndex. Always 0.
int AddMenuSeparator(CBasicMenu* pMenu, int nIndex);

// The caption of the title (back) button; empty, so no menu gets one.
const std::u16string& GetMenuBackCaption();

// The least density the menus' sizes scale by, set by the application before its first
// menu: where the screen's density is lower (a screen whose density is low for its size),
// the menus scale as at this one, so that they keep to the application's own sizes, which
// follow the screen's size. 0, as at start: the density alone.
void SetMenuLeastDensity(int nDpi);

// The shared images, fonts and pictures that the menu classes are made of.
namespace basicmenu {

// S(N) of the menus: the density rule with the BasicMenu unit's density, or with the least
// density where that is the higher.
int S(int n);

// The body's look: dark on a high-resolution screen, where the frame's pictures share their
// inner part with it; light on a smaller one, where they are a rim of their own.
bool DarkBody();

enum class Font { RowNormal, RowPressed, RowDisabled, Title, TitleButtonNormal, TitleButtonPressed };

// The image of a table entry, loaded at its first use; null for -1.
const CIImage* MenuImage(int nIndex);
const CIImage* SkinImage(int nIndex);
const CKyFont& MenuFont(Font font);
// A picture that stretches the image with the framework's blending; without an image it
// draws nothing.
CKyPicture* MakePicture(const CIImage* pImage, bool bBlend = true);
// The size of a picture's image; 0 x 0 for no picture or no image.
SIZE PictureSize(CKyControl* pPicture);

} // namespace basicmenu
