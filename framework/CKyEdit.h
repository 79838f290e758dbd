#pragma once
// What the framework keeps for a text-edit control: the control being edited, its edit
// window, and the keyboard focus that a touch elsewhere takes from it. No edit control is
// part of this program, so nothing is ever being edited: KillFocus only clears the edit
// flag, and moving the panel above the input panel and the size handling return at once.
// The framework still calls them where it expects an edit control.

#include "platform/types.h"
#include "platform/wintypes.h"

class CKyControl;

class CKyEdit {
public:
    CKyEdit() = delete;

    // 1 when it took the focus from an edit in progress, else 0.
    static int KillFocus(CKyControl* pControl);
    static void MovePanelForEdit(bool bResume);
    static void OnSize(int nWidth, int nHeight);

    static CKyControl* s_pControlCurrent;
    static HWND s_hEditWnd;
    static int s_nScrollAmount;
    static BOOL s_bEditActive;
    static BOOL s_bKillFocusLock;
    static int s_nInputPanelHeight;
    static int s_nLastScreenHeight;
};

// Shrinks the edit window to nothing while the panel moves or a menu covers the screen.
void HideEditWindow();
