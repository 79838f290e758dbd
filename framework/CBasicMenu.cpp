/*
 * Lays out a popup menu: how many rows a page has, how wide the menu is, and where its rows, frame
 * pieces, page buttons, title button and separators go. The first m_nItemCount children are the
 * rows; the children after them are decorations, found by the slot number in their reserved value.
 * SetRect drives the work in a fixed order: rows for each page, width from the captions, limit to
 * the area, placement from the bottom edge upward, and for an anchored menu a final move. The
 * order matters because paging depends on the rows and takes a column out of the width. Submenus
 * go through the same layout with the same area.
 */
#include "framework/CBasicMenu.h"

#include "framework/BasicMenu.h"
#include "framework/CBasicMenuItem.h"
#include "framework/CKyButton.h"
#include "framework/CKyLabel.h"
#include "framework/CKyPicture.h"
#include "framework/KyTrace.h"
#include "platform/windows/window.h"

#include <algorithm>

using basicmenu::S;

namespace {

bool IsLandscape() { return GetSystemMetrics(SM_CXSCREEN) > GetSystemMetrics(SM_CYSCREEN); }

// Grows the width by the excess, to the next even number, at most to the maximum.
int Widen(int nWidth, int nExcess, int nMaxWidth)
{
    // A width of 200 with an excess of 15 gives 215 and is rounded up to 216; with a maximum of
    // 210 the result is 210. The maximum is applied last, so it wins over the evenness.
    int width = nWidth + nExcess;
    width += width & 1;
    return std::min(width, nMaxWidth);
}

} // namespace

CBasicMenu::CBasicMenu(int nWidth, int nMaxWidth, int nItemHeight)
{
    m_nWidth = nWidth;
    m_nMaxWidth = nMaxWidth;
    // In landscape the caller's item height is not used. Both values are starting ones: SetRect
    // sets them again at each layout.
    if (IsLandscape()) {
        m_nRowsPerPage = 4;
        m_nItemHeight = S(56);
    } else {
        m_nRowsPerPage = 8;
        m_nItemHeight = nItemHeight;
    }
}

CBasicMenu::~CBasicMenu() = default;

// Looks only past the rows, so a row's reserved value cannot be taken for a slot. If several
// decorations share a slot the last one wins; null means there is none.
CKyControl* CBasicMenu::FindDecoration(int nSlot)
{
    CKyControl* pFound = nullptr;
    int const n = GetChildCount();
    for (int i = m_nItemCount; i < n; ++i) {
        CKyControl* pChild = GetChildControl(i);
        if (pChild && pChild->GetReservedValue() == nSlot)
            pFound = pChild;
    }
    return pFound;
}

int CBasicMenu::PagingColumn()
{
    // Without paging the column takes no width. The result depends on m_nRowsPerPage, so it is
    // right only after the rows have been fitted to the area.
    if (!IsPaging())
        return 0;
    return S(9) + PageButtonMargin() + PageButtonSize().cx;
}

// The corner pictures set the frame's widths; a missing corner counts as 0.
int CBasicMenu::FrameLeftWidth() { return basicmenu::PictureSize(FindDecoration(0)).cx; }
int CBasicMenu::FrameRightWidth() { return basicmenu::PictureSize(FindDecoration(2)).cx; }

RECT CBasicMenu::BodyRect()
{
    CKyControl* pBody = FindDecoration(4);
    return pBody ? pBody->GetRect() : RECT {};
}

std::pair<int, int> CBasicMenu::BodySides()
{
    // The menu is centred on the screen, paging column included. On a 480 wide screen a width of
    // 300 and a column of 60 give left = 60; with frame sides of 16 the body runs from 76 to 404.
    int const left = (GetSystemMetrics(SM_CXSCREEN) - (PagingColumn() + m_nWidth)) / 2;
    return { left + FrameLeftWidth(), left + PagingColumn() + m_nWidth - FrameRightWidth() };
}

// S(9) puts the buttons over the frame's inner part, which the frames are drawn to share
// with the body at the density they are made for, where they are S(16) wide. Wider frame
// pictures (a handset's frame on a small or low-density screen) are a rim of their own:
// there the buttons stand inside the body.
int CBasicMenu::PageButtonMargin()
{
    int const frame = FrameRightWidth();
    // Where S(n) equals n, a frame 16 wide gives a margin of 9, and one 30 wide gives 32.
    return frame > S(16) ? frame + S(2) : S(9);
}

