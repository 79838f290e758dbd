#pragma once
// The toolkit's push button: a panel drawn from a nine-part skin (SkinSet), with one skin
// while it has the focus, one while it has not and one while it is pressed, and three
// label children placed by its own layout tree: a first text (#8), a second text (#9) and
// an icon (#10); #7's size is the skin's corner size. By default the tree is
// LayoutButtonContent with all three parts; SkinLayoutHook replaces it.
//
// It clicks when the pen is lifted inside it after a tap (a press that did not become a
// drag) and when Enter is released while it has the focus, and plays touch feedback on
// press (kind 1) and release (kind 3). Callbacks run as Invoke(): the click and the press
// (the pressed look begins under the pen); the state callback (the pen took the look
// elsewhere) runs as function(delegate, target, the newly drawn set). A button accepts
// input and so starts enabled; a disabled one ignores the pen unless it is clickable while
// disabled, and then clicks without taking the focus. UI thread only.
//
// The skin presets below fill the three sets with the program's image ids by theme.

#include "controls/CtlLabel.h"
#include "controls/SkinnedButton.h"
#include "shell/LayoutEdit.h"

class CtlButton : public TSkinnedButton<CtlButton> {
public:
    // The assertions of the part setters (155 to 227 in steps of 9) and of the corner size.
    static constexpr const WCHAR* SKIN_SOURCE = u"CtlButton";
    static constexpr int32_t SKIN_PART_LINE = 155;
    static constexpr int32_t CORNER_LINE = 236;
    static constexpr bool ENTER_UP_REPAINTS = true;

    CtlButton();
    ~CtlButton() override;

    static CtlButton* Create(CControl* pParent);
    // The window, no background, the three labels (the texts with automatic font size and
    // no marquee), and the default tree.
    void Init(CControl* pParent);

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
    void SetPressHandler(const CDelegate& handler);
    using StateThunk = void (*)(CDelegate* pDelegate, void* pTarget, const SkinSet* pDrawn);
    void SetStateHandler(void* pTarget, int32_t nArg, StateThunk pfnThunk);

    // Empties the tree and hands it out; finishing the edit binds the three labels to #8,
    // #9 and #10 and needs them and #7 in the tree (CtlButton 114), then resets the tree's
    // conditions and lays the button out again when it has a size.
    CLayoutEdit SkinLayoutHook();
    // The default tree with the three flags (first text, second text, icon), bound and laid
    // out again.
    void SetContentLayout(int32_t nFirstText, int32_t nSecondText, int32_t nIcon);

    CtlLabel* GetFirstText() const { return m_pFirstText; }
    CtlLabel* GetSecondText() const { return m_pSecondText; }
    CtlLabel* GetIcon() const { return m_pIcon; }
    CLayoutNode* GetInnerLayout() const { return m_innerLayout.Get(); }
    bool IsMarqueeAlways() const { return m_bMarqueeAlways != 0; }

    void OnFocus(bool bGained, CControl* pPrevious, CControl* pNew) override;

private:
    friend class TSkinnedButton<CtlButton>;

    static void FinishSkinLayout(CDelegate* pDelegate, void* pTarget);
    void BindChildren();
    // Solves the tree at the current rectangle and takes the corner size from #7.
    void LayOut();
    void ApplyMarquees(bool bFocused);
    void ShowIcon();
    // The pressed look under the pen (the press callback) or the resting one elsewhere (the
    // state callback), each when the look changes.
    void ShowPenLook(bool bInside);

    CtlLabel* m_pFirstText { nullptr };
    CtlLabel* m_pSecondText { nullptr };
    CtlLabel* m_pIcon { nullptr };
    CRefPtr<CBitmap> m_iconImage;
    CRefPtr<CBitmap> m_focusedIconImage;
    uint8_t m_bIconScaleToFit { 0 };
    uint8_t m_bFirstTextMarquee { 1 };
    uint8_t m_bMarqueeAlways { 0 };
    CRefPtr<CLayoutNode> m_innerLayout;
    CDelegate m_pressHandler;
    // Target and bound argument of the state callback; its function takes the set too.
    CDelegate m_stateHandler;
    StateThunk m_pfnState { nullptr };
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
