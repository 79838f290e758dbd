/*
 * Builds a scrolling page of labels, ties each to a numbered layout element, and fits the text
 * sections in a second layout pass. Build has to come before BindLayout, which uses the panel and
 * labels it makes. Binding and resizing both end in RequestSectionSizing, which hooks SizeSections
 * to the panel's layout; that measures the texts, writes tops and heights into the layout, unhooks
 * itself and asks for the final pass.
 */
#include "screens/AboutView.h"

#include "layouts/LayoutNotation.h"
#include "layouts/ScreenLayouts.h"
#include "screens/BuildOrDelete.h"
#include "screens/SoftKeyDefinitions.h"

namespace {

constexpr int32_t TEXT_ABOUT_CAPTION = 204;

// The credits as the page has always shown them.
const char16_t* const SECTION_HEADINGS[3] = { u"Sub-header", u"SPEEX ©2008", u"ZLIB ©2007" };
// Entry i belongs to heading i. The count of 3 is repeated in the member arrays and the loops, and
// each section takes two element numbers, so another section means changing all of these.
const char16_t* const SECTION_BODIES[3] = {
    u"Lorem ipsum dolor sit amet, consectetuer adipiscing elit, sed diam nonummy nibh euismod tincidunt ut laoreet "
    u"dolore magna aliquam erat volutpat.",
    u"Ut wisi enim ad minim veniam, quis nostrud exerci tation ullamcorper suscipit lobortis nisl ut aliquip ex ea "
    u"commodo consequat.",
    u"Ut wisi enim ad minim veniam, quis nostrud exerci tation ullamcorper suscipit lobortis nisl ut aliquip ex ea "
    u"commodo consequat.",
};

// The label's text word-wrapped to the left in a box nWidth wide, in its own font and on
// its own drawing context: the height it needs.
int32_t MeasuredHeight(CtlLabel* pLabel, int32_t nWidth)
{
    CRefPtr<CGraphics> graphics = pLabel->CreateGraphics();
    if (CUIFont* pFont = pLabel->GetFont())
        graphics->SetFontObject(pFont);
    // The box has no height of its own: only the width limits the text, and the height is read
    // from the rectangle that comes back.
    RECT const rc = graphics->MeasureString(pLabel->GetText(), RECT { 0, 0, nWidth, 0 }, TEXT_WRAP_LEFT);
    return RectHeight(rc);
}

CtlLabel* MakeLabel(CControl* pParent, const FontSpec& font, uint32_t nColour)
{
    CtlLabel* pLabel = CtlLabel::Create(pParent);
    pLabel->SetFont(font);
    pLabel->SetTextColor(nColour, COLOR_MODE_SET);
    pLabel->SetTransparent(1);
    return pLabel;
}

} // namespace

// Called here, while the members still exist and virtual calls still reach this class; in a base
// destructor both would be gone.
CAboutView::~CAboutView() { BeginDestroy(); }

CAboutView* CAboutView::Create(CControl* pParent)
{
    return BuildOrDelete(new CAboutView, [&](CAboutView& view) { view.Build(pParent); });
}

void CAboutView::Build(CControl* pParent)
{
    CControl::Create(pParent, nullptr, nullptr);
    InitEnabled();
    SetSoftKeys(ESoftKeyBack, ESoftKeyNone);
    BuildTitleBar(&m_titleBar, this, 0);

    m_pPanel = CtlScrollPanel::Create(this);
    m_pPanel->SetBackgroundColor(PANEL_COLOUR);
    m_pPanel->SetScrollBarImages(37, 38, 39, -1, -1, -1);

    // The labels are children of the panel's content, not of the panel itself, so they scroll with
    // it.
    CtlPanel* pContent = m_pPanel->GetContent();
    m_pPicture = CtlLabel::Create(pContent);
    m_pPicture->SetImageId(223, true);
    m_pPicture->SetKeepAspect(false);

    m_pCaption = MakeLabel(pContent, { 16, 1, 0, 0 }, CAPTION_COLOUR);
    m_pCaption->SetTextId(TEXT_ABOUT_CAPTION);

    for (int32_t i = 0; i < 3; ++i) {
        m_pHeadings[i] = MakeLabel(pContent, { 13, 1, 0, 0 }, SECTION_COLOUR);
        m_pHeadings[i]->SetText(SECTION_HEADINGS[i]);
        m_pBodies[i] = MakeLabel(pContent, { 12, 1, 0, 0 }, SECTION_COLOUR);
        m_pBodies[i]->SetText(SECTION_BODIES[i]);
    }
}

