/*
 * Runs a skinned push button whose content is child controls placed by element id. A resize or a
 * finished skin edit leads to LayOut, which solves the skin tree, takes the corner size from its
 * element 7, binds the registered children to the content tree and solves that. Focus, enabling
 * and input pick one of three skin sets through SetLook, and Draw paints the picked one. Prepared
 * images depend on the button's size and the corner size, so a change of either drops them until
 * the next Draw. The part setters need a skin set selected first.
 */
#include "shell/CtlAdvButton.h"

#include "shell/DeviceServices.h"
#include "shell/ScreenLayouts.h"
#include "shell/ThemeColours.h"

#include <memory>
#include <vector>

CtlAdvButton::CtlAdvButton() { InitEnabled(); }

CtlAdvButton::~CtlAdvButton()
{
    BeginDestroy();
    std::map<int32_t, CControl*> children;
    // The swap empties the member before the deletions, so an OnChildRemoved that arrives
    // meanwhile cannot erase from the map being walked.
    children.swap(m_children);
    for (auto& [nId, pChild] : children)
        delete pChild;
    // Cleared before the remaining children go, so that whatever their deletion sets off no longer
    // reaches the owner's callbacks.
    m_clickHandler.Clear();
    m_focusGainedHandler.Clear();
    m_focusLostHandler.Clear();
    // Whatever else lives under the button may be bound to the trees: it goes first.
    DeleteChildren();
    m_skinLayout = nullptr;
    m_contentLayout = nullptr;
    DropAllImages();
}

CtlAdvButton* CtlAdvButton::Create(CControl* pParent)
{
    // The smart pointer deletes the button if Init throws; after release the caller holds a plain
    // pointer.
    auto pButton = std::make_unique<CtlAdvButton>();
    pButton->Init(pParent);
    return pButton.release();
}

void CtlAdvButton::Init(CControl* pParent)
{
    // The class's own one-argument Create hides the base's, so the call has to name CControl.
    CControl::Create(pParent, nullptr, nullptr);
    ClearBackground();
    // ResetLayout clears and fills this tree, so the root must exist before it runs.
    m_skinLayout = CreateLayoutRoot();
    ResetLayout();
    ResetLayoutConditions(m_skinLayout.Get());
    m_contentLayout = CreateLayoutRoot();
}

// ---------------------------------------------------------------------------------------
// Trees

void CtlAdvButton::ResetLayout()
{
    ClearLayoutChildren(m_skinLayout.Get());
    LayoutButtonContent(m_skinLayout.Get(), 0, 0, 0);
    ResetLayoutConditions(m_skinLayout.Get());
    LayOutIfPlaced();
}

CLayoutEdit CtlAdvButton::SkinLayoutHook()
{
    ClearLayoutChildren(m_skinLayout.Get());
    // The button travels as the delegate's target and comes back as pTarget in FinishSkinLayout.
    return CLayoutEdit(m_skinLayout.Get(), CDelegate(this, 0, &FinishSkinLayout));
}

void CtlAdvButton::FinishSkinLayout(CDelegate*, void* pTarget)
{
    auto* pButton = static_cast<CtlAdvButton*>(pTarget);
    // LayOut reads the corner size from element 7; without that element it would keep the size of
    // the previous skin.
    Assert(FindLayoutElement(pButton->m_skinLayout.Get(), 7, -1) != nullptr, u"CtlAdvButton", 82);
    ResetLayoutConditions(pButton->m_skinLayout.Get());
    pButton->LayOutIfPlaced();
}

void CtlAdvButton::LayOutIfPlaced()
{
    // Placing the window at the same rectangle would tell nobody, so the trees are solved here.
    RECT const rc = GetRect();
    if (rc.right > rc.left && rc.bottom > rc.top)
        LayOut();
}

