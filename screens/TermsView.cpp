/*
 * Lays out two texts whose heights are known only once their widths are, so the work takes two
 * passes. A changed rectangle or a repeated binding calls RequestMeasuring, which hangs
 * LayoutTexts on the panel and asks for a layout. LayoutTexts then measures at the solved widths,
 * writes tops and heights into the tree, takes itself off and asks for the second layout. Build
 * switches the menu's terms entry off and OnHidden switches it on again.
 */
#include "screens/TermsView.h"

#include "controls/DeviceServices.h"
#include "controls/ThemeColours.h"
#include "layouts/LayoutNotation.h"
#include "layouts/ScreenLayouts.h"
#include "screens/BuildOrDelete.h"
#include "screens/SoftKeyDefinitions.h"
#include "service/Settings.h"
#include "shell/AppServices.h"
#include "shell/Resources.h"

#include <algorithm>

namespace {

constexpr int32_t TITLE_TERMS = 216;
constexpr int32_t TEXT_TERMS = 217;
constexpr int32_t TEXT_TERMS_LINK = 218;

// The height the text needs, word-wrapped at the width, in the font, measured on the
// control's own drawing context.
int32_t MeasuredHeight(CControl* pControl, const std::u16string& text, int32_t nWidth, const FontSpec& font)
{
    CRefPtr<CGraphics> graphics = pControl->CreateGraphics();
    graphics->SetFont(font);
    // Only the width is given to the measuring; the height is what comes back in the result.
    RECT const rc = graphics->MeasureString(text, RECT { 0, 0, nWidth, 0 }, TEXT_WRAP_LEFT);
    return RectHeight(rc);
}

} // namespace

int32_t GetTermsFontSize(const RECT& rcScreen)
{
    // Multiplying before dividing matters in whole numbers: 320 gives 9600 / 480 = 20, while 30 /
    // 480 taken first would be 0.
    return std::min(RectWidth(rcScreen), RectHeight(rcScreen)) * 30 / 480;
}

CTermsView::~CTermsView() { BeginDestroy(); }

CTermsView* CTermsView::Create(CControl* pParent)
{
    return BuildOrDelete(new CTermsView, [&](CTermsView& view) { view.Build(pParent); });
}

void CTermsView::Build(CControl* pParent)
{
    CAppServices* pApp = GetAppServices();
    if (pApp)
        pApp->ShowTermsMenuItem(0);
    CControl::Create(pParent, nullptr, nullptr);
    InitEnabled();
    ClearBackground();
    SetSoftKeys(ESoftKeyNone, ESoftKeyNone);

    m_pPanel = CtlScrollPanel::Create(this);
    m_pPanel->SetBackgroundColor(GetBackgroundColour());
    m_pPanel->SetScrollBarImages(37, 38, 39, -1, -1, -1);
    m_pPanel->SetTransparent(1);
    m_pPanel->GetContent()->SetTransparent(1);

    BuildTitleBar(&m_titleBar, this, TITLE_TERMS);
    m_titleBar.GetBar()->SetTransparent(1);

    int32_t const nFont = GetTermsFontSize(::GetScreenRect());
    m_pText = CtlLabel::Create(m_pPanel->GetContent());
    m_pText->SetTextId(TEXT_TERMS);
    m_pText->SetFont({ nFont, 0, 0, 0 });
    m_pText->SetTextColor(GetTextColour(), COLOR_MODE_SET);
    m_pText->SetTransparent(1);

    m_pLink = CtlLinkLabel::Create(m_pPanel->GetContent());
    m_pLink->SetTextId(TEXT_TERMS_LINK);
    m_pLink->SetFont({ nFont, 0, 0, 1 });
    m_pLink->SetAlignment(TEXT_WRAP_CENTER);
    m_pLink->SetTransparent(1);
    m_pLink->SetClickHandler(CDelegate(this, 0, &CTermsView::OpenTermsUrl));

    CControl::SetScrollHandler(m_pPanel, m_pPanel->MakeScrollHandler(), true);
}

