#pragma once
// View 8, the search languages: the model's search-language names, the one in use ticked
// and focused. A pick sets the model's search-language index and posts a
// CSearchLanguageMessage; the application answers on the search-language channel by
// repeating the last singing search in that language and showing the searching view,
// which replaces this one. Until that message has run a further pick is ignored, so one
// pick never starts two searches (each would drop a history entry). UI thread only.

#include "screens/ChoiceListView.h"

class CSearchLanguageView : public CChoiceListView {
public:
    ~CSearchLanguageView() override;

    static CSearchLanguageView* Create(CControl* pParent);

    // The row picked last, or -1.
    int32_t GetPickedRow() const { return m_nPicked; }
    bool IsPickPending() const { return m_pPendingPick != nullptr; }

protected:
    void Pick(int32_t nRow) override;

private:
    class CPickMessage;

    CSearchLanguageView();
    void Build(CControl* pParent);

    int32_t m_nPicked { -1 };
    // The message of the last pick while it waits in the queue.
    CPickMessage* m_pPendingPick { nullptr };
};
