/*
 * Joins three things: a skin tree for the nine-part frame, a content tree for the inside, and a
 * map from element id to child control. AddChild only records a child in the map; LayOut later
 * solves the skin, looks up the ids in the content tree, binds the children and then applies the
 * content layout. Rebuilding the skin tree ends in LayOutIfPlaced. Focus and pen input meet in
 * SetLook, which picks the skin set to draw.
 */
#include "controls/CtlAdvButton.h"

#include "controls/DeviceServices.h"
#include "controls/ThemeColours.h"
#include "layouts/ScreenLayouts.h"

#include <vector>

CtlAdvButton::CtlAdvButton() { InitEnabled(); }

CtlAdvButton::~CtlAdvButton()
{
    BeginDestroy();
    std::map<int32_t, CControl*> children;
    // The map is emptied before the deletes, so an OnChildRemoved call made during one of them
    // finds nothing to erase and cannot invalidate this loop's iterator.
    children.swap(m_children);
    for (auto& [nId, pChild] : children)
        delete pChild;
    m_focusGainedHandler.Clear();
    m_focusLostHandler.Clear();
    // Whatever else lives under the button may be bound to the trees: it goes first.
    DeleteChildren();
    m_skinLayout = nullptr;
    m_contentLayout = nullptr;
}

CtlAdvButton* CtlAdvButton::Create(CControl* pParent) { return CreateControl<CtlAdvButton>(pParent); }

void CtlAdvButton::Init(CControl* pParent)
{
    CControl::Create(pParent, nullptr, nullptr);
    ClearBackground();
    m_skinLayout = CreateLayoutRoot();
    ResetLayout();
    ResetLayoutConditions(m_skinLayout.Get());
    m_contentLayout = CreateLayoutRoot();
}

// ---------------------------------------------------------------------------------------
// Trees

void CtlAdvButton::ResetLayout()
{
    // The builder adds to the root it is given, so the old elements go first. Conditions are reset
    // after the new elements exist and before they are laid out.
    ClearLayoutChildren(m_skinLayout.Get());
    LayoutButtonContent(m_skinLayout.Get(), 0, 0, 0);
    ResetLayoutConditions(m_skinLayout.Get());
    LayOutIfPlaced();
}

CLayoutEdit CtlAdvButton::SkinLayoutHook()
{
    ClearLayoutChildren(m_skinLayout.Get());
    return CLayoutEdit(m_skinLayout.Get(), CDelegate(this, 0, &FinishSkinLayout));
}

void CtlAdvButton::FinishSkinLayout(CDelegate*, void* pTarget)
{
    // Runs when the edit handed out by SkinLayoutHook is finished. The content tree and the child
    // map are untouched by a skin edit.
    auto* pButton = static_cast<CtlAdvButton*>(pTarget);
    Assert(FindLayoutElement(pButton->m_skinLayout.Get(), 7, -1) != nullptr, u"CtlAdvButton", 82);
    ResetLayoutConditions(pButton->m_skinLayout.Get());
    pButton->LayOutIfPlaced();
}

void CtlAdvButton::LayOut()
{
    SolveSkinLayout(m_skinLayout.Get());
    CLayoutNode* pContent = m_contentLayout.Get();
    EnsureLayoutVariants(pContent);
    // A copy: binding runs the child's LayoutContent, which is the child's business.
    std::vector<std::pair<int32_t, CControl*>> const children(m_children.begin(), m_children.end());
    for (auto const& [nId, pChild] : children) {
        // An id that the content tree lacks gives a null element, so a child bound earlier is then
        // bound to null. A child already on the right element is skipped, which spares it a
        // needless rebind.
        CLayoutNode* pElement = FindLayoutElement(pContent, nId, -1);
        if (pChild->GetLayout() != pElement)
            pChild->BindLayout(pElement);
    }
    ApplyInnerLayout(this, pContent);
}

