/*
 * Keeps the edited control in view and takes the focus from its edit window, working on the static
 * state of CKyEdit. KillFocus closes the input panel and notifies the window. MovePanelForEdit
 * measures how far the control is covered or out of its parent panel's view and gives that
 * distance to the panel's gesture, or has FitEditAboveInputPanel shorten the control instead.
 * OnSize marks the control when the screen height changes.
 */
#include "framework/CKyEdit.h"

#include "framework/CBaseGUI.h"
#include "framework/CKyMenu.h"
#include "framework/CKyPanel.h"
#include "framework/KyDevice.h"
#include "framework/KyMetrics.h"
#include "framework/KyTrace.h"
#include "platform/kernel/kernel.h"
#include "platform/windows/shell.h"
#include "platform/windows/window.h"

CKyEditControl* CKyEdit::s_pControlCurrent = nullptr;
HWND CKyEdit::s_hEditWnd = nullptr;
int CKyEdit::s_nScrollAmount = 0;
BOOL CKyEdit::s_bEditActive = FALSE;
BOOL CKyEdit::s_bKillFocusLock = FALSE;
int CKyEdit::s_nInputPanelHeight = 0;
BOOL CKyEdit::s_bInputPanelNoted = FALSE;
int CKyEdit::s_nLastScreenHeight = 0;

namespace {

RECT InputPanelRect()
{
    SIPINFO info {};
    info.cbSize = sizeof info;
    SipGetInfo(&info);
    return info.rcSipRect;
}

// The control being edited, or null. One that has been freed is forgotten before any of
// its fields is read.
CKyEditControl* CurrentEdit(const CKyTrace& trace)
{
    CKyEditControl* pEdit = CKyEdit::s_pControlCurrent;
    if (pEdit && IsBadReadPtr(pEdit, sizeof(CKyControl))) {
        trace.Message(u"invalid s_pControlCurrent\n");
        CKyEdit::s_pControlCurrent = nullptr;
        CKyEdit::s_bEditActive = FALSE;
        return nullptr;
    }
    return pEdit;
}

} // namespace

int CKyEdit::KillFocus(CKyControl*)
{
    if (s_bKillFocusLock)
        return 0;
    if (s_bEditActive && s_hEditWnd && GetFocus() == s_hEditWnd) {
        CBaseGUI::StartRenderCurrentGUI(0);
        if (!s_pControlCurrent) {
            CKyTrace(KY_UNIT_EDIT, u"CKyEdit::KillFocus").CPR(u"s_pControlCurrent");
            return 0;
        }
        ShowInputPanel(false);
        // SendMessageW returns only after the window procedure has run, so the handler still finds
        // s_bEditActive set; the flag is cleared afterwards.
        SendMessageW(s_hEditWnd, WM_KILLFOCUS, 0, 0);
        s_bEditActive = FALSE;
        return 1;
    }
    s_bEditActive = FALSE;
    return 0;
}

