/*
 * Runs a skinned push button with two text labels and an icon label, placed by elements 8, 9 and
 * 10 of a single layout tree whose element 7 gives the corner size. Rebuilding the tree binds the
 * labels anew; a resize solves it again and refreshes the corner size. Focus, enabling and input
 * switch the drawn one of three skin sets, and focus also decides which icon shows and whether
 * long texts scroll. Draw prepares the skin images that size changes have dropped. The labels and
 * the tree are made in Init, which has to run before the text, icon and layout methods.
 */
#include "shell/CtlButton.h"

#include "shell/DeviceServices.h"
#include "shell/Resources.h"
#include "shell/ScreenLayouts.h"
#include "shell/ThemeColours.h"

#include <memory>

namespace {

// All four edges count as inside: with a rectangle from 0 to 100, a pen at x = 100 still presses
// the button.
bool IsInside(const PenTracking& pen, const RECT& rc)
{
    return pen.m_nX >= rc.left && pen.m_nX <= rc.right && pen.m_nY >= rc.top && pen.m_nY <= rc.bottom;
}

} // namespace

CtlButton::CtlButton() { InitEnabled(); }

CtlButton::~CtlButton()
{
    BeginDestroy();
    // Cleared first, so that nothing set off by deleting the labels and the other children reaches
    // the owner's callbacks.
    m_clickHandler.Clear();
    m_pressHandler.Clear();
    m_stateHandler.Clear();
    // The labels are bound to elements of the tree and the icon label was given the images, so
    // they go before either is released.
    DeleteOwnedObject(m_pIcon);
    DeleteOwnedObject(m_pSecondText);
    DeleteOwnedObject(m_pFirstText);
    // Anything else under the button may be bound to the tree: it goes first.
    DeleteChildren();
    m_innerLayout = nullptr;
    m_iconImage = nullptr;
    m_focusedIconImage = nullptr;
    DropAllImages();
}

CtlButton* CtlButton::Create(CControl* pParent)
{
    // If Init throws, the smart pointer deletes the half-made button; otherwise release hands it
    // to the caller.
    auto pButton = std::make_unique<CtlButton>();
    pButton->Init(pParent);
    return pButton.release();
}

void CtlButton::Init(CControl* pParent)
{
    // Named with its class because the static Create of this class hides the base's three-argument
    // one.
    CControl::Create(pParent, nullptr, nullptr);
    ClearBackground();
    // Both texts begin with the marquee off; ApplyMarquees turns it on with the focus or when it
    // is set to run always.
    for (CtlLabel** ppText : { &m_pFirstText, &m_pSecondText }) {
        *ppText = CtlLabel::Create(this);
        (*ppText)->SetAutoFontSize(true);
        (*ppText)->EnableMarquee(false);
        (*ppText)->SetTransparent(1);
    }
    m_pIcon = CtlLabel::Create(this);
    m_pIcon->SetTransparent(1);
    m_innerLayout = CreateLayoutRoot();
    // This binds all three labels to the new tree, so the labels and the root must exist by now.
    SetContentLayout(1, 1, 1);
    ResetLayoutConditions(m_innerLayout.Get());
}

// ---------------------------------------------------------------------------------------
// Skin

CtlButton* CtlButton::SelectSkinSet1()
{
    // Selects the set that the part setters fill, not the one drawn; it stays selected until the
    // next Select call.
    m_pEditedSet = &m_focusedSet;
    return this;
}

CtlButton* CtlButton::SelectSkinSet2()
{
    m_pEditedSet = &m_normalSet;
    return this;
}

CtlButton* CtlButton::SelectSkinSet3()
{
    m_pEditedSet = &m_pressedSet;
    return this;
}

CtlButton* CtlButton::SetSkinPart(int32_t nPart, int32_t nImageId)
{
    // The number identifies the part: part 0 gives 155 and part 8 gives 155 + 72 = 227.
    Assert(m_pEditedSet != nullptr, u"CtlButton", 155 + 9 * nPart);
    m_pEditedSet->SetPart(nPart, nImageId);
    Invalidate();
    return this;
}

