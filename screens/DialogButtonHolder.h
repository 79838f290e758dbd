#pragma once
// A button of the message and progress dialogs: its text centred and wrapped in the
// dialog's normal text colour, turning to the pressed colour while the button shows its
// pressed look (the colours swap on the button's pressed and released callbacks).

#include "screens/IconButton.h"
#include "screens/LabelHolder.h"

class CDialogButtonHolder : public CLabelHolder {
public:
    void Build(CControl* pParent, uint32_t nPressedColor, uint32_t nNormalColor);

    CIconButton* GetButton() const { return static_cast<CIconButton*>(GetControl()); }
    uint32_t GetPressedColor() const { return m_nPressedColor; }
    uint32_t GetNormalColor() const { return m_nNormalColor; }

private:
    static void OnPressed(CDelegate* pDelegate, void* pTarget);
    static void OnReleased(CDelegate* pDelegate, void* pTarget);

    uint32_t m_nPressedColor { 0 };
    uint32_t m_nNormalColor { 0 };
};
