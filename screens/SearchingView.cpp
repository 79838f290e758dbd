#include "screens/SearchingView.h"

#include "service/AppModel.h"
#include "shell/AppServices.h"
#include "shell/ScreenLayouts.h"
#include "shell/ThemeColours.h"

namespace {

constexpr int32_t BACKGROUND_IMAGE = 149;
constexpr int32_t RULE_IMAGE = 274;
constexpr int32_t WAIT_TEXT = 59;
constexpr int32_t SING_TAB_SELECTED[2] = { 157, 328 };
constexpr int32_t SING_TAB_UNSELECTED = 158;
constexpr int32_t GRAB_TAB_SELECTED[2] = { 154, 327 };
constexpr int32_t GRAB_TAB_UNSELECTED = 155;
constexpr int32_t SOFT_KEY_NONE = 0;
constexpr int32_t SOFT_KEY_BACK = 8;

bool IsKnownTheme(uint32_t nTheme) { return nTheme == 0 || nTheme == 1; }

} // namespace

CSearchingView::CSearchingView() { InitEnabled(); }

CSearchingView::~CSearchingView()
{
    BeginDestroy();
    // The popup lives under the application window, not under the view.
    delete m_pPopup;
    m_pPopup = nullptr;
    m_caption = nullptr;
}

CSearchingView* CSearchingView::Create(CControl* pParent)
{
    auto* pView = new CSearchingView;
    try {
        pView->CControl::Create(pParent, nullptr, nullptr);
        pView->Build();
    } catch (...) {
        delete pView;
        throw;
    }
    return pView;
}

void CSearchingView::Build()
{
    m_pContent = CtlPanel::Create(this);
    m_pContent->SetBackgroundColor(GetBackgroundColour());
    m_background.SetImageId(BACKGROUND_IMAGE);
    m_pContent->SetBackgroundPainter(&m_background);

    m_pSingTab = BuildTab(0);
    m_pGrabTab = BuildTab(1);
    uint32_t const nTheme = GetThemeIndex();
    int32_t* pMode = GetSearchModeSetting();
    bool const bGrab = pMode && *pMode == 1;
    CtlButton* pSelected = bGrab ? m_pGrabTab : m_pSingTab;
    CtlButton* pOther = bGrab ? m_pSingTab : m_pGrabTab;
    ApplyInactiveTabSkin(pOther);
    pOther->SetTextColor(GetInactiveTabTextColour());
    pOther->SetIcon(bGrab ? SING_TAB_UNSELECTED : GRAB_TAB_UNSELECTED, true);
    ApplyActiveTabSkin(pSelected);
    pSelected->SetTextColor(GetActiveTabTextColour());
    pSelected->SetTextId(bGrab ? 38 : 37);
    if (IsKnownTheme(nTheme))
        pSelected->SetIcon(bGrab ? GRAB_TAB_SELECTED[nTheme] : SING_TAB_SELECTED[nTheme], true);

    m_pRulePicture = CtlLabel::Create(m_pContent);
    m_pRulePicture->SetKeepAspect(false);
    m_pRulePicture->SetImageId(RULE_IMAGE, true);
    m_pRulePicture->SetTransparent(1);

    m_caption = new CCaptionBinder;
    BuildTitleBar(m_caption.Get(), this, 0);

    m_pPopup = CPopupDialog::Create();
    m_pPopup->SetCloseOnTap(false);
    m_pPopup->SetShowBackdrop(true);
    m_pPopup->SetShown(true);

    m_pAnimation = CtlAnimation::Create(m_pPopup);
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

    if (CAppServices* pServices = GetAppServices()) {
        pServices->SetLeftSoftKey(SOFT_KEY_NONE);
        pServices->SetRightSoftKey(SOFT_KEY_BACK);
    }
    ClearBackground();
}

// As the home view's tabs, but without any handler: they only show the mode.
CtlButton* CSearchingView::BuildTab(int32_t nMode)
{
    CtlButton* pTab = CtlButton::Create(m_pContent);
    {
        CLayoutEdit edit = pTab->SkinLayoutHook();
        LayoutModeTabButton(edit.GetRoot());
    }
    pTab->Enable(false);
    uint32_t const nTheme = GetThemeIndex();
    if (IsKnownTheme(nTheme))
        pTab->SetIcon(nMode == 0 ? SING_TAB_SELECTED[nTheme] : GRAB_TAB_SELECTED[nTheme], true);
    pTab->SetTransparent(1);
    pTab->SetTextId(nMode == 0 ? 37 : 38);
    pTab->SetTextColor(GetActiveTabTextColour());
    pTab->SetAlignment(TEXT_WRAP_CENTER);
    pTab->SetFont({ 0, 1, 0, 0 });
    return pTab;
}

void CSearchingView::BindLayout(CLayoutNode* pElement)
{
    LayoutSearchingScreen(pElement);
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
