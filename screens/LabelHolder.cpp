#include "screens/LabelHolder.h"

void SetHolderLabelText(CLabelHolder* pHolder, const std::u16string& text) { pHolder->GetLabel()->SetText(text); }

void SetHolderLabelTextId(CLabelHolder* pHolder, int32_t nStringId) { pHolder->GetLabel()->SetTextId(nStringId); }
