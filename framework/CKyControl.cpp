/*
 * Implements the base of a tree of on-screen controls: rectangles, state flags, dispatch of
 * touches and keys, drawing and ownership of children. A touch enters at OnLButtonDown, passes
 * CheckPoint and OnPress and goes on to the children; OnLButtonUp releases at once or leaves the
 * point for EndDraw to deliver after a paint. OnPress and OnRelease report whether the pressed
 * flag changed, and derived classes can build their notifications on that through the Fire
 * methods. Callbacks, feedback files and messages sit in two optional records, made when a setter
 * first needs them. A parent deletes the children it still holds.
 */
#include "framework/CKyControl.h"

#include "framework/CBaseGUI.h"
#include "framework/CIImage.h"
#include "framework/CImageBorder.h"
#include "framework/CKyEdit.h"
#include "framework/CKyPanel.h"
#include "framework/CLabelUnit.h"
#include "framework/KyDevice.h"
#include "framework/KyMetrics.h"
#include "framework/KyServices.h"
#include "framework/KyTrace.h"
#include "platform/core/text.h"
#include "platform/kernel/kernel.h"
#include "platform/windows/window.h"

#include <iterator>

namespace {

constexpr const WCHAR* DEFAULT_VIBRATION = u"windows\\press.ivt";
constexpr const WCHAR* DEFAULT_PRESS_SOUND = u"49_button.wav";
constexpr const WCHAR* DEFAULT_CLICK_SOUND = u"02_List Enter.wav";

// The record's file for a feedback, or the default one when none was given.
const WCHAR* FileOr(const KyEventRecord* pRecord, std::u16string KyEventRecord::*pFile, const WCHAR* pszDefault)
{
    // An empty name counts as none given. The pointer may lead into the record's own string, so it
    // is good only until that string changes or the record goes.
    return pRecord && !(pRecord->*pFile).empty() ? (pRecord->*pFile).c_str() : pszDefault;
}

// A clone of the callback (none for null) in place of the earlier one, with its value.
void StoreCallback(KyEventRecord& record, std::unique_ptr<CKyCallback> KyEventRecord::*pSlot, int KyEventRecord::*pValue,
    const CKyCallback* pCallback, int nValue)
{
    (record.*pSlot).reset(pCallback ? pCallback->Clone() : nullptr);
    record.*pValue = nValue;
}

std::unique_ptr<KyWindowMessage> MakeMessage(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    return std::make_unique<KyWindowMessage>(KyWindowMessage { hWnd, nMessage, wParam, lParam });
}

// The lParam comes separately so that a long press can send its point in place of the stored
// value.
void Post(const KyWindowMessage& message, LPARAM lParam)
{
    PostMessageW(message.hWnd, message.nMessage, message.wParam, lParam);
}

// The debug outline's font and label unit, made at the first outline and released at exit.
CLabelUnit& OutlineLabel()
{
    // The font is constructed before the label and is therefore destroyed after it. All outlines
    // share this one label, so its text must be set right before each draw.
    static CKyFont font(500, ScaleForDpi(KyUnit::KyControl, 15), 0x00FF00, u"Tahoma", FALSE, FALSE);
    static CLabelUnit label(font, u"", 2, FALSE);
    return label;
}

} // namespace

// Assigning a fresh record also frees the callbacks, message and rectangles that the old one
// owned.
void InitEventRecord(KyEventRecord& record) { record = KyEventRecord {}; }
void InitMessageRecord(KyMessageRecord& record) { record = KyMessageRecord {}; }

// The registration is paired with the one removed in the destructor. The size passed is that of
// the base class, whatever the derived type.
CKyControl::CKyControl() { platform::RegisterLiveObject(this, sizeof(CKyControl)); }

CKyControl::~CKyControl()
{
    CKyControl::Destroy();
    platform::UnregisterLiveObject(this);
}

// The control must have been made with new, and nobody may touch it afterwards. It is not taken
// out of its parent's list, so call RemoveFromParent first if it has a parent.
void CKyControl::Release() { delete this; }

// Frees the records and the whole subtree but leaves the object itself alive. A second call, such
// as the destructor's after an explicit one, finds nothing left to free.
void CKyControl::Destroy()
{
    SetActiveChild(nullptr);
    m_name.reset();
    m_pExMember1.reset();
    m_pExMember2.reset();
    std::vector<CKyControl*> children;
    // The list is emptied before the first delete, so code reached from a child's destructor finds
    // no half-deleted siblings in it.
    children.swap(m_children);
    for (CKyControl* pChild : children)
        delete pChild;
}

int CKyControl::GetID() const { return m_nID; }
const WCHAR* CKyControl::GetName() const { return m_name ? m_name->c_str() : nullptr; }
RECT CKyControl::GetRect() const { return m_rect; }
RECT CKyControl::GetDrawRect() const { return m_rcDraw; }
POINT CKyControl::GetOffset() const { return { m_nOffsetX, m_nOffsetY }; }

