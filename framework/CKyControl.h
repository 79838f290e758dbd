#pragma once
// The base of every framework control: a node of a tree that owns its children, with a
// layout rectangle, a draw rectangle (the layout moved by the scroll offset) and a hit-test
// rectangle, a word of state flags, and two records made on first need for its
// notifications (callbacks, posted window messages, feedback files, the hot key).
//
// Pen, key and long-press events enter at the root panel of the current screen and travel
// down: handlers return 0 when they took the event and 1 when not. A press plays its
// vibration and sound, a release may click, a long press blocks the following click; a
// control with deferred release is released at its next EndDraw, so its pressed look
// shows for one more frame. UI thread only; nothing throws, checks trace.

#include "framework/KyTrace.h"
#include "platform/core/types.h"
#include "platform/core/wintypes.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A callback the owner sets: invoked with the bound value and a second argument, and
// cloned when it is stored.
class CKyCallback {
public:
    virtual ~CKyCallback() = default;
    virtual void Invoke(int nValue, LPARAM lArgument) = 0;
    virtual CKyCallback* Clone() const = 0;
};

// A message that a Fire operation posts.
struct KyWindowMessage {
    HWND hWnd { nullptr };
    UINT nMessage { 0 };
    WPARAM wParam { 0 };
    LPARAM lParam { 0 };
};

struct KyMoveTarget {
    int nLeft { 0 };
    int nTop { 0 };
    int nRight { 0 };
    int nBottom { 0 };
    int nSpeed { 0 };
    int nStartFrame { 0 };
};

// Callbacks, bound values, feedback files (empty: the default file), move target, focus
// frame margin and press message.
struct KyEventRecord {
    std::unique_ptr<CKyCallback> pReleaseCallback;
    std::unique_ptr<CKyCallback> pClickCallback;
    std::unique_ptr<CKyCallback> pLongPressCallback;
    std::unique_ptr<CKyCallback> pPressCallback;
    int nReleaseValue { 0 };
    int nClickValue { 0 };
    int nLongPressValue { 0 };
    int nPressValue { 0 };
    std::u16string pressVibration;
    std::u16string clickVibration;
    std::u16string pressSound;
    std::u16string clickSound;
    std::unique_ptr<KyMoveTarget> pMoveTarget;
    std::unique_ptr<RECT> pHighlightMargin;
    std::unique_ptr<KyWindowMessage> pPressMessage;
};

// Click and long-press messages, the hot key (0: none) and the point of a pending release.
struct KyMessageRecord {
    std::unique_ptr<KyWindowMessage> pClickMessage;
    std::unique_ptr<KyWindowMessage> pLongPressMessage;
    int nHotKey { 0 };
    int nPendingX { -1 };
    int nPendingY { -1 };
};

// The record initialisers that the menus use when they make both records at once.
void InitEventRecord(KyEventRecord& record);
void InitMessageRecord(KyMessageRecord& record);

class CKyControl {
public:
    enum : DWORD {
        KY_CREATED = 0x1,
        KY_FOCUSED = 0x2,
        KY_PRESSED = 0x4,
        KY_DISABLED = 0x8,
        KY_HIDDEN = 0x10,
        KY_TAG_A = 0x20,
        KY_VIBRATE_ON_PRESS = 0x40,
        KY_VIBRATE_ON_CLICK = 0x80,
        KY_SOUND_ON_PRESS = 0x100,
        KY_SOUND_ON_CLICK = 0x200,
        KY_ACTIVE = 0x400,
        KY_TOUCH_PRIORITY = 0x800,
        KY_TAG_B = 0x1000,
        KY_LONG_PRESS_SEEN = 0x2000,
        KY_FOCUSABLE = 0x4000,
        KY_DEFERRED_RELEASE = 0x8000,
        KY_RELEASE_PENDING = 0x10000,
        KY_NO_FOCUS_FRAME = 0x20000,
    };

    CKyControl();
    CKyControl(const CKyControl&) = delete;
    CKyControl& operator=(const CKyControl&) = delete;

