#pragma once
// View 4: the tracks of the last search in a track list (mode 0) under the title 219.
// After a singing search the title bar's right button opens the search-language list
// (view 8) to ask the same search again in another language. A row tap opens view 13 and
// the preview buttons play in place; both are the list's. The view is made anew from the
// model each time it is shown. Its layout binding (LayoutViewFrame: the title bar on #114,
// the list on #69) also serves the recordings and playlist views. UI thread only.

#include "controls/View.h"
#include "screens/CaptionBinder.h"
#include "screens/TrackListPanel.h"

class CResultsView : public CAppView {
public:
    static constexpr int32_t TITLE_TEXT = 219;
    static constexpr int32_t LANGUAGE_BUTTON_TEXT = 10;

    CResultsView();
    ~CResultsView() override;

    static CResultsView* Create(CControl* pParent);

    void BindLayout(CLayoutNode* pElement) override;
    // The list keeps its row as the selection; main-menu items 1 and 0 hidden.
    void OnHidden() override;

    CCaptionBinder* GetCaption() const { return m_caption.Get(); }
    CTrackListPanel* GetList() const { return m_pList; }

protected:
    CRefPtr<CCaptionBinder> m_caption;
    CTrackListPanel* m_pList { nullptr };

private:
    void Build(CControl* pParent);
};