// An index out of range is traced and gives null. The dispatch loops rely on this when a handler
// shortens the list under them.
CKyControl* CKyControl::GetChildControl(int nIndex)
{
    if (nIndex >= 0 && nIndex < static_cast<int>(m_children.size()))
        return m_children[static_cast<size_t>(nIndex)];
    CKyTrace(KY_UNIT_CONTROL, u"CKyControl::GetChildControl").CBR(u"nIndex >= 0 && nIndex < size");
    return nullptr;
}

// The first match in list order wins; null means that no child carries the value.
CKyControl* CKyControl::GetChildControlByReservedValue(int nValue)
{
    int const n = GetChildCount();
    for (int i = 0; i < n; ++i) {
        CKyControl* pControl = GetChildControl(i);
        if (!pControl) {
            CKyTrace(KY_UNIT_CONTROL, u"CKyControl::GetChildControlByReservedValue").ChildControl(u"pControl", u"this", i);
            return nullptr;
        }
        if (pControl->GetReservedValue() == nValue)
            return pControl;
    }
    return nullptr;
}

int CKyControl::GetChildCount() const { return static_cast<int>(m_children.size()); }
CKyControl* CKyControl::GetParent() const { return m_pParent; }

// A control without a parent is its own root.
CKyControl* CKyControl::GetRootControl()
{
    CKyControl* pRoot = this;
    while (pRoot->GetParent())
        pRoot = pRoot->GetParent();
    return pRoot;
}

int CKyControl::GetReservedValue() const { return m_nReservedValue; }
int CKyControl::GetDeleteFrame() const { return m_nDeleteFrame; }
void CKyControl::SetID(int nID) { m_nID = nID; }

// A null name is traced and the earlier name stays.
void CKyControl::SetName(const WCHAR* pszName)
{
    if (!pszName) {
        CKyTrace(KY_UNIT_CONTROL, u"CKyControl::SetName").CPR(u"pwszName");
        return;
    }
    m_name = std::u16string(pszName);
}

void CKyControl::SetFlag(DWORD dwFlag, bool bOn)
{
    if (bOn)
        m_dwFlags |= dwFlag;
    else
        m_dwFlags &= ~dwFlag;
}

// Creates the record at the first need, so a control without callbacks, files or a move target
// carries just a null pointer. Readers have to test the pointer or go through BoundValue.
KyEventRecord& CKyControl::EnsureEventRecord()
{
    if (!m_pExMember1)
        m_pExMember1 = std::make_unique<KyEventRecord>();
    return *m_pExMember1;
}

KyMessageRecord& CKyControl::EnsureMessageRecord()
{
    if (!m_pExMember2)
        m_pExMember2 = std::make_unique<KyMessageRecord>();
    return *m_pExMember2;
}

// Gives releases that come from code a point to report. Half the width is added to the left edge
// instead of halving left plus right, whose sum could overflow: edges 10 and 21 give 10 + 5 = 15.
POINT CKyControl::DrawCentre() const
{
    return { m_rcDraw.left + (m_rcDraw.right - m_rcDraw.left) / 2, m_rcDraw.top + (m_rcDraw.bottom - m_rcDraw.top) / 2 };
}

// Without a record the value is 0, so callers need no test of their own.
int CKyControl::BoundValue(int KyEventRecord::*pValue) const { return m_pExMember1 ? (*m_pExMember1).*pValue : 0; }

// Geometry.

void CKyControl::SetRect(int nLeft, int nTop, int nRight, int nBottom, bool bChildren)
{
    // All three rectangles start out equal and without the offset. SetOffset derives the draw rect
    // from m_rect again, and CheckPoint adds the offset when it tests.
    m_rect = m_rcDraw = m_rcPointCheck = { nLeft, nTop, nRight, nBottom };
    if (bChildren)
        ForEachChild(CKyTrace(KY_UNIT_CONTROL, u"CKyControl::SetRect"),
            [&](CKyControl* pChild) { pChild->SetRect(nLeft, nTop, nRight, nBottom, true); });
}

void CKyControl::SetOffset(int x, int y)
{
    m_nOffsetX = x;
    m_nOffsetY = y;
    // Computed from m_rect and not from the previous draw rect, so repeated calls do not add up:
    // left 10 with offset 5 gives 15 however often it is set.
    m_rcDraw = { m_rect.left + x, m_rect.top + y, m_rect.right + x, m_rect.bottom + y };
    // The step compares the draw rect with the target, so it has to follow the line that refreshes
    // that rect. It also shifts the children's rects, which the walk below then offsets.
    if (m_pExMember1 && m_pExMember1->pMoveTarget)
        StepMoveTarget();
    // Children share their parent's offset; they do not add to it.
    ForEachChild(CKyTrace(KY_UNIT_CONTROL, u"CKyControl::SetOffset"), [&](CKyControl* pChild) { pChild->SetOffset(x, y); });
}

// The arguments are changes for each edge, not positions. Applying them to all three rects keeps
// the drawn and the touchable area in step.
void CKyControl::AdjustRects(int nLeft, int nTop, int nRight, int nBottom)
{
    for (RECT* r : { &m_rect, &m_rcDraw, &m_rcPointCheck }) {
        r->left += nLeft;
        r->top += nTop;
        r->right += nRight;
        r->bottom += nBottom;
    }
}

