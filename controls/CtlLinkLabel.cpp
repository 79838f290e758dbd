/*
 * Turns a label into a link that takes the focus and clicks by pen or Enter. ApplyLook switches
 * between the plain look and the focused one, which adds an underline, another colour and the
 * marquee; SetFont and OnFocus both go through it. The margins set in Init reserve room for the
 * frame Draw adds while focused.
 */
#include "controls/CtlLinkLabel.h"

#include "controls/DeviceServices.h"
#include "controls/ThemeColours.h"

#include <algorithm>

CtlLinkLabel::CtlLinkLabel() { InitEnabled(); }

CtlLinkLabel* CtlLinkLabel::Create(CControl* pParent) { return CreateControl<CtlLinkLabel>(pParent); }

int32_t CtlLinkLabel::GetFocusFrameWidth() { return std::max(2, ScaleToScreen(3)); }

int32_t CtlLinkLabel::GetFocusFrameRoom() { return GetFocusFrameWidth() + std::max(1, ScaleToScreen(2)); }

void CtlLinkLabel::Init(CControl* pParent)
{
    CtlLabel::Init(pParent);
    SetTextColor(GetLinkColour(), COLOR_MODE_SET);
    SetFont(m_normalFont);
    SetMargins(GetFocusFrameRoom(), GetFocusFrameRoom());
}

void CtlLinkLabel::SetFont(const FontSpec& spec)
{
    m_normalFont = spec;
    m_focusedFont = spec;
    m_focusedFont.m_bUnderline = 1;
    ApplyLook(HasFocus());
}

void CtlLinkLabel::ApplyLook(bool bFocused)
{
    // Setting the font also clears the measured width, so a long link gaining the focus starts its
    // marquee at rest.
    CtlLabel::SetFont(bFocused ? m_focusedFont : m_normalFont);
    SetTextColor(bFocused ? GetLinkPressedColour() : GetLinkColour(), COLOR_MODE_SET);
    EnableMarquee(bFocused);
}

void CtlLinkLabel::OnFocus(bool bGained, CControl*, CControl*) { ApplyLook(bGained); }

void CtlLinkLabel::Draw(CGraphics* pGraphics, const RECT& rc, const RECT& rcClip)
{
    CtlLabel::Draw(pGraphics, rc, rcClip);
    if (!HasFocus())
        return;
    // In the margins, clear of the text and its underline.
    pGraphics->SetFillColor(0, COLOR_MODE_NONE);
    pGraphics->SetLineColor(GetFocusColour(), COLOR_MODE_SET);
    int32_t const nWidth = GetFocusFrameWidth();
    // Draws one outline per unit of thickness, each further in: a width of 3 gives insets 0, 1 and
    // 2, while a rectangle 4 high stops after 0 and 1.
    for (int32_t i = 0; i < nWidth && 2 * i < RectWidth(rc) && 2 * i < RectHeight(rc); ++i)
        pGraphics->DrawRectangle({ rc.left + i, rc.top + i, rc.right - i, rc.bottom - i });
}

bool CtlLinkLabel::OnInput(const InputEvent* pEvent)
{
    if (!IsEnabled())
        return false;
    switch (TrackPen(GetPenTracking(), pEvent, GetClientRect())) {
    case 1:
        SetFocus();
        return true;
    case 2:
        if (HasVisibleArea())
            InvokeClickHandler();
        return true;
    default:
        break;
    }
    if (pEvent->m_nCode != VK_RETURN || !HasFocus())
        return false;
    // The key's press is consumed without a click, so holding Enter down does not repeat it.
    if (!pEvent->m_bDown && HasVisibleArea())
        InvokeClickHandler();
    return true;
}
