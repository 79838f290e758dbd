/*
 * Turns pen and key events into a choice of picture, a feedback and a click. OnInput lets TrackPen
 * sort each event first: result 1 is handled as the pen held down, 2 as its release, and anything
 * else falls through to the Enter key. m_bPressedLook carries the pen's state from one event to
 * the next, so that SetImages can redraw the right picture in the middle of a press.
 */
#include "screens/BackButton.h"

#include "controls/DeviceServices.h"

#include <memory>

CBackButton* CBackButton::Create(CControl* pParent)
{
    auto pButton = std::make_unique<CBackButton>();
    pButton->Init(pParent);
    return pButton.release();
}

void CBackButton::SetImages(int32_t nNormal, int32_t nFocused, int32_t nPressed)
{
    m_nNormalImage = nNormal;
    m_nFocusedImage = nFocused;
    m_nPressedImage = nPressed;
    if (m_bPressedLook)
        ShowImage(m_nPressedImage);
    else
        ShowResting();
}

void CBackButton::SetFeedbackKinds(int32_t nPress, int32_t nRelease)
{
    m_nPressFeedback = nPress;
    m_nReleaseFeedback = nRelease;
}

void CBackButton::ShowImage(int32_t nImageId)
{
    // An id of -1 leaves the present picture standing rather than clearing it. The id alone does
    // not prove that a picture is showing, so the content kind is compared too.
    if (nImageId == -1 || (GetContentKind() == CONTENT_PICTURE && GetPictureId() == nImageId))
        return;
    SetImageId(nImageId, true);
}

void CBackButton::ShowResting() { ShowImage(HasFocus() ? m_nFocusedImage : m_nNormalImage); }

void CBackButton::OnFocus(bool bGained, CControl*, CControl*) { ShowImage(bGained ? m_nFocusedImage : m_nNormalImage); }

bool CBackButton::OnInput(const InputEvent* pEvent)
{
    RECT const rcClient = GetClientRect();
    switch (TrackPen(GetPenTracking(), pEvent, rcClient)) {
    case 1: {
        if (IsEnabled())
            SetFocus();
        if (!HasClickHandler())
            return false;
        PenTracking const& pen = GetPenTracking();
        // The far edges count as inside: with rcClient.right at 40, x = 40 is in and 41 is out.
        bool const bInside
            = pen.m_nX >= 0 && pen.m_nX <= rcClient.right && pen.m_nY >= 0 && pen.m_nY <= rcClient.bottom;
        if (bInside) {
            ShowImage(m_nPressedImage);
            // Moves inside the button stay silent after the first. Sliding off clears the flag, so
            // sliding back on plays the press feedback again.
            if (!m_bPressedLook) {
                PlayFeedback(m_nPressFeedback);
                m_bPressedLook = 1;
            }
        } else {
            ShowResting();
            m_bPressedLook = 0;
        }
        return true;
    }
    case 2:
        if (!HasClickHandler())
            return false;
        // Released before the callback runs: pictures it gives (a row's preview that
        // stops or starts) are shown at rest, not pressed.
        m_bPressedLook = 0;
        ShowResting();
        // A release that is no tap skips the callback, yet still plays the release feedback and
        // counts as handled.
        if (IsTap())
            InvokeClickHandler();
        PlayFeedback(m_nReleaseFeedback);
        return true;
    default:
        break;
    }
    ShowResting();
    if (pEvent->m_nCode != VK_RETURN || !HasFocus())
        return false;
    if (!HasClickHandler())
        return true;
    if (pEvent->m_bDown) {
        ShowImage(m_nPressedImage);
        PlayFeedback(m_nPressFeedback);
    } else {
        InvokeClickHandler();
        PlayFeedback(m_nReleaseFeedback);
    }
    return true;
}
