#pragma once
// View 21, the interface languages: the names of the languages whose module was found,
// the one in use when the view was made ticked and focused (none when it is not among
// them). A pick switches the interface to that language and goes back, to the settings
// page, which is built afresh in the new language. UI thread only.

#include "screens/ChoiceListView.h"

class CAppLanguageView : public CChoiceListView {
public:
    ~CAppLanguageView() override;

    static CAppLanguageView* Create(CControl* pParent);

    // The language table's row in use when the view was made.
    int32_t GetLanguageInUse() const { return m_nLanguageInUse; }

protected:
    void Pick(int32_t nRow) override;

private:
    CAppLanguageView();
    void Build(CControl* pParent);

    int32_t m_nLanguageInUse { -1 };
};
