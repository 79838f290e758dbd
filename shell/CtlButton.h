#pragma once
// The toolkit's push button: a panel drawn from a nine-part skin (SkinSet), with one skin
// while it has the focus, one while it has not and one while it is pressed, and three
// label children placed by its own layout tree: a first text (#8), a second text (#9) and
// an icon (#10); #7's size is the skin's corner size. By default the tree is
// LayoutButtonContent with all three parts; SkinLayoutHook replaces it.
//
// It clicks when the pen is lifted inside it after a tap (a press that did not become a
// drag) and when Enter is released while it has the focus, and plays touch feedback on
// press (kind 1) and release (kind 3). Callbacks run as Invoke(): the click, the press
// (the pressed look begins under the pen) and the state callback (the pen took the look
// elsewhere; the new look is GetDrawnSet() while it runs). A button accepts input and so
// starts enabled; a disabled one ignores the pen unless it is clickable while disabled,
// and then clicks without taking the focus. UI thread only.
//
// The skin presets below fill the three sets with the program's image ids by theme.

#include "shell/CtlLabel.h"
#include "shell/CtlPanel.h"
#include "shell/LayoutEdit.h"
#include "shell/SkinSet.h"

class CtlButton : public CtlPanel {
public:
    CtlButton();
    ~CtlButton() override;

    static CtlButton* Create(CControl* pParent);
    // The window, no background, the three labels (the texts with automatic font size and
    // no marquee), and the default tree.
    void Init(CControl* pParent);

    // The set that the part setters fill: focused, normal or pressed.
    CtlButton* SelectSkinSet1();
    CtlButton* SelectSkinSet2();
    CtlButton* SelectSkinSet3();
    // Parts 0 to 8 of the selected set; without one an assertion failure (CtlButton 155
    // to 227 in steps of 9).
    CtlButton* SetSkinTopLeft(int32_t nImageId);
    CtlButton* SetSkinTop(int32_t nImageId);
    CtlButton* SetSkinTopRight(int32_t nImageId);
    CtlButton* SetSkinLeft(int32_t nImageId);
    CtlButton* SetSkinCentre(int32_t nImageId);
    CtlButton* SetSkinRight(int32_t nImageId);
    CtlButton* SetSkinBottomLeft(int32_t nImageId);
    CtlButton* SetSkinBottom(int32_t nImageId);
    CtlButton* SetSkinBottomRight(int32_t nImageId);
    CtlButton* SetSkinPart(int32_t nPart, int32_t nImageId);
    // Negative sizes are an assertion failure (CtlButton 236). The layout sets it from #7
    // after every solve.
    void SetCornerSize(int32_t nWidth, int32_t nHeight);

    // The first text's.
    void SetText(const std::u16string& text);
    void SetTextId(int32_t nStringId);
    void SetFont(const FontSpec& spec);
    void SetAlignment(int32_t nAlignment);
    void SetTextColor(uint32_t nColor);
    // The first text scrolls while the flag is set and the button has the focus (or
    // scrolls always).
    void EnableMarquee(bool bEnabled);
    // Both texts scroll also without the focus.
    void SetMarqueeAlways(bool bAlways);
    // The icon child shows the natural-size picture (the focused one while focused, when
    // there is one), scaled into its box with the flag.
    void SetIcon(int32_t nImageId, bool bScaleToFit);
    void SetFocusedIcon(CBitmap* pBitmap);
    void SetClickableWhenDisabled(bool bClickable);
    void SetClickHandler(const CDelegate& handler);
    void SetPressHandler(const CDelegate& handler);
    void SetStateHandler(const CDelegate& handler);
    // Touch feedback kinds of PlayFeedback for the press and the release.
    void SetFeedbackKinds(int32_t nPress, int32_t nRelease);

    // Empties the tree and hands it out; finishing the edit binds the three labels to #8,
    // #9 and #10 and needs them and #7 in the tree (CtlButton 114), then resets the tree's
    // conditions and lays the button out again when it has a size.
    CLayoutEdit SkinLayoutHook();
    // The default tree with the three flags (first text, second text, icon), bound and laid
    // out again.
    void SetContentLayout(int32_t nFirstText, int32_t nSecondText, int32_t nIcon);
    static int32_t TrackPen(PenTracking& tracking, const InputEvent* pEvent, const RECT& rcClient)
    {
        return CtlLabel::TrackPen(tracking, pEvent, rcClient);
    }

