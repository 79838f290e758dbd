#pragma once
// Framework sizes are written for a screen of 192 dots per inch and scaled by the screen's
// density: S(N) = (N x d + 96) / 192, truncated toward zero. Each framework unit reads the
// density once, at its first size, and keeps it for the life of the process (-1 when the
// screen's device context cannot be had, which makes every size up to 287 come out 0).

enum class KyUnit { KyPanel, KyEdit, KyLabel, BasicMenu, KyControl, Count };

// S(N) with the unit's density.
int ScaleForDpi(KyUnit unit, int n);
// The unit's density, read now when not yet read.
int GetUnitDensity(KyUnit unit);
// S(N) with a given density.
int ScaleWithDensity(int n, int nDensity);
// The screen's horizontal density as the framework reads it: -1 without a screen context.
int ReadScreenDensity();

// The sizes that the framework scales once. They are made at their first use rather than
// before the entry, so that no display is opened while the program's statics are built;
// the density is read at that moment and never again.
struct KyMetrics {
    int m_nPanelFocusTolerance { 0 };     // S(20), KyPanel: focus navigation's line tolerance
    int m_nEditInputPanelRoom { 0 };      // S(52) + S(5), KyEdit: room above the input panel
    int m_nLabelMarqueeStep { 0 };        // S(3), KyLabel: marquee step on high resolution
    int m_nMenuPartInset { 0 };           // S(2), BasicMenu: inset of a row's parts
    int m_nMenuCaptionLeft { 0 };         // S(22), BasicMenu: caption left in a row without a mark
    int m_nMenuCaptionRightEnd { 0 };     // S(25), BasicMenu: caption right end
    int m_nMenuArrowGap { 0 };            // S(13), BasicMenu: gap of the submenu arrow
    int m_nMenuCheckX { 0 };              // S(14), BasicMenu: x of the check mark
    int m_nMenuMarkCaptionGap { 0 };      // S(20), BasicMenu: with S(14) and the mark, caption left
    int m_nMenuRadioX { 0 };              // S(18), BasicMenu: x of the radio mark
    int m_nMenuRadioGap { 0 };            // S(16), BasicMenu: gap of the radio mark in the caption width
    int m_nMenuSideInset { 0 };           // S(2), BasicMenu: side inset of the rows
    int m_nMenuTopInset { 0 };            // S(4), BasicMenu: top inset of the rows
    int m_nSubmenuWidth { 0 };            // S(352), BasicMenu: width of a submenu
    int m_nSubmenuMaxWidth { 0 };         // S(450), BasicMenu: maximum width of a submenu
    int m_nMenuItemHeightPortrait { 0 };  // S(66), BasicMenu: item height in portrait
    int m_nMenuItemHeightLandscape { 0 }; // S(56), BasicMenu: item height in landscape
    int m_nMenuPagingMargin { 0 };        // S(9), BasicMenu: margin of the paging column
    int m_nMenuPagingSecondMargin { 0 };  // S(9), BasicMenu: second margin of the paging column
    int m_nMenuPageButtonTop { 0 };       // S(11), BasicMenu: top margin of the page buttons
    int m_nMenuPageButtonBottom { 0 };    // S(11), BasicMenu: bottom margin of the page buttons
};

const KyMetrics& GetKyMetrics();
// The table made in its order with the units' densities (read now when not yet read).
KyMetrics ComputeKyMetrics();
