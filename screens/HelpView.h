#pragma once
// View 18, the help page: a logo, an introduction, a row for singing and one for grabbing
// (an icon beside a text each), a closing text, the small print and a second picture, in
// a scrolling panel under the title bar. The five texts take the height they need at
// every solve through measure callbacks; after each change of the view's size the two
// spacers under the rows are moved below the taller of icon and text, so the next row
// always starts below both. The focus rests on the title bar's back button and the up and
// down keys scroll the text. Nothing here listens to a channel. UI thread only.

#include "controls/CtlScrollPanel.h"
#include "controls/View.h"
#include "screens/CaptionBinder.h"

#include <string>

class CHelpView : public CAppView {
public:
    ~CHelpView() override;

    static CHelpView* Create(CControl* pParent);

    // The frame (title bar #114, panel #160) on the element, the body on the panel's
    // content, the controls bound and the five texts' measure callbacks set. Bound again
    // (a display change), the spacers are placed again after the panel's next layout.
    void BindLayout(CLayoutNode* pElement) override;
    void OnHidden() override { }
    // A change of width or height (a move alone does nothing): the texts' fonts follow the
    // root's text sizes and the spacers are placed after the panel's next layout. The
    // panel's own resize step is left out: the view draws no background.
    void OnResize(const RECT& rcNew, const RECT& rcOld) override;
    // Up and down scroll the text, whichever of the view's controls has the focus; at the
    // text's end they pass on and move the focus as anywhere else.
    bool OnInput(const InputEvent* pEvent) override;

    CCaptionBinder& GetTitleBar() { return m_titleBar; }
    CtlScrollPanel* GetPanel() const { return m_pPanel; }
    // The controls by their element: 162 to 173 (none for 163, 167 and 170).
    CtlLabel* GetControlOf(int32_t nElementId) const;
    bool IsSpacerPlacementPending() const { return m_bSpacersPending != 0; }

private:
    CHelpView() = default;
    void Build(CControl* pParent);
    // The measure callback of #164, #166, #169, #171 and #173 (the bound argument).
    void MeasureText(CDelegate* pDelegate, RECT& rc);
    // The panel's layout handler: #167 and #170 under the taller of each row's icon and
    // text (the icon on equal heights), then the handler goes and the panel is laid out
    // again.
    void PlaceRowSpacers();
    void RequestSpacerPlacement();
    CtlLabel* MakePicture(int32_t nImageId);
    CtlLabel* MakeText(const std::u16string& text, int32_t nAlignment, uint32_t nColour);

    CCaptionBinder m_titleBar;
    CtlScrollPanel* m_pPanel { nullptr };
    std::u16string m_introText;
    std::u16string m_singText;
    std::u16string m_grabText;
    std::u16string m_closingText;
    std::u16string m_smallPrint;
    CtlLabel* m_pLogo { nullptr };
    CtlLabel* m_pIntro { nullptr };
    CtlLabel* m_pSingIcon { nullptr };
    CtlLabel* m_pSing { nullptr };
    CtlLabel* m_pGrabIcon { nullptr };
    CtlLabel* m_pGrab { nullptr };
    CtlLabel* m_pClosing { nullptr };
    CtlLabel* m_pSmallPrint { nullptr };
    CtlLabel* m_pPicture { nullptr };
    uint8_t m_bSpacersPending { 0 };
};
