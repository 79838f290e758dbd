/*
 * Builds the settings page's two rows from shared helpers and places them by one of two layout
 * trees. Build creates the controls once, under a panel that has to exist before the helpers are
 * called. BindLayout picks the tree by the screen's shape and ties the same controls to it, so a
 * turn of the screen needs no new controls. The two click handlers hand over to the application or
 * to the shell and change nothing on the page.
 */
#include "screens/SettingsView.h"

#include "catalogue/VirekoStrings.h"
#include "controls/AppUi.h"
#include "controls/DeviceServices.h"
#include "controls/History.h"
#include "controls/ThemeColours.h"
#include "layouts/ScreenLayouts.h"
#include "screens/BuildOrDelete.h"
#include "screens/SoftKeyDefinitions.h"
#include "service/AppModel.h"
#include "service/ServiceHost.h"
#include "shell/AppServices.h"

#include <algorithm>

namespace {

// These are text ids, handed to the title bar and the controls, so the wording is not kept here.
constexpr int32_t TITLE_SETTINGS = 45;
constexpr int32_t TEXT_UPDATE_HEADING = 14;
constexpr int32_t TEXT_UPDATE_BUTTON = 46;
constexpr int32_t TEXT_LANGUAGE_HEADING = 210;

} // namespace

// The whole-number product comes first and the cast drops the fraction: 1024 gives 15360, then
// 19.2, so the margin is 19.
int32_t GetSettingsTextMargin(int32_t nLongSide) { return static_cast<int32_t>(nLongSide * 15 * 0.00125); }

std::u16string GetUiLanguageNameInUse()
{
    CAppModel* pModel = GetAppModel();
    if (!pModel)
        return {};
    const auto& names = pModel->GetUiLanguageNames();
    // The row is one past the list when the language in use has no module.
    int32_t const nRow = GetLanguageRow();
    // With three names, rows 0 to 2 are accepted; row 3 or a negative row gives the empty name,
    // which keeps the indexing below in range.
    if (nRow < 0 || static_cast<size_t>(nRow) >= names.size())
        return {};
    return names[static_cast<size_t>(nRow)];
}

CSettingsView::~CSettingsView() { BeginDestroy(); }

CSettingsView* CSettingsView::Create(CControl* pParent)
{
    return BuildOrDelete(new CSettingsView, [&](CSettingsView& view) { view.Build(pParent); });
}

// Creates the label under m_pPanel, so the panel must be there first. No font size is given, since
// automatic sizing is switched on.
CtlLabel* CSettingsView::MakeHeading(int32_t nTextId, int32_t nMargin)
{
    CtlLabel* pLabel = CtlLabel::Create(m_pPanel);
    pLabel->SetAlignment(TEXT_WRAP_LEFT);
    pLabel->SetVerticalAlignment(TEXT_MIDDLE);
    pLabel->SetTextColor(GetTextColour(), COLOR_MODE_SET);
    pLabel->SetAutoFontSize(true);
    pLabel->SetMargins(nMargin, nMargin);
    pLabel->SetTextId(nTextId);
    pLabel->SetTransparent(1);
    return pLabel;
}

CtlLabel* CSettingsView::MakeSeparator()
{
    CtlLabel* pLine = CtlLabel::Create(m_pPanel);
    pLine->SetBackground(SEPARATOR_COLOUR, COLOR_MODE_SET);
    pLine->SetTransparent(1);
    return pLine;
}

void CSettingsView::Build(CControl* pParent)
{
    RECT const rcWindow = GetAppWindowRect();
    // The longer side stays the same when width and height change places, so the margin worked out
    // here still holds after a turn.
    int32_t const nMargin = GetSettingsTextMargin(std::max(RectWidth(rcWindow), RectHeight(rcWindow)));

    CControl::Create(pParent, nullptr, nullptr);
    InitEnabled();
    ClearBackground();
    SetSoftKeys(ESoftKeyNone, ESoftKeyMenu);

    BuildTitleBar(&m_titleBar, this, TITLE_SETTINGS);
    m_titleBar.GetBar()->SetTransparent(1);

    m_pPanel = CtlPanel::Create(this);
    m_pPanel->SetBackgroundColor(GetBackgroundColour());
    m_pPanel->SetTransparent(1);

    m_pUpdateText = MakeHeading(TEXT_UPDATE_HEADING, nMargin);

    m_updateButton.Create(m_pPanel);
    SetHolderLabelTextId(&m_updateButton, TEXT_UPDATE_BUTTON);
    // The handler is a static member that uses neither of its arguments; it reaches the
    // application through GetAppServices.
    m_updateButton.GetButton()->SetClickHandler(CDelegate(this, 0, &CSettingsView::OnUpdateClicked));
    m_updateButton.GetButton()->SetFocus();
    m_updateButton.GetButton()->SetTransparent(1);

    m_pSeparators[0] = MakeSeparator();

    m_pLanguageCaption = MakeHeading(TEXT_LANGUAGE_HEADING, nMargin);

    m_languageSelector.Create(m_pPanel);
    SetHolderLabelText(&m_languageSelector, GetUiLanguageNameInUse());
    m_languageSelector.GetButton()->SetClickHandler(CDelegate(this, 0, &CSettingsView::OnLanguageClicked));
    m_languageSelector.GetButton()->SetTransparent(1);

    m_pSeparators[1] = MakeSeparator();
}

void CSettingsView::BindLayout(CLayoutNode* pElement)
{
    RECT const rcScreen = ::GetScreenRect();
    // A 480 by 800 screen gives 1; 800 by 480 gives 0, and so does 480 by 480, because the
    // comparison is strict.
    m_bPortrait = RectWidth(rcScreen) < RectHeight(rcScreen) ? 1 : 0;
    // The tree is declared before the lookups below search it. Both trees are searched for the
    // same ids, so an id changed in one has to change in the other as well.
    if (m_bPortrait)
        LayoutSettingsPortrait(pElement);
    else
        LayoutSettingsLandscape(pElement);
    auto find = [pElement](int32_t nId) { return FindLayoutElement(pElement, nId, -1); };
    m_pPanel->BindLayout(find(101));
    m_pSeparators[0]->BindLayout(find(106));
    m_pSeparators[1]->BindLayout(find(107));
    m_pUpdateText->BindLayout(find(102));
    m_updateButton.GetButton()->BindLayout(find(103));
    m_pLanguageCaption->BindLayout(find(104));
    m_languageSelector.GetButton()->BindLayout(find(105));
    m_titleBar.GetBar()->CControl::BindLayout(find(114));
}

void CSettingsView::OnUpdateClicked(CDelegate*, void*)
{
    // The user asked: failures and the absence of an update are shown.
    if (CAppServices* pApp = GetAppServices())
        pApp->StartUpdateCheck(1);
}

void CSettingsView::OnLanguageClicked(CDelegate*, void*)
{
    // This page goes on the history before the language list takes its place, so that going back
    // can return to it.
    PushHistory(EViewSettings);
    if (CAppUi* pShell = GetAppUi())
        pShell->ShowView(EViewAppLanguage);
}