CtlButton* CtlButton::SetSkinTopLeft(int32_t nImageId) { return SetSkinPart(SKIN_TOP_LEFT, nImageId); }
CtlButton* CtlButton::SetSkinTop(int32_t nImageId) { return SetSkinPart(SKIN_TOP, nImageId); }
CtlButton* CtlButton::SetSkinTopRight(int32_t nImageId) { return SetSkinPart(SKIN_TOP_RIGHT, nImageId); }
CtlButton* CtlButton::SetSkinLeft(int32_t nImageId) { return SetSkinPart(SKIN_LEFT, nImageId); }
CtlButton* CtlButton::SetSkinCentre(int32_t nImageId) { return SetSkinPart(SKIN_CENTRE, nImageId); }
CtlButton* CtlButton::SetSkinRight(int32_t nImageId) { return SetSkinPart(SKIN_RIGHT, nImageId); }
CtlButton* CtlButton::SetSkinBottomLeft(int32_t nImageId) { return SetSkinPart(SKIN_BOTTOM_LEFT, nImageId); }
CtlButton* CtlButton::SetSkinBottom(int32_t nImageId) { return SetSkinPart(SKIN_BOTTOM, nImageId); }
CtlButton* CtlButton::SetSkinBottomRight(int32_t nImageId) { return SetSkinPart(SKIN_BOTTOM_RIGHT, nImageId); }

// LayOut calls this with the size of element 7, so a size set by the owner is replaced at the next
// layout if the tree has that element.
void CtlButton::SetCornerSize(int32_t nWidth, int32_t nHeight)
{
    Assert(nWidth >= 0 && nHeight >= 0, u"CtlButton", 236);
    // Corners prepared at the old size would be cut at the new one.
    if (nWidth != m_nCornerWidth || nHeight != m_nCornerHeight)
        DropAllImages();
    m_nCornerWidth = nWidth;
    m_nCornerHeight = nHeight;
}

// The sets share the button and corner size, so they become stale together; the next Draw prepares
// them again.
void CtlButton::DropAllImages()
{
    m_focusedSet.DropImages();
    m_normalSet.DropImages();
    m_pressedSet.DropImages();
}

// Changes the pointer without repainting: the caller must invalidate the button.
void CtlButton::SetDrawnSet(SkinSet* pSet) { m_pDrawnSet = pSet; }

// ---------------------------------------------------------------------------------------
// Texts and icon

void CtlButton::SetText(const std::u16string& text) { m_pFirstText->SetText(text); }
void CtlButton::SetTextId(int32_t nStringId) { m_pFirstText->SetTextId(nStringId); }
void CtlButton::SetFont(const FontSpec& spec) { m_pFirstText->SetFont(spec); }
void CtlButton::SetAlignment(int32_t nAlignment) { m_pFirstText->SetAlignment(nAlignment); }
void CtlButton::SetTextColor(uint32_t nColor) { m_pFirstText->SetTextColor(nColor, COLOR_MODE_SET); }

void CtlButton::EnableMarquee(bool bEnabled)
{
    // The wish is kept apart from the running state. Enabled on an unfocused button, the flag
    // becomes 1 while the label stands still until the focus arrives or the marquee is set to run
    // always.
    m_bFirstTextMarquee = bEnabled ? 1 : 0;
    m_pFirstText->EnableMarquee(bEnabled && (HasFocus() || m_bMarqueeAlways));
}

void CtlButton::SetMarqueeAlways(bool bAlways)
{
    m_bMarqueeAlways = bAlways ? 1 : 0;
    ApplyMarquees(HasFocus());
}

// The focus state is a parameter so that OnFocus can pass the state it was told of. The second
// text has no switch of its own and follows the focus and the always flag alone.
void CtlButton::ApplyMarquees(bool bFocused)
{
    bool const bRun = bFocused || m_bMarqueeAlways;
    m_pFirstText->EnableMarquee(bRun && m_bFirstTextMarquee);
    m_pSecondText->EnableMarquee(bRun);
}

