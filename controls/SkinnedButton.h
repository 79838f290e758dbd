#pragma once
// What the push button (CtlButton) and the nine-image button (CtlAdvButton) share: a
// panel drawn from one of three nine-part skins (focused, normal, pressed), the part
// setters that fill the selected set and chain, the corner size, the pen tracking, the
// click callback, the two touch-feedback kinds and the clickable-while-disabled flag.
// The drawn skin follows the focus and the enabled state; a resize drops the part
// pictures when the size changed and lays the button out again (TButton::LayOut).
//
// TButton names the button for its assertions: SKIN_SOURCE, SKIN_PART_LINE (the line of
// part 0; each further part 9 lines on) and CORNER_LINE. It shows the look of a pen moved
// on it in ShowPenLook(bInside) and says with ENTER_UP_REPAINTS whether the release of
// Enter repaints it also when the look stays. UI thread only.

#include "controls/CtlLabel.h"
#include "controls/CtlPanel.h"
#include "controls/DeviceServices.h"
#include "controls/SkinSet.h"

template <class TButton>
class TSkinnedButton : public CtlPanel {
public:
    // The set that the part setters fill: focused, normal or pressed.
    TButton* SelectSkinSet1() { return Select(&m_focusedSet); }
    TButton* SelectSkinSet2() { return Select(&m_normalSet); }
    TButton* SelectSkinSet3() { return Select(&m_pressedSet); }
    // Parts 0 to 8 of the selected set; without one an assertion failure.
    TButton* SetSkinPart(int32_t nPart, int32_t nImageId)
    {
        Assert(m_pEditedSet != nullptr, TButton::SKIN_SOURCE, TButton::SKIN_PART_LINE + 9 * nPart);
        m_pEditedSet->SetPart(nPart, nImageId);
        Invalidate();
        return Self();
    }
    TButton* SetSkinTopLeft(int32_t nImageId) { return SetSkinPart(SKIN_TOP_LEFT, nImageId); }
    TButton* SetSkinTop(int32_t nImageId) { return SetSkinPart(SKIN_TOP, nImageId); }
    TButton* SetSkinTopRight(int32_t nImageId) { return SetSkinPart(SKIN_TOP_RIGHT, nImageId); }
    TButton* SetSkinLeft(int32_t nImageId) { return SetSkinPart(SKIN_LEFT, nImageId); }
    TButton* SetSkinCentre(int32_t nImageId) { return SetSkinPart(SKIN_CENTRE, nImageId); }
    TButton* SetSkinRight(int32_t nImageId) { return SetSkinPart(SKIN_RIGHT, nImageId); }
    TButton* SetSkinBottomLeft(int32_t nImageId) { return SetSkinPart(SKIN_BOTTOM_LEFT, nImageId); }
    TButton* SetSkinBottom(int32_t nImageId) { return SetSkinPart(SKIN_BOTTOM, nImageId); }
    TButton* SetSkinBottomRight(int32_t nImageId) { return SetSkinPart(SKIN_BOTTOM_RIGHT, nImageId); }
    // Parts 0 to 8 of the selected set from nFirst on, in part order.
    TButton* SetSkinRange(int32_t nFirst)
    {
        for (int32_t nPart = 0; nPart < SKIN_PART_COUNT; ++nPart)
            SetSkinPart(nPart, nFirst + nPart);
        return Self();
    }
    // Negative sizes are an assertion failure. The layout sets it from #7 after every solve.
    void SetCornerSize(int32_t nWidth, int32_t nHeight)
    {
        Assert(nWidth >= 0 && nHeight >= 0, TButton::SKIN_SOURCE, TButton::CORNER_LINE);
        // Corners prepared at the old size would be cut at the new one.
        if (nWidth != m_nCornerWidth || nHeight != m_nCornerHeight)
            DropAllImages();
        m_nCornerWidth = nWidth;
        m_nCornerHeight = nHeight;
    }

    // Callbacks run as Invoke().
    void SetClickHandler(const CDelegate& handler) { m_clickHandler = handler; }
    // Touch feedback kinds of PlayFeedback for the press and the release.
    void SetFeedbackKinds(int32_t nPress, int32_t nRelease)
    {
        m_nPressFeedback = nPress;
        m_nReleaseFeedback = nRelease;
    }
    void SetClickableWhenDisabled(bool bClickable) { m_bClickableWhenDisabled = bClickable ? 1 : 0; }

    // The rule of CtlLabel::TrackPen: 0 not a pen event, 1 any other pen event, 2 pen
    // released inside after a press.
    static int32_t TrackPen(PenTracking& tracking, const InputEvent* pEvent, const RECT& rcClient)
    {
        return CtlLabel::TrackPen(tracking, pEvent, rcClient);
    }

    const SkinSet& GetFocusedSet() const { return m_focusedSet; }
    const SkinSet& GetNormalSet() const { return m_normalSet; }
    const SkinSet& GetPressedSet() const { return m_pressedSet; }
    const SkinSet* GetDrawnSet() const { return m_pDrawnSet; }
    bool IsPressedLook() const { return m_pDrawnSet == &m_pressedSet; }
    int32_t GetCornerWidth() const { return m_nCornerWidth; }
    int32_t GetCornerHeight() const { return m_nCornerHeight; }
    int32_t GetPressFeedback() const { return m_nPressFeedback; }
    int32_t GetReleaseFeedback() const { return m_nReleaseFeedback; }
    bool IsClickableWhenDisabled() const { return m_bClickableWhenDisabled != 0; }
    bool HasClickHandler() const { return !m_clickHandler.IsEmpty(); }

