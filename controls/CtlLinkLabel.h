#pragma once
// A clickable text in the theme's link colours (the terms view's link): it takes the focus
// (it is enabled from the start), underlines itself, turns to the pressed-link colour, lets
// its text scroll and stands in a frame of the focus colour while it has the focus (the
// two link colours alone differ by less than 3:1). The frame runs along the label's edges
// and the text keeps inside it by its margins, so a box for the link is as high as its text
// and the frame room twice. It clicks on a tap released inside and on Enter released while
// focused, when it has a visible area; a disabled one does nothing. Texts and the click
// callback are the label's. UI thread only.

#include "controls/CtlLabel.h"

class CtlLinkLabel : public CtlLabel {
public:
    CtlLinkLabel();

    static CtlLinkLabel* Create(CControl* pParent);
    // The label, in the link colour, with the normal font {12, bold}, its text inside the
    // frame's room.
    void Init(CControl* pParent);
    // The normal font; the focused one is the same underlined. The label takes the one
    // that fits its focus at once.
    void SetFont(const FontSpec& spec);

    const FontSpec& GetNormalFont() const { return m_normalFont; }
    const FontSpec& GetFocusedFont() const { return m_focusedFont; }

    bool OnInput(const InputEvent* pEvent) override;
    void Draw(CGraphics* pGraphics, const RECT& rc, const RECT& rcClip) override;
    void OnFocus(bool bGained, CControl* pPrevious, CControl* pNew) override;

    // The frame's width, 3 px of the 480 x 800 screen scaled to this one and 2 at least, and
    // with the gap to the text the room on every side of it (the label's margins).
    static int32_t GetFocusFrameWidth();
    static int32_t GetFocusFrameRoom();

private:
    void ApplyLook(bool bFocused);

    FontSpec m_normalFont { 12, 1, 0, 0 };
    FontSpec m_focusedFont { 12, 1, 0, 1 };
};