// ---------------------------------------------------------------------------------------
// Children and callbacks

void CtlAdvButton::AddChild(CControl* pChild, int32_t nElementId)
{
    Assert(pChild != nullptr && pChild->GetParent() == this, u"CtlAdvButton", 582);
    if (nElementId == -1)
        return;
    // A child sits under one id at most, which is why the search can stop at the first match.
    // Moving a child from id 3 to id 5 erases entry 3 here and writes entry 5 below. The break is
    // also needed because erase invalidates the iterator.
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (it->second == pChild) {
            m_children.erase(it);
            break;
        }
    }
    // A child that held this id before is replaced in the map but not deleted; later layouts no
    // longer bind it.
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
    // The map is keyed by id, so the child has to be found by its pointer. One that was never
    // registered passes through to the base call unchanged.
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (it->second == pChild) {
            m_children.erase(it);
            break;
        }
    }
    CtlPanel::OnChildRemoved(pChild);
}

void CtlAdvButton::SetFocusGainedHandler(const CDelegate& handler) { m_focusGainedHandler = handler; }
void CtlAdvButton::SetFocusLostHandler(const CDelegate& handler) { m_focusLostHandler = handler; }

// ---------------------------------------------------------------------------------------
// Drawing and state

void CtlAdvButton::OnFocus(bool bGained, CControl*, CControl*)
{
    Invalidate();
    if (bGained) {
        // The look changes before the handler runs, so an owner called from here already sees the
        // focused state.
        SetLook(Look::Focused);
        m_focusGainedHandler.Invoke();
    } else {
        SetLook(Look::Normal);
        m_focusLostHandler.Invoke();
    }
}

// ---------------------------------------------------------------------------------------
// Input

void CtlAdvButton::ShowPenLook(bool bInside)
{
    if (bInside) {
        // SetLook's result gates the feedback, so a pen that keeps moving inside the pressed
        // button does not replay it.
        if (SetLook(Look::Pressed))
            PlayFeedback(GetPressFeedback());
        EndScroll();
    } else {
        SetLook(RestingLook());
    }
}

// ---------------------------------------------------------------------------------------
// Presets

namespace {

// Every part 0 but the bottom edge; the centre too unless told to leave it.
void FillListRow(CtlAdvButton* pButton, bool bCentre)
{
    // With bCentre false the loop skips the centre, which keeps its earlier image, while the
    // bottom edge still gets 274 and the other parts 0.
    for (int32_t nPart = 0; nPart < SKIN_PART_COUNT; ++nPart)
        if (nPart != SKIN_CENTRE || bCentre)
            pButton->SetSkinPart(nPart, nPart == SKIN_BOTTOM ? 274 : 0);
}

} // namespace

void ApplyRowButtonSkin(CtlAdvButton* pButton)
{
    pButton->SelectSkinSet1()->SetSkinRange(10);
    pButton->SelectSkinSet2()->SetSkinRange(19);
    pButton->SelectSkinSet3()->SetSkinRange(28);
}

void ApplyListRowSkin(CtlAdvButton* pButton)
{
    uint32_t const nTheme = GetThemeIndex();
    bool const bKnown = nTheme == 0 || nTheme == 1;
    // Selecting a set also directs the setters that follow, so the centre written next lands in
    // set 1. It has to come after FillListRow, which would otherwise put it back to 0.
    FillListRow(pButton->SelectSkinSet1(), true);
    if (bKnown)
        pButton->SetSkinCentre(nTheme == 0 ? FOCUSED_ROW_CENTRE_THEME0 : FOCUSED_ROW_CENTRE_THEME1);
    FillListRow(pButton->SelectSkinSet2(), true);
    // The pressed centre is left out of the fill and written only for themes 0 and 1.
    FillListRow(pButton->SelectSkinSet3(), false);
    if (bKnown)
        pButton->SetSkinCentre(nTheme == 0 ? 238 : 241);
}
