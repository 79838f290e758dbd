#pragma once
// What the framework keeps for a text-edit control: the control being edited, its edit
// window, the keyboard focus that a touch elsewhere takes from it, and the panel scrolled
// so that the edited control stays above the input panel. An edit control derives from
// CKyEditControl and registers itself in CKyEdit::s_pControlCurrent while it is edited;
// none is part of this program, but the framework calls the support where it expects one.

#include "framework/CKyControl.h"
#include "platform/core/types.h"
#include "platform/core/wintypes.h"

// The fields of an edit control that the support reads and changes.
class CKyEditControl : public CKyControl {
public:
    // Keep the control in view also while no edit is active.
    BOOL m_bFollow { FALSE };
    // The height of its text area; shrinks with the control when the input panel changes.
    int m_nEditHeight { 0 };
    // EDIT_STATE_RESIZED once the screen has changed size under the edit.
    int m_nState { 0 };

    static constexpr int EDIT_STATE_RESIZED = 4;
};

class CKyEdit {
public:
    CKyEdit() = delete;

    // 1 when it took the focus from an edit in progress, else 0.
    static int KillFocus(CKyControl* pControl);
    static void MovePanelForEdit(bool bResume);
    static void OnSize(int nWidth, int nHeight);

    static CKyEditControl* s_pControlCurrent;
    static HWND s_hEditWnd;
    static int s_nScrollAmount;
    static BOOL s_bEditActive;
    static BOOL s_bKillFocusLock;
    static int s_nInputPanelHeight;
    static BOOL s_bInputPanelNoted;
    static int s_nLastScreenHeight;
};

// Shrinks the edit window to nothing while the panel moves or a menu covers the screen.
void HideEditWindow();
// Shortens the edit control so that it ends above the input panel.
void FitEditAboveInputPanel(CKyEditControl* pEdit);
