#pragma once
// The settings view's check-for-update button: its text centred on one line, in the
// theme's background colour (black), over one stretched picture.

#include "controls/CtlAdvButton.h"
#include "screens/LabelHolder.h"

class CUpdateButtonHolder : public CLabelHolder {
public:
    void Create(CControl* pParent) override;
    CtlAdvButton* GetButton() const { return static_cast<CtlAdvButton*>(GetControl()); }
};
