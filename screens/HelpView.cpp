/*
 * Build creates the controls once, BindLayout ties them to their elements, and two further passes
 * settle the heights. MeasureText answers for each text while the layout is solved, and
 * PlaceRowSpacers runs after a solved layout, compares icon and text heights and asks for another
 * layout. Element ids link these steps: the same id finds the layout node, the control through
 * GetControlOf and the measuring entry. Build has to come first, because binding and resizing use
 * the controls without a null test.
 */
#include "screens/HelpView.h"

#include "controls/DeviceServices.h"
#include "controls/ThemeColours.h"
#include "layouts/LayoutNotation.h"
#include "layouts/ScreenLayouts.h"
#include "screens/BuildOrDelete.h"
#include "screens/SoftKeyDefinitions.h"
#include "shell/Resources.h"

namespace {

constexpr int32_t TITLE_HELP = 29;

// How each measured text is measured: the root's text size, the measuring mode and whether
// the answer reaches at least to the box's right edge.
struct MeasuredText {
    int32_t m_nElementId;
    int32_t m_nFontKind;
    int32_t m_nMode;
    bool m_bWidened;
};
// Each element listed here also needs a case in GetControlOf, because MeasureText uses the label
// it returns without a test.
constexpr MeasuredText MEASURED_TEXTS[] = {
    { 164, 2, TEXT_WRAP_CENTER, true },
    { 166, 2, TEXT_WRAP_LEFT, false },
    { 169, 2, TEXT_WRAP_LEFT, false },
    { 171, 2, TEXT_WRAP_CENTER, false },
    { 173, 0, TEXT_WRAP_RIGHT, false },
};

} // namespace

// BeginDestroy is called while the object is still a CHelpView, so a virtual call made from it
// still reaches this class.
CHelpView::~CHelpView() { BeginDestroy(); }

CHelpView* CHelpView::Create(CControl* pParent)
{
    return BuildOrDelete(new CHelpView, [&](CHelpView& view) { view.Build(pParent); });
}

CtlLabel* CHelpView::MakePicture(int32_t nImageId)
{
    CtlLabel* pLabel = CtlLabel::Create(m_pPanel->GetContent());
    pLabel->SetImageId(nImageId, true);
    pLabel->SetTransparent(1);
    return pLabel;
}

CtlLabel* CHelpView::MakeText(const std::u16string& text, int32_t nAlignment, uint32_t nColour)
{
    CtlLabel* pLabel = CtlLabel::Create(m_pPanel->GetContent());
    pLabel->SetText(text);
    pLabel->SetAlignment(nAlignment);
    pLabel->SetTextColor(nColour, COLOR_MODE_SET);
    pLabel->SetTransparent(1);
    return pLabel;
}

void CHelpView::Build(CControl* pParent)
{
    CControl::Create(pParent, nullptr, nullptr);
    InitEnabled();
    // The strings are loaded before MakeText copies them into the labels' text below.
    GetResourceString(m_introText, 205);
    GetResourceString(m_singText, 206);
    GetResourceString(m_grabText, 207);
    GetResourceString(m_closingText, 208);
    GetResourceString(m_smallPrint, 209);

    BuildTitleBar(&m_titleBar, this, TITLE_HELP);
    m_titleBar.GetBar()->SetTransparent(1);

    // The panel comes before the pictures and texts, because MakePicture and MakeText create their
    // labels in its content.
    m_pPanel = CtlScrollPanel::Create(this);
    m_pPanel->SetScrollBarImages(37, 38, 39, -1, -1, -1);
    m_pPanel->SetBackgroundColor(GetBackgroundColour());
    m_pPanel->SetTransparent(1);
    m_pPanel->GetContent()->SetTransparent(1);

    m_pLogo = MakePicture(223);
    m_pLogo->SetKeepAspect(false);
    m_pIntro = MakeText(m_introText, TEXT_WRAP_CENTER, GetTextColour());
    m_pSingIcon = MakePicture(226);
    m_pSing = MakeText(m_singText, TEXT_WRAP_LEFT, GetHelpTextColour());
    m_pGrabIcon = MakePicture(227);
    m_pGrab = MakeText(m_grabText, TEXT_WRAP_LEFT, GetHelpTextColour());
    m_pClosing = MakeText(m_closingText, TEXT_WRAP_CENTER, GetHelpTextColour());
    m_pSmallPrint = MakeText(m_smallPrint, TEXT_WRAP_RIGHT, GetHelpTextColour());
    m_pSmallPrint->SetVerticalAlignment(TEXT_MIDDLE);
    m_pPicture = MakePicture(224);
    m_pPicture->SetKeepAspect(false);

    SetSoftKeys(ESoftKeyNone, ESoftKeyNone);
    ClearBackground();
    CControl::SetScrollHandler(m_pPanel, m_pPanel->MakeScrollHandler(), true);
    // The focus stays on the back button, which shows it and which Enter presses; the
    // up and down keys come up to the view and scroll the text (OnInput).
    m_titleBar.GetBackButton()->SetFocus();
}

bool CHelpView::OnInput(const InputEvent* pEvent)
{
    // Only the key code is tested, so press and release both go to the panel, and its answer is
    // returned unchanged.
    if (pEvent->m_nCode == VK_UP || pEvent->m_nCode == VK_DOWN)
        return m_pPanel->OnInput(pEvent);
    return CAppView::OnInput(pEvent);
}

