#pragma once
// The holders whose button shows one text of the view's choosing (the language selector,
// the update button and the dialog buttons): the label, and the two operations the views
// change it with.

#include "shell/ControlHolder.h"
#include "shell/CtlLabel.h"

class CLabelHolder : public CControlHolder {
public:
    CtlLabel* GetLabel() const { return m_pLabel; }

protected:
    CtlLabel* m_pLabel { nullptr };
};

// CtlLabel::SetText and SetTextId on the holder's label.
void SetHolderLabelText(CLabelHolder* pHolder, const std::u16string& text);
void SetHolderLabelTextId(CLabelHolder* pHolder, int32_t nStringId);
