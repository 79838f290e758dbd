#pragma once
// View 6, the terms page: the terms text and, below it, one link that opens the terms and
// conditions page the setting "terms_and_conditions_url" names, in a scrolling panel under
// the title bar. Both texts are set in a font that follows the screen's shorter side and
// take the height their text needs: whenever the view's rectangle changes at all (a move
// too) or a display change binds it again, the panel is laid out, the two texts are measured at their widths and their
// heights and places given again, and the panel laid out once more. While the view is up
// the main menu's terms entry is off. UI thread only.

#include "controls/CtlLinkLabel.h"
#include "controls/CtlScrollPanel.h"
#include "controls/View.h"
#include "screens/CaptionBinder.h"

// The terms texts' font size: the screen's shorter side x 30 / 480, in whole pixels (30 on
// a 480 by 800 screen, 15 on 240 by 320).
int32_t GetTermsFontSize(const RECT& rcScreen);

class CTermsView : public CAppView {
public:
    ~CTermsView() override;

    static CTermsView* Create(CControl* pParent);

    // The frame (title bar #114, panel #110) on the element, the body (text #112, link
    // #113) on the panel's content.
    void BindLayout(CLayoutNode* pElement) override;
    // The main menu's terms entry comes back.
    void OnHidden() override;
    // Any change of the rectangle: the texts are measured after the panel's next layout.
    // The panel's own resize step is left out: the view draws no background.
    void OnResize(const RECT& rcNew, const RECT& rcOld) override;

    // The link's click: the address the setting holds (empty when it is absent) goes to
    // the application's OpenUrl.
    static void OpenTermsUrl(CDelegate* pDelegate, void* pTarget);

    CCaptionBinder& GetTitleBar() { return m_titleBar; }
    CtlScrollPanel* GetPanel() const { return m_pPanel; }
    CtlLabel* GetText() const { return m_pText; }
    CtlLinkLabel* GetLink() const { return m_pLink; }
    // The texts will be measured after the panel's next layout.
    bool IsMeasurePending() const { return m_bMeasurePending != 0; }

private:
    CTermsView() = default;
    void Build(CControl* pParent);
    // The texts measured after the panel's next layout, which is asked for.
    void RequestMeasuring();
    // The panel's layout handler: measures both texts, gives #112 and #113 their tops and
    // heights, removes itself and lays the panel out again.
    void LayoutTexts();

    CCaptionBinder m_titleBar;
    CtlScrollPanel* m_pPanel { nullptr };
    CtlLabel* m_pText { nullptr };
    CtlLinkLabel* m_pLink { nullptr };
    uint8_t m_bMeasurePending { 0 };
};