void CKyEdit::MovePanelForEdit(bool bResume)
{
    CKyEditControl* pEdit = CurrentEdit(CKyTrace(KY_UNIT_EDIT, u"CKyEdit::MovePanelForEdit"));
    if (!pEdit || (!s_bEditActive && !pEdit->m_bFollow))
        return;
    CKyPanel* pPanel = FindParentPanel(pEdit);
    if (!pPanel)
        return;
    CKyGesture& gesture = pPanel->GetGesture();
    if (bResume) {
        gesture.Resume();
        return;
    }
    if (pPanel->IsKinetic() && gesture.IsMoving())
        return;
    // The scroll below is not clamped and may end past the content's limit; with bounce on,
    // StepGesture would pull it back.
    gesture.SetBounce(false);
    RECT const sip = InputPanelRect();
    int const sipHeight = sip.bottom - sip.top;
    s_nScrollAmount = 0;
    // The first call only records the height, so it cannot count as a change. If 200 was noted and
    // the panel is 260 later, the control is refitted, 260 is stored and nothing scrolls in that
    // call.
    if (!s_bInputPanelNoted) {
        s_nInputPanelHeight = sipHeight;
        s_bInputPanelNoted = TRUE;
    }
    if (!pPanel->IsKinetic())
        return;
    RECT const edit = pEdit->GetDrawRect();
    if (GetSlideState() == 0) {
        if (sipHeight != s_nInputPanelHeight) {
            FitEditAboveInputPanel(pEdit);
            s_nInputPanelHeight = sipHeight;
            return;
        }
        // With the input panel's top at 500 and a room of 20, the limit is 480; a control ending
        // at 530 gives an amount of 50, and an offset of -100 gets the target -150.
        int const limit = sip.top - GetKyMetrics().m_nEditInputPanelRoom;
        if (edit.bottom > limit)
            s_nScrollAmount = edit.bottom - limit;
    }
    // Not covered by the input panel, the control may still lie outside the view. A negative
    // amount brings back a control above the view's top, which wins when both edges stick out.
    if (s_nScrollAmount == 0) {
        RECT const view = pPanel->GetDrawRect();
        if (view.top > edit.top)
            s_nScrollAmount = edit.top - view.top;
        else if (view.bottom < edit.bottom)
            s_nScrollAmount = edit.bottom - view.bottom;
        if (s_nScrollAmount == 0)
            return;
    }
    bool const bWide = GetSystemMetrics(SM_CXSCREEN) > GetSystemMetrics(SM_CYSCREEN);
    gesture.ScrollGestureTo(pEdit->GetOffset().y - s_nScrollAmount, false, bWide);
    HideEditWindow();
    CBaseGUI::StartRenderCurrentGUI(0);
}

void CKyEdit::OnSize(int, int nHeight)
{
    if (!s_bEditActive || !s_pControlCurrent || nHeight == s_nLastScreenHeight)
        return;
    CKyEditControl* pEdit = CurrentEdit(CKyTrace(KY_UNIT_EDIT, u"CKyEdit::OnSize"));
    if (!pEdit)
        return;
    CBaseGUI::StartRenderCurrentGUI(1);
    s_nLastScreenHeight = nHeight;
    pEdit->m_nState = CKyEditControl::EDIT_STATE_RESIZED;
    // A menu over the edit does not outlive the turn of the screen.
    CBaseGUI* pGui = CBaseGUI::GetCurrentGUI();
    auto* pMenu = pGui ? dynamic_cast<CKyMenu*>(pGui->GetAttachedControl()) : nullptr;
    if (pMenu && pMenu->IsVisible())
        pMenu->Close(true, false);
}

void FitEditAboveInputPanel(CKyEditControl* pEdit)
{
    CKyPanel* pPanel = pEdit ? FindParentPanel(pEdit) : nullptr;
    if (!pPanel)
        return;
    RECT const view = pPanel->GetDrawRect();
    // The room is a height counted from the view's top, not from the control's own position. View
    // top 100, input panel top 500 and a metric of 20 leave 380, so a control 450 high loses 70,
    // and m_nEditHeight drops by the same 70. A control that already fits is never enlarged.
    int room = view.bottom - view.top;
    if (GetSlideState() == 0)
        room = InputPanelRect().top - GetKyMetrics().m_nEditInputPanelRoom - view.top;
    RECT r = pEdit->GetRect();
    int const cut = (r.bottom - r.top) - room;
    if (cut > 0) {
        r.bottom = r.top + room;
        pEdit->m_nEditHeight -= cut;
        pEdit->SetRect(r.left, r.top, r.right, r.bottom, true);
    }
    CBaseGUI::StartRenderCurrentGUI(1);
}

void HideEditWindow()
{
    // Without the no-move and no-size flags the zeros take effect: the window goes to the origin
    // with no extent. SWP_NOZORDER makes the null second argument ignored.
    if (CKyEdit::s_hEditWnd)
        SetWindowPos(CKyEdit::s_hEditWnd, nullptr, 0, 0, 0, 0, SWP_NOZORDER);
}