void CtlAdvButton::LayOut()
{
    // The skin tree is solved first because the rectangle of element 7 is valid for this size only
    // afterwards.
    ApplyInnerLayout(this, m_skinLayout.Get());
    if (CLayoutNode* pCorner = FindLayoutElement(m_skinLayout.Get(), 7, -1)) {
        RECT const rc = GetLayoutRect(pCorner, LayoutFrameElement);
        SetCornerSize(RectWidth(rc), RectHeight(rc));
    }
    CLayoutNode* pContent = m_contentLayout.Get();
    EnsureLayoutVariants(pContent);
    // A copy: binding runs the child's LayoutContent, which is the child's business.
    std::vector<std::pair<int32_t, CControl*>> const children(m_children.begin(), m_children.end());
    for (auto const& [nId, pChild] : children) {
        CLayoutNode* pElement = FindLayoutElement(pContent, nId, -1);
        // A child already on its element is left alone, which avoids running its LayoutContent
        // again on each resize. An id that the tree lacks gives a null element, and a child bound
        // earlier is then passed null.
        if (pChild->GetLayout() != pElement)
            pChild->BindLayout(pElement);
    }
    // Solved last, once the children are on their elements.
    ApplyInnerLayout(this, pContent);
}

void CtlAdvButton::OnResize(const RECT& rcNew, const RECT& rcOld)
{
    CtlPanel::OnResize(rcNew, rcOld);
    // A move alone keeps the prepared images: from (0, 0, 80, 20) to (10, 0, 90, 20) the size is
    // still 80 by 20.
    if (RectSizeDiffers(rcNew, rcOld))
        DropAllImages();
    LayOut();
}

// ---------------------------------------------------------------------------------------
// Skin

CtlAdvButton* CtlAdvButton::SelectSkinSet1()
{
    // The selection stays until another Select call and is independent of the set being drawn.
    // Returning the button lets the part setters be chained.
    m_pEditedSet = &m_focusedSet;
    return this;
}

CtlAdvButton* CtlAdvButton::SelectSkinSet2()
{
    m_pEditedSet = &m_normalSet;
    return this;
}

CtlAdvButton* CtlAdvButton::SelectSkinSet3()
{
    m_pEditedSet = &m_pressedSet;
    return this;
}

CtlAdvButton* CtlAdvButton::SetSkinPart(int32_t nPart, int32_t nImageId)
{
    Assert(m_pEditedSet != nullptr, u"CtlAdvButton", 123 + 9 * nPart);
    m_pEditedSet->SetPart(nPart, nImageId);
    Invalidate();
    return this;
}

CtlAdvButton* CtlAdvButton::SetSkinTopLeft(int32_t nImageId) { return SetSkinPart(SKIN_TOP_LEFT, nImageId); }
CtlAdvButton* CtlAdvButton::SetSkinTop(int32_t nImageId) { return SetSkinPart(SKIN_TOP, nImageId); }
CtlAdvButton* CtlAdvButton::SetSkinTopRight(int32_t nImageId) { return SetSkinPart(SKIN_TOP_RIGHT, nImageId); }
CtlAdvButton* CtlAdvButton::SetSkinLeft(int32_t nImageId) { return SetSkinPart(SKIN_LEFT, nImageId); }
CtlAdvButton* CtlAdvButton::SetSkinCentre(int32_t nImageId) { return SetSkinPart(SKIN_CENTRE, nImageId); }
CtlAdvButton* CtlAdvButton::SetSkinRight(int32_t nImageId) { return SetSkinPart(SKIN_RIGHT, nImageId); }
CtlAdvButton* CtlAdvButton::SetSkinBottomLeft(int32_t nImageId) { return SetSkinPart(SKIN_BOTTOM_LEFT, nImageId); }
CtlAdvButton* CtlAdvButton::SetSkinBottom(int32_t nImageId) { return SetSkinPart(SKIN_BOTTOM, nImageId); }
CtlAdvButton* CtlAdvButton::SetSkinBottomRight(int32_t nImageId) { return SetSkinPart(SKIN_BOTTOM_RIGHT, nImageId); }

// A size set by hand lasts until the next LayOut if the skin tree has an element 7, since LayOut
// then sets the size from that element.
void CtlAdvButton::SetCornerSize(int32_t nWidth, int32_t nHeight)
{
    Assert(nWidth >= 0 && nHeight >= 0, u"CtlAdvButton", 204);
    // Corners prepared at the old size would be cut at the new one.
    if (nWidth != m_nCornerWidth || nHeight != m_nCornerHeight)
        DropAllImages();
    m_nCornerWidth = nWidth;
    m_nCornerHeight = nHeight;
}

