#pragma once
// A picture button drawn from three image ids (normal, focused, pressed), each scaled to
// the button: the title bar's back button and the track rows' preview button. With a click
// callback (the label's) it shows the pressed picture and plays its press feedback (kind 1
// unless told otherwise; once a press) while the pen is on it, and on a tap released on it
// shows its resting picture, runs the callback and plays its release feedback (kind 3).
// Enter works the same way while it has the focus. Without a callback the pen only gives it
// the focus, and Enter does nothing, handled. Like any label it starts disabled: an owner
// that wants it to take the focus enables it. UI thread only.

#include "controls/CtlLabel.h"

class CBackButton : public CtlLabel {
public:
    CBackButton() = default;

    static CBackButton* Create(CControl* pParent);

    // The three pictures (-1: none), the one for the current state shown at once.
    void SetImages(int32_t nNormal, int32_t nFocused, int32_t nPressed);
    void SetFeedbackKinds(int32_t nPress, int32_t nRelease);

    int32_t GetNormalImage() const { return m_nNormalImage; }
    int32_t GetFocusedImage() const { return m_nFocusedImage; }
    int32_t GetPressedImage() const { return m_nPressedImage; }
    int32_t GetPressFeedback() const { return m_nPressFeedback; }
    int32_t GetReleaseFeedback() const { return m_nReleaseFeedback; }
    bool IsPressedLook() const { return m_bPressedLook != 0; }

    bool OnInput(const InputEvent* pEvent) override;
    void OnFocus(bool bGained, CControl* pPrevious, CControl* pNew) override;

private:
    void ShowImage(int32_t nImageId);
    // The focused picture while focused, else the normal one.
    void ShowResting();
    bool HasClickHandler() const { return !GetClickHandler().IsEmpty(); }

    int32_t m_nNormalImage { -1 };
    int32_t m_nFocusedImage { -1 };
    int32_t m_nPressedImage { -1 };
    int32_t m_nPressFeedback { 1 };
    int32_t m_nReleaseFeedback { 3 };
    uint8_t m_bPressedLook { 0 };
};
