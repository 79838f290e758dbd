#pragma once
// View 12, shown from the moment the user stops a recording until its reply is handled:
// the home view's mode tabs (display only, the search's mode selected) under a wait
// popup with an animation and a text. It never leaves by itself: the application
// replaces it with the results (4), a server message (16), or goes back home after a
// failure; its back soft key returns home as well. UI thread only.

#include "controls/CtlAnimation.h"
#include "controls/CtlButton.h"
#include "controls/CtlLabel.h"
#include "controls/View.h"
#include "screens/CaptionBinder.h"
#include "screens/PopupDialog.h"
#include "screens/ScaledPicture.h"

class CSearchingView : public CAppView {
public:
    // The wait animation's pictures, 122 to 138 in steps of 2, each for 4 + 1 ticks.
    static constexpr int32_t FIRST_FRAME = 122;
    static constexpr int32_t LAST_FRAME = 138;
    static constexpr int32_t FRAME_INTERVAL = 4;

    CSearchingView();
    ~CSearchingView() override;

    static CSearchingView* Create(CControl* pParent);

    // The view's tree on its element, then the same declaration on the popup's own root,
    // where the animation and the text sit right under the tabs.
    void BindLayout(CLayoutNode* pElement) override;
    // The model's selected result goes back to none, so the next results focus their first row.
    void OnHidden() override;

    CtlPanel* GetContent() const { return m_pContent; }
    CCaptionBinder* GetCaption() const { return m_caption.Get(); }
    CPopupDialog* GetPopup() const { return m_pPopup; }
    CtlAnimation* GetAnimation() const { return m_pAnimation; }
    CtlLabel* GetWaitText() const { return m_pWaitText; }
    CtlLabel* GetRulePicture() const { return m_pRulePicture; }
    CtlButton* GetSingTab() const { return m_pSingTab; }
    CtlButton* GetGrabTab() const { return m_pGrabTab; }

private:
    void Build();
    CtlButton* BuildTab(int32_t nMode);

    CPopupDialog* m_pPopup { nullptr };
    CScaledPicture m_background;
    CRefPtr<CCaptionBinder> m_caption;
    CtlPanel* m_pContent { nullptr };
    CtlAnimation* m_pAnimation { nullptr };
    CtlLabel* m_pRulePicture { nullptr };
    CtlLabel* m_pWaitText { nullptr };
    CtlButton* m_pSingTab { nullptr };
    CtlButton* m_pGrabTab { nullptr };
};