    // Operations in the order of the handset framework's virtual table; subclasses add
    // theirs after Dump.
    virtual ~CKyControl();
    virtual void Release();
    virtual void Destroy();
    virtual int GetID() const;
    virtual const WCHAR* GetName() const;
    virtual RECT GetRect() const;
    virtual RECT GetDrawRect() const;
    virtual POINT GetOffset() const;
    virtual CKyControl* GetChildControl(int nIndex);
    virtual CKyControl* GetChildControlByReservedValue(int nValue);
    virtual int GetChildCount() const;
    virtual CKyControl* GetParent() const;
    virtual CKyControl* GetRootControl();
    virtual int GetReservedValue() const;
    virtual int GetDeleteFrame() const;
    virtual void SetID(int nID);
    virtual void SetName(const WCHAR* pszName);
    virtual void SetRect(int nLeft, int nTop, int nRight, int nBottom, bool bChildren);
    virtual void SetOffset(int x, int y);
    virtual void SetEnable(bool bEnable, bool bChildren);
    virtual void SetVisible(bool bVisible, bool bChildren);
    virtual void SetTagA(bool bOn);
    virtual void SetVibrateOnPress(bool bOn, const WCHAR* pszFile);
    virtual void SetVibrateOnClick(bool bOn, const WCHAR* pszFile);
    virtual void SetSoundOnPress(bool bOn, const WCHAR* pszFile);
    virtual void SetSoundOnClick(bool bOn, const WCHAR* pszFile);
    virtual void SetPress(bool bPress, bool bChildren);
    virtual void SetRelease(bool bCancel, bool bChildren);
    virtual void SetPointCheckRect(int nLeft, int nTop, int nRight, int nBottom, bool bChildren);
    virtual void SetFocus(bool bFocus, bool bChildren);
    virtual void SetFocusable(bool bOn);
    virtual void SetTagB(bool bOn);
    virtual void SetParent(CKyControl* pParent);
    virtual void Activate();
    virtual void SetTouchPriority(int nPriority);
    virtual void SetReservedValue(int nValue);
    virtual void SetMoveTarget(int nLeft, int nTop, int nRight, int nBottom, int nSpeed);
    virtual void SetHighlightMargin(int nLeft, int nTop, int nRight, int nBottom);
    virtual void SetHotKey(int nKey);
    virtual void ClearHotKey();
    virtual void SetDeferredRelease(bool bOn);
    virtual void SetDeleteFrame(int nFrame);
    virtual void SetFocusHighlight(bool bOn);
    virtual void StepMoveTarget();
    virtual void MoveToTargetRect(int nLeft, int nTop, int nRight, int nBottom, bool bChildren);
    virtual bool CheckPoint(int x, int y) const;
    virtual bool IsVisible() const;
    virtual bool IsEnabled() const;
    virtual bool IsPressed() const;
    virtual bool IsFocused() const;
    virtual bool IsReleased() const;
    virtual bool IsTagA() const;
    virtual bool IsFocusable() const;
    virtual bool IsActive() const;
    virtual bool IsTagB() const;
    virtual bool IsDeferredRelease() const;
    // 1 for a new press, 0 when already pressed.
    virtual int OnPress();
    // 1 when it ended a press, 0 when not pressed.
    virtual int OnRelease(int x, int y, bool bCancel);
    virtual void SetFocusFlag();
    virtual int OnLButtonDown(int x, int y);
    virtual int OnLongPress(int x, int y, bool bCancel);
    virtual int OnLButtonUp(int x, int y, bool bCancel);
    virtual int OnMouseMove(int x, int y);
    virtual int OnKeyDown(int nKey, int nData);
    virtual int OnKeyUp(int nKey, int nData);
    virtual void PrepareDraw();
    virtual int Draw(HDC hdc);
    virtual void EndDraw(HDC hdc);
    // Takes ownership. -1 appends; 0 to the child count inserts before that index.
    virtual HRESULT AddControl(CKyControl* pControl, int nIndex);
    virtual void SetReleaseCallback(const CKyCallback* pCallback, int nValue);
    virtual void SetClickCallback(const CKyCallback* pCallback, int nValue);
    virtual void SetClickMessage(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam);
    virtual HRESULT FireRelease(int nValue, LPARAM lArgument);
    virtual int FireClick(int nValue, LPARAM lArgument);
    virtual void SetLongPressCallback(const CKyCallback* pCallback, int nValue);
    virtual void SetLongPressMessage(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam);
    virtual int FireLongPress(int nValue, const POINT* pPoint);
    virtual void SetPressCallback(const CKyCallback* pCallback, int nValue);
    virtual void SetPressMessage(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam);
    virtual HRESULT FirePress(int nValue, LPARAM lArgument);
    virtual void MoveRect(int dx, int dy, bool bChildren);
    virtual void ResizeRect(int nLeft, int nTop, int nRight, int nBottom, bool bChildren);
    virtual void SetActiveChild(CKyControl* pChild);
    // A position in the child list: the index of the first entry equal to the control, or
    // the child count.
    virtual int FindChild(CKyControl* pControl);
    virtual int GetChildIndex(CKyControl* pControl);
    virtual void RemoveChildAt(int nPosition, bool bDelete);
    virtual void RemoveFromParent();
    virtual void UpdateRevisionBounds();
    virtual int CheckMousePointRevision(int x, int y);
    virtual void Dump(std::u16string& out);

