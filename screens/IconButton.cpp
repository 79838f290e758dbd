/*
 * Pen and Enter input become looks, feedback and handler calls here. TrackPen sorts each event
 * first: 1 updates the look as the pen moves in or out, 2 finishes the press, and other answers
 * fall through to the key handling.
 */
#include "screens/IconButton.h"

#include "controls/DeviceServices.h"

#include <memory>

CIconButton* CIconButton::Create(CControl* pParent)
{
    auto pButton = std::make_unique<CIconButton>();
    pButton->Init(pParent);
    return pButton.release();
}

bool CIconButton::OnInput(const InputEvent* pEvent)
{
    if (!IsEnabled() && !IsClickableWhenDisabled())
        return false;
    RECT const rcClient = GetClientRect();
    switch (CtlLabel::TrackPen(GetPenTracking(), pEvent, rcClient)) {
    case 1: {
        if (IsEnabled())
            SetFocus();
        // This is read before SetLook changes the look, so release feedback is given only when the
        // pressed look is left.
        bool const bWasPressed = IsPressedLook();
        Look const look = IsInside(GetPenTracking(), rcClient) ? Look::Pressed : RestingLook();
        if (SetLook(look)) {
            if (look == Look::Pressed) {
                PlayFeedback(GetPressFeedback());
                m_pressedHandler.Invoke();
            } else if (bWasPressed) {
                PlayFeedback(GetReleaseFeedback());
                m_releasedHandler.Invoke();
            }
        }
        return HasClickHandler();
    }
    case 2: {
        PlayFeedback(GetReleaseFeedback());
        m_releasedHandler.Invoke();
        SetLook(RestingLook());
        // The answer is taken before the click handler runs, so nothing the handler changes can
        // alter it.
        bool const bHandled = HasClickHandler();
        if (bHandled && IsTap())
            InvokeClickHandler();
        return bHandled;
    }
    default:
        break;
    }
    m_releasedHandler.Invoke();
    if (pEvent->m_nCode != VK_RETURN || !HasFocus())
        return false;
    if (pEvent->m_bDown) {
        SetLook(Look::Pressed);
        PlayFeedback(GetPressFeedback());
    } else {
        SetLook(Look::Focused);
        // Enter clicks when the key comes up, and only while some of the button is visible.
        if (HasVisibleArea())
            InvokeClickHandler();
    }
    return true;
}