void CtlButton::SetIcon(int32_t nImageId, bool bScaleToFit)
{
    m_bIconScaleToFit = bScaleToFit ? 1 : 0;
    // The image is fetched at its natural size; fitting it is left to the label, which gets the
    // scale flag in ShowIcon.
    m_iconImage = GetResourceImage(nImageId, SCALE_NATURAL, RECT {});
    ShowIcon();
}

void CtlButton::SetFocusedIcon(CBitmap* pBitmap)
{
    // Null takes the focused icon away, and the plain one is then shown in both states.
    m_focusedIconImage = pBitmap;
    ShowIcon();
}

void CtlButton::ShowIcon()
{
    // A button that was given no icon leaves its label untouched.
    if (!m_iconImage && !m_focusedIconImage)
        return;
    // The focused image needs both the focus and a picture. If it is the only one set, an
    // unfocused button passes null to the label.
    CBitmap* pShown = HasFocus() && m_focusedIconImage ? m_focusedIconImage.Get() : m_iconImage.Get();
    m_pIcon->SetImage(pShown, m_bIconScaleToFit != 0);
}

void CtlButton::SetClickableWhenDisabled(bool bClickable) { m_bClickableWhenDisabled = bClickable ? 1 : 0; }
void CtlButton::SetClickHandler(const CDelegate& handler) { m_clickHandler = handler; }
void CtlButton::SetPressHandler(const CDelegate& handler) { m_pressHandler = handler; }
void CtlButton::SetStateHandler(const CDelegate& handler) { m_stateHandler = handler; }

void CtlButton::SetFeedbackKinds(int32_t nPress, int32_t nRelease)
{
    m_nPressFeedback = nPress;
    m_nReleaseFeedback = nRelease;
}

// ---------------------------------------------------------------------------------------
// Layout

void CtlButton::BindChildren()
{
    // Must run after each rebuild of the tree, since clearing it removes the elements that the
    // labels were bound to. An id that the new tree lacks passes null to its label.
    CLayoutNode* pRoot = m_innerLayout.Get();
    m_pFirstText->BindLayout(FindLayoutElement(pRoot, 8, -1));
    m_pSecondText->BindLayout(FindLayoutElement(pRoot, 9, -1));
    m_pIcon->BindLayout(FindLayoutElement(pRoot, 10, -1));
}

void CtlButton::SetContentLayout(int32_t nFirstText, int32_t nSecondText, int32_t nIcon)
{
    // The order matters: the old elements go, the new ones are built, the labels find them by id,
    // and the layout is solved with the labels in place.
    ClearLayoutChildren(m_innerLayout.Get());
    LayoutButtonContent(m_innerLayout.Get(), nFirstText, nSecondText, nIcon);
    BindChildren();
    ResetLayoutConditions(m_innerLayout.Get());
    LayOutIfPlaced();
}

CLayoutEdit CtlButton::SkinLayoutHook()
{
    ClearLayoutChildren(m_innerLayout.Get());
    // The labels have no new elements until the edit finishes, when FinishSkinLayout binds them.
    return CLayoutEdit(m_innerLayout.Get(), CDelegate(this, 0, &FinishSkinLayout));
}

void CtlButton::FinishSkinLayout(CDelegate*, void* pTarget)
{
    auto* pButton = static_cast<CtlButton*>(pTarget);
    CLayoutNode* pRoot = pButton->m_innerLayout.Get();
    pButton->BindChildren();
    // Binding comes first so that the labels' own pointers show whether 8, 9 and 10 were found; 7
    // has no label and is looked up directly.
    bool const bComplete = pButton->m_pFirstText->GetLayout() && pButton->m_pSecondText->GetLayout()
        && pButton->m_pIcon->GetLayout() && FindLayoutElement(pRoot, 7, -1);
    Assert(bComplete, u"CtlButton", 114);
    ResetLayoutConditions(pRoot);
    pButton->LayOutIfPlaced();
}