void CKyControl::MoveRect(int dx, int dy, bool bChildren)
{
    // Equal changes on opposite edges move the rect and keep its size.
    AdjustRects(dx, dy, dx, dy);
    if (bChildren)
        ForEachChild(CKyTrace(KY_UNIT_CONTROL, u"CKyControl::MoveRect"), [&](CKyControl* pChild) { pChild->MoveRect(dx, dy, true); });
}

// Takes a change for each edge: 0, 0, 10, 0 widens the control by 10 and leaves its left edge in
// place. Children get the same changes, not a proportional share.
void CKyControl::ResizeRect(int nLeft, int nTop, int nRight, int nBottom, bool bChildren)
{
    AdjustRects(nLeft, nTop, nRight, nBottom);
    if (bChildren)
        ForEachChild(CKyTrace(KY_UNIT_CONTROL, u"CKyControl::ResizeRect"),
            [&](CKyControl* pChild) { pChild->ResizeRect(nLeft, nTop, nRight, nBottom, true); });
}

// Despite the name, the arguments are the edge changes of one step and not the target itself.
void CKyControl::MoveToTargetRect(int nLeft, int nTop, int nRight, int nBottom, bool bChildren)
{
    AdjustRects(nLeft, nTop, nRight, nBottom);
    if (bChildren)
        ForEachChild(CKyTrace(KY_UNIT_CONTROL, u"CKyControl::MoveToTargetRect"),
            [&](CKyControl* pChild) { pChild->MoveToTargetRect(nLeft, nTop, nRight, nBottom, true); });
}

// Changes where touches count without changing what is drawn. The coordinates are given without
// the scroll offset, since CheckPoint adds it.
void CKyControl::SetPointCheckRect(int nLeft, int nTop, int nRight, int nBottom, bool bChildren)
{
    m_rcPointCheck = { nLeft, nTop, nRight, nBottom };
    if (bChildren)
        ForEachChild(CKyTrace(KY_UNIT_CONTROL, u"CKyControl::SetPointCheckRect"),
            [&](CKyControl* pChild) { pChild->SetPointCheckRect(nLeft, nTop, nRight, nBottom, true); });
}

// Replaces any move under way. Nothing moves yet: SetOffset drives the steps, and the distance is
// reckoned from the current frame count.
void CKyControl::SetMoveTarget(int nLeft, int nTop, int nRight, int nBottom, int nSpeed)
{
    EnsureEventRecord().pMoveTarget = std::make_unique<KyMoveTarget>(
        KyMoveTarget { nLeft, nTop, nRight, nBottom, nSpeed, static_cast<int>(GetCurrentFrameCount()) });
}

void CKyControl::StepMoveTarget()
{
    if (!m_pExMember1 || !m_pExMember1->pMoveTarget)
        return;
    KyMoveTarget& target = *m_pExMember1->pMoveTarget;
    // Arrival is noticed on the call after the last step. The target is compared with the draw
    // rect, so its coordinates include the offset.
    if (m_rcDraw.left == target.nLeft && m_rcDraw.right == target.nRight) {
        m_pExMember1->pMoveTarget.reset();
        return;
    }
    int const nFrame = static_cast<int>(GetCurrentFrameCount());
    // The distance depends on the frames passed, not on the number of calls, so two calls in one
    // frame move nothing the second time. The product is taken in 64 bits to keep it from
    // overflowing.
    int64_t const step = int64_t(target.nSpeed) * (nFrame - target.nStartFrame);
    // Limits the step to what is left, so an edge lands exactly. With speed 8 and 3 frames the
    // step is 24: an edge 100 short moves 24, one 10 short moves 10, and one 10 too far moves -10.
    auto toward = [step](int from, int to) {
        int64_t remaining = int64_t(to) - from;
        if (remaining > 0)
            return static_cast<int>(std::min(step, remaining));
        return static_cast<int>(std::max(-step, remaining));
    };
    // The two edges travel separately, so the width may change on the way when their distances
    // differ.
    int const dLeft = toward(m_rcDraw.left, target.nLeft), dRight = toward(m_rcDraw.right, target.nRight);
    // Restarting the count here makes the next step cover just the frames since this one.
    target.nStartFrame = nFrame;
    MoveToTargetRect(dLeft, 0, dRight, 0, true);
}

// The values are added to the edges of the focus frame in EndDraw, so negative left and top values
// make it larger.
void CKyControl::SetHighlightMargin(int nLeft, int nTop, int nRight, int nBottom)
{
    EnsureEventRecord().pHighlightMargin = std::make_unique<RECT>(RECT { nLeft, nTop, nRight, nBottom });
}