    // The parent's background, then the drawn set, its parts prepared at the button's size.
    void Draw(CGraphics* pGraphics, const RECT& rc, const RECT& rcClip) override
    {
        DrawParentBackground(pGraphics, rc, rcClip);
        int32_t const nWidth = RectWidth(rc), nHeight = RectHeight(rc);
        m_focusedSet.Prepare(m_nCornerWidth, m_nCornerHeight, nWidth, nHeight);
        m_normalSet.Prepare(m_nCornerWidth, m_nCornerHeight, nWidth, nHeight);
        m_pressedSet.Prepare(m_nCornerWidth, m_nCornerHeight, nWidth, nHeight);
        m_pDrawnSet->Draw(pGraphics, rc, m_nCornerWidth, m_nCornerHeight);
    }
    // A new size drops the part pictures; the trees are solved again either way.
    void OnResize(const RECT& rcNew, const RECT& rcOld) override
    {
        CtlPanel::OnResize(rcNew, rcOld);
        if (RectSizeDiffers(rcNew, rcOld))
            DropAllImages();
        Self()->LayOut();
    }
    // A disabled button ignores the pen and the keys unless it is clickable while disabled,
    // and then clicks without taking the focus. A pen event other than the release takes
    // the focus and shows the look under the pen; the pen released inside after a tap
    // clicks; Enter pressed while focused shows the pressed look, released clicks.
    bool OnInput(const InputEvent* pEvent) override
    {
        if (!IsEnabled() && !m_bClickableWhenDisabled)
            return false;
        switch (TrackPen(m_pen, pEvent, GetClientRect())) {
        case 1:
            if (IsEnabled())
                SetFocus();
            Self()->ShowPenLook(IsInside(m_pen, GetClientRect()));
            return true;
        case 2:
            if (HasVisibleArea() && IsTap())
                InvokeClickHandler();
            SetLook(RestingLook());
            Invalidate();
            PlayFeedback(m_nReleaseFeedback);
            EndScroll();
            return true;
        default:
            break;
        }
        if (pEvent->m_nCode != VK_RETURN || !HasFocus())
            return false;
        if (pEvent->m_bDown) {
            if (!IsPressedLook()) {
                PlayFeedback(m_nPressFeedback);
                SetLook(Look::Pressed);
            }
            return true;
        }
        SetLook(Look::Focused);
        if constexpr (TButton::ENTER_UP_REPAINTS)
            Invalidate();
        if (HasVisibleArea())
            InvokeClickHandler();
        return true;
    }
    // A disabled button shows its normal skin.
    void OnEnable(bool bEnabled, bool) override
    {
        SetLook(bEnabled && HasFocus() ? Look::Focused : Look::Normal);
        Invalidate();
    }
    // The part pictures are fetched again at the next paint.
    void RefreshImages() override
    {
        DropAllImages();
        Invalidate();
    }

protected:
    TSkinnedButton() = default;
    ~TSkinnedButton() override
    {
        BeginDestroy();
        m_clickHandler.Clear();
        DropAllImages();
    }

    enum class Look { Focused, Normal, Pressed };
    // Makes the look drawn; true when it changed (the button is then invalidated).
    bool SetLook(Look look)
    {
        SkinSet* pSet = look == Look::Focused ? &m_focusedSet : look == Look::Normal ? &m_normalSet : &m_pressedSet;
        if (pSet == m_pDrawnSet)
            return false;
        m_pDrawnSet = pSet;
        Invalidate();
        return true;
    }
    // The focused look while focused, else the normal one.
    Look RestingLook() const { return HasFocus() ? Look::Focused : Look::Normal; }
    PenTracking& GetPenTracking() { return m_pen; }
    void InvokeClickHandler() { m_clickHandler.Invoke(); }
    // The tracked pen lies in the rectangle, its right and bottom edges included.
    static bool IsInside(const PenTracking& pen, const RECT& rc)
    {
        return pen.m_nX >= rc.left && pen.m_nX <= rc.right && pen.m_nY >= rc.top && pen.m_nY <= rc.bottom;
    }
    // Solves the skin tree at the button's rectangle and takes the corner size from its #7.
    void SolveSkinLayout(CLayoutNode* pRoot)
    {
        ApplyInnerLayout(this, pRoot);
        if (CLayoutNode* pCorner = FindLayoutElement(pRoot, 7, -1)) {
            RECT const rc = GetLayoutRect(pCorner, LayoutFrameElement);
            SetCornerSize(RectWidth(rc), RectHeight(rc));
        }
    }
    // Placing the window at the same rectangle would tell nobody, so the trees are solved here.
    void LayOutIfPlaced()
    {
        RECT const rc = GetRect();
        if (rc.right > rc.left && rc.bottom > rc.top)
            Self()->LayOut();
    }
    void DropAllImages()
    {
        m_focusedSet.DropImages();
        m_normalSet.DropImages();
        m_pressedSet.DropImages();
    }

private:
    TButton* Self() { return static_cast<TButton*>(this); }
    TButton* Select(SkinSet* pSet)
    {
        m_pEditedSet = pSet;
        return Self();
    }

    PenTracking m_pen;
    SkinSet m_focusedSet;
    SkinSet m_normalSet;
    SkinSet m_pressedSet;
    SkinSet* m_pEditedSet { nullptr };
    SkinSet* m_pDrawnSet { &m_normalSet };
    int32_t m_nCornerWidth { 0 };
    int32_t m_nCornerHeight { 0 };
    uint8_t m_bClickableWhenDisabled { 0 };
    CDelegate m_clickHandler;
    int32_t m_nPressFeedback { 1 };
    int32_t m_nReleaseFeedback { 3 };
};
