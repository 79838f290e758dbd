#pragma once
// The framework's popup menu: a control that a panel shows above everything else. It opens
// with a vibration and the popup sound, freezes the screen behind it in the current
// screen's third cache and darkens it step by step, rises (or unrolls from an anchor) with
// a small bounce, pages through its items, moves a focus with the arrow keys, hands over
// to a submenu with a fade, and once it has slid out again runs the chosen item's callback,
// posts its click message and then its close message.
//
// The first children, 0 to item count - 1, are the items in display order; the children
// after them are decorations, each with its slot (0 to 12) as reserved value: the frame
// (0 to 8), the title button (9), page up (10), page down (11) and separators (12). The
// look and the layout are the basic menu's; this class holds what does not depend on them.
//
// Every animation moves one step per drawn frame; there is no clock of its own. The menu
// phase, the anchor, the darkening and the fade alpha are process-wide, so one menu tree
// is shown at a time. UI thread only; failures trace and end the operation.

#include "framework/CKyControl.h"
#include "framework/KySourceLine.h"
#include "framework/SlideMotion.h"

#include <memory>
#include <optional>

class CKyPanel;

class CKyMenu : public CKyControl {
public:
    static constexpr int MAX_CONTROL = 13;
    enum Slot : int {
        SLOT_TITLE_BUTTON = 9,
        SLOT_PAGE_UP = 10,
        SLOT_PAGE_DOWN = 11,
        SLOT_SEPARATOR = 12,
    };
    enum PageKind : int { PAGE_UP, PAGE_DOWN, PAGE_FIRST, PAGE_LAST };
    // Menu states.
    enum State : int {
        STATE_OPENING = 0,
        STATE_OPEN = 2,
        STATE_FADING_OUT = 3,
        STATE_FADING_IN = 4,
        STATE_WAITING = 5,
        STATE_GOING_BACK = 6,
        STATE_CLOSING = 7,
    };
    // The process-wide menu phase.
    enum Phase : int { PHASE_OPENED = 0, PHASE_SETUP = 1, PHASE_OPEN = 2, PHASE_CLOSING = 7, PHASE_CLOSED = 8 };

    CKyMenu();
    ~CKyMenu() override;

    using CKyControl::SetRect;
    // The offset belongs to the slide: a panel's scrolling never moves the menu.
    void SetOffset(int x, int y) override;
    int OnLButtonDown(int x, int y) override;
    int OnLButtonUp(int x, int y, bool bCancel) override;
    int OnMouseMove(int x, int y) override;
    // Every key is taken (0).
    int OnKeyDown(int nKey, int nData) override;
    int OnKeyUp(int nKey, int nData) override;
    // One frame; 1 when hidden.
    int Draw(HDC hdc) override;
    // A chosen item's id: recorded and the menu starts closing when it has a click
    // callback or message, else handed to the parent. Nothing once the tree is closing.
    int FireClick(int nValue, LPARAM lArgument) override;

    // Slides this level (or its open submenu) out; 1 when it has no parent menu.
    virtual int StartClose();
    // Shows the menu on a panel: lays it out in the rectangle (the panel window's client
    // area when null) with the type, 0 rising from below, others unrolling from the anchor.
    virtual int Open(CKyControl* pPanel, int nType, const RECT* pAnchor, const RECT* pRect);
    // The same opening on the current screen's panel, without layout; the saved popup.
    virtual CKyControl* Open(int nType);
    // Starts closing the whole tree; with bImmediate it is taken off at once.
    virtual int Close(bool bImmediate, bool bSilent);
    // Appends a decoration with its slot. Always 0.
    virtual int SetControl(int nSlot, CKyControl* pControl);
    // The layout in an area with the opening type; here only the rectangles.
    virtual void SetRect(int nLeft, int nTop, int nRight, int nBottom, int nType);

