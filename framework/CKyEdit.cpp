#include "framework/CKyEdit.h"

#include "framework/CBaseGUI.h"
#include "framework/KyDevice.h"
#include "framework/KyTrace.h"
#include "platform/window.h"

CKyControl* CKyEdit::s_pControlCurrent = nullptr;
HWND CKyEdit::s_hEditWnd = nullptr;
int CKyEdit::s_nScrollAmount = 0;
BOOL CKyEdit::s_bEditActive = FALSE;
BOOL CKyEdit::s_bKillFocusLock = FALSE;
int CKyEdit::s_nInputPanelHeight = 0;
int CKyEdit::s_nLastScreenHeight = 0;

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
        SendMessageW(s_hEditWnd, WM_KILLFOCUS, 0, 0);
        s_bEditActive = FALSE;
        return 1;
    }
    s_bEditActive = FALSE;
    return 0;
}

void CKyEdit::MovePanelForEdit(bool)
{
    // Only an edit control of its own would register here; none exists in this program.
    if (!s_pControlCurrent)
        return;
}

void CKyEdit::OnSize(int, int nHeight)
{
    // The rest of the size handling belongs to an edit control, which registers itself.
    if (!s_bEditActive || !s_pControlCurrent || nHeight == s_nLastScreenHeight)
        return;
    CBaseGUI::StartRenderCurrentGUI(1);
    s_nLastScreenHeight = nHeight;
}

void HideEditWindow()
{
    if (CKyEdit::s_hEditWnd)
        SetWindowPos(CKyEdit::s_hEditWnd, nullptr, 0, 0, 0, 0, SWP_NOZORDER);
}
