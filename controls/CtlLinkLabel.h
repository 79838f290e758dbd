#pragma once
// A clickable text in the theme's link colours (the terms view's link): it takes the focus
// (it is enabled from the start), underlines itself, turns to the pressed-link colour, lets
// its text scroll and stands in a frame of the focus colour while it has the
// focus (the two link colours alone differ by less than 3:1). It clicks on a tap released inside and on
// Enter released while focused, when it has a visible area; a disabled one does nothing.
// Texts and the click callback are the label's. UI thread only.

#include "controls/CtlLabel.h"

class CtlLinkLabel : public CtlLabel {
public:
    CtlLinkLabel();

    static CtlLinkLabel* Create(CControl* pParent);
    // The label, in the link colour, with the normal font {12, bold}.
    void Init(CControl* pParent);
    // The normal font; the focused one is the same underlined. The label takes the one
    // that fits its focus at once.
    void SetFont(const FontSpec& spec);

    const FontSpec& GetNormalFont() const { return m_normalFont; }
    const FontSpec& GetFocusedFont() const { return m_focusedFont; }

    bool OnInput(const InputEvent* pEvent) override;
    void Draw(CGraphics* pGraphics, const RECT& rc, const RECT& rcClip) override;
    void OnFocus(bool bGained, CControl* pPrevious, CControl* pNew) override;

    static constexpr int32_t FOCUS_FRAME_WIDTH = 3;

private:
    void ApplyLook(bool bFocused);

    FontSpec m_normalFont { 12, 1, 0, 0 };
    FontSpec m_focusedFont { 12, 1, 0, 1 };
};
