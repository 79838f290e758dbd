/*
 * Builds the shared button of a text-and-icon row and swaps the icon as that button changes state.
 * A derived holder calls CreateRowButton first, since CreateIcon hangs its label on that button,
 * and sets m_pText itself before SetEnabled can be used. SetIconImages stores the ids and connects
 * the two handlers; after that the swaps go through ShowIcon.
 */
#include "screens/IconRowHolder.h"

#include "controls/ThemeColours.h"
#include "layouts/ScreenLayouts.h"
#include "screens/HolderSkins.h"

CIconButton* CIconRowHolder::CreateRowButton(CControl* pParent)
{
    CIconButton* pButton = CIconButton::Create(pParent);
    SetControl(pButton);
    pButton->SetTransparent(1);
    FillSkinSet(pButton, &CtlAdvButton::SelectSkinSet1, { 0, 274, 0, 0, ByTheme(FOCUSED_ROW_CENTRE_THEME0, FOCUSED_ROW_CENTRE_THEME1), 0, 0, 0, 0 });
    FillSkinSet(pButton, &CtlAdvButton::SelectSkinSet2, { 0, 274, 0, 0, 0, 0, 0, 0, 0 });
    FillSkinSet(pButton, &CtlAdvButton::SelectSkinSet3, { 0, 274, 0, 0, ByTheme(238, 241), 0, 0, 0, 0 });
    {
        CLayoutEdit edit = pButton->SkinLayoutHook();
        LayoutDetailsRowSkin(edit.GetRoot());
    }
    return pButton;
}

void CIconRowHolder::CreateIcon()
{
    m_pIcon = CtlLabel::Create(GetButton());
    GetButton()->AddChild(m_pIcon, 10);
}

void CIconRowHolder::ShowIcon(int32_t nImageId)
{
    // An id of -1 leaves the current picture in place: a row with normal 5 and pressed -1 still
    // shows 5 while pressed.
    if (nImageId == -1 || (m_pIcon->GetContentKind() == CtlLabel::CONTENT_PICTURE && m_pIcon->GetPictureId() == nImageId))
        return;
    m_pIcon->SetImageId(nImageId, true);
}

void CIconRowHolder::SetIconImages(int32_t nNormal, int32_t nPressed, int32_t nDisabled)
{
    m_nNormalIcon = nNormal;
    m_nPressedIcon = nPressed;
    m_nDisabledIcon = nDisabled;
    // This shows the normal icon even on a disabled row, so SetEnabled(false) has to follow for
    // the disabled one.
    ShowIcon(nNormal);
    GetButton()->SetPressedHandler(CDelegate(this, 0, &OnPressed));
    GetButton()->SetReleasedHandler(CDelegate(this, 0, &OnReleased));
}

void CIconRowHolder::SetEnabled(bool bEnabled)
{
    GetButton()->Enable(bEnabled);
    m_pText->SetTextColor(bEnabled ? GetTextColour() : GetDisabledTextColour(), COLOR_MODE_SET);
    ShowIcon(bEnabled ? m_nNormalIcon : m_nDisabledIcon);
}

void CIconRowHolder::OnPressed(CDelegate*, void* pTarget)
{
    auto* pHolder = static_cast<CIconRowHolder*>(pTarget);
    POINT const pt = pHolder->GetButton()->GetPenPoint();
    RECT const rc = pHolder->m_pIcon->GetRect();
    // The right and bottom edges lie outside: an icon from 10 to 36 takes x 35, not 36.
    bool const bOnIcon = pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
    pHolder->ShowIcon(bOnIcon || pHolder->m_bPressedAnywhere ? pHolder->m_nPressedIcon : pHolder->m_nNormalIcon);
}

void CIconRowHolder::OnReleased(CDelegate*, void* pTarget)
{
    auto* pHolder = static_cast<CIconRowHolder*>(pTarget);
    pHolder->ShowIcon(pHolder->m_nNormalIcon);
}
