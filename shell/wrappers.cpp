/*
 * Links delegates into a list through their own pointers, each keeping a back pointer so that the
 * destructor of either side can undo the link.
 */
#include "shell/wrappers.h"

#include "shell/LinkedList.h"

CDelegate::~CDelegate()
{
    if (m_pList)
        m_pList->Disconnect(this);
}

void CDelegateList::Connect(CDelegate* pDelegate)
{
    Assert(pDelegate->m_pList == nullptr, u"wrappers", 624);
    pDelegate->m_pList = this;
    LinkAtTail<&CDelegate::m_pPrev, &CDelegate::m_pNext>(m_pHead, m_pTail, pDelegate);
}

void CDelegateList::Disconnect(CDelegate* pDelegate)
{
    Assert(pDelegate->m_pList == this, u"wrappers", 639);
    // Keeps a running InvokeAll off the removed delegate: in A, B, C with A being called, the
    // cursor is B, and disconnecting B moves it to C.
    if (m_pCursor == pDelegate)
        m_pCursor = pDelegate->m_pNext;
    UnlinkItem<&CDelegate::m_pPrev, &CDelegate::m_pNext>(m_pHead, m_pTail, pDelegate);
    pDelegate->m_pList = nullptr;
}

void CDelegateList::DisconnectAll()
{
    while (m_pHead)
        Disconnect(m_pHead);
}

void CDelegateList::InvokeAll()
{
    CDelegate* pDelegate = m_pHead;
    while (pDelegate) {
        // Set before the call, because the callback may disconnect pDelegate, after which its
        // m_pNext no longer leads on.
        m_pCursor = pDelegate->m_pNext;
        pDelegate->Invoke();
        pDelegate = m_pCursor;
    }
    m_pCursor = nullptr;
}