bool CKyControl::CheckPoint(int x, int y) const
{
    // Left and top inside, right and bottom outside.
    int64_t const left = int64_t(m_rcPointCheck.left) + m_nOffsetX, right = int64_t(m_rcPointCheck.right) + m_nOffsetX;
    // The sums are taken in 64 bits because a coordinate plus an offset could overflow an int.
    // Edges 10 and 20 with offset 5 accept 15 to 24.
    int64_t const top = int64_t(m_rcPointCheck.top) + m_nOffsetY, bottom = int64_t(m_rcPointCheck.bottom) + m_nOffsetY;
    return x >= left && x < right && y >= top && y < bottom;
}

// Flags.

void CKyControl::SetEnable(bool bEnable, bool bChildren)
{
    // The flag records the opposite of the argument, and a control without it is enabled.
    // Visibility works the same way with KY_HIDDEN.
    SetFlag(KY_DISABLED, !bEnable);
    if (bChildren)
        ForEachChild(CKyTrace(KY_UNIT_CONTROL, u"CKyControl::SetEnable"),
            [&](CKyControl* pChild) { pChild->SetEnable(bEnable, bChildren); });
}

void CKyControl::SetVisible(bool bVisible, bool bChildren)
{
    SetFlag(KY_HIDDEN, !bVisible);
    if (bChildren)
        ForEachChild(CKyTrace(KY_UNIT_CONTROL, u"CKyControl::SetVisible"),
            [&](CKyControl* pChild) { pChild->SetVisible(bVisible, bChildren); });
}

void CKyControl::SetTagA(bool bOn) { SetFlag(KY_TAG_A, bOn); }

void CKyControl::SetFeedback(DWORD dwFlag, std::u16string KyEventRecord::*pFile, bool bOn, const WCHAR* pszFile)
{
    SetFlag(dwFlag, bOn);
    // A null file changes just the switch: an earlier file stays in place and no record is
    // created. An empty string brings the default file back through FileOr.
    if (pszFile)
        EnsureEventRecord().*pFile = pszFile;
}

void CKyControl::SetVibrateOnPress(bool bOn, const WCHAR* pszFile)
{
    SetFeedback(KY_VIBRATE_ON_PRESS, &KyEventRecord::pressVibration, bOn, pszFile);
}

void CKyControl::SetVibrateOnClick(bool bOn, const WCHAR* pszFile)
{
    SetFeedback(KY_VIBRATE_ON_CLICK, &KyEventRecord::clickVibration, bOn, pszFile);
}

void CKyControl::SetSoundOnPress(bool bOn, const WCHAR* pszFile)
{
    SetFeedback(KY_SOUND_ON_PRESS, &KyEventRecord::pressSound, bOn, pszFile);
}

void CKyControl::SetSoundOnClick(bool bOn, const WCHAR* pszFile)
{
    SetFeedback(KY_SOUND_ON_CLICK, &KyEventRecord::clickSound, bOn, pszFile);
}

void CKyControl::SetFocusable(bool bOn) { SetFlag(KY_FOCUSABLE, bOn); }
void CKyControl::SetTagB(bool bOn) { SetFlag(KY_TAG_B, bOn); }
// Priority 1 sets the flag and any other value clears it; there are no finer grades.
void CKyControl::SetTouchPriority(int nPriority) { SetFlag(KY_TOUCH_PRIORITY, nPriority == 1); }
void CKyControl::SetReservedValue(int nValue) { m_nReservedValue = nValue; }
void CKyControl::SetDeferredRelease(bool bOn) { SetFlag(KY_DEFERRED_RELEASE, bOn); }
void CKyControl::SetDeleteFrame(int nFrame) { m_nDeleteFrame = nFrame; }
void CKyControl::SetFocusHighlight(bool bOn) { SetFlag(KY_NO_FOCUS_FRAME, !bOn); }
void CKyControl::SetFocusFlag() { m_dwFlags |= KY_FOCUSED; }

// A key of 0 means no hot key, as both key handlers test for it.
void CKyControl::SetHotKey(int nKey) { EnsureMessageRecord().nHotKey = nKey; }

void CKyControl::ClearHotKey()
{
    if (m_pExMember2)
        m_pExMember2->nHotKey = 0;
}

bool CKyControl::IsVisible() const { return !HasFlag(KY_HIDDEN); }
bool CKyControl::IsEnabled() const { return !HasFlag(KY_DISABLED); }
bool CKyControl::IsPressed() const { return HasFlag(KY_PRESSED); }
bool CKyControl::IsFocused() const { return HasFlag(KY_FOCUSED); }
bool CKyControl::IsReleased() const { return !HasFlag(KY_PRESSED); }
bool CKyControl::IsTagA() const { return HasFlag(KY_TAG_A); }
bool CKyControl::IsFocusable() const { return HasFlag(KY_FOCUSABLE); }
bool CKyControl::IsActive() const { return HasFlag(KY_ACTIVE); }
bool CKyControl::IsTagB() const { return HasFlag(KY_TAG_B); }
bool CKyControl::IsDeferredRelease() const { return HasFlag(KY_DEFERRED_RELEASE); }

// Focus and the active chain.

