#pragma once
// A menu in the basic look: rows per page by orientation (9 in portrait, 6 in landscape;
// 8 and 4 under a title bar), a width that grows in even steps to its widest caption up to
// its maximum, centred on the screen and standing on the bottom of its area (or placed
// against the anchor for a type other than 0), with a paging column when it has more rows
// than a page. A page holds no more rows than the area, and the menu is no wider than the
// area. The layout runs at every opening and page change and follows the current
// orientation each time.

#include "framework/CKyMenu.h"

#include <utility>

class CKyPicture;

class CBasicMenu : public CKyMenu {
public:
    CBasicMenu(int nWidth, int nMaxWidth, int nItemHeight);
    ~CBasicMenu() override;

    using CKyMenu::SetRect;
    // The whole layout of the menu and its submenus in the area.
    void SetRect(int nLeft, int nTop, int nRight, int nBottom, int nType) override;

    void SetWidth();
    // Only the bottom is used: the menu stands on it.
    void SetMenuRect(int nLeft, int nTop, int nRight, int nBottom);
    void PlaceItems(int nLeft, int nTop, int nRight, int nBottom);

    bool IsPaging() const { return m_nItemCount > m_nRowsPerPage; }
    // The last decoration of the slot, or null.
    CKyControl* FindDecoration(int nSlot);
    // Width of the paging column (0 when not paging).
    int PagingColumn();
    // The widths of the frame's left and right pictures (slots 0 and 2), which do not scale.
    int FrameLeftWidth();
    int FrameRightWidth();
    // The body fill's rectangle, between the frame's pictures, as last placed.
    RECT BodyRect();
    // The body's left and right edges for the menu's width now: where the layout places it,
    // the menu centred on the screen with its paging column; also before it has (a row's
    // trial layout, which measures the captions for the width).
    std::pair<int, int> BodySides();
    // The page buttons' distance from the menu's right edge.
    int PageButtonMargin();
    // The page buttons' size: their pictures', or smaller in proportion where a page is too
    // short for the two one above the other.
    SIZE PageButtonSize();

private:
    // The row of the title button under the items, with its margins; 0 without one.
    int TitleRowHeight() const;
    // No more rows to a page than the area holds (at least one).
    void FitRowsToArea(int nTop, int nBottom);
    // No wider than keeps the menu and its paging column within the area's sides.
    void FitWidthToArea(int nLeft, int nRight);
    void PlaceAgainstAnchor(int nTop, int nBottom);
    void PlaceTitleButton(CKyControl* pButton, int nLeft, int nTop, int nRight, int nBottom);

    friend void SetMenuTitle(CBasicMenu* pMenu, const WCHAR* pszCaption);
    friend int CreateMenuTitleButton(CBasicMenu* pMenu, int nID);
};
