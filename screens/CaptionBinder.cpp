#include "screens/CaptionBinder.h"

#include "controls/DeviceServices.h"
#include "controls/FocusLooks.h"
#include "controls/ThemeColours.h"
#include "layouts/ScreenLayouts.h"
#include "shell/AppActions.h"

#include <memory>

namespace {

// The bar: the pen and the keys pass through it to the view. A new size fits its right
// button again.
class CCaptionBar : public CtlAdvButton {
public:
    bool OnInput(const InputEvent*) override { return false; }
    void OnResize(const RECT& rcNew, const RECT& rcOld) override
    {
        CtlAdvButton::OnResize(rcNew, rcOld);
        if (m_pHolder)
            FitTitleButton(m_pHolder);
    }

    CCaptionBinder* m_pHolder { nullptr };
};

// The right button. Its text box spans the whole button, so a name too wide for it would
// scroll over the skin's rounded rim: the text keeps a margin of the corner width on
// either side, and the marquee runs inside it.
class CTitleButton : public CtlButton {
public:
    void OnResize(const RECT& rcNew, const RECT& rcOld) override
    {
        CtlButton::OnResize(rcNew, rcOld);
        CtlLabel* pText = GetFirstText();
        if (pText->GetHorizontalMargin() != GetCornerWidth())
            pText->SetMargins(GetCornerWidth(), pText->GetVerticalMargin());
    }
};

void GoBack(CDelegate*, void*)
{
    if (CAppActions* pActions = GetAppActions())
        pActions->GoBackOrCancelSearch();
}

// The title's font: its own height less 6 px of the 480 x 800 screen, scaled as the bar is;
// a fixed 6 px left the title of a small screen lower than the rows under it. The right
// button's text, as high as the title, takes the same font, so that it reads as well.
void TitleFontSize(CDelegate* pDelegate, void* pTarget)
{
    pDelegate->SetArg(RectHeight(static_cast<CtlLabel*>(pTarget)->GetClientRect()) - ScaleToScreen(6));
}

// A text's width on one line in the label's font, as its marquee measures it.
int32_t LineWidth(CtlLabel* pLabel)
{
    CRefPtr<CGraphics> graphics = pLabel->CreateGraphics();
    graphics->SetFontObject(pLabel->GetFont());
    return RectWidth(graphics->MeasureString(pLabel->GetText(), RECT {}, TEXT_LINE_LEFT));
}

} // namespace

// In a button of its share of the screen even a short name does not fit, the less so in
// the title's font, and would scroll for ever. The button takes the width its caption and
// the rim's margins need, so that a name that can rest does: never narrower than its share,
// and leaving the title the room its own text needs first. A name too long for that room
// scrolls in the button's share. The bar is laid out at the share, measured, and laid out
// again when the button grows.
void FitTitleButton(CCaptionBinder* pHolder)
{
    CtlAdvButton* pBar = pHolder->GetBar();
    RECT const rcBar = pBar->GetRect();
    if (!pHolder->m_bRightButtonShown || rcBar.right <= rcBar.left || rcBar.bottom <= rcBar.top)
        return;
    CLayoutNode* pContent = pBar->GetContentLayout();
    SetTitleButtonWidth(pContent, 0);
    pBar->LayOut();
    CtlButton* pButton = pHolder->GetRightButton();
    CtlLabel* pTitle = pHolder->GetTitle();
    RECT const rcButton = pButton->GetRect(), rcTitle = pTitle->GetRect();
    int32_t const nShare = RectWidth(rcButton);
    int32_t const nNeeded = LineWidth(pButton->GetFirstText()) + 2 * pButton->GetCornerWidth();
    int32_t const nGap = rcButton.left - rcTitle.right;
    int32_t const nRoom = rcButton.right - rcTitle.left - nGap - LineWidth(pTitle);
    if (nNeeded <= nShare || nNeeded > nRoom)
        return;
    SetTitleButtonWidth(pContent, nNeeded);
    pBar->LayOut();
}

void CCaptionBinder::Create(CControl* pParent)
{
    auto pBar = std::make_unique<CCaptionBar>();
    pBar->m_pHolder = this;
    pBar->Init(pParent);
    CtlAdvButton* pOwned = pBar.release();
    SetControl(pOwned);
    pOwned->SetTransparent(1);
}

