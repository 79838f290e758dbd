/*
 * Builds a button from three labels (two texts and an icon) placed by one layout tree, in which
 * element 7 belongs to the skin and 8, 9 and 10 to the labels. Replacing the tree's content must
 * be followed by BindChildren, since the labels still refer to the old elements. Focus changes
 * pass through OnFocus, which updates the look, the marquees and the icon together. Pen input
 * passes through ShowPenLook, which reports real changes of look to the owner's handlers. The
 * presets at the end only fill the three skin sets.
 */
#include "controls/CtlButton.h"

#include "controls/DeviceServices.h"
#include "controls/FocusLooks.h"
#include "controls/ThemeColours.h"
#include "layouts/ScreenLayouts.h"
#include "shell/Resources.h"

CtlButton::CtlButton() { InitEnabled(); }

CtlButton::~CtlButton()
{
    BeginDestroy();
    m_pressHandler.Clear();
    m_stateHandler.Clear();
    // The labels are bound to elements of the inner tree, so they are deleted before the tree is
    // released.
    DeleteOwnedObject(m_pIcon);
    DeleteOwnedObject(m_pSecondText);
    DeleteOwnedObject(m_pFirstText);
    // Anything else under the button may be bound to the tree: it goes first.
    DeleteChildren();
    m_innerLayout = nullptr;
    m_iconImage = nullptr;
    m_focusedIconImage = nullptr;
}

CtlButton* CtlButton::Create(CControl* pParent) { return CreateControl<CtlButton>(pParent); }

void CtlButton::Init(CControl* pParent)
{
    CControl::Create(pParent, nullptr, nullptr);
    ClearBackground();
    // The three labels must exist before SetContentLayout below, because BindChildren uses them
    // without a null check.
    for (CtlLabel** ppText : { &m_pFirstText, &m_pSecondText }) {
        *ppText = CtlLabel::Create(this);
        (*ppText)->SetAutoFontSize(true);
        (*ppText)->EnableMarquee(false);
        (*ppText)->SetTransparent(1);
    }
    m_pIcon = CtlLabel::Create(this);
    m_pIcon->SetTransparent(1);
    m_innerLayout = CreateLayoutRoot();
    SetContentLayout(1, 1, 1);
    ResetLayoutConditions(m_innerLayout.Get());
}

// ---------------------------------------------------------------------------------------
// Texts and icon

void CtlButton::SetText(const std::u16string& text) { m_pFirstText->SetText(text); }
void CtlButton::SetTextId(int32_t nStringId) { m_pFirstText->SetTextId(nStringId); }
void CtlButton::SetFont(const FontSpec& spec) { m_pFirstText->SetFont(spec); }
void CtlButton::SetAlignment(int32_t nAlignment) { m_pFirstText->SetAlignment(nAlignment); }
void CtlButton::SetTextColor(uint32_t nColor) { m_pFirstText->SetTextColor(nColor, COLOR_MODE_SET); }

void CtlButton::EnableMarquee(bool bEnabled)
{
    // The wish is stored apart from the running state. On an unfocused button without the always
    // flag, EnableMarquee(true) only records 1, and the text starts to move when OnFocus calls
    // ApplyMarquees.
    m_bFirstTextMarquee = bEnabled ? 1 : 0;
    m_pFirstText->EnableMarquee(bEnabled && (HasFocus() || m_bMarqueeAlways));
}

void CtlButton::SetMarqueeAlways(bool bAlways)
{
    m_bMarqueeAlways = bAlways ? 1 : 0;
    ApplyMarquees(HasFocus());
}

void CtlButton::ApplyMarquees(bool bFocused)
{
    // The first text also needs its own switch, while the second has none and runs whenever the
    // button is focused or set to always.
    bool const bRun = bFocused || m_bMarqueeAlways;
    m_pFirstText->EnableMarquee(bRun && m_bFirstTextMarquee);
    m_pSecondText->EnableMarquee(bRun);
}