void CKyControl::SetFocus(bool bFocus, bool bChildren)
{
    if (bFocus) {
        m_dwFlags |= KY_FOCUSED;
        return;
    }
    // Losing the focus ends a press without a click.
    if (IsFocused() && IsPressed())
        SetRelease(true, true);
    m_dwFlags &= ~KY_FOCUSED;
    ForEachChild(CKyTrace(KY_UNIT_CONTROL, u"CKyControl::SetFocus"), [&](CKyControl* pChild) { pChild->SetFocus(false, bChildren); });
}

// Moves the active mark downwards: the parent drops its own flag and remembers this control, which
// then takes the flag. Activating a control again after its child restores the flag here.
void CKyControl::Activate()
{
    if (m_pParent)
        m_pParent->SetActiveChild(this);
    m_dwFlags |= KY_ACTIVE;
}

void CKyControl::SetActiveChild(CKyControl* pChild)
{
    m_pActiveChild = pChild;
    m_dwFlags &= ~KY_ACTIVE;
}

// Press, release and notifications.

int CKyControl::OnPress()
{
    // A second press before the release reports 0 and repeats no feedback, which also covers a
    // held key that keeps sending key-downs.
    if (IsPressed())
        return 0;
    const KyEventRecord* pRecord = m_pExMember1.get();
    if (HasFlag(KY_VIBRATE_ON_PRESS))
        PlayTouchVibration(FileOr(pRecord, &KyEventRecord::pressVibration, DEFAULT_VIBRATION));
    if (HasFlag(KY_SOUND_ON_PRESS))
        PlayTaporaSound(FileOr(pRecord, &KyEventRecord::pressSound, DEFAULT_PRESS_SOUND));
    m_dwFlags |= KY_PRESSED;
    // A long press belongs to one touch. Left set, the flag would withhold the click of this new
    // press as well.
    m_dwFlags &= ~KY_LONG_PRESS_SEEN;
    if (!m_pParent)
        return 1;
    // A press moves the focus only for a focusable control directly inside a panel, and only if it
    // does not have the focus yet.
    if (auto* pPanel = dynamic_cast<CKyPanel*>(m_pParent); pPanel && IsFocusable() && !IsFocused()) {
        if (CBaseGUI* pGui = CBaseGUI::GetCurrentGUI())
            pGui->SetFocus(pPanel, this);
    }
    return 1;
}

int CKyControl::OnRelease(int, int, bool)
{
    // A release without a press reports 0, so a derived class that stops on 0 notifies nobody
    // twice.
    if (!IsPressed())
        return 0;
    m_dwFlags &= ~KY_PRESSED;
    return 1;
}

void CKyControl::SetPress(bool bPress, bool bChildren)
{
    if (bPress) {
        OnPress();
    } else {
        // Releases at the centre without a cancel, so a derived class that checks the point can
        // take it for a click. An empty touch rect contains no point and fails that check.
        POINT centre = DrawCentre();
        OnRelease(centre.x, centre.y, false);
    }
    if (bChildren)
        ForEachChild(CKyTrace(KY_UNIT_CONTROL, u"CKyControl::SetPress"),
            [&](CKyControl* pChild) { pChild->SetPress(bPress, bChildren); });
}

// With bCancel the press ends without counting as completed; without it this acts like lifting the
// finger at the centre of the drawn rect. OnRelease is called directly, so a deferred release
// setting plays no part.
void CKyControl::SetRelease(bool bCancel, bool bChildren)
{
    POINT centre = DrawCentre();
    OnRelease(centre.x, centre.y, bCancel);
    if (bChildren)
        ForEachChild(CKyTrace(KY_UNIT_CONTROL, u"CKyControl::SetRelease"),
            [&](CKyControl* pChild) { pChild->SetRelease(bCancel, bChildren); });
}

// The control keeps a clone, so the caller still owns the callback it passed. Null removes the
// earlier callback but still stores the value.
void CKyControl::SetReleaseCallback(const CKyCallback* pCallback, int nValue)
{
    StoreCallback(EnsureEventRecord(), &KyEventRecord::pReleaseCallback, &KyEventRecord::nReleaseValue, pCallback, nValue);
}

void CKyControl::SetClickCallback(const CKyCallback* pCallback, int nValue)
{
    StoreCallback(EnsureEventRecord(), &KyEventRecord::pClickCallback, &KyEventRecord::nClickValue, pCallback, nValue);
}

void CKyControl::SetLongPressCallback(const CKyCallback* pCallback, int nValue)
{
    StoreCallback(
        EnsureEventRecord(), &KyEventRecord::pLongPressCallback, &KyEventRecord::nLongPressValue, pCallback, nValue);
}

void CKyControl::SetPressCallback(const CKyCallback* pCallback, int nValue)
{
    StoreCallback(EnsureEventRecord(), &KyEventRecord::pPressCallback, &KyEventRecord::nPressValue, pCallback, nValue);
}

void CKyControl::SetClickMessage(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    EnsureMessageRecord().pClickMessage = MakeMessage(hWnd, nMessage, wParam, lParam);
}