// The rows scale with the density and the pictures do not: at a low density, or on a page
// the area has cut short, page-down would be drawn over page-up. There the two shrink to
// share the column with a gap between them. Pictures larger than the handset's (62 x 92 at
// 192 dots per inch, 31 x 46 at 96) are drawn at that size for the density, or on a small
// screen they would take the room of the captions.
SIZE CBasicMenu::PageButtonSize()
{
    // The normal picture of the page-up button sets the size for both buttons. Without it the size
    // is 0 x 0.
    CKyControl* pUp = FindDecoration(SLOT_PAGE_UP);
    SIZE picture
        = basicmenu::PictureSize(pUp ? pUp->GetChildControlByReservedValue(CKyButton::NORMAL_PICTURE) : nullptr);
    if (picture.cx > 0 && picture.cy > 0 && (picture.cx > S(62) || picture.cy > S(92))) {
        // The larger overshoot decides, so the proportions hold. Where S(n) equals n, a 124 x 92
        // picture gets the height 46 from its width and becomes 62 x 46.
        int const height = std::min<int>(S(92), picture.cy * S(62) / picture.cx);
        picture = { picture.cx * height / picture.cy, height };
    }
    // The height the two buttons can share: the body less the title button's row and a gap of
    // S(11) at either end.
    int const room = std::min(m_nItemCount, m_nRowsPerPage) * m_nItemHeight + TitleRowHeight()
        - (m_bHasTitleButton ? m_nItemHeight : 0) - 2 * S(11);
    if (picture.cy <= 0 || 2 * picture.cy <= room)
        return picture;
    // Two rows of 66 without a title button leave a room of 110, too little for two pictures 92
    // high. Each then gets (110 - 11) / 2 = 49, and a width of 62 shrinks to 33. A room smaller
    // than the gap gives 0, not a negative size.
    int const height = std::max(0, (room - S(11)) / 2);
    return { picture.cx * height / picture.cy, height };
}

void CBasicMenu::SetRect(int nLeft, int nTop, int nRight, int nBottom, int nType)
{
    const CKyTrace trace(KY_UNIT_BASICMENU, u"CBasicMenu::SetRect");
    // Full values are set again at each layout, because FitRowsToArea only lowers the row count
    // and would otherwise never let it grow back.
    if (IsLandscape()) {
        m_nRowsPerPage = m_bHasTitleBar ? 4 : 6;
        m_nItemHeight = S(56);
    } else {
        m_nRowsPerPage = m_bHasTitleBar ? 8 : 9;
        m_nItemHeight = S(66);
    }
    FitRowsToArea(nTop, nBottom);
    // Comes after the rows are fitted, since the paging column is part of the width to compare
    // with. The limit to the area follows, because long captions may have widened the menu beyond
    // it.
    SetWidth();
    FitWidthToArea(nLeft, nRight);
    SetMenuRect(nLeft, nTop, nRight, nBottom);
    CKyControl::SetRect(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom, false);
    // Type 0 leaves the menu at the bottom of the area; any other type moves it next to its
    // anchor.
    if (nType != 0)
        PlaceAgainstAnchor(nTop, nBottom);
    for (int i = 0; i < m_nItemCount; ++i) {
        CKyControl* pChild = GetChildControl(i);
        if (!pChild) {
            trace.ChildControl(u"pControl", u"this", i);
            return;
        }
        auto* pItem = dynamic_cast<CBasicMenuItem*>(pChild);
        if (!pItem) {
            trace.CPR(u"pMenuItem");
            return;
        }
        // A submenu is laid out in the whole area, not inside its parent's rectangle.
        if (auto* pSubmenu = dynamic_cast<CBasicMenu*>(pItem->GetSubMenu()))
            pSubmenu->SetRect(nLeft, nTop, nRight, nBottom, nType);
        pItem->SetRect(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom);
    }
}

