#pragma once
// The settings view's interface-language selector: the name of the language in use, one
// line, in the selector's text colour, on a skin of two 26 px sides and a stretched middle.

#include "controls/CtlAdvButton.h"
#include "screens/LabelHolder.h"

class CLanguageSelectorHolder : public CLabelHolder {
public:
    void Create(CControl* pParent) override;
    CtlAdvButton* GetButton() const { return static_cast<CtlAdvButton*>(GetControl()); }
};
