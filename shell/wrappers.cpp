#include "shell/wrappers.h"

CDelegate::~CDelegate()
{
    if (m_pList)
        m_pList->Disconnect(this);
}

void CDelegateList::Connect(CDelegate* pDelegate)
{
    Assert(pDelegate->m_pList == nullptr, u"wrappers", 624);
    pDelegate->m_pList = this;
    pDelegate->m_pNext = nullptr;
    pDelegate->m_pPrev = m_pTail;
    if (m_pTail)
        m_pTail->m_pNext = pDelegate;
    else
        m_pHead = pDelegate;
    m_pTail = pDelegate;
}

void CDelegateList::Disconnect(CDelegate* pDelegate)
{
    Assert(pDelegate->m_pList == this, u"wrappers", 639);
    if (m_pCursor == pDelegate)
        m_pCursor = pDelegate->m_pNext;
    if (pDelegate->m_pPrev)
        pDelegate->m_pPrev->m_pNext = pDelegate->m_pNext;
    else
        m_pHead = pDelegate->m_pNext;
    if (pDelegate->m_pNext)
        pDelegate->m_pNext->m_pPrev = pDelegate->m_pPrev;
    else
        m_pTail = pDelegate->m_pPrev;
    pDelegate->m_pPrev = nullptr;
    pDelegate->m_pNext = nullptr;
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
        m_pCursor = pDelegate->m_pNext;
        pDelegate->Invoke();
        pDelegate = m_pCursor;
    }
    m_pCursor = nullptr;
}