void CKyControl::SetLongPressMessage(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    EnsureMessageRecord().pLongPressMessage = MakeMessage(hWnd, nMessage, wParam, lParam);
}

void CKyControl::SetPressMessage(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    // The press message lives in the event record, unlike the click and long-press messages,
    // because FirePress looks there for both callback and message.
    EnsureEventRecord().pPressMessage = MakeMessage(hWnd, nMessage, wParam, lParam);
}

HRESULT CKyControl::FireRelease(int nValue, LPARAM lArgument)
{
    if (!m_pExMember1 || !m_pExMember1->pReleaseCallback)
        return E_FAIL;
    m_pExMember1->pReleaseCallback->Invoke(nValue, lArgument);
    return S_OK;
}

int CKyControl::FireClick(int nValue, LPARAM lArgument)
{
    if (m_pExMember1 && m_pExMember1->pClickCallback)
        m_pExMember1->pClickCallback->Invoke(nValue, lArgument);
    if (m_pExMember2 && m_pExMember2->pClickMessage)
        Post(*m_pExMember2->pClickMessage, m_pExMember2->pClickMessage->lParam);
    // Read after the callback, which may have created the record or changed its files.
    const KyEventRecord* pRecord = m_pExMember1.get();
    if (HasFlag(KY_VIBRATE_ON_CLICK))
        PlayTouchVibration(FileOr(pRecord, &KyEventRecord::clickVibration, DEFAULT_VIBRATION));
    if (HasFlag(KY_SOUND_ON_CLICK))
        PlayTaporaSound(FileOr(pRecord, &KyEventRecord::clickSound, DEFAULT_CLICK_SOUND));
    return 0;
}

// Returns 0 when a callback or message took the long press and 1 when there was none. A callback
// wins and the message is then not posted.
int CKyControl::FireLongPress(int nValue, const POINT* pPoint)
{
    // Set even when nobody listens, and before the callback runs, so a release made from within it
    // already sees the flag.
    m_dwFlags |= KY_LONG_PRESS_SEEN;
    if (m_pExMember1 && m_pExMember1->pLongPressCallback) {
        m_pExMember1->pLongPressCallback->Invoke(nValue, reinterpret_cast<LPARAM>(pPoint));
        return 0;
    }
    if (m_pExMember2 && m_pExMember2->pLongPressMessage) {
        const KyWindowMessage& message = *m_pExMember2->pLongPressMessage;
        // A stored value other than 0 is sent unchanged; 0 asks for the point. For x = 5 and y = 3
        // the packed value is 0x00030005.
        LPARAM lParam = message.lParam;
        // Packed as the pen messages pack a point: 16 bits each, so no sign spills over.
        if (lParam == 0 && pPoint)
            lParam = static_cast<LPARAM>(MAKELONG(static_cast<WORD>(pPoint->x & 0xFFFF), static_cast<WORD>(pPoint->y & 0xFFFF)));
        Post(message, lParam);
        return 0;
    }
    return 1;
}

HRESULT CKyControl::FirePress(int nValue, LPARAM lArgument)
{
    if (!m_pExMember1)
        return E_FAIL;
    if (m_pExMember1->pPressCallback)
        m_pExMember1->pPressCallback->Invoke(nValue, lArgument);
    if (m_pExMember1->pPressMessage)
        Post(*m_pExMember1->pPressMessage, m_pExMember1->pPressMessage->lParam);
    return S_OK;
}

// Dispatch.

int CKyControl::OnLButtonDown(int x, int y)
{
    CKyEdit::KillFocus(this);
    if (!CheckPoint(x, y))
        return 1;
    OnPress();
    const CKyTrace trace(KY_UNIT_CONTROL, u"CKyControl::OnLButtonDown");
    // The count is read once. If a handler removes a child, a later index yields null and the
    // dispatch ends there.
    int const n = GetChildCount();
    // The first round offers the touch to priority children, and the first to accept it ends the
    // dispatch. With A, B and C where B has priority, B is asked first, and A and C hear of it
    // only if B declines.
    for (int i = 0; i < n; ++i) {
        CKyControl* pChild = GetChildControl(i);
        if (!pChild) {
            trace.ChildControl(u"pControl", u"this", i);
            return 1;
        }
        if (IsLive(pChild) && pChild->HasFlag(KY_TOUCH_PRIORITY) && pChild->OnLButtonDown(x, y) == 0)
            return 0;
    }
    for (int i = 0; i < n; ++i) {
        CKyControl* pChild = GetChildControl(i);
        if (!pChild) {
            trace.ChildControl(u"pControl", u"this", i);
            return 1;
        }
        if (!IsLive(pChild) || pChild->HasFlag(KY_TOUCH_PRIORITY))
            continue;
        pChild->OnLButtonDown(x, y);
        // Among the ordinary children the return value does not matter: several may be pressed by
        // one touch, until one of them is active.
        if (pChild->IsActive())
            break;
    }
    return 0;
}