// All three sets go together because they are prepared for the same button and corner size.
void CtlAdvButton::DropAllImages()
{
    m_focusedSet.DropImages();
    m_normalSet.DropImages();
    m_pressedSet.DropImages();
}

// The result tells a real change from a repeat. OnInput uses it to play the press feedback once,
// although several pen events may ask for the pressed look in a row.
bool CtlAdvButton::SetLook(Look look)
{
    SkinSet* pSet = look == Look::Focused ? &m_focusedSet : look == Look::Normal ? &m_normalSet : &m_pressedSet;
    if (pSet == m_pDrawnSet)
        return false;
    m_pDrawnSet = pSet;
    Invalidate();
    return true;
}

// ---------------------------------------------------------------------------------------
// Children and callbacks

void CtlAdvButton::AddChild(CControl* pChild, int32_t nElementId)
{
    Assert(pChild != nullptr && pChild->GetParent() == this, u"CtlAdvButton", 582);
    if (nElementId == -1)
        return;
    // The map is keyed by id, so the child's earlier entry is searched by pointer. A child at 5
    // that is added again under 8 loses entry 5 first; otherwise it would be bound twice and
    // deleted twice.
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (it->second == pChild) {
            m_children.erase(it);
            break;
        }
    }
    // A child displaced from this id stays under the button, but LayOut no longer binds it.
    m_children[nElementId] = pChild;
    pChild->SetTransparent(1);
}

CControl* CtlAdvButton::GetChild(int32_t nElementId) const
{
    auto it = m_children.find(nElementId);
    return it == m_children.end() ? nullptr : it->second;
}

void CtlAdvButton::OnChildRemoved(CControl* pChild)
{
    // The child is compared by address and not used otherwise, and the loop stops at the first
    // match because AddChild keeps one entry per child.
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (it->second == pChild) {
            m_children.erase(it);
            break;
        }
    }
    CtlPanel::OnChildRemoved(pChild);
}

void CtlAdvButton::SetClickHandler(const CDelegate& handler) { m_clickHandler = handler; }
void CtlAdvButton::SetFocusGainedHandler(const CDelegate& handler) { m_focusGainedHandler = handler; }
void CtlAdvButton::SetFocusLostHandler(const CDelegate& handler) { m_focusLostHandler = handler; }

void CtlAdvButton::SetFeedbackKinds(int32_t nPress, int32_t nRelease)
{
    m_nPressFeedback = nPress;
    m_nReleaseFeedback = nRelease;
}

// ---------------------------------------------------------------------------------------
// Drawing and state

void CtlAdvButton::Draw(CGraphics* pGraphics, const RECT& rc, const RECT& rcClip)
{
    // The button cleared its own background in Init, so the parent's is painted first and the skin
    // goes over it.
    DrawParentBackground(pGraphics, rc, rcClip);
    int32_t const nWidth = RectWidth(rc), nHeight = RectHeight(rc);
    // All three sets are prepared, not just the drawn one, so a press or a focus change finds its
    // images ready.
    m_focusedSet.Prepare(m_nCornerWidth, m_nCornerHeight, nWidth, nHeight);
    m_normalSet.Prepare(m_nCornerWidth, m_nCornerHeight, nWidth, nHeight);
    m_pressedSet.Prepare(m_nCornerWidth, m_nCornerHeight, nWidth, nHeight);
    m_pDrawnSet->Draw(pGraphics, rc, m_nCornerWidth, m_nCornerHeight);
}

void CtlAdvButton::OnFocus(bool bGained, CControl*, CControl*)
{
    // SetLook invalidates on a change of look only; this repaints also when the look was already
    // right.
    Invalidate();
    if (bGained) {
        SetLook(Look::Focused);
        // The look is set before the callback, so the owner's handler sees the button in its new
        // state.
        m_focusGainedHandler.Invoke();
    } else {
        SetLook(Look::Normal);
        m_focusLostHandler.Invoke();
    }
}

