#pragma once
// A nine-image button that also tells when its pressed look begins and ends: the rows of
// the detail views and the dialog buttons. The pressed callback runs when the pen (or
// Enter) brings the pressed look and the released callback when it leaves it, on a click,
// and on any key; both run as Invoke(). A pen event counts as handled only when a click
// callback is set; Enter on a focused button works like a tap. A disabled button ignores
// all input, so neither callback runs. UI thread only.

#include "controls/CtlAdvButton.h"

class CIconButton : public CtlAdvButton {
public:
    CIconButton() = default;

    static CIconButton* Create(CControl* pParent);
    void SetPressedHandler(const CDelegate& handler) { m_pressedHandler = handler; }
    void SetReleasedHandler(const CDelegate& handler) { m_releasedHandler = handler; }
    // Where the pen was last, in the button's coordinates.
    POINT GetPenPoint() { return { GetPenTracking().m_nX, GetPenTracking().m_nY }; }

    bool OnInput(const InputEvent* pEvent) override;

private:
    CDelegate m_pressedHandler;
    CDelegate m_releasedHandler;
};