int CKyControl::OnLButtonUp(int x, int y, bool bCancel)
{
    if (!bCancel && IsDeferredRelease()) {
        // The point is kept because the release happens later, in EndDraw. The pressed flag stays
        // on until then, so a tap shorter than one frame is still drawn as pressed. A cancel does
        // not wait.
        m_dwFlags |= KY_RELEASE_PENDING;
        KyMessageRecord& record = EnsureMessageRecord();
        record.nPendingX = x;
        record.nPendingY = y;
    } else {
        OnRelease(x, y, bCancel);
    }
    // The children decide for themselves whether to defer, each by its own flag.
    ForEachChild(CKyTrace(KY_UNIT_CONTROL, u"CKyControl::OnLButtonUp"), [&](CKyControl* pChild) {
        if (IsLive(pChild))
            pChild->OnLButtonUp(x, y, bCancel);
    });
    return 0;
}

int CKyControl::OnMouseMove(int x, int y)
{
    ForEachChild(CKyTrace(KY_UNIT_CONTROL, u"CKyControl::OnMouseMove"), [&](CKyControl* pChild) {
        if (IsLive(pChild))
            pChild->OnMouseMove(x, y);
    });
    return 0;
}

int CKyControl::OnLongPress(int x, int y, bool bCancel)
{
    if (!CheckPoint(x, y))
        return 1;
    // The release comes before the children are told, and as a cancel, so it cannot pass for a
    // completed touch.
    if (bCancel)
        OnRelease(x, y, true);
    int result = 1;
    int const n = GetChildCount();
    for (int i = 0; i < n; ++i) {
        CKyControl* pChild = GetChildControl(i);
        if (!pChild) {
            CKyTrace(KY_UNIT_CONTROL, u"CKyControl::OnLongPress").ChildControl(u"pControl", u"this", i);
            return result;
        }
        if (!IsLive(pChild))
            continue;
        if (pChild->OnLongPress(x, y, bCancel) == 0)
            result = 0;
        if (pChild->IsActive())
            return result;
    }
    return result;
}

int CKyControl::OnKeyDown(int nKey, int nData)
{
    int const n = GetChildCount();
    for (int i = 0; i < n; ++i) {
        CKyControl* pChild = GetChildControl(i);
        if (!pChild) {
            CKyTrace(KY_UNIT_CONTROL, u"CKyControl::OnKeyDown").ChildControl(u"pControl", u"this", i);
            break;
        }
        // Children come first, so a hot key deeper in the tree takes the key before this control's
        // own. A result of 0 means the key was used.
        if (IsLive(pChild) && pChild->OnKeyDown(nKey, nData) == 0)
            return 0;
    }
    if (m_pExMember2 && m_pExMember2->nHotKey != 0 && nKey == m_pExMember2->nHotKey) {
        SetPress(true, true);
        return 0;
    }
    return 1;
}

int CKyControl::OnKeyUp(int nKey, int nData)
{
    // A key-up goes to all live children whatever they return, so that a control pressed by
    // key-down is not left pressed. If the walk is cut short, this control's own hot key is not
    // handled.
    bool const bComplete = ForEachChild(CKyTrace(KY_UNIT_CONTROL, u"CKyControl::OnKeyUp"), [&](CKyControl* pChild) {
        if (IsLive(pChild))
            pChild->OnKeyUp(nKey, nData);
    });
    if (!bComplete)
        return 0;
    if (m_pExMember2 && m_pExMember2->nHotKey != 0 && nKey == m_pExMember2->nHotKey)
        SetRelease(false, true);
    return 0;
}

// Drawing.

void CKyControl::PrepareDraw() {}

int CKyControl::Draw(HDC hdc)
{
    // Children are painted in list order, so later ones cover earlier ones where they overlap.
    int const n = GetChildCount();
    for (int i = 0; i < n; ++i) {
        CKyControl* pChild = GetChildControl(i);
        if (!pChild) {
            CKyTrace(KY_UNIT_CONTROL, u"CKyControl::Draw").ChildControl(u"pControl", u"this", i);
            return 0;
        }
        if (pChild->IsVisible())
            pChild->Draw(hdc);
    }
    EndDraw(hdc);
    return 0;
}