    CtlLabel* GetFirstText() const { return m_pFirstText; }
    CtlLabel* GetSecondText() const { return m_pSecondText; }
    CtlLabel* GetIcon() const { return m_pIcon; }
    CLayoutNode* GetInnerLayout() const { return m_innerLayout.Get(); }
    const SkinSet& GetFocusedSet() const { return m_focusedSet; }
    const SkinSet& GetNormalSet() const { return m_normalSet; }
    const SkinSet& GetPressedSet() const { return m_pressedSet; }
    const SkinSet* GetDrawnSet() const { return m_pDrawnSet; }
    int32_t GetCornerWidth() const { return m_nCornerWidth; }
    int32_t GetCornerHeight() const { return m_nCornerHeight; }
    int32_t GetPressFeedback() const { return m_nPressFeedback; }
    int32_t GetReleaseFeedback() const { return m_nReleaseFeedback; }
    bool IsMarqueeAlways() const { return m_bMarqueeAlways != 0; }

    bool OnInput(const InputEvent* pEvent) override;
    void Draw(CGraphics* pGraphics, const RECT& rc, const RECT& rcClip) override;
    void OnResize(const RECT& rcNew, const RECT& rcOld) override;
    void OnFocus(bool bGained, CControl* pPrevious, CControl* pNew) override;
    void OnEnable(bool bEnabled, bool bWasEnabled) override;
    void RefreshImages() override;

private:
    static void FinishSkinLayout(CDelegate* pDelegate, void* pTarget);
    void BindChildren();
    // Solves the tree at the current rectangle and takes the corner size from #7.
    void LayOut();
    void LayOutIfPlaced();
    void SetDrawnSet(SkinSet* pSet);
    void DropAllImages();
    void ApplyMarquees(bool bFocused);
    void ShowIcon();

    PenTracking m_pen;
    SkinSet m_focusedSet;
    SkinSet m_normalSet;
    SkinSet m_pressedSet;
    SkinSet* m_pEditedSet { nullptr };
    SkinSet* m_pDrawnSet { &m_normalSet };
    CtlLabel* m_pFirstText { nullptr };
    CtlLabel* m_pSecondText { nullptr };
    CtlLabel* m_pIcon { nullptr };
    CRefPtr<CBitmap> m_iconImage;
    CRefPtr<CBitmap> m_focusedIconImage;
    int32_t m_nCornerWidth { 0 };
    int32_t m_nCornerHeight { 0 };
    uint8_t m_bIconScaleToFit { 0 };
    uint8_t m_bFirstTextMarquee { 1 };
    uint8_t m_bMarqueeAlways { 0 };
    uint8_t m_bClickableWhenDisabled { 0 };
    CRefPtr<CLayoutNode> m_innerLayout;
    CDelegate m_clickHandler;
    CDelegate m_pressHandler;
    CDelegate m_stateHandler;
    int32_t m_nPressFeedback { 1 };
    int32_t m_nReleaseFeedback { 3 };
};

// Skin presets: each selects a set and fills parts through the part setters, set after
// set, with the program's image ids; the theme is the application's skin variant (0 or
// 1; with another, the parts that depend on it are left as they were). Parts not named
// keep -1.
// The mode tabs: 171 to 179 in all three sets (active); focused and pressed 162 to 170,
// normal 180 to 188 (inactive).
void ApplyActiveTabSkin(CtlButton* pButton);
void ApplyInactiveTabSkin(CtlButton* pButton);
// Border parts 0; centre normal 212, focused 212 or 213, pressed 214 or 215.
void ApplyFlatButtonSkin(CtlButton* pButton);
// Normal 310 to 318; focused 310 to 318 or 301 to 309; pressed 283 to 291 or 292 to 300.
void ApplyTitleButtonSkin(CtlButton* pButton);
