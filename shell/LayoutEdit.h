#pragma once
// A layout edit: what a button's SkinLayoutHook hands out. It holds the root of the tree
// being replaced (already emptied) and the button's completion check; the caller runs a
// builder on the root and then finishes the edit, which runs the check exactly once (a
// skin without its required elements is an assertion failure there).
//
//     CLayoutEdit edit = pButton->SkinLayoutHook();
//     LayoutTitleButtonInner(edit.GetRoot());
//     edit.Finish();
//
// An edit that goes out of scope unfinished finishes then, unless an exception is already
// on its way out. Moving hands the duty over. UI thread only.

#include "shell/layout.h"
#include "shell/wrappers.h"

class CLayoutEdit {
public:
    // The completion runs as pfnThunk(delegate, target).
    CLayoutEdit(CLayoutNode* pRoot, const CDelegate& completion);
    CLayoutEdit(CLayoutEdit&& other) noexcept;
    CLayoutEdit& operator=(CLayoutEdit&&) = delete;
    CLayoutEdit(const CLayoutEdit&) = delete;
    CLayoutEdit& operator=(const CLayoutEdit&) = delete;
    ~CLayoutEdit() noexcept(false);

    CLayoutNode* GetRoot() const { return m_pRoot; }
    // Runs the completion once; later calls do nothing.
    void Finish();
    bool IsFinished() const { return m_bFinished != 0; }

private:
    CLayoutNode* m_pRoot;
    CDelegate m_completion;
    int m_nExceptions;
    uint8_t m_bFinished { 0 };
};

// The name the layout declarations use for ending an edit.
inline void FinishLayoutEdit(CLayoutEdit& edit) { edit.Finish(); }
