#pragma once
// A row of the search-language, interface-language and network lists: a check mark
// (hidden until the row is the chosen one) and the entry's name, over one stretched
// picture. Checking a row does not uncheck the others: the list does that.

#include "controls/ControlHolder.h"
#include "controls/CtlAdvButton.h"
#include "controls/CtlLabel.h"

class CChoiceRowHolder : public CControlHolder {
public:
    void Create(CControl* pParent) override;

    CtlAdvButton* GetButton() const { return static_cast<CtlAdvButton*>(GetControl()); }
    CtlLabel* GetCheckIcon() const { return m_pCheck; }
    CtlLabel* GetLabel() const { return m_pLabel; }

private:
    CtlLabel* m_pCheck { nullptr };
    CtlLabel* m_pLabel { nullptr };
};

void SetChoiceRowText(CChoiceRowHolder* pHolder, const std::u16string& text);
void SetChoiceRowTextId(CChoiceRowHolder* pHolder, int32_t nStringId);
// Shows or hides this row's check mark only.
void SetChoiceRowChecked(CChoiceRowHolder* pHolder, bool bChecked);