void CTermsView::BindLayout(CLayoutNode* pElement)
{
    LayoutTermsFrame(pElement);
    m_titleBar.GetBar()->CControl::BindLayout(FindLayoutElement(pElement, 114, -1));
    m_pPanel->BindLayout(FindLayoutElement(pElement, 110, -1));
    // The body belongs to the panel's content, so #112 and #113 are looked up there and not under
    // pElement.
    CLayoutNode* pContent = m_pPanel->GetContentLayout();
    // Asked before LayoutTermsBody declares #112; asked afterwards, it would be true at the first
    // binding too.
    bool const bDeclaredBefore = FindLayoutElement(pContent, 112, -1) != nullptr;
    LayoutTermsBody(pContent);
    m_pText->BindLayout(FindLayoutElement(pContent, 112, -1));
    m_pLink->BindLayout(FindLayoutElement(pContent, 113, -1));
    // Bound again (a display change): the body was declared afresh without the measured
    // heights, and a change that keeps the rectangle (a half turn) brings no resize.
    if (bDeclaredBefore)
        RequestMeasuring();
}

void CTermsView::OnHidden()
{
    if (CAppServices* pApp = GetAppServices())
        pApp->ShowTermsMenuItem(1);
}

void CTermsView::OnResize(const RECT& rcNew, const RECT& rcOld)
{
    if (RectDiffers(rcNew, rcOld))
        RequestMeasuring();
}

void CTermsView::RequestMeasuring()
{
    m_bMeasurePending = 1;
    // The handler is in place before the layout is asked for, so that layout cannot pass without
    // the measuring.
    m_pPanel->SetLayoutHandler(CDelegate::MakeSimple<CTermsView, &CTermsView::LayoutTexts>(this));
    m_pPanel->RequestRelayout();
}

void CTermsView::LayoutTexts()
{
    using namespace LayoutNotation;
    CLayoutNode* pContent = m_pPanel->GetContentLayout();
    CLayoutNode* pText = FindLayoutElement(pContent, 112, -1);
    CLayoutNode* pLink = FindLayoutElement(pContent, 113, -1);
    // Widths can be read only from solved elements. Returning here leaves the handler installed
    // and m_bMeasurePending at 1, so the panel's next layout tries again.
    if (!pText || !pLink || !IsLayoutSolved(pText) || !IsLayoutSolved(pLink))
        return;
    int32_t const nFont = GetTermsFontSize(::GetScreenRect());

    int32_t const nTextHeight
        = MeasuredHeight(m_pText, GetResourceString(TEXT_TERMS), GetLayoutWidth(pText), { nFont, 0, 0, 0 });
    Builder(pText).Top(Parent().Top() + H(22, 800)).Height(Px(nTextHeight));
    // The link is measured bold, as the handset measures it, though it is drawn regular,
    // inside the room its focus frame takes on every side, which its box adds.
    int32_t const nRoom = CtlLinkLabel::GetFocusFrameRoom();
    // The room is taken off the width on both sides and added to the height again: a solved width
    // of 300 with a room of 4 wraps the text at 292, and a measured height of 40 makes a box of
    // 48.
    int32_t const nLinkHeight = MeasuredHeight(
        m_pLink, GetResourceString(TEXT_TERMS_LINK), GetLayoutWidth(pLink) - 2 * nRoom, { nFont, 1, 0, 0 });
    // The top hangs on the bottom of #112, so the link moves down as the terms text grows.
    Builder(pLink).Top(Id(112).Bottom() + H(140, 800)).Height(Px(nLinkHeight + 2 * nRoom));

    m_pText->SetFont({ nFont, 0, 0, 0 });
    m_pLink->SetFont({ nFont, 0, 0, 1 });
    m_bMeasurePending = 0;
    // Taken off before the last layout is asked for. If it stayed, that layout would call
    // LayoutTexts again, which would ask for another, without end.
    m_pPanel->SetLayoutHandler(CDelegate());
    m_pPanel->RequestRelayout();
}

void CTermsView::OpenTermsUrl(CDelegate*, void*)
{
    std::u16string url;
    GetSettingString(u"terms_and_conditions_url", url);
    if (CAppServices* pApp = GetAppServices())
        pApp->OpenUrl(url);
}
