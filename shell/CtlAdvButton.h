#pragma once
// The toolkit's composite button: the push button's nine-part skin with its three sets,
// but instead of fixed texts any child controls its owner makes under it and places by
// element id in a content tree. It keeps two trees: the skin tree, whose #7 gives the
// corner size (LayoutButtonContent with nothing in it until SkinLayoutHook replaces it),
// and the content tree (GetContentLayout, empty until the owner runs a content builder on
// it). AddChild registers a child under a content element id; the child is bound to that
// element, and both trees are solved, whenever the button is resized (and by LayOut).
// The button owns and deletes the children it registered.
//
// Clicks and feedback as the push button: it clicks on a tap released inside and on
// Enter released while focused, plays its press kind (1) when the pressed look begins and
// its release kind (3) on release. It accepts input and so starts enabled; a disabled one
// ignores every event. The list rows, choice rows, record button, title bar, dialog
// buttons and detail rows are all nine-image buttons. UI thread only.

#include "shell/CtlPanel.h"
#include "shell/CtlLabel.h"
#include "shell/LayoutEdit.h"
#include "shell/SkinSet.h"

#include <map>

class CtlAdvButton : public CtlPanel {
public:
    CtlAdvButton();
    ~CtlAdvButton() override;

    static CtlAdvButton* Create(CControl* pParent);
    // The window, no background, the default skin tree and an empty content tree.
    void Init(CControl* pParent);

    // The default skin tree again (LayoutButtonContent with nothing in it), laid out when
    // the button has a size.
    void ResetLayout();
    // Empties the skin tree and hands it out; finishing the edit needs #7 in it (assertion
    // CtlAdvButton 82), resets its conditions and lays the button out when it has a size.
    CLayoutEdit SkinLayoutHook();
    CLayoutNode* GetSkinLayout() const { return m_skinLayout.Get(); }
    // The owner's tree; its elements take the children by id.
    CLayoutNode* GetContentLayout() const { return m_contentLayout.Get(); }
    // Solves both trees at the current rectangle and binds the children, as a resize does
    // (for an owner that changed a condition of the content tree).
    void LayOut();

    // The set the part setters fill: focused, normal or pressed.
    CtlAdvButton* SelectSkinSet1();
    CtlAdvButton* SelectSkinSet2();
    CtlAdvButton* SelectSkinSet3();
    // Parts 0 to 8 of the selected set; without one an assertion failure (CtlAdvButton 123
    // to 195 in steps of 9).
    CtlAdvButton* SetSkinTopLeft(int32_t nImageId);
    CtlAdvButton* SetSkinTop(int32_t nImageId);
    CtlAdvButton* SetSkinTopRight(int32_t nImageId);
    CtlAdvButton* SetSkinLeft(int32_t nImageId);
    CtlAdvButton* SetSkinCentre(int32_t nImageId);
    CtlAdvButton* SetSkinRight(int32_t nImageId);
    CtlAdvButton* SetSkinBottomLeft(int32_t nImageId);
    CtlAdvButton* SetSkinBottom(int32_t nImageId);
    CtlAdvButton* SetSkinBottomRight(int32_t nImageId);
    CtlAdvButton* SetSkinPart(int32_t nPart, int32_t nImageId);
    // Negative sizes are an assertion failure (CtlAdvButton 204).
    void SetCornerSize(int32_t nWidth, int32_t nHeight);

    // The child must be the button's own (assertion CtlAdvButton 582). With id -1 nothing
    // happens; otherwise the child leaves any earlier id, takes this one from whichever
    // child had it, and is drawn in the button's paint pass. It is bound at the next layout.
    void AddChild(CControl* pChild, int32_t nElementId);
    // The child registered under the id, or none.
    CControl* GetChild(int32_t nElementId) const;
    const std::map<int32_t, CControl*>& GetChildren() const { return m_children; }

    // Callbacks run as Invoke().
    void SetClickHandler(const CDelegate& handler);
    void SetFocusGainedHandler(const CDelegate& handler);
    void SetFocusLostHandler(const CDelegate& handler);
    void SetFeedbackKinds(int32_t nPress, int32_t nRelease);
    void SetClickableWhenDisabled(bool bClickable) { m_bClickableWhenDisabled = bClickable ? 1 : 0; }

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

    bool OnInput(const InputEvent* pEvent) override;
    void Draw(CGraphics* pGraphics, const RECT& rc, const RECT& rcClip) override;
    void OnResize(const RECT& rcNew, const RECT& rcOld) override;
    void OnFocus(bool bGained, CControl* pPrevious, CControl* pNew) override;
    void OnEnable(bool bEnabled, bool bWasEnabled) override;
    void RefreshImages() override;
    // A registered child that leaves the button also leaves the map.
    void OnChildRemoved(CControl* pChild) override;

protected:
    enum class Look { Focused, Normal, Pressed };
    // Makes the look drawn; true when it changed (the button is then invalidated).
    bool SetLook(Look look);
    // The focused look while focused, else the normal one.
    Look RestingLook() const { return HasFocus() ? Look::Focused : Look::Normal; }
    PenTracking& GetPenTracking() { return m_pen; }
    void InvokeClickHandler() { m_clickHandler.Invoke(); }
    static bool IsInside(const PenTracking& pen, const RECT& rc)
    {
        return pen.m_nX >= rc.left && pen.m_nX <= rc.right && pen.m_nY >= rc.top && pen.m_nY <= rc.bottom;
    }

private:
    static void FinishSkinLayout(CDelegate* pDelegate, void* pTarget);
    void LayOutIfPlaced();
    void DropAllImages();

    PenTracking m_pen;
    SkinSet m_focusedSet;
    SkinSet m_normalSet;
    SkinSet m_pressedSet;
    SkinSet* m_pEditedSet { nullptr };
    SkinSet* m_pDrawnSet { &m_normalSet };
    int32_t m_nCornerWidth { 0 };
    int32_t m_nCornerHeight { 0 };
    uint8_t m_bClickableWhenDisabled { 0 };
    CRefPtr<CLayoutNode> m_skinLayout;
    CRefPtr<CLayoutNode> m_contentLayout;
    CDelegate m_clickHandler;
    CDelegate m_focusGainedHandler;
    CDelegate m_focusLostHandler;
    std::map<int32_t, CControl*> m_children;
    int32_t m_nPressFeedback { 1 };
    int32_t m_nReleaseFeedback { 3 };
};

// Skin presets of the nine-image button (the theme is the application's skin variant).
// The track list's rows: focused 10 to 18, normal 19 to 27, pressed 28 to 36.
void ApplyRowButtonSkin(CtlAdvButton* pButton);
// The rows that the track list fills: every part 0 but the bottom edge 274; the focused
// centre 237 or 240 and the pressed centre 238 or 241 by theme (with another theme the
// focused centre stays 0 and the pressed centre as it was).
void ApplyListRowSkin(CtlAdvButton* pButton);