void CtlButton::SetIcon(int32_t nImageId, bool bScaleToFit)
{
    m_bIconScaleToFit = bScaleToFit ? 1 : 0;
    // The image is loaded at its natural size; any scaling is left to the label, through the flag
    // that ShowIcon passes on.
    m_iconImage = GetResourceImage(nImageId, SCALE_NATURAL, RECT {});
    ShowIcon();
}

void CtlButton::SetFocusedIcon(CBitmap* pBitmap)
{
    // A null bitmap removes the focused picture, and the normal icon then serves in both states.
    m_focusedIconImage = pBitmap;
    ShowIcon();
}

void CtlButton::ShowIcon()
{
    if (!m_iconImage && !m_focusedIconImage)
        return;
    // The focused picture needs both focus and a bitmap. If only a focused picture was given, the
    // label gets a null image while unfocused.
    CBitmap* pShown = HasFocus() && m_focusedIconImage ? m_focusedIconImage.Get() : m_iconImage.Get();
    m_pIcon->SetImage(pShown, m_bIconScaleToFit != 0);
}

void CtlButton::SetPressHandler(const CDelegate& handler) { m_pressHandler = handler; }
void CtlButton::SetStateHandler(void* pTarget, int32_t nArg, StateThunk pfnThunk)
{
    // The delegate carries just the target and the argument, with no thunk of its own. ShowPenLook
    // calls m_pfnState directly, because that call also passes the drawn skin set.
    m_stateHandler = CDelegate(pTarget, nArg, nullptr);
    m_pfnState = pfnThunk;
}

// ---------------------------------------------------------------------------------------
// Layout

void CtlButton::BindChildren()
{
    CLayoutNode* pRoot = m_innerLayout.Get();
    m_pFirstText->BindLayout(FindLayoutElement(pRoot, 8, -1));
    m_pSecondText->BindLayout(FindLayoutElement(pRoot, 9, -1));
    m_pIcon->BindLayout(FindLayoutElement(pRoot, 10, -1));
}

void CtlButton::SetContentLayout(int32_t nFirstText, int32_t nSecondText, int32_t nIcon)
{
    // Clearing leaves the labels tied to elements no longer in the tree, so the rebind comes
    // straight after the build and before the layout that uses it.
    ClearLayoutChildren(m_innerLayout.Get());
    LayoutButtonContent(m_innerLayout.Get(), nFirstText, nSecondText, nIcon);
    BindChildren();
    ResetLayoutConditions(m_innerLayout.Get());
    LayOutIfPlaced();
}

CLayoutEdit CtlButton::SkinLayoutHook()
{
    ClearLayoutChildren(m_innerLayout.Get());
    return CLayoutEdit(m_innerLayout.Get(), CDelegate(this, 0, &FinishSkinLayout));
}

void CtlButton::FinishSkinLayout(CDelegate*, void* pTarget)
{
    auto* pButton = static_cast<CtlButton*>(pTarget);
    CLayoutNode* pRoot = pButton->m_innerLayout.Get();
    // Binding comes before the check, which reads the result back from the labels. Element 7 has
    // no label, so it is looked up in the tree itself.
    pButton->BindChildren();
    bool const bComplete = pButton->m_pFirstText->GetLayout() && pButton->m_pSecondText->GetLayout()
        && pButton->m_pIcon->GetLayout() && FindLayoutElement(pRoot, 7, -1);
    Assert(bComplete, u"CtlButton", 114);
    ResetLayoutConditions(pRoot);
    pButton->LayOutIfPlaced();
}

// Unlike the composite button, this one binds its labels when the tree changes, so a resize only
// has to solve it.
void CtlButton::LayOut() { SolveSkinLayout(m_innerLayout.Get()); }

// ---------------------------------------------------------------------------------------
// Drawing and state

void CtlButton::OnFocus(bool bGained, CControl*, CControl*)
{
    SetLook(bGained ? Look::Focused : Look::Normal);
    // The new focus state is passed in rather than asked for. Losing focus stops both texts unless
    // the always flag is set.
    ApplyMarquees(bGained);
    ShowIcon();
    Invalidate();
}