void CtlButton::LayOut()
{
    CLayoutNode* pRoot = m_innerLayout.Get();
    ApplyInnerLayout(this, pRoot);
    // Read after the tree is solved, as the rectangle would otherwise belong to the previous size.
    // SetCornerSize drops the prepared images if the corner has changed.
    if (CLayoutNode* pCorner = FindLayoutElement(pRoot, 7, -1)) {
        RECT const rc = GetLayoutRect(pCorner, LayoutFrameElement);
        SetCornerSize(RectWidth(rc), RectHeight(rc));
    }
}

void CtlButton::LayOutIfPlaced()
{
    // Placing the window at the same rectangle would tell nobody, so the tree is solved here.
    RECT const rc = GetRect();
    if (rc.right > rc.left && rc.bottom > rc.top)
        LayOut();
}

void CtlButton::OnResize(const RECT& rcNew, const RECT& rcOld)
{
    CtlPanel::OnResize(rcNew, rcOld);
    // Moving the button without resizing it keeps the images, but the layout is solved in either
    // case.
    if (RectSizeDiffers(rcNew, rcOld))
        DropAllImages();
    LayOut();
}

// ---------------------------------------------------------------------------------------
// Drawing and state

void CtlButton::Draw(CGraphics* pGraphics, const RECT& rc, const RECT& rcClip)
{
    // Init cleared the button's own background, so the parent's must be painted beneath the skin.
    DrawParentBackground(pGraphics, rc, rcClip);
    int32_t const nWidth = RectWidth(rc), nHeight = RectHeight(rc);
    // Preparing the undrawn sets too means that a change of state needs no more than a repaint.
    m_focusedSet.Prepare(m_nCornerWidth, m_nCornerHeight, nWidth, nHeight);
    m_normalSet.Prepare(m_nCornerWidth, m_nCornerHeight, nWidth, nHeight);
    m_pressedSet.Prepare(m_nCornerWidth, m_nCornerHeight, nWidth, nHeight);
    m_pDrawnSet->Draw(pGraphics, rc, m_nCornerWidth, m_nCornerHeight);
}

void CtlButton::OnFocus(bool bGained, CControl*, CControl*)
{
    SetDrawnSet(bGained ? &m_focusedSet : &m_normalSet);
    ApplyMarquees(bGained);
    // Run on gain and loss alike, because the choice between the two icons depends on the focus.
    ShowIcon();
    Invalidate();
}

void CtlButton::OnEnable(bool bEnabled, bool)
{
    // Losing the enabled state shows the normal set even while the focus remains.
    SetDrawnSet(bEnabled && HasFocus() ? &m_focusedSet : &m_normalSet);
    Invalidate();
}

void CtlButton::RefreshImages()
{
    DropAllImages();
    Invalidate();
}

// ---------------------------------------------------------------------------------------
// Input

bool CtlButton::OnInput(const InputEvent* pEvent)
{
    // The clickable flag lets a disabled button react to pen and Enter, though the pen then does
    // not give it the focus.
    if (!IsEnabled() && !m_bClickableWhenDisabled)
        return false;
    switch (TrackPen(m_pen, pEvent, GetClientRect())) {
    case 1: {
        if (IsEnabled())
            SetFocus();
        // The wanted set is worked out first and compared with the drawn one, so that pen moves
        // which change nothing cause no repaint, feedback or callback.
        SkinSet* pTarget = nullptr;
        if (IsInside(m_pen, GetClientRect())) {
            pTarget = &m_pressedSet;
            EndScroll();
        } else {
            pTarget = HasFocus() ? &m_focusedSet : &m_normalSet;
        }
        if (pTarget != m_pDrawnSet) {
            SetDrawnSet(pTarget);
            Invalidate();
            // Entering the pressed set plays feedback and calls the press handler; leaving it by
            // dragging the pen out calls the state handler. The release and Enter paths below call
            // neither.
            if (pTarget == &m_pressedSet) {
                PlayFeedback(m_nPressFeedback);
                m_pressHandler.Invoke();
            } else {
                m_stateHandler.Invoke();
            }
        }
        return true;
    }
    case 2:
        if (HasVisibleArea() && IsTap())
            m_clickHandler.Invoke();
        // The focus is asked for after the click handler, which may have moved it.
        SetDrawnSet(HasFocus() ? &m_focusedSet : &m_normalSet);
        Invalidate();
        // Played for any release, also one that did not count as a click.
        PlayFeedback(m_nReleaseFeedback);
        EndScroll();
        return true;
    default:
        break;
    }
    // Keys other than Enter, and Enter without the focus, are reported as not handled.
    if (pEvent->m_nCode != VK_RETURN || !HasFocus())
        return false;
    if (pEvent->m_bDown) {
        // Repeated down events of a held key find the pressed set already drawn and are swallowed
        // without more feedback.
        if (m_pDrawnSet != &m_pressedSet) {
            PlayFeedback(m_nPressFeedback);
            SetDrawnSet(&m_pressedSet);
            Invalidate();
        }
        return true;
    }
    // The focus was checked above, so no other set is possible here. The look is restored before
    // the handler, whose own focus changes then have the last word.
    SetDrawnSet(&m_focusedSet);
    Invalidate();
    if (HasVisibleArea())
        m_clickHandler.Invoke();
    return true;
}