void BuildTitleBar(CCaptionBinder* pHolder, CControl* pParent, int32_t nTitleId)
{
    pHolder->Create(pParent);
    CtlAdvButton* pBar = pHolder->GetBar();
    // The centre alone, in all three sets: the bar has no look of its own.
    for (CtlAdvButton* (CtlAdvButton::*pfnSelect)() :
        { &CtlAdvButton::SelectSkinSet1, &CtlAdvButton::SelectSkinSet2, &CtlAdvButton::SelectSkinSet3 }) {
        (pBar->*pfnSelect)();
        for (int32_t nPart = 0; nPart < SKIN_PART_COUNT; ++nPart)
            pBar->SetSkinPart(nPart, nPart == SKIN_CENTRE ? 216 : 0);
    }
    {
        CLayoutEdit edit = pBar->SkinLayoutHook();
        LayoutStretchSkin(edit.GetRoot());
    }

    CBackButton* pBack = CBackButton::Create(pBar);
    pBack->SetFeedbackKinds(10, pBack->GetReleaseFeedback());
    pHolder->m_pBackButton = pBack;

    CtlButton* pRight = CreateControl<CTitleButton>(pBar);
    {
        CLayoutEdit edit = pRight->SkinLayoutHook();
        LayoutTitleButtonInner(edit.GetRoot());
        LayoutTitleButtonText(edit.GetRoot());
    }
    ApplyTitleButtonSkin(pRight);
    pRight->SetAlignment(TEXT_LINE_CENTER);
    pRight->SetFont({ 0, 1, 0, 0 });
    pRight->GetFirstText()->SetFontSizeHandler(CDelegate(pRight->GetFirstText(), 0, &TitleFontSize));
    pRight->EnableMarquee(true);
    pRight->SetMarqueeAlways(true);
    pRight->SetTransparent(1);
    pRight->SetTextColor(GetTextColour());
    pHolder->m_pRightButton = pRight;

    pBack->SetRightNeighbor(pRight);
    pRight->SetLeftNeighbor(pBack);

    CtlLabel* pTitle = CtlLabel::Create(pBar);
    pHolder->m_pTitle = pTitle;

    CLayoutNode* pContent = pBar->GetContentLayout();
    LayoutTitleBar(pContent);
    ResetLayoutConditions(pContent);
    SetLayoutCondition(pContent, 10, 0);
    pBar->AddChild(pBack, 60);
    pBar->AddChild(pTitle, 61);
    pBar->AddChild(pRight, 62);

    uint32_t const nTheme = GetThemeIndex();
    // The focused pictures 219 and 222 are the normal ones (222 but in skin 1 turned).
    if (nTheme == 0)
        pBack->SetImages(219, FOCUSED_BACK_THEME0, 218);
    else if (nTheme == 1)
        pBack->SetImages(221, FOCUSED_BACK_THEME1, 220);
    pBack->SetClickHandler(CDelegate(nullptr, 0, &GoBack));

    pTitle->SetAlignment(TEXT_LINE_LEFT);
    pTitle->SetVerticalAlignment(TEXT_MIDDLE);
    pTitle->SetFontSizeHandler(CDelegate(pTitle, 0, &TitleFontSize));
    pTitle->SetTextColor(GetTextColour(), COLOR_MODE_SET);
    pTitle->SetTextId(nTitleId);

    // The buttons take the focus; a plain label would start disabled.
    pBack->Enable(true);
    pRight->Enable(true);
}

void ShowTitleButton(CCaptionBinder* pHolder, const CDelegate& click)
{
    pHolder->GetRightButton()->SetClickHandler(click);
    CtlAdvButton* pBar = pHolder->GetBar();
    SetLayoutCondition(pBar->GetContentLayout(), 10, 1);
    pHolder->m_bRightButtonShown = true;
    // Lays the bar out again when it has a size.
    FitTitleButton(pHolder);
}

void SetTitleButtonTextId(CCaptionBinder* pHolder, int32_t nStringId)
{
    pHolder->GetRightButton()->SetTextId(nStringId);
    FitTitleButton(pHolder);
}
