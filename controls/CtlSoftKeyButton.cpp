/*
 * Turns a text label into a key that paints a stretched picture behind its text and, when tapped,
 * feeds the application the same kind of input event as a soft key. Init sets up the text and the
 * click handler, a resize fetches the picture at the new size, and Draw uses whatever picture is
 * held then. The index matters just for the tap; the text side comes from the layout.
 */
#include "controls/CtlSoftKeyButton.h"

#include "controls/AppUi.h"
#include "controls/ThemeColours.h"
#include "layouts/ScreenLayouts.h"
#include "shell/Resources.h"

CtlSoftKeyButton::~CtlSoftKeyButton()
{
    BeginDestroy();
    m_background = nullptr;
}

CtlSoftKeyButton* CtlSoftKeyButton::Create(CControl* pParent, int32_t nIndex)
{
    return CreateControl<CtlSoftKeyButton>(pParent, nIndex);
}

void CtlSoftKeyButton::Init(CControl* pParent, int32_t nIndex)
{
    CtlLabel::Init(pParent);
    m_nIndex = nIndex;
    SetAutoFontSize(true);
    EnableMarquee(false);
    SetTextColor(GetTextColour(), COLOR_MODE_SET);
    SetFont({ 0, 1, 0, 0 });
    SetLeadingFactor(Fraction(1, 2));
    SetClickHandler(CDelegate(this, 0, &PostSoftKey));
}

void CtlSoftKeyButton::PostSoftKey(CDelegate*, void* pTarget)
{
    auto* pKey = static_cast<CtlSoftKeyButton*>(pTarget);
    // Index 0 posts the left key and any other index the right one. The index is read at the tap,
    // through the handler's target.
    InputEvent const event { 0, pKey->m_nIndex == 0 ? INPUT_SOFT_KEY_BUTTON_LEFT : INPUT_SOFT_KEY_BUTTON_RIGHT, 0, 0 };
    if (CAppUi* pApp = GetAppUi())
        PostInputEvent(pApp, event);
}

void CtlSoftKeyButton::LayoutContent(CLayoutNode* pElement)
{
    if (pElement)
        LayoutSoftKeyButton(pElement);
}

void CtlSoftKeyButton::OnLayout(CLayoutNode* pElement)
{
    CControl::OnLayout(pElement);
    SetAlignment(GetRect().left != 0 ? TEXT_WRAP_RIGHT : TEXT_WRAP_LEFT);
    // Until box #40 is found and solved, the margins set earlier stay in force.
    if (CLayoutNode* pBox = FindLayoutElement(pElement, 40, -1); pBox && IsLayoutSolved(pBox)) {
        RECT const rc = GetLayoutRect(pBox, LayoutFrameParentContent);
        SetMargins(rc.left, rc.top);
    }
}

void CtlSoftKeyButton::OnResize(const RECT& rcNew, const RECT& rcOld)
{
    // A mere move keeps the picture, since its stretched size depends on width and height alone.
    if (RectSizeDiffers(rcNew, rcOld)) {
        m_background = GetResourceImage(217, SCALE_STRETCH, { 0, 0, RectWidth(rcNew), RectHeight(rcNew) });
        Invalidate();
    }
    CtlLabel::OnResize(rcNew, rcOld);
}

void CtlSoftKeyButton::Draw(CGraphics* pGraphics, const RECT& rc, const RECT& rcClip)
{
    // The label's own background (the parent's drawing) would cover the picture: with a
    // picture only the text is drawn over it.
    if (m_background && !m_background->IsEmpty())
        DrawImageOpaque(pGraphics, m_background.Get(), rc.left, rc.top, { 0, 0, RectWidth(rc), RectHeight(rc) });
    else
        DrawBackground(pGraphics, rc, rcClip);
    DrawContent(pGraphics, rc);
}
