#pragma once
// The toolkit's container: a control that holds child controls and draws a background
// behind them (two colours, the parent's drawing showing through, a painter, or nothing).
// Every view is a panel, and so are the skinned buttons and the scroll panel. For its
// children it moves the focus with the up and down keys (among its descendants only;
// at the first or last of them the key is left to the enclosing controls), and its
// enabled state follows theirs: enabled while at least one child is not explicitly
// disabled (a child disabled through an ancestor counts as enabled here). UI thread only.

#include "controls/Control.h"
#include "shell/BackgroundPainter.h"

class CtlPanel : public CControl {
public:
    // Background modes.
    static constexpr int32_t BACKGROUND_COLORS = 0;
    static constexpr int32_t BACKGROUND_PARENT = 2;
    static constexpr int32_t BACKGROUND_PAINTER = 3;
    static constexpr int32_t BACKGROUND_NONE = 4;

    // Nothing drawn, the focus keys on, disabled until its first child that is not
    // explicitly disabled comes.
    CtlPanel() = default;
    ~CtlPanel() override;

    // A new panel with its window under the parent (default control class, no title).
    static CtlPanel* Create(CControl* pParent);

    // Each setter but SetBackgroundPainter forgets the painter; all invalidate.
    // Colours are 0xAARRGGBB: the inside filled, a one-pixel outline.
    void SetBackgroundColors(uint32_t nFill, uint32_t nOutline);
    void SetBackgroundColor(uint32_t nColor) { SetBackgroundColors(nColor, nColor); }
    void ClearBackground();
    // The parent and its other children under the panel's area show through.
    void SetDefaultBackground();
    // Not owned. Told the panel's client rectangle at once unless it is empty, then every
    // change of the panel's rectangle.
    void SetBackgroundPainter(CBackgroundPainter* pPainter);
    // The panel leaves the up and down keys alone from now on.
    void DisableFocusKeys() { m_bFocusKeys = 0; }

    int32_t GetBackgroundMode() const { return m_nBackgroundMode; }
    uint32_t GetFillColor() const { return m_nFillColor; }
    uint32_t GetOutlineColor() const { return m_nOutlineColor; }
    CBackgroundPainter* GetBackgroundPainter() const { return m_pPainter; }
    bool HasFocusKeys() const { return m_bFocusKeys != 0; }

    using CControl::Create;

    // A press of VK_UP or VK_DOWN moves the focus as the shell does when the control
    // before or after the focused one lies inside this panel; handled then, else not.
    bool OnInput(const InputEvent* pEvent) override;
    void Draw(CGraphics* pGraphics, const RECT& rc, const RECT& rcClip) override;
    // Derived classes call it first in their own.
    void OnResize(const RECT& rcNew, const RECT& rcOld) override;
    // Each passes the notification on to the panel's own parent with the same child.
    void OnChildAdded(CControl* pChild) override;
    void OnChildRemoved(CControl* pChild) override;

private:
    int32_t m_nBackgroundMode { BACKGROUND_NONE };
    uint32_t m_nFillColor { 0 };
    uint32_t m_nOutlineColor { 0 };
    uint8_t m_bFocusKeys { 1 };
    CBackgroundPainter* m_pPainter { nullptr };
};