    void SetCloseMessage(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam);
    void GoToPage(int nKind);
    // Runs the chosen item's callback and messages and takes the menu off its panel.
    void OnRunEvent();
    // The nearest panel among the ancestors, climbing through parent menus.
    CKyPanel* FindPanel() const;
    // The end of the closing slide.
    void FinishClose(CKyPanel* pPanel);
    // Takes the menu off its panel at once for an owner that ends it from outside: the
    // frozen screen goes, the panel gets its popup and focus back; no feedback, callback
    // or message.
    void Withdraw();

    int GetWidth() const { return m_nWidth; }
    int GetMaxWidth() const { return m_nMaxWidth; }
    int GetItemHeight() const { return m_nItemHeight; }
    int GetItemCount() const { return m_nItemCount; }
    int GetRowsPerPage() const { return m_nRowsPerPage; }
    int GetFirstVisible() const { return m_nFirstVisible; }
    int GetFocusedChild() const { return m_nFocusedChild; }
    CKyMenu* GetOpenSubmenu() const { return m_pCurrentMenu; }
    bool HasTitleBar() const { return m_bHasTitleBar != 0; }
    bool HasTitleButton() const { return m_bHasTitleButton != 0; }
    int GetMarkKind() const { return m_nMarkKind; }
    int GetOpenType() const { return m_nType; }
    bool OpensUpward() const { return m_bOpensUpward != 0; }
    int GetState() const { return m_nState; }
    bool IsChoicePending() const { return m_bChoicePending != 0; }
    const KyWindowMessage* GetCloseMessage() const { return m_pCloseMessage.get(); }

    static int GetPhase();
    static int GetDarkeningLevel();
    static int GetFadeAlpha();
    static RECT GetAnchor();

protected:
    int Height() const { return m_rect.bottom - m_rect.top; }
    // The level that a whole-tree close slides out.
    CKyMenu* SlidingLevel() { return m_pCurrentMenu ? m_pCurrentMenu : this; }
    bool ClosesDownward() const { return m_nType != 0 && !m_bOpensUpward; }
    // Moves the keyboard focus to a child (-1: none).
    void MoveFocus(int nIndex);
    // One arrow key without the skip of disabled rows; false when a child was missing.
    bool HandleArrow(int nKey, int nBack);
    bool IsInView(int nIndex) const;
    int LastVisible() const;
    void OpenSubmenu(CKyMenu* pSubmenu);
    // What both openings do first: the feedback, the input panel down, the screen drawn
    // anew, the state and phase opened with the type, no close pending.
    void StartOpening(int nType);
    // A key goes to this level's rows only when the panel is found (else it is dropped,
    // traced) and no submenu is open (that takes it): the answer when it went elsewhere.
    std::optional<int> KeyElsewhere(const CKyTrace& trace, int (CKyMenu::*pfnKey)(int, int), int nKey, int nData,
        KySourceLine where = KySourceLine::Here());
    // The focused child; null, traced under the name, when the index yields none.
    CKyControl* FocusedChild(const CKyTrace& trace, const WCHAR* pszName,
        KySourceLine where = KySourceLine::Here());

    int m_nWidth { 0 };
    int m_nMaxWidth { 0 };
    int m_nItemHeight { 0 };
    int m_nItemCount { 0 };
    int m_nRowsPerPage { 0 };
    int m_nFirstVisible { 0 };
    int m_nFocusedChild { -1 };
    CKyMenu* m_pCurrentMenu { nullptr };
    int m_bHasTitleBar { 0 };
    int m_bHasTitleButton { 0 };
    int m_nMarkKind { 0 };
    int m_nType { 0 };
    int m_bOpensUpward { 0 };
    SlideMotion m_slide;
    int m_bChoicePending { 0 };
    int m_nState { 0 };
    std::unique_ptr<KyWindowMessage> m_pCloseMessage;
    CKyControl* m_pSavedPopup { nullptr };
    // A close asked for before the menu was open: it runs as soon as the slide starts.
    int m_bClosePending { 0 };

    friend class CKyMenuItem;
    friend class CKyMenuButton;
    friend class CBasicMenu;
    friend class CBasicMenuEx;
    friend class CBasicMenuItem;
};