void CtlAdvButton::OnEnable(bool bEnabled, bool)
{
    // A disabled button shows the normal look even if it still has the focus; enabling it again
    // brings the focused look back.
    SetLook(bEnabled && HasFocus() ? Look::Focused : Look::Normal);
    Invalidate();
}

void CtlAdvButton::RefreshImages()
{
    DropAllImages();
    Invalidate();
}

// ---------------------------------------------------------------------------------------
// Input

bool CtlAdvButton::OnInput(const InputEvent* pEvent)
{
    // With the clickable flag set, a disabled button goes on to handle events but does not take
    // the focus below.
    if (!IsEnabled() && !m_bClickableWhenDisabled)
        return false;
    // Result 1 is handled as the pen being down and 2 as its release; other results fall through
    // to the key handling.
    switch (CtlLabel::TrackPen(m_pen, pEvent, GetClientRect())) {
    case 1:
        if (IsEnabled())
            SetFocus();
        if (IsInside(m_pen, GetClientRect())) {
            if (SetLook(Look::Pressed))
                PlayFeedback(m_nPressFeedback);
            EndScroll();
        } else {
            // Dragging the pen out returns to the resting look; dragging it back in counts as a
            // new press, with its feedback.
            SetLook(RestingLook());
        }
        return true;
    case 2:
        if (HasVisibleArea() && IsTap())
            m_clickHandler.Invoke();
        // RestingLook asks for the focus after the click handler has run, so a focus change made
        // by the handler is respected.
        SetLook(RestingLook());
        Invalidate();
        PlayFeedback(m_nReleaseFeedback);
        EndScroll();
        return true;
    default:
        break;
    }
    if (pEvent->m_nCode != VK_RETURN || !HasFocus())
        return false;
    if (pEvent->m_bDown) {
        // A held Enter key repeats its down event; only the first one changes the look and plays
        // the feedback.
        if (!IsPressedLook()) {
            PlayFeedback(m_nPressFeedback);
            SetLook(Look::Pressed);
        }
        return true;
    }
    // The check above established the focus, so the look is the focused one. It is set before the
    // handler, which may move the focus and so change the look again.
    SetLook(Look::Focused);
    if (HasVisibleArea())
        m_clickHandler.Invoke();
    return true;
}

// ---------------------------------------------------------------------------------------
// Presets

namespace {

// The images of a set need consecutive ids in the order of the part numbers: starting from 19,
// part 3 gets 22.
void FillRange(CtlAdvButton* pButton, int32_t nFirst)
{
    for (int32_t nPart = 0; nPart < SKIN_PART_COUNT; ++nPart)
        pButton->SetSkinPart(nPart, nFirst + nPart);
}

// Every part 0 but the bottom edge; the centre too unless told to leave it.
void FillListRow(CtlAdvButton* pButton, bool bCentre)
{
    for (int32_t nPart = 0; nPart < SKIN_PART_COUNT; ++nPart)
        if (nPart != SKIN_CENTRE || bCentre)
            pButton->SetSkinPart(nPart, nPart == SKIN_BOTTOM ? 274 : 0);
}

} // namespace

// The pressed set stays selected afterwards, so later part setters change that one unless another
// set is selected. The same holds for ApplyListRowSkin.
void ApplyRowButtonSkin(CtlAdvButton* pButton)
{
    FillRange(pButton->SelectSkinSet1(), 10);
    FillRange(pButton->SelectSkinSet2(), 19);
    FillRange(pButton->SelectSkinSet3(), 28);
}

void ApplyListRowSkin(CtlAdvButton* pButton)
{
    uint32_t const nTheme = GetThemeIndex();
    bool const bKnown = nTheme == 0 || nTheme == 1;
    FillListRow(pButton->SelectSkinSet1(), true);
    // SetSkinCentre writes to the set selected last, so this must stand between the focused fill
    // and the selection of the normal set.
    if (bKnown)
        pButton->SetSkinCentre(nTheme == 0 ? 237 : 240);
    // No centre follows for the normal set, which therefore keeps 0 under every theme.
    FillListRow(pButton->SelectSkinSet2(), true);
    FillListRow(pButton->SelectSkinSet3(), false);
    if (bKnown)
        pButton->SetSkinCentre(nTheme == 0 ? 238 : 241);
}
