#pragma once
// The toolkit's intrusive doubly linked lists (a control's children, a delegate list, the
// queued messages): each item holds its two links (the member pointers pPrev and pNext),
// its owner the two ends.

// Puts the item at the tail.
template <auto pPrev, auto pNext, class T>
void LinkAtTail(T*& pHead, T*& pTail, T* pItem)
{
    pItem->*pNext = nullptr;
    pItem->*pPrev = pTail;
    if (pTail)
        pTail->*pNext = pItem;
    else
        pHead = pItem;
    pTail = pItem;
}

// Puts the item at the head.
template <auto pPrev, auto pNext, class T>
void LinkAtHead(T*& pHead, T*& pTail, T* pItem)
{
    pItem->*pPrev = nullptr;
    pItem->*pNext = pHead;
    if (pHead)
        pHead->*pPrev = pItem;
    else
        pTail = pItem;
    pHead = pItem;
}

// Takes the item out wherever it is; its two links are left empty.
template <auto pPrev, auto pNext, class T>
void UnlinkItem(T*& pHead, T*& pTail, T* pItem)
{
    if (pItem->*pPrev)
        (pItem->*pPrev)->*pNext = pItem->*pNext;
    else
        pHead = pItem->*pNext;
    if (pItem->*pNext)
        (pItem->*pNext)->*pPrev = pItem->*pPrev;
    else
        pTail = pItem->*pPrev;
    pItem->*pPrev = nullptr;
    pItem->*pNext = nullptr;
}
