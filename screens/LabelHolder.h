#pragma once
// The holders whose button shows one text of the view's choosing (the language selector,
// the update button and the dialog buttons): the label, and the two operations the views
// change it with.

#include "controls/ControlHolder.h"
#include "controls/CtlAdvButton.h"
#include "controls/CtlLabel.h"

class CLabelHolder : public CControlHolder {
public:
    CtlLabel* GetLabel() const { return m_pLabel; }

protected:
    // The settings view's buttons' label: one line in that alignment and colour, in the
    // middle, the holder font size and margins, at content element 61 of the button.
    void CreateSettingsLabel(CtlAdvButton* pButton, int32_t nAlignment, uint32_t nColor);

    CtlLabel* m_pLabel { nullptr };
};

// CtlLabel::SetText and SetTextId on the holder's label.
void SetHolderLabelText(CLabelHolder* pHolder, const std::u16string& text);
void SetHolderLabelTextId(CLabelHolder* pHolder, int32_t nStringId);
