#include "screens/MessageDialog.h"

#include "controls/AppUi.h"
#include "controls/DeviceServices.h"
#include "controls/ThemeColours.h"
#include "layouts/RootWindowLayout.h"
#include "layouts/ScreenLayouts.h"
#include "service/AppModel.h"
#include "shell/Resources.h"

#include <algorithm>
#include <memory>

namespace {

constexpr int32_t ELEMENT_TITLE = 44;
constexpr int32_t ELEMENT_ICON = 45;
constexpr int32_t ELEMENT_TEXT = 46;
// Condition 15: 1 without a first button.
constexpr int32_t CONDITION_ONE_BUTTON = 15;
constexpr int32_t TEXT_SIZE_KIND = 3;

void Bind(CControl* pControl, CLayoutNode* pRoot, int32_t nId)
{
    pControl->CControl::BindLayout(FindLayoutElement(pRoot, nId, -1));
}

} // namespace

CMessageDialog::CMessageDialog()
    : CEventMessage(false)
{
    SetPlainBackground(false);
}

CMessageDialog::~CMessageDialog()
{
    BeginDestroy();
    // The holders delete their buttons; the panel would delete them again as its children.
    m_pFirstButton = nullptr;
    m_pSecondButton = nullptr;
}

void CMessageDialog::BuildLayout(CLayoutNode* pRoot) { LayoutMessageDialog(pRoot); }

void CMessageDialog::BuildButton(CRefPtr<CDialogButtonHolder>& holder, int32_t nElement, int32_t nTextId, bool bFirst)
{
    holder = new CDialogButtonHolder;
    uint32_t const nBlack = GetBackgroundColour();
    holder->Build(this, nBlack, nBlack);
    CIconButton* pButton = holder->GetButton();
    Bind(pButton, m_pLayoutRoot.Get(), nElement);
    SetHolderLabelTextId(holder.Get(), nTextId);
    pButton->SetClickHandler(bFirst ? CDelegate(this, 0, [](CDelegate*, void* p) { static_cast<CMessageDialog*>(p)->OnLeftSoftKey(); })
                                    : CDelegate(this, 0, [](CDelegate*, void* p) { static_cast<CMessageDialog*>(p)->OnRightSoftKey(); }));
    pButton->SetFeedbackKinds(BUTTON_FEEDBACK, pButton->GetReleaseFeedback());
}

void CMessageDialog::Init(int32_t nFirstTextId, const CDelegate& first, int32_t nSecondTextId, const CDelegate& second,
                          const std::u16string& text, int32_t nIconId)
{
    CControl::Create(GetAppUi(), nullptr, nullptr);
    SetBackgroundColors(GetDialogFillColour(), GetDialogOutlineColour());

    m_pLayoutRoot = CreateLayoutRoot();
    BuildLayout(m_pLayoutRoot.Get());
    ResetLayoutConditions(m_pLayoutRoot.Get());
    SetLayoutCondition(m_pLayoutRoot.Get(), CONDITION_ONE_BUTTON, nFirstTextId == 0 ? 1 : 0);

    m_pTitle = CtlLabel::Create(this);
    Bind(m_pTitle, m_pLayoutRoot.Get(), ELEMENT_TITLE);
    m_pTitle->SetAlignment(TEXT_WRAP_CENTER);
    m_pTitle->SetVerticalAlignment(TEXT_MIDDLE);
    m_pTitle->SetAutoFontSize(true);
    m_pIcon = CtlLabel::Create(this);
    Bind(m_pIcon, m_pLayoutRoot.Get(), ELEMENT_ICON);
    m_pText = CtlLabel::Create(this);
    Bind(m_pText, m_pLayoutRoot.Get(), ELEMENT_TEXT);
    m_pText->SetAlignment(GetTextAlignment());
    m_pText->SetVerticalAlignment(TEXT_MIDDLE);
    BuildMiddle();

    if (nFirstTextId != 0)
        BuildButton(m_pFirstButton, FIRST_BUTTON_ELEMENT, nFirstTextId, true);
    BuildButton(m_pSecondButton, SECOND_BUTTON_ELEMENT, nSecondTextId, false);

    m_first = first;
    m_second = second;
    GetResourceString(m_strFirstLabel, nFirstTextId);
    GetResourceString(m_strSecondLabel, nSecondTextId);

    m_pTitle->SetTextColor(GetDialogTextColour(), COLOR_MODE_SET);
    m_pText->SetTextColor(GetDialogTextColour(), COLOR_MODE_SET);
    m_pTitle->SetTextId(CompanionTextId(nIconId));
    m_pText->SetText(text);
    m_pIcon->SetImageId(nIconId, true);

    Open();
    FocusAfterOpening();
}