// Widens the menu until the title and the row captions fit or m_nMaxWidth is reached. It never
// narrows it; m_nWidth keeps its growth for later layouts unless FitWidthToArea cuts it.
void CBasicMenu::SetWidth()
{
    const CKyTrace trace(KY_UNIT_BASICMENU, u"CBasicMenu::SetWidth");
    int const limit = m_nWidth + PagingColumn();
    if (m_bHasTitleBar) {
        CKyControl* pTitle = FindDecoration(1);
        CKyLabel* pLabel = nullptr;
        // The title's caption is the first label among the children of the top middle piece.
        for (int i = 0; pTitle && i < pTitle->GetChildCount() && !pLabel; ++i)
            pLabel = dynamic_cast<CKyLabel*>(pTitle->GetChildControl(i));
        if (!pLabel) {
            trace.CPR(u"pLabel");
        } else {
            SIZE text {};
            pLabel->GetTextExtent(&text);
            // With a limit of 300 and a title of 325 the menu grows by 25, plus one more if the
            // new width is odd.
            if (text.cx > limit && m_nWidth < m_nMaxWidth)
                m_nWidth = Widen(m_nWidth, text.cx - limit, m_nMaxWidth);
        }
    }
    for (int i = 0; i < m_nItemCount; ++i) {
        CKyControl* pChild = GetChildControl(i);
        if (!pChild) {
            trace.ChildControl(u"pControl", u"this", i);
            return;
        }
        auto* pItem = dynamic_cast<CBasicMenuItem*>(pChild);
        if (!pItem) {
            trace.CPR(u"pMenuItem");
            return;
        }
        // The trial layout takes the width as it has grown so far.
        pItem->SetRect(0, 0, limit, 0);
        auto* pCaption = dynamic_cast<CKyLabel*>(pItem->GetNormalCaption());
        if (!pCaption) {
            trace.CPR(u"pControlChild");
            return;
        }
        SIZE text {};
        pCaption->GetTextExtent(&text);
        int const available = pItem->GetLabelWidth();
        if (text.cx > available && m_nWidth < m_nMaxWidth) {
            m_nWidth = Widen(m_nWidth, text.cx - available, m_nMaxWidth);
            // At the maximum no later caption can change the result, so the remaining rows are not
            // measured.
            if (m_nWidth >= m_nMaxWidth)
                return;
        }
    }
}

// The rows of a page and the widest menu are made for a handset screen at its own density;
// on a smaller screen, or at a density that scales the rows beyond it, the menu would rise
// past the area's top or reach beyond its sides. It pages instead, and long captions end
// in their ellipsis.
void CBasicMenu::FitRowsToArea(int nTop, int nBottom)
{
    // Keeps the division below from dividing by zero.
    if (m_nItemHeight <= 0)
        return;
    int const frame = basicmenu::PictureSize(FindDecoration(0)).cy + basicmenu::PictureSize(FindDecoration(6)).cy;
    // With an area 400 high, a frame of 32 in all, no title button and rows of 66, 368 / 66 gives
    // 5 rows. The clamp keeps at least one row even when nothing fits, and never goes above the
    // page's usual count.
    int const fitting = (nBottom - nTop - frame - TitleRowHeight()) / m_nItemHeight;
    m_nRowsPerPage = std::clamp(fitting, 1, m_nRowsPerPage);
}

// The title button takes one row's height with a gap of S(4) above and below it.
int CBasicMenu::TitleRowHeight() const { return m_bHasTitleButton ? m_nItemHeight + 2 * S(4) : 0; }

void CBasicMenu::FitWidthToArea(int nLeft, int nRight)
{
    // The paging column is taken off first, as it stands beside m_nWidth and is not part of it. An
    // area too narrow even for the column gives 0.
    m_nWidth = std::min(m_nWidth, std::max(0, nRight - nLeft - PagingColumn()));
}