// ---------------------------------------------------------------------------------------
// Input

void CtlButton::ShowPenLook(bool bInside)
{
    // Outside the button the look falls back to the resting one, so a pen dragged off releases the
    // pressed look without a click.
    Look look = RestingLook();
    if (bInside) {
        look = Look::Pressed;
        EndScroll();
    }
    // Nothing is reported when the look stays the same. A change to pressed plays the feedback and
    // calls the press handler; a change to another look goes to the state function, if one was
    // set. OnFocus changes the look without calling either.
    if (SetLook(look)) {
        if (look == Look::Pressed) {
            PlayFeedback(GetPressFeedback());
            m_pressHandler.Invoke();
        } else if (m_pfnState) {
            m_pfnState(&m_stateHandler, m_stateHandler.GetTarget(), GetDrawnSet());
        }
    }
}

// ---------------------------------------------------------------------------------------
// Presets

namespace {

void FillBorder(CtlButton* pButton, int32_t nImageId)
{
    // The centre is left as it was, so a caller that wants another one sets it afterwards.
    for (int32_t nPart = 0; nPart < SKIN_PART_COUNT; ++nPart)
        if (nPart != SKIN_CENTRE)
            pButton->SetSkinPart(nPart, nImageId);
}

} // namespace

void ApplyActiveTabSkin(CtlButton* pButton)
{
    // The three sets share images 171 to 179, so focus and press do not alter an active tab.
    pButton->SelectSkinSet1()->SetSkinRange(171);
    pButton->SelectSkinSet2()->SetSkinRange(171);
    pButton->SelectSkinSet3()->SetSkinRange(171);
}

void ApplyInactiveTabSkin(CtlButton* pButton)
{
    // Focused and pressed share 162 to 170; only the normal set differs, with 180 to 188.
    pButton->SelectSkinSet1()->SetSkinRange(162);
    pButton->SelectSkinSet2()->SetSkinRange(180);
    pButton->SelectSkinSet3()->SetSkinRange(162);
}

void ApplyFlatButtonSkin(CtlButton* pButton)
{
    uint32_t const nTheme = GetThemeIndex();
    FillBorder(pButton->SelectSkinSet1(), 0);
    // Theme 0's focused centre (212) is its normal one: ours stands out.
    if (nTheme == 0 || nTheme == 1)
        pButton->SetSkinCentre(nTheme == 0 ? FOCUSED_FLAT_THEME0 : 213);
    // Set 2 becomes the target of the setters here, so the 212 below is the normal centre,
    // whatever the theme.
    FillBorder(pButton->SelectSkinSet2(), 0);
    pButton->SetSkinCentre(212);
    FillBorder(pButton->SelectSkinSet3(), 0);
    // Under a theme other than 0 or 1 the pressed centre keeps its earlier image, as the focused
    // one does above.
    if (nTheme == 0 || nTheme == 1)
        pButton->SetSkinCentre(nTheme == 0 ? 214 : 215);
}

void ApplyTitleButtonSkin(CtlButton* pButton)
{
    uint32_t const nTheme = GetThemeIndex();
    // The focused sets 310 (theme 0) and 301 (theme 1, upright) show the normal skin: ours
    // stand out in both orientations.
    pButton->SelectSkinSet1();
    if (nTheme == 0 || nTheme == 1)
        pButton->SetSkinRange(nTheme == 0 ? FOCUSED_TITLE_BUTTON_THEME0 : FOCUSED_TITLE_BUTTON_THEME1);
    // The normal range does not depend on the theme. The focused and pressed ranges do, and stay
    // unchanged under a theme other than 0 or 1.
    pButton->SelectSkinSet2()->SetSkinRange(310);
    pButton->SelectSkinSet3();
    if (nTheme == 0 || nTheme == 1)
        pButton->SetSkinRange(nTheme == 0 ? 283 : 292);
}