void CMessageDialog::FocusAfterOpening()
{
    CIconButton* pSecond = m_pSecondButton->GetButton();
    if (m_pFirstButton) {
        CIconButton* pFirst = m_pFirstButton->GetButton();
        pFirst->SetRightNeighbor(pSecond);
        pSecond->SetLeftNeighbor(pFirst);
        pFirst->SetFocus();
    } else {
        pSecond->SetFocus();
    }
}

void CMessageDialog::PostChoice()
{
    if (!IsQueued() && GetAppUi())
        Post();
}

void CMessageDialog::ChooseFirst()
{
    m_bFirstChosen = 1;
    PostChoice();
}

void CMessageDialog::ChooseSecond()
{
    m_bFirstChosen = 0;
    PostChoice();
}

void CMessageDialog::Execute()
{
    CDelegate callback = m_bFirstChosen ? m_first : m_second;
    callback.Invoke();
}

bool CMessageDialog::OnInput(const InputEvent* pEvent)
{
    // Unanswered, the Back key would reach the application, which ends the program on the
    // home view.
    if (pEvent->m_nCode == VK_ESCAPE && !m_pFirstButton && m_pSecondButton) {
        InputEvent asReturn = *pEvent;
        asReturn.m_nCode = VK_RETURN;
        if (m_pSecondButton->GetButton()->OnInput(&asReturn))
            return true;
    }
    return CModalDialog::OnInput(pEvent);
}

void CMessageDialog::OnResize(const RECT& rcNew, const RECT& rcOld)
{
    CtlPanel::OnResize(rcNew, rcOld);
    if (!RectDiffers(rcNew, rcOld) || !m_pLayoutRoot)
        return;
    ApplyInnerLayout(this, m_pLayoutRoot.Get());
    // The band's relayout resizes the dialog again from inside FitText: that resize only
    // places the content, and FitText looks again once it is back.
    if (!m_bFitting)
        FitText();
}

void CMessageDialog::RelayoutForFit(CAppUi* pApp)
{
    m_bFitting = 1;
    try {
        pApp->Relayout();
    } catch (...) {
        m_bFitting = 0;
        throw;
    }
    m_bFitting = 0;
}

void CMessageDialog::FitText()
{
    CAppUi* pApp = GetAppUi();
    CLayoutNode* pRoot = pApp ? pApp->GetRootLayout() : nullptr;
    CLayoutNode* pBand = pRoot ? FindLayoutElement(pRoot, ROOT_LAYOUT_DIALOG_BAND, -1) : nullptr;
    if (!pBand || !IsLayoutSolved(pBand))
        return;
    m_pText->SetFont(FontSpec { GetFontSize(TEXT_SIZE_KIND), 0, 0, 0 });
    int32_t const nNeeded = std::max(RectHeight(m_pText->GetPreferredRect()), RectWidth(m_pIcon->GetRect()));
    if (nNeeded == RectHeight(m_pText->GetRect()))
        return;
    // The text area grows and shrinks with the band. A band too low for the title, the
    // buttons and the margins leaves it upside down, and the engine reports it upright, so
    // the text's height is read where the band is at its largest: from there the band
    // that gives the text what it needs follows.
    int32_t const nLargest = SetDialogBandHeight(pRoot, GetLayoutHeight(pRoot));
    RelayoutForFit(pApp);
    int32_t const nTarget = nLargest - RectHeight(m_pText->GetRect()) + nNeeded;
    // The band stops at the view area: there the text takes what it has.
    if (nTarget < nLargest) {
        SetDialogBandHeight(pRoot, nTarget);
        RelayoutForFit(pApp);
    }
}

namespace {

template <class TDialog>
TDialog* MakeDialog(int32_t nFirstTextId, const CDelegate& first, int32_t nSecondTextId, const CDelegate& second,
                    const std::u16string& text, int32_t nIconId)
{
    // A dialog that fails half-built is destroyed on the way out.
    auto pDialog = std::make_unique<TDialog>();
    pDialog->Init(nFirstTextId, first, nSecondTextId, second, text, nIconId);
    return pDialog.release();
}

} // namespace

CMessageDialog* ShowMessageDialog(int32_t nFirstTextId, const CDelegate& first, int32_t nSecondTextId,
                                  const CDelegate& second, int32_t nTextId, int32_t nIconId)
{
    return MakeDialog<CMessageDialog>(nFirstTextId, first, nSecondTextId, second, GetResourceString(nTextId), nIconId);
}

CMessageDialog* ShowMessageDialogText(int32_t nFirstTextId, const CDelegate& first, int32_t nSecondTextId,
                                      const CDelegate& second, const std::u16string& text, int32_t nIconId)
{
    return MakeDialog<CMessageDialog>(nFirstTextId, first, nSecondTextId, second, text, nIconId);
}