void CBasicMenu::SetMenuRect(int, int, int, int nBottom)
{
    using basicmenu::PictureSize;
    SIZE const topLeft = PictureSize(FindDecoration(0));
    SIZE const bottomLeft = PictureSize(FindDecoration(6));
    SIZE const page = PageButtonSize();
    int const cl = topLeft.cx, th = topLeft.cy, bh = bottomLeft.cy;
    bool const bPaging = IsPaging();
    int const column = PagingColumn();
    int const ih = m_nItemHeight;

    auto const [bodyLeft, bodyRight] = BodySides();
    int const x0 = bodyLeft - cl;
    int const x1 = x0 + column + m_nWidth;
    int const bodyBottom = nBottom - bh;
    // The height is built upward from the bottom edge and counts the rows of one page only. With
    // nBottom 800, a bottom frame of 16 and five rows of 66, the body runs from 454 to 784.
    int const bodyTop = bodyBottom - std::min(m_nItemCount, m_nRowsPerPage) * ih - TitleRowHeight();
    CKyControl::SetRect(x0, bodyTop - th, x1, nBottom, false);
    // The rows are placed before the decorations because a separator takes its position from the
    // rectangle of its row.
    PlaceItems(bodyLeft, bodyTop, bodyRight, bodyBottom);

    int const pageLeft = x1 - PageButtonMargin() - page.cx;
    int const n = GetChildCount();
    for (int i = m_nItemCount; i < n; ++i) {
        CKyControl* pChild = GetChildControl(i);
        if (!pChild) {
            CKyTrace(KY_UNIT_BASICMENU, u"CBasicMenu::SetMenuRect").ChildControl(u"pControl", u"this", i);
            return;
        }
        // The nine frame pieces form a grid: slots 0 to 2 are the top, 3 to 5 the middle and 6 to
        // 8 the bottom, each from left to right. Slot 5, for example, uses column 5 - 3 = 2.
        int const columns[3][2] = { { x0, bodyLeft }, { bodyLeft, bodyRight }, { bodyRight, x1 } };
        int const slot = pChild->GetReservedValue();
        switch (slot) {
        case 0:
        case 1:
        case 2:
            pChild->SetRect(columns[slot][0], bodyTop - th, columns[slot][1], bodyTop, true);
            break;
        case 3:
        case 4:
        case 5:
            pChild->SetRect(columns[slot - 3][0], bodyTop, columns[slot - 3][1], bodyBottom, true);
            break;
        case 6:
        case 7:
        case 8:
            pChild->SetRect(columns[slot - 6][0], bodyBottom, columns[slot - 6][1], nBottom, true);
            break;
        case SLOT_TITLE_BUTTON:
            PlaceTitleButton(pChild, bodyLeft, bodyBottom - ih, bodyRight, bodyBottom);
            break;
        case SLOT_PAGE_UP:
            if (bPaging) {
                pChild->SetRect(pageLeft, bodyTop + S(11), pageLeft + page.cx, bodyTop + S(11) + page.cy, true);
                pChild->SetVisible(true, true);
            } else {
                pChild->SetVisible(false, true);
            }
            break;
        case SLOT_PAGE_DOWN:
            if (bPaging) {
                // Page-down stands S(11) above the title button's row, or above the body's bottom
                // when there is no title button.
                int const bottom = nBottom - bh - (m_bHasTitleButton ? ih : 0) - S(11);
                pChild->SetRect(pageLeft, bottom - page.cy, pageLeft + page.cx, bottom, true);
                pChild->SetVisible(true, true);
            } else {
                pChild->SetVisible(false, true);
            }
            break;
        case SLOT_SEPARATOR: {
            int const item = pChild->GetID();
            // A separator's ID is the index of the row it belongs to; one with an index outside
            // the rows is left where it is.
            CKyControl* pItem = item >= 0 && item < m_nItemCount ? GetChildControl(item) : nullptr;
            if (!pItem)
                break;
            int const lineTop = pItem->GetRect().bottom;
            pChild->SetRect(x0 + 1, lineTop, bPaging ? pageLeft - 10 : x1 - 1, lineTop + 1, true);
            // The line under the last row of a page is hidden. With the first visible row 0 and 8
            // rows to a page, the lines of rows 0 to 6 show.
            pChild->SetVisible(item >= m_nFirstVisible && item < m_nFirstVisible + m_nRowsPerPage - 1, true);
            break;
        }
        default:
            break;
        }
    }
}

