#include "controls/CtlLinkLabel.h"

#include "controls/ThemeColours.h"

CtlLinkLabel::CtlLinkLabel() { InitEnabled(); }

CtlLinkLabel* CtlLinkLabel::Create(CControl* pParent) { return CreateControl<CtlLinkLabel>(pParent); }

void CtlLinkLabel::Init(CControl* pParent)
{
    CtlLabel::Init(pParent);
    SetTextColor(GetLinkColour(), COLOR_MODE_SET);
    SetFont(m_normalFont);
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
    CtlLabel::SetFont(bFocused ? m_focusedFont : m_normalFont);
    SetTextColor(bFocused ? GetLinkPressedColour() : GetLinkColour(), COLOR_MODE_SET);
    EnableMarquee(bFocused);
}

void CtlLinkLabel::OnFocus(bool bGained, CControl*, CControl*) { ApplyLook(bGained); }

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
    if (!pEvent->m_bDown && HasVisibleArea())
        InvokeClickHandler();
    return true;
}