void CAboutView::BindLayout(CLayoutNode* pElement)
{
    // The frame and the body are declared before the lookups below, which search them by element
    // number.
    LayoutAboutFrame(pElement);
    CLayoutNode* pContent = m_pPanel->GetContentLayout();
    LayoutAboutBody(pContent);
    // The qualified name calls CControl's version directly, even if the bar's own class overrides
    // it.
    m_titleBar.GetBar()->CControl::BindLayout(FindLayoutElement(pElement, 176, -1));
    m_pPanel->BindLayout(FindLayoutElement(pElement, 175, -1));
    m_pPicture->BindLayout(FindLayoutElement(pContent, 177, -1));
    m_pCaption->BindLayout(FindLayoutElement(pContent, 178, -1));
    for (int32_t i = 0; i < 3; ++i) {
        m_pHeadings[i]->BindLayout(FindLayoutElement(pContent, 179 + 2 * i, -1));
        m_pBodies[i]->BindLayout(FindLayoutElement(pContent, 180 + 2 * i, -1));
    }
    // The new declaration has forgotten the measured heights: a rebuilt root of the same
    // size would otherwise leave the sections with none.
    RequestSectionSizing();
}

void CAboutView::OnResize(const RECT& rcNew, const RECT& rcOld)
{
    CAppView::OnResize(rcNew, rcOld);
    // A plain move leaves the widths alone, so the texts wrap as before and need no new measuring.
    if (RectSizeDiffers(rcNew, rcOld))
        RequestSectionSizing();
}

// Can be called again while a request is waiting: it sets the same handler and flag. The handler
// goes in before the relayout is requested, so that this layout finds it.
void CAboutView::RequestSectionSizing()
{
    m_bSizingPending = 1;
    m_pPanel->SetLayoutHandler(CDelegate::MakeSimple<CAboutView, &CAboutView::SizeSections>(this));
    m_pPanel->RequestRelayout();
}

void CAboutView::SizeSections()
{
    using namespace LayoutNotation;
    CLayoutNode* pContent = m_pPanel->GetContentLayout();
    // Without solved widths there is nothing to measure against. The handler and the pending flag
    // stay set, so a later layout tries again.
    if (!IsLayoutSolved(pContent))
        return;
    // The texts are measured a twelfth of the panel's width narrower than their labels: in a panel
    // 480 wide, a label of 440 is measured at 400.
    int32_t const nInset = RectWidth(m_pPanel->GetClientRect()) / 12;
    for (int32_t i = 0; i < 3; ++i) {
        CtlLabel* pHeading = m_pHeadings[i];
        int32_t const nHeading = MeasuredHeight(pHeading, RectWidth(pHeading->GetClientRect()) - nInset);
        CtlLabel* pBody = m_pBodies[i];
        int32_t const nBody = MeasuredHeight(pBody, RectWidth(pBody->GetClientRect()) - nInset);
        // Each element hangs from the one numbered just before it: heading 179 from caption 178,
        // text 180 from heading 179, heading 181 from text 180.
        Builder(FindLayoutElement(pContent, 179 + 2 * i, -1)).Top(Id(178 + 2 * i).Bottom() + H(1, 30)).Height(Px(nHeading));
        Builder(FindLayoutElement(pContent, 180 + 2 * i, -1)).Top(Id(179 + 2 * i).Bottom()).Height(Px(nBody));
    }
    m_bSizingPending = 0;
    // The handler must go before the relayout is requested, or that layout would call this method
    // again and never settle.
    m_pPanel->SetLayoutHandler(CDelegate());
    m_pPanel->RequestRelayout();
}
