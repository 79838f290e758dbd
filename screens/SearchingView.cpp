/*
 * Builds two control trees: the tabs, rule picture and title bar under the view, and the animation
 * and wait text under a popup that has its own layout root. BindLayout therefore declares the same
 * screen on both roots, and the destructor deletes the popup itself. Nothing here ends the wait;
 * hiding the view only resets the selected result.
 */
#include "screens/SearchingView.h"

#include "controls/ThemeColours.h"
#include "layouts/ScreenLayouts.h"
#include "screens/BuildOrDelete.h"
#include "screens/ModeTabs.h"
#include "screens/SoftKeyDefinitions.h"
#include "service/AppModel.h"

namespace {

constexpr int32_t BACKGROUND_IMAGE = 149;
constexpr int32_t RULE_IMAGE = 274;
constexpr int32_t WAIT_TEXT = 59;

} // namespace

CSearchingView::CSearchingView() { InitEnabled(); }

CSearchingView::~CSearchingView()
{
    // The popup pointer starts as null, so deleting a view whose Build failed before the popup was
    // made is harmless.
    BeginDestroy();
    // The popup lives under the application window, not under the view.
    delete m_pPopup;
    m_pPopup = nullptr;
    m_caption = nullptr;
}

CSearchingView* CSearchingView::Create(CControl* pParent)
{
    // The control itself has to exist before Build, which creates the content panel and the title
    // bar as its children.
    return BuildOrDelete(new CSearchingView, [&](CSearchingView& view) {
        view.CControl::Create(pParent, nullptr, nullptr);
        view.Build();
    });
}

void CSearchingView::Build()
{
    m_pContent = CtlPanel::Create(this);
    m_pContent->SetBackgroundColor(GetBackgroundColour());
    m_background.SetImageId(BACKGROUND_IMAGE);
    // The panel gets the address of a member, so the painter has to live as long as the panel uses
    // it.
    m_pContent->SetBackgroundPainter(&m_background);

    m_pSingTab = BuildTab(0);
    m_pGrabTab = BuildTab(1);
    int32_t* pMode = GetSearchModeSetting();
    // Runs after both tabs exist, since it replaces the icons BuildTab gave them with the state
    // for the real mode. Without a stored setting mode 0 is shown.
    ShowModeTabs(m_pSingTab, m_pGrabTab, pMode ? *pMode : 0);

    m_pRulePicture = CtlLabel::Create(m_pContent);
    // Lets the rule picture stretch to its element instead of keeping its proportions.
    m_pRulePicture->SetKeepAspect(false);
    m_pRulePicture->SetImageId(RULE_IMAGE, true);
    m_pRulePicture->SetTransparent(1);

    m_caption = new CCaptionBinder;
    BuildTitleBar(m_caption.Get(), this, 0);

    m_pPopup = CPopupDialog::Create();
    // A tap must not dismiss the popup, because the wait goes on until the application replaces
    // the view or the user cancels.
    m_pPopup->SetCloseOnTap(false);
    m_pPopup->SetShowBackdrop(true);
    m_pPopup->SetShown(true);

    m_pAnimation = CtlAnimation::Create(m_pPopup);
    // Adds nine pictures: 122, 124 and so on up to and including 138.
    for (int32_t nImage = FIRST_FRAME; nImage <= LAST_FRAME; nImage += 2)
        m_pAnimation->AddFrame(nImage);
    m_pAnimation->SetInterval(FRAME_INTERVAL);
    m_pAnimation->SetTransparent(1);

    m_pWaitText = CtlLabel::Create(m_pPopup);
    m_pWaitText->SetTextId(WAIT_TEXT);
    m_pWaitText->SetTextColor(GetSearchingTextColour(), COLOR_MODE_SET);
    m_pWaitText->SetAlignment(TEXT_LINE_CENTER);
    m_pWaitText->SetAutoFontSize(true);
    m_pWaitText->SetTransparent(1);

    SetSoftKeys(ESoftKeyNone, ESoftKeyCancel);
    ClearBackground();
}

// As the home view's tabs, but without any handler: they only show the mode.
CtlButton* CSearchingView::BuildTab(int32_t nMode)
{
    // The tab's own mode is passed both as the tab and as the selected mode, which is what gives
    // it the selected icon.
    CtlButton* pTab = BuildModeTab(m_pContent, nMode);
    // Each begins with its own selected icon.
    ShowModeTabIcon(pTab, nMode, nMode, false);
    return pTab;
}

void CSearchingView::BindLayout(CLayoutNode* pElement)
{
    LayoutSearchingScreen(pElement);
    // Elements 99 and 100 are looked up in the popup's root and the others in the view's element.
    // Both declarations must come before the lookups, and Build must have made the popup.
    CLayoutNode* pPopupRoot = m_pPopup->GetLayoutRoot();
    LayoutSearchingScreen(pPopupRoot);
    m_pContent->BindLayout(FindLayoutElement(pElement, 96, -1));
    m_pSingTab->BindLayout(FindLayoutElement(pElement, 83, -1));
    m_pGrabTab->BindLayout(FindLayoutElement(pElement, 84, -1));
    m_pRulePicture->BindLayout(FindLayoutElement(pElement, 85, -1));
    m_caption->GetBar()->BindLayout(FindLayoutElement(pElement, 114, -1));
    m_pAnimation->BindLayout(FindLayoutElement(pPopupRoot, 99, -1));
    m_pWaitText->BindLayout(FindLayoutElement(pPopupRoot, 100, -1));
}

void CSearchingView::OnHidden()
{
    if (int32_t* pSelected = GetSelectedResultIndex())
        *pSelected = -1;
}