// ---------------------------------------------------------------------------------------
// Presets

namespace {

// Fills the set selected last with consecutive ids in part order: from 171, part 8 gets 179.
void FillRange(CtlButton* pButton, int32_t nFirst)
{
    for (int32_t nPart = 0; nPart < SKIN_PART_COUNT; ++nPart)
        pButton->SetSkinPart(nPart, nFirst + nPart);
}

// Leaves the centre as it was, so the caller has to set it where a particular one is needed.
void FillBorder(CtlButton* pButton, int32_t nImageId)
{
    for (int32_t nPart = 0; nPart < SKIN_PART_COUNT; ++nPart)
        if (nPart != SKIN_CENTRE)
            pButton->SetSkinPart(nPart, nImageId);
}

} // namespace

// All three sets get images 171 to 179, so focus and press do not alter the look of the active
// tab.
void ApplyActiveTabSkin(CtlButton* pButton)
{
    FillRange(pButton->SelectSkinSet1(), 171);
    FillRange(pButton->SelectSkinSet2(), 171);
    FillRange(pButton->SelectSkinSet3(), 171);
}

// Focused and pressed share 162 to 170; the normal set takes 180 to 188.
void ApplyInactiveTabSkin(CtlButton* pButton)
{
    FillRange(pButton->SelectSkinSet1(), 162);
    FillRange(pButton->SelectSkinSet2(), 180);
    FillRange(pButton->SelectSkinSet3(), 162);
}

void ApplyFlatButtonSkin(CtlButton* pButton)
{
    uint32_t const nTheme = GetThemeIndex();
    FillBorder(pButton->SelectSkinSet1(), 0);
    // Under a theme other than 0 and 1 the centre keeps the id it had before, since FillBorder
    // skipped it. The pressed set below behaves alike.
    if (nTheme == 0 || nTheme == 1)
        pButton->SetSkinCentre(nTheme == 0 ? 212 : 213);
    FillBorder(pButton->SelectSkinSet2(), 0);
    // The normal centre ignores the theme; under theme 0 it equals the focused one, so focus alone
    // does not change the skin.
    pButton->SetSkinCentre(212);
    FillBorder(pButton->SelectSkinSet3(), 0);
    if (nTheme == 0 || nTheme == 1)
        pButton->SetSkinCentre(nTheme == 0 ? 214 : 215);
}

void ApplyTitleButtonSkin(CtlButton* pButton)
{
    uint32_t const nTheme = GetThemeIndex();
    pButton->SelectSkinSet1();
    // Theme 0 uses 310 to 318, the same as the normal set below, and theme 1 uses 301 to 309. With
    // another theme the whole focused set stays as it was.
    if (nTheme == 0 || nTheme == 1)
        FillRange(pButton, nTheme == 0 ? 310 : 301);
    FillRange(pButton->SelectSkinSet2(), 310);
    pButton->SelectSkinSet3();
    // The pressed images are 283 to 291 or 292 to 300; another theme leaves this set untouched
    // too.
    if (nTheme == 0 || nTheme == 1)
        FillRange(pButton, nTheme == 0 ? 283 : 292);
}
