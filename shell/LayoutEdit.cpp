/*
 * Runs an edit's completion at most once, from an explicit Finish or else from the destructor,
 * with m_bFinished as the guard.
 */
#include "shell/LayoutEdit.h"

#include <exception>

CLayoutEdit::CLayoutEdit(CLayoutNode* pRoot, const CDelegate& completion)
    : m_pRoot(pRoot)
    , m_completion(completion)
    , m_nExceptions(std::uncaught_exceptions())
{
}

CLayoutEdit::CLayoutEdit(CLayoutEdit&& other) noexcept
    : m_pRoot(other.m_pRoot)
    , m_completion(other.m_completion)
    , m_nExceptions(other.m_nExceptions)
    , m_bFinished(other.m_bFinished)
{
    other.m_bFinished = 1;
}

CLayoutEdit::~CLayoutEdit() noexcept(false)
{
    // While another exception unwinds, a second one from the check would end the program.
    if (!m_bFinished && std::uncaught_exceptions() <= m_nExceptions)
        Finish();
}

void CLayoutEdit::Finish()
{
    if (m_bFinished)
        return;
    // Set before the call, so that a completion that raises is not run again by the destructor.
    m_bFinished = 1;
    m_completion.Invoke();
}
