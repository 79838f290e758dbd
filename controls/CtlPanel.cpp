/*
 * Draws a background by a stored mode and answers focus keys and child notifications for the
 * controls inside. The setters only record the mode with its colours or painter and invalidate;
 * Draw reads them later. The painter is a bare pointer, so it has to stay alive while it is set.
 * On a child notification the panel settles its own enabled state first and then calls its parent,
 * so nested panels settle from the inside out.
 */
#include "controls/CtlPanel.h"

#include "controls/AppUi.h"

#include <memory>

CtlPanel::~CtlPanel() { BeginDestroy(); }

CtlPanel* CtlPanel::Create(CControl* pParent)
{
    auto pPanel = std::make_unique<CtlPanel>();
    pPanel->CControl::Create(pParent, nullptr, nullptr);
    return pPanel.release();
}

void CtlPanel::SetBackgroundColors(uint32_t nFill, uint32_t nOutline)
{
    m_pPainter = nullptr;
    m_nBackgroundMode = BACKGROUND_COLORS;
    m_nFillColor = nFill;
    m_nOutlineColor = nOutline;
    Invalidate();
}

void CtlPanel::ClearBackground()
{
    m_pPainter = nullptr;
    m_nBackgroundMode = BACKGROUND_NONE;
    Invalidate();
}

void CtlPanel::SetDefaultBackground()
{
    m_pPainter = nullptr;
    m_nBackgroundMode = BACKGROUND_PARENT;
    Invalidate();
}

void CtlPanel::SetBackgroundPainter(CBackgroundPainter* pPainter)
{
    m_nBackgroundMode = BACKGROUND_PAINTER;
    m_pPainter = pPainter;
    RECT const rcClient = GetClientRect();
    if (pPainter && RectWidth(rcClient) > 0 && RectHeight(rcClient) > 0)
        pPainter->OnResize(rcClient, RECT {});
    Invalidate();
}

bool CtlPanel::OnInput(const InputEvent* pEvent)
{
    if (!m_bFocusKeys || !pEvent->m_bDown || (pEvent->m_nCode != VK_UP && pEvent->m_nCode != VK_DOWN))
        return false;
    CAppUi* pShell = GetAppUi();
    if (!pShell)
        return false;
    CControl* pFocused = pShell->GetFocusedControl();
    if (!pFocused)
        return false;
    // The neighbour is looked up only as a test: MoveFocus gets the key code, not this control.
    CControl* pTarget = pEvent->m_nCode == VK_UP ? pFocused->PreviousFocusable() : pFocused->NextFocusable();
    if (!pTarget || !pTarget->IsDescendantOf(this))
        return false;
    pShell->MoveFocus(static_cast<UINT>(pEvent->m_nCode));
    return true;
}

void CtlPanel::Draw(CGraphics* pGraphics, const RECT& rc, const RECT& rcClip)
{
    switch (m_nBackgroundMode) {
    case BACKGROUND_COLORS:
        pGraphics->SetFillColor(m_nFillColor, COLOR_MODE_SET);
        pGraphics->SetLineColor(m_nOutlineColor, COLOR_MODE_SET);
        pGraphics->DrawRectangle(rc);
        break;
    case BACKGROUND_PARENT:
        DrawParentBackground(pGraphics, rc, rcClip);
        break;
    case BACKGROUND_PAINTER:
        if (m_pPainter)
            m_pPainter->Paint(pGraphics, rc, rcClip);
        break;
    default:
        break;
    }
}

void CtlPanel::OnResize(const RECT& rcNew, const RECT& rcOld)
{
    if (m_nBackgroundMode == BACKGROUND_PAINTER && m_pPainter && RectDiffers(rcNew, rcOld))
        m_pPainter->OnResize(rcNew, rcOld);
}

void CtlPanel::OnChildAdded(CControl* pChild)
{
    for (CControl* c = GetFirstChild(); c; c = c->GetNextSibling())
        if (c->GetEnableState() != ENABLE_STATE_SELF_DISABLED) {
            Enable(true);
            break;
        }
    if (CControl* pParent = GetParent())
        pParent->OnChildAdded(pChild);
}

void CtlPanel::OnChildRemoved(CControl* pChild)
{
    bool bAnyEnabled = false;
    // The leaving child can still be in the list here, so it is skipped; otherwise the last
    // enabled one would keep the panel enabled.
    for (CControl* c = GetFirstChild(); c; c = c->GetNextSibling())
        if (c != pChild && c->GetEnableState() != ENABLE_STATE_SELF_DISABLED)
            bAnyEnabled = true;
    if (!bAnyEnabled)
        Enable(false);
    // Enable comes before this call because the parent scans its own children, this panel among
    // them. A grandchild matches none of those, so passing the same pChild excludes nothing there.
    if (CControl* pParent = GetParent())
        pParent->OnChildRemoved(pChild);
}
