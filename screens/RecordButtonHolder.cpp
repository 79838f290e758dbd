/*
 * Builds one button that holds two sets of text and switches between them: a caption while idle,
 * two other lines while recording. Create must come first, since the switching code uses the
 * labels and the button without checking them. SetRecording changes the visible labels and the
 * skins together, while the icon stays in both states.
 */
#include "screens/RecordButtonHolder.h"

#include "controls/FocusLooks.h"
#include "controls/ThemeColours.h"
#include "layouts/ScreenLayouts.h"
#include "screens/HolderSkins.h"

namespace {

CtlLabel* MakeText(CtlAdvButton* pButton, int32_t nElementId)
{
    CtlLabel* pLabel = CtlLabel::Create(pButton);
    pButton->AddChild(pLabel, nElementId);
    return pLabel;
}

} // namespace

void CRecordButtonHolder::Create(CControl* pParent)
{
    CtlAdvButton* pButton = CtlAdvButton::Create(pParent);
    SetControl(pButton);
    pButton->SetTransparent(1);
    {
        CLayoutEdit edit = pButton->SkinLayoutHook();
        LayoutRecordButtonSkin(edit.GetRoot());
    }
    LayoutRecordButton(pButton->GetContentLayout());
    ResetLayoutConditions(pButton->GetContentLayout());
    // Works only after SetControl, because ApplyLook fetches the button through the holder. It
    // matches the hidden recording lines below, so the button starts out idle.
    ApplyLook(false);

    m_pIcon = MakeText(pButton, 10);
    m_pIcon->SetKeepAspect(true);
    m_pIcon->SetImageId(160, true);

    m_pCaption = MakeText(pButton, 8);
    // The handler receives this holder as its target, so the holder must outlive any font size
    // request from the caption.
    m_pCaption->SetFontSizeHandler(CDelegate(this, 0, &CaptionFontSize));
    m_pCaption->SetTextColor(GetTextColour(), COLOR_MODE_SET);
    m_pCaption->SetAlignment(TEXT_WRAP_LEFT);
    m_pCaption->SetVerticalAlignment(TEXT_MIDDLE);
    m_pCaption->SetFont({ 0, 0, 0, 0 });

    m_pSecondText = MakeText(pButton, 226);
    m_pThirdText = MakeText(pButton, 227);
    for (CtlLabel* pText : { m_pSecondText, m_pThirdText }) {
        pText->Show(false);
        pText->SetTextColor(GetTextColour(), COLOR_MODE_SET);
        pText->SetAlignment(TEXT_WRAP_LEFT);
        pText->SetVerticalAlignment(TEXT_TOP);
        pText->SetAutoFontSize(true);
    }
    m_pSecondText->SetFont({ 0, 1, 0, 0 });
    m_pThirdText->SetFont({ 0, 0, 0, 0 });
}

// Returns the size through the delegate's argument: the height of element 234 once the layout is
// solved, so 20 high gives 20, and 12 before that or when the element is absent.
void CRecordButtonHolder::CaptionFontSize(CDelegate* pDelegate, void* pTarget)
{
    auto* pHolder = static_cast<CRecordButtonHolder*>(pTarget);
    CLayoutNode* pSize = FindLayoutElement(pHolder->GetButton()->GetContentLayout(), 234, -1);
    pDelegate->SetArg(pSize && IsLayoutSolved(pSize) ? GetLayoutHeight(pSize) : 12);
}

void CRecordButtonHolder::ApplyLook(bool bRecording)
{
    CtlAdvButton* pButton = GetButton();
    int32_t const nNormal = bRecording ? 256 : 265;
    // The catalogue's focused record button is its normal one: ours has a rim of the theme's
    // light. While it records it is the only control, and it keeps the recording look.
    int32_t const nFocused = ByTheme(FOCUSED_RECORD_THEME0, FOCUSED_RECORD_THEME1);
    // A focused range of -1 means the theme has none, and the normal one is used. While recording,
    // all three sets get 256; while idle they get the focused range or 265, then 265, then 247.
    pButton->SelectSkinSet1()->SetSkinRange(bRecording || nFocused == -1 ? nNormal : nFocused);
    pButton->SelectSkinSet2()->SetSkinRange(nNormal);
    pButton->SelectSkinSet3()->SetSkinRange(bRecording ? 256 : 247);
}

void CRecordButtonHolder::SetRecording(bool bRecording)
{
    m_pSecondText->Show(bRecording);
    m_pThirdText->Show(bRecording);
    m_pCaption->Show(!bRecording);
    ApplyLook(bRecording);
}
