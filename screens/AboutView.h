#pragma once
// View 19, the about page: a picture, a caption and three sections of a heading and a
// text, in a scrolling panel on a light background. The sections take the height of their
// texts: after each change of the view's size (and after each new declaration of the
// panel's body, which forgets them), the panel is laid out, every heading and text is
// measured at its width and given its top and height, and the panel is laid out again;
// so the sections stack below the caption without overlapping at any width. It is
// registered like every view, though nothing in the program opens it. UI thread only.

#include "controls/CtlScrollPanel.h"
#include "controls/View.h"
#include "screens/CaptionBinder.h"

class CAboutView : public CAppView {
public:
    static constexpr uint32_t PANEL_COLOUR = 0xfff2ebda;
    static constexpr uint32_t CAPTION_COLOUR = 0xff333333;
    static constexpr uint32_t SECTION_COLOUR = 0xff4d4d4d;

    ~CAboutView() override;

    static CAboutView* Create(CControl* pParent);

    // The frame (title bar #176, panel #175) on the element and the body on the panel's
    // content: picture #177, caption #178, headings #179, #181, #183 and texts #180, #182,
    // #184; then the panel is laid out again, with the sections measured after it.
    void BindLayout(CLayoutNode* pElement) override;
    void OnHidden() override { }
    // A change of width or height: the sections are measured after the panel's next
    // layout.
    void OnResize(const RECT& rcNew, const RECT& rcOld) override;

    CCaptionBinder& GetTitleBar() { return m_titleBar; }
    CtlScrollPanel* GetPanel() const { return m_pPanel; }
    CtlLabel* GetPicture() const { return m_pPicture; }
    CtlLabel* GetCaption() const { return m_pCaption; }
    CtlLabel* GetHeading(int32_t nSection) const { return m_pHeadings[nSection]; }
    CtlLabel* GetBody(int32_t nSection) const { return m_pBodies[nSection]; }
    bool IsSizingPending() const { return m_bSizingPending != 0; }

private:
    CAboutView() = default;
    void Build(CControl* pParent);
    void RequestSectionSizing();
    // The panel's layout handler: each heading 1/30 of the screen height under the element
    // before it and each text right under its heading, both as high as their measured
    // texts; then the handler goes and the panel is laid out again.
    void SizeSections();

    CtlScrollPanel* m_pPanel { nullptr };
    CCaptionBinder m_titleBar;
    CtlLabel* m_pPicture { nullptr };
    CtlLabel* m_pCaption { nullptr };
    CtlLabel* m_pHeadings[3] {};
    CtlLabel* m_pBodies[3] {};
    uint8_t m_bSizingPending { 0 };
};