void CBasicMenu::PlaceTitleButton(CKyControl* pButton, int nLeft, int nTop, int nRight, int nBottom)
{
    using basicmenu::PictureSize;
    auto* pTitleButton = dynamic_cast<CKyButton*>(pButton);
    if (!pTitleButton)
        return;
    // The qualified call sets just the base rectangle and passes by any override in the button,
    // since the parts are placed by hand below.
    pTitleButton->CKyControl::SetRect(nLeft, nTop, nRight, nBottom, false);
    int capLeft = 0, capRight = 0;
    // Each state has its own container with a left cap, a middle and a right cap. The caps keep
    // their picture's width and the middle takes what remains.
    for (int part : { CKyButton::NORMAL_PICTURE, CKyButton::PRESSED_PICTURE, CKyButton::FOCUSED_PICTURE }) {
        CKyControl* pContainer = pTitleButton->GetChildControlByReservedValue(part);
        if (!pContainer)
            continue;
        pContainer->CKyControl::SetRect(nLeft, nTop, nRight, nBottom, false);
        CKyControl* pLeft = pContainer->GetChildControlByReservedValue(0);
        CKyControl* pMiddle = pContainer->GetChildControlByReservedValue(1);
        CKyControl* pRight = pContainer->GetChildControlByReservedValue(2);
        if (!pLeft || !pMiddle || !pRight) {
            CKyTrace(KY_UNIT_BASICMENU, u"CBasicMenu::SetMenuRect").CPR(u"pChild");
            return;
        }
        capLeft = PictureSize(pLeft).cx;
        capRight = PictureSize(pRight).cx;
        pLeft->SetRect(nLeft, nTop, nLeft + capLeft, nBottom, true);
        pMiddle->SetRect(nLeft + capLeft, nTop, nRight - capRight, nBottom, true);
        pRight->SetRect(nRight - capRight, nTop, nRight, nBottom, true);
    }
    // The captions go between the caps, measured from the last state that had a container.
    for (int part : { CKyButton::NORMAL_TEXT, CKyButton::PRESSED_TEXT, CKyButton::FOCUSED_TEXT }) {
        if (CKyControl* pCaption = pTitleButton->GetChildControlByReservedValue(part))
            pCaption->SetRect(nLeft + capLeft, nTop, nRight - capRight, nBottom, true);
    }
}

void CBasicMenu::PlaceItems(int nLeft, int nTop, int nRight, int nBottom)
{
    (void)nBottom;
    int y = nTop + S(4);
    for (int i = 0; i < m_nItemCount; ++i) {
        CKyControl* pItem = GetChildControl(i);
        if (!pItem) {
            CKyTrace(KY_UNIT_BASICMENU, u"CBasicMenu::SetMenuRect").ChildControl(u"pControl", u"this", i);
            return;
        }
        pItem->SetRect(nLeft + S(2), y, nRight - S(2), y + m_nItemHeight, true);
        // Only a visible row moves y on. Rows before the page therefore share the place of its
        // first row and those after it the place below its last, all hidden, so paging needs no
        // other arithmetic.
        if (i >= m_nFirstVisible && i < m_nFirstVisible + m_nRowsPerPage) {
            pItem->SetVisible(true, true);
            y += m_nItemHeight;
        } else {
            pItem->SetVisible(false, true);
        }
    }
}

void CBasicMenu::PlaceAgainstAnchor(int nTop, int nBottom)
{
    RECT const anchor = GetAnchor();
    int const a = anchor.bottom - anchor.top;
    int const h = m_rect.bottom - m_rect.top;
    int top = 0;
    // An anchor that ends in the upper half of the area opens the menu downward, any other upward.
    if (anchor.bottom < (nBottom - nTop) / 2) {
        m_bOpensUpward = 0;
        // The menu overlaps the anchor by a fifth of its height: an anchor from 100 to 160 puts
        // the top at 148. If the menu would pass the bottom it is moved up to end there.
        top = anchor.bottom - a / 5;
        if (top + h > nBottom)
            top = nBottom - h;
    } else {
        m_bOpensUpward = 1;
        // The mirrored case: an anchor from 500 to 560 and a menu 300 high give 500 + 12 - 300 =
        // 212, but not less than the area's top.
        top = anchor.top + a / 5 - h;
        if (top < nTop)
            top = nTop;
    }
    // A relative and purely vertical move by the difference between the wanted and the present
    // top, so the layout made above is kept.
    MoveRect(0, top - m_rect.top, true);
}