CtlLabel* CHelpView::GetControlOf(int32_t nElementId) const
{
    switch (nElementId) {
    case 162:
        return m_pLogo;
    case 164:
        return m_pIntro;
    case 165:
        return m_pSingIcon;
    case 166:
        return m_pSing;
    case 168:
        return m_pGrabIcon;
    case 169:
        return m_pGrab;
    case 171:
        return m_pClosing;
    case 172:
        return m_pPicture;
    case 173:
        return m_pSmallPrint;
    default:
        return nullptr;
    }
}

void CHelpView::BindLayout(CLayoutNode* pElement)
{
    LayoutTextPageFrame(pElement);
    // The qualified name runs CControl's own BindLayout, whatever override the bar's class may
    // have.
    m_titleBar.GetBar()->CControl::BindLayout(FindLayoutElement(pElement, 114, -1));
    m_pPanel->BindLayout(FindLayoutElement(pElement, 160, -1));
    CLayoutNode* pContent = m_pPanel->GetContentLayout();
    // This has to be asked before LayoutTextPageBody: spacer 167 is present at this point only if
    // an earlier bind declared it. On a first bind the answer is false, and the placement is left
    // to OnResize.
    bool const bDeclaredBefore = FindLayoutElement(pContent, 167, -1) != nullptr;
    LayoutTextPageBody(pContent);
    // Each id in this list needs a control from GetControlOf; the spacers 167 and 170 have none
    // and are left out.
    for (int32_t nId : { 162, 164, 165, 166, 168, 169, 171, 173, 172 })
        GetControlOf(nId)->BindLayout(FindLayoutElement(pContent, nId, -1));
    // The element id is bound as the callback's argument, and MeasureText finds both the table
    // entry and the label by it.
    for (const MeasuredText& t : MEASURED_TEXTS)
        SetLayoutMeasureCallback(FindLayoutElement(pContent, t.m_nElementId, -1),
            LayoutMeasureCallback::Make<CHelpView, &CHelpView::MeasureText>(this, t.m_nElementId));
    // The body was declared afresh with the spacers under the texts, and a display change
    // that keeps the size (a half turn) brings no resize to place them again.
    if (bDeclaredBefore)
        RequestSpacerPlacement();
    m_pPanel->RequestRelayout();
}

void CHelpView::MeasureText(CDelegate* pDelegate, RECT& rc)
{
    int32_t const nId = pDelegate->GetArg();
    for (const MeasuredText& t : MEASURED_TEXTS) {
        if (t.m_nElementId != nId)
            continue;
        CtlLabel* pLabel = GetControlOf(nId);
        // The box is copied because rc is overwritten with the result, while the widening below
        // still needs the original right edge.
        RECT const rcBox = rc;
        CRefPtr<CGraphics> graphics = pLabel->CreateGraphics();
        graphics->SetFont({ GetFontSize(t.m_nFontKind), 0, 0, 0 });
        rc = graphics->MeasureString(pLabel->GetText(), rcBox, t.m_nMode);
        // In a box from 0 to 300, a text measured to 220 is answered as 300 for element 164, but
        // stays at 220 for 171.
        if (t.m_bWidened && rc.right < rcBox.right)
            rc.right = rcBox.right;
        return;
    }
}

void CHelpView::OnResize(const RECT& rcNew, const RECT& rcOld)
{
    if (!RectSizeDiffers(rcNew, rcOld))
        return;
    // These sizes have to agree with the font kinds in MEASURED_TEXTS, 0 for the small print and 2
    // for the other four. Otherwise the measured heights would belong to a different font from the
    // one the labels draw with.
    FontSpec const text { GetFontSize(2), 0, 0, 0 };
    m_pIntro->SetFont(text);
    m_pSing->SetFont(text);
    m_pGrab->SetFont(text);
    m_pSmallPrint->SetFont({ GetFontSize(0), 0, 0, 0 });
    m_pClosing->SetFont(text);
    RequestSpacerPlacement();
}

void CHelpView::RequestSpacerPlacement()
{
    // The flag stays at 1 until PlaceRowSpacers has really moved the spacers, which may take more
    // than one layout.
    m_bSpacersPending = 1;
    m_pPanel->SetLayoutHandler(CDelegate::MakeSimple<CHelpView, &CHelpView::PlaceRowSpacers>(this));
    m_pPanel->RequestRelayout();
}

void CHelpView::PlaceRowSpacers()
{
    using namespace LayoutNotation;
    CLayoutNode* pContent = m_pPanel->GetContentLayout();
    // Each spacer under the taller of its row's text and icon; on equal heights the icon.
    auto place = [pContent](int32_t nSpacer, int32_t nIcon, int32_t nText) {
        CLayoutNode* pIcon = FindLayoutElement(pContent, nIcon, -1);
        CLayoutNode* pText = FindLayoutElement(pContent, nText, -1);
        // With a text 60 high beside an icon 48 high, spacer 167 goes under text 166; with both at
        // 48 it goes under icon 165.
        int32_t const nBelow = GetLayoutHeight(pText) > GetLayoutHeight(pIcon) ? nText : nIcon;
        // The spacer has no height of its own and serves only as an edge below the row.
        Builder(FindLayoutElement(pContent, nSpacer, -1)).Top(Id(nBelow).Bottom()).Height(Px(0));
    };
    // Without a solved layout there are no heights to compare, so the handler and the pending flag
    // are kept and the next layout tries again.
    if (!IsLayoutSolved(FindLayoutElement(pContent, 170, -1)))
        return;
    place(167, 165, 166);
    place(170, 168, 169);
    m_bSpacersPending = 0;
    // The handler goes before the last relayout is requested; left in place, it would run after
    // that layout and request yet another.
    m_pPanel->SetLayoutHandler(CDelegate());
    m_pPanel->RequestRelayout();
}
