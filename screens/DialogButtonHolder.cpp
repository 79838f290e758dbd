/*
 * Build dresses an icon button with its skin sets, lays out its content and puts a label inside
 * it. From then on the button's pressed and released callbacks recolour that label from the two
 * colours kept in the holder. Build has to run before the callbacks can fire, since it creates the
 * label they use.
 */
#include "screens/DialogButtonHolder.h"

#include "controls/FocusLooks.h"
#include "layouts/ScreenLayouts.h"
#include "screens/HolderSkins.h"

void CDialogButtonHolder::Build(CControl* pParent, uint32_t nPressedColor, uint32_t nNormalColor)
{
    m_nPressedColor = nPressedColor;
    m_nNormalColor = nNormalColor;
    CIconButton* pButton = CIconButton::Create(pParent);
    SetControl(pButton);
    pButton->SetTransparent(1);
    FillSkinSet(pButton, &CtlAdvButton::SelectSkinSet2, { 348, 354, 351, 349, 355, 352, 347, 353, 350 });
    // For a theme other than 0 and 1 each of these ids is -1, so FillSkinSet leaves this set's
    // parts as they were.
    FillSkinSet(pButton, &CtlAdvButton::SelectSkinSet3,
        { ByTheme(357, 366), ByTheme(363, 372), ByTheme(360, 369), ByTheme(358, 367), ByTheme(364, 373),
            ByTheme(361, 370), ByTheme(356, 365), ByTheme(362, 371), ByTheme(359, 368) });
    // The catalogue's focused sets (330 and 339 on) are the normal one but in skin 1 turned:
    // ours have a dark rim of the theme's colour all round.
    int32_t const nFocused = ByTheme(FOCUSED_DIALOG_BUTTON_THEME0, FOCUSED_DIALOG_BUTTON_THEME1);
    // The set is selected before its range is given, and also when the theme has no range.
    pButton->SelectSkinSet1();
    if (nFocused != -1)
        pButton->SetSkinRange(nFocused);
    {
        // The edit object lives only to the closing brace, so it is gone before the content layout
        // is declared.
        CLayoutEdit edit = pButton->SkinLayoutHook();
        LayoutDialogButtonSkin(edit.GetRoot());
    }
    LayoutDialogButton(pButton->GetContentLayout());
    ResetLayoutConditions(pButton->GetContentLayout());

    m_pLabel = CtlLabel::Create(pButton);
    m_pLabel->SetTextColor(nNormalColor, COLOR_MODE_SET);
    m_pLabel->SetAlignment(TEXT_WRAP_CENTER);
    m_pLabel->SetVerticalAlignment(TEXT_MIDDLE);
    m_pLabel->SetAutoFontSize(true);
    m_pLabel->EnableMarquee(true);
    pButton->AddChild(m_pLabel, 11);

    // The callbacks are static, so the holder goes along as the target and has to outlive their
    // use by the button.
    pButton->SetPressedHandler(CDelegate(this, 0, &OnPressed));
    pButton->SetReleasedHandler(CDelegate(this, 0, &OnReleased));
}

void CDialogButtonHolder::OnPressed(CDelegate*, void* pTarget)
{
    auto* pHolder = static_cast<CDialogButtonHolder*>(pTarget);
    pHolder->m_pLabel->SetTextColor(pHolder->m_nPressedColor, COLOR_MODE_SET);
}

void CDialogButtonHolder::OnReleased(CDelegate*, void* pTarget)
{
    auto* pHolder = static_cast<CDialogButtonHolder*>(pTarget);
    pHolder->m_pLabel->SetTextColor(pHolder->m_nNormalColor, COLOR_MODE_SET);
}