void CKyControl::EndDraw(HDC hdc)
{
    if (IsFocused() && !HasFlag(KY_NO_FOCUS_FRAME) && (!m_pParent || !m_pParent->HasFlag(KY_NO_FOCUS_FRAME))) {
        // A copy is widened, so the margin changes neither the draw rect nor the touch area. Edges
        // 10 and 50 with margins -4 and 4 give a frame from 6 to 54.
        RECT frame = m_rcDraw;
        if (m_pExMember1 && m_pExMember1->pHighlightMargin) {
            const RECT& margin = *m_pExMember1->pHighlightMargin;
            frame.left += margin.left;
            frame.top += margin.top;
            frame.right += margin.right;
            frame.bottom += margin.bottom;
        }
        GetHighlightBorder().Draw(hdc, &frame);
    }
    if (HasFlag(KY_RELEASE_PENDING)) {
        // Cleared before the release, so a draw started by a callback does not deliver the same
        // release again.
        m_dwFlags &= ~KY_RELEASE_PENDING;
        if (!m_pExMember2)
            CKyTrace(KY_UNIT_CONTROL, u"CKyControl::EndDraw").CPR(u"m_pExMember2");
        else
            OnRelease(m_pExMember2->nPendingX, m_pExMember2->nPendingY, false);
    }
    if (CBaseGUI::IsDebugOutlineOn() && dynamic_cast<CKyPanel*>(m_pParent)) {
        const RECT& r = m_rcDraw;
        // Four strips one pixel thick lie within the rect, whose right and bottom edges are
        // exclusive: for a right edge of 50 the strip covers column 49.
        RECT const top { r.left, r.top, r.right, r.top + 1 }, left { r.left, r.top, r.left + 1, r.bottom };
        RECT const bottom { r.left, r.bottom - 1, r.right, r.bottom }, right { r.right - 1, r.top, r.right, r.bottom };
        for (const RECT& line : { top, left, bottom, right })
            FillSolid(hdc, &line, 0x0000FF);
        WCHAR szText[100];
        FormatWide(szText, std::size(szText), u"%p\n(%d)", static_cast<void*>(this), m_pParent->GetChildIndex(this));
        CLabelUnit& label = OutlineLabel();
        label.SetText(szText);
        label.Draw(hdc, &m_rcDraw);
    }
}

// The tree.

HRESULT CKyControl::AddControl(CKyControl* pControl, int nIndex)
{
    const CKyTrace trace(KY_UNIT_CONTROL, u"CKyControl::AddControl");
    if (!pControl) {
        trace.CPR(u"pControl");
        return E_FAIL;
    }
    // A control has one owner: taking one that another control (or this one) already
    // holds would delete it twice.
    if (pControl->GetParent() || pControl == this) {
        trace.CBR(u"pControl->GetParent() == NULL");
        return E_FAIL;
    }
    pControl->SetParent(this);
    // With three children, index 1 inserts before the second and 3 appends. Anything out of range,
    // such as -1 or 4, appends too.
    if (nIndex >= 0 && nIndex <= GetChildCount())
        m_children.insert(m_children.begin() + nIndex, pControl);
    else
        m_children.push_back(pControl);
    return S_OK;
}

// Sets the back pointer without touching a child list, and refuses null. Detaching is done in
// RemoveChildAt, which clears the pointer itself.
void CKyControl::SetParent(CKyControl* pParent)
{
    if (!pParent) {
        CKyTrace(KY_UNIT_CONTROL, u"CKyControl::SetParent").CPR(u"pParent");
        return;
    }
    m_pParent = pParent;
}

// Reports an unknown control as the child count, one past the last position; GetChildIndex turns
// that into -1.
int CKyControl::FindChild(CKyControl* pControl)
{
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i] == pControl)
            return static_cast<int>(i);
    return GetChildCount();
}

int CKyControl::GetChildIndex(CKyControl* pControl)
{
    int const nPosition = FindChild(pControl);
    return nPosition < GetChildCount() ? nPosition : -1;
}

void CKyControl::RemoveChildAt(int nPosition, bool bDelete)
{
    if (nPosition < 0 || nPosition >= GetChildCount())
        return;
    CKyControl* pChild = m_children[static_cast<size_t>(nPosition)];
    // Taken off the list before any delete, so the list holds no pointer to a deleted child.
    m_children.erase(m_children.begin() + nPosition);
    // A child that leaves no longer takes the rest of the touch it began.
    if (pChild && pChild == m_pActiveChild)
        m_pActiveChild = nullptr;
    if (pChild) {
        // A cleared parent lets AddControl accept the child again. Without bDelete the child now
        // belongs to the caller.
        pChild->m_pParent = nullptr;
        if (bDelete)
            delete pChild;
    }
}

// Hands ownership to the caller, who has to delete the control or add it elsewhere. Without a
// parent it does nothing.
void CKyControl::RemoveFromParent()
{
    if (!m_pParent)
        return;
    int const nPosition = m_pParent->FindChild(this);
    if (nPosition < m_pParent->GetChildCount())
        m_pParent->RemoveChildAt(nPosition, false);
}

void CKyControl::Dump(std::u16string&) {}

void CKyControl::UpdateRevisionBounds()
{
    if (!IsTouchTrailOn())
        return;
    // The offset is added here, so the bounds offered match the area that CheckPoint accepts.
    OfferRevisionBounds({ m_rcPointCheck.left + m_nOffsetX, m_rcPointCheck.top + m_nOffsetY,
        m_rcPointCheck.right + m_nOffsetX, m_rcPointCheck.bottom + m_nOffsetY });
}

// The point is merely handed down; the work is the offering of bounds by this control and its live
// descendants.
int CKyControl::CheckMousePointRevision(int x, int y)
{
    UpdateRevisionBounds();
    ForEachChild(CKyTrace(KY_UNIT_CONTROL, u"CKyControl::CheckMousePointRevision"), [&](CKyControl* pChild) {
        if (IsLive(pChild))
            pChild->CheckMousePointRevision(x, y);
    });
    return 0;
}
