#pragma once
// The framework's container: the root of every screen, and the home of the menus. Its
// children are items placed in content coordinates that scroll vertically under the
// finger with the kinetic gesture; each frame only the children that the scroll position
// shows are placed and drawn, over an optional background control that does not scroll.
// A popup control, while set, takes every pen and key event (and, when exclusive, the
// drawing). The arrow keys move the keyboard focus among the children and scroll the
// focused one into view; every 100 pixels of scrolling give a short vibration; during a
// screen's slide transition the panel moves sideways as a whole and ignores input.

#include "framework/CKyControl.h"
#include "framework/CKyGesture.h"
#include "framework/SlideMotion.h"

#include <optional>
#include <utility>
#include <vector>

class CKyPanel : public CKyControl {
public:
    CKyPanel();
    ~CKyPanel() override;

    void Destroy() override;
    void SetRect(int nLeft, int nTop, int nRight, int nBottom, bool bChildren) override;
    void SetOffset(int x, int y) override;
    void SetFocus(bool bFocus, bool bChildren) override;
    int OnPress() override;
    int OnLButtonDown(int x, int y) override;
    int OnLongPress(int x, int y, bool bCancel) override;
    int OnLButtonUp(int x, int y, bool bCancel) override;
    int OnMouseMove(int x, int y) override;
    int OnKeyDown(int nKey, int nData) override;
    int OnKeyUp(int nKey, int nData) override;
    int Draw(HDC hdc) override;

    virtual int OnKeyLongPress();
    // Takes ownership; null is refused.
    virtual void SetBackgroundControl(CKyControl* pControl);
    virtual void SetBackgroundColor(COLORREF color);
    // Returns the popup control it replaces.
    virtual CKyControl* SetPopup(CKyControl* pControl, bool bExclusive);
    virtual int CallOnReleaseToChildcontrol();
    // The children that the scroll offset y shows: [first, end).
    virtual void GetUpdateIndexRange(int x, int y, int* pFirst, int* pEnd);
    virtual void SetStepVibration(bool bOn);
    virtual void DrawScrollBar(HDC hdc, int x, int y);

    int FindChildIndex(CKyControl* pControl);
    int GetTotalItemHeight(int nCount);
    void SetFocusIndex(int nIndex) { m_nFocusIndex = nIndex; }
    int GetFocusIndex() const { return m_nFocusIndex; }
    void SetSavedFocusIndex(int nIndex) { m_nSavedFocusIndex = nIndex; }
    int GetSavedFocusIndex() const { return m_nSavedFocusIndex; }
    bool IsKinetic() const { return true; }
    // The content's extent at scroll offset 0; 0 takes the panel's width and the height of
    // all the children.
    void UpdateContentExtent(int nWidth, int nHeight);
    RECT GetContentExtent() const { return m_rcExtent; }
    // Removes and deletes the children whose time has come; drops the pairs whose parent
    // or child is gone.
    void ProcessDeferredDeletes();
    // The child is removed from its parent and deleted at the first paint once the current
    // screen's frame count reaches the child's delete frame.
    void ScheduleDeferredDelete(CKyControl* pParent, CKyControl* pChild);
    size_t GetDeferredDeleteCount() const { return m_deferredDeletes.size(); }

    // Focus navigation among the children (their layout rects, in content coordinates).
    int GetDownFocusIndex();
    int GetUpFocusIndex();
    int GetRightFocusIndex();
    int GetLeftFocusIndex();
    int GetStartFocusIndex();
    int GetEndFocusIndex();
    bool IsStartLine(int nIndex);
    bool IsEndLine(int nIndex);
    int MoveFocusTo(int nIndex, int nKey, int nData);

    CKyGesture& GetGesture() { return m_gesture; }
    SlideMotion& GetSlide() { return m_slide; }
    void ResetSlide() { m_slide = SlideMotion {}; }
    CKyControl* GetBackgroundControl() const { return m_pBackground; }
    CKyControl* GetPopup() const { return m_pPopup; }

private:
    enum class Line { Start, End };

    bool IsCandidate(CKyControl* pChild) const;
    template <class DistanceOf>
    bool GatherChain(std::vector<int>& list, const CKyTrace& trace, DistanceOf distanceOf);
    template <class CrossOf, class Better>
    int ChooseAcross(const std::vector<int>& list, const CKyTrace& trace, CrossOf crossOf, Better better);
    // The focused child's layout rect; false (traced) when it is missing.
    bool FocusedRect(const CKyTrace& trace, RECT& rect);
    int FindVertical(bool bDown, const WCHAR* pszOperation);
    int FindHorizontal(bool bRight, const WCHAR* pszOperation);
    // Gathers the first or last line; false when a child was missing.
    bool GatherLine(Line line, std::vector<int>& list, const WCHAR* pszOperation);
    int ChooseInLine(Line line, const WCHAR* pszOperation);
    bool IsInLine(Line line, int nIndex, const WCHAR* pszOperation);
    bool InRange(int nIndex, int nFirst, int nEnd) const { return nIndex >= nFirst && nIndex < nEnd; }
    // Calls visit(child) on the children in view in order, up to a missing one.
    template <class Visit>
    void ForEachInView(Visit visit);
    // Where a pen event goes before this panel's children: to the popup (answer 0) or, when
    // the touch did not start here, to the child it started on (answer 1); none otherwise.
    template <class Pass>
    std::optional<int> PassedOn(Pass pass);
    // The children in view at the current scroll offset: [first, end).
    std::pair<int, int> VisibleRange()
    {
        POINT const scroll = m_gesture.GetOffset(nullptr);
        int first = 0, end = 0;
        GetUpdateIndexRange(scroll.x, scroll.y, &first, &end);
        return { first, end };
    }

    CKyGesture m_gesture;
    SlideMotion m_slide;
    RECT m_rcExtent {};
    CKyControl* m_pBackground { nullptr };
    CKyControl* m_pPopup { nullptr };
    BOOL m_bPopupExclusive { FALSE };
    std::vector<std::pair<CKyControl*, CKyControl*>> m_deferredDeletes;
    int m_nFocusIndex { -1 };
    int m_nSavedFocusIndex { -1 };
    int m_nLastStep { 0 };
    BOOL m_bStepVibration { TRUE };
};