    // The window of the tree; set on a screen's root panel.
    void SetHWnd(HWND hWnd) { m_hWnd = hWnd; }
    HWND GetHWnd() const { return m_hWnd; }
    DWORD GetFlags() const { return m_dwFlags; }
    RECT GetPointCheckRect() const { return m_rcPointCheck; }
    CKyControl* GetActiveChild() const { return m_pActiveChild; }
    const KyEventRecord* GetEventRecord() const { return m_pExMember1.get(); }
    const KyMessageRecord* GetMessageRecord() const { return m_pExMember2.get(); }

protected:
    KyEventRecord& EnsureEventRecord();
    KyMessageRecord& EnsureMessageRecord();
    void SetFlag(DWORD dwFlag, bool bOn);
    // Moves the edges of the layout, draw and hit-test rectangles alike.
    void AdjustRects(int nLeft, int nTop, int nRight, int nBottom);
    // A feedback bit, and the file it plays when one is given.
    void SetFeedback(DWORD dwFlag, std::u16string KyEventRecord::*pFile, bool bOn, const WCHAR* pszFile);
    bool HasFlag(DWORD dwFlag) const { return (m_dwFlags & dwFlag) != 0; }
    bool IsLive(const CKyControl* pChild) const { return pChild->IsVisible() && pChild->IsEnabled(); }
    // The draw rect's centre, halves truncated toward zero.
    POINT DrawCentre() const;
    int BoundValue(int KyEventRecord::*pValue) const;
    // Calls f(child) on each child in child order, the count read once. A missing child
    // writes the child-control trace under the operation and ends the walk: false.
    template <class F>
    bool ForEachChild(const CKyTrace& trace, F&& f, KySourceLine where = KySourceLine::Here())
    {
        int const n = GetChildCount();
        for (int i = 0; i < n; ++i) {
            CKyControl* pChild = GetChildControl(i);
            if (!pChild) {
                trace.ChildControl(u"pControl", u"this", i, where);
                return false;
            }
            f(pChild);
        }
        return true;
    }

    HWND m_hWnd { nullptr };
    int m_nID { 0 };
    std::optional<std::u16string> m_name;
    DWORD m_dwFlags { KY_CREATED };
    int m_nOffsetX { 0 };
    int m_nOffsetY { 0 };
    RECT m_rect {};
    RECT m_rcDraw {};
    RECT m_rcPointCheck {};
    std::vector<CKyControl*> m_children;
    CKyControl* m_pParent { nullptr };
    CKyControl* m_pActiveChild { nullptr };
    int m_nReservedValue { 0 };
    int m_nDeleteFrame { 0 };
    std::unique_ptr<KyEventRecord> m_pExMember1;
    std::unique_ptr<KyMessageRecord> m_pExMember2;
};
