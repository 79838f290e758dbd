#include "shell/AppUi.h"

#include <atomic>
#include <new>
#include <vector>

int NextEventChannelId();

namespace {

std::atomic<CAppUi*> s_pAppUi { nullptr };
std::atomic<uint32_t> s_nGenerations { 0 };

} // namespace

CAppUi* GetAppUi() { return s_pAppUi.load(std::memory_order_acquire); }

CAppUi::CAppUi()
    : m_nGeneration(s_nGenerations.fetch_add(1) + 1)
{
}

CAppUi::~CAppUi()
{
    // Messages still queued belong to no queue any more; heap ones have no other owner.
    std::vector<CEventMessage*> heap;
    {
        CScopedLock lock(&m_queueLock);
        while (CEventMessage* pMessage = m_pQueueHead) {
            Unlink(pMessage);
            if (!pMessage->IsStatic())
                heap.push_back(pMessage);
        }
    }
    for (CEventMessage* pMessage : heap)
        delete pMessage;
    for (auto& [nId, pChannel] : m_channels)
        pChannel->Release();
    m_channels.clear();
    CAppUi* pSelf = this;
    s_pAppUi.compare_exchange_strong(pSelf, nullptr);
}

void CAppUi::AttachProcessWide()
{
    CAppUi* pExpected = nullptr;
    if (!s_pAppUi.compare_exchange_strong(pExpected, this))
        Panic(u"AppUi", 499);
}

bool CAppUi::PostWakeUp() { return false; }

void CAppUi::InsertTail(CEventMessage* pMessage)
{
    pMessage->m_pNext = nullptr;
    pMessage->m_pPrev = m_pQueueTail;
    if (m_pQueueTail)
        m_pQueueTail->m_pNext = pMessage;
    else
        m_pQueueHead = pMessage;
    m_pQueueTail = pMessage;
    __atomic_store_n(&pMessage->m_bQueued, 1, __ATOMIC_RELEASE);
}

void CAppUi::Unlink(CEventMessage* pMessage)
{
    if (pMessage->m_pPrev)
        pMessage->m_pPrev->m_pNext = pMessage->m_pNext;
    else
        m_pQueueHead = pMessage->m_pNext;
    if (pMessage->m_pNext)
        pMessage->m_pNext->m_pPrev = pMessage->m_pPrev;
    else
        m_pQueueTail = pMessage->m_pPrev;
    pMessage->m_pPrev = nullptr;
    pMessage->m_pNext = nullptr;
    __atomic_store_n(&pMessage->m_bQueued, 0, __ATOMIC_RELEASE);
}

void CAppUi::PostMessage(CEventMessage* pMessage)
{
    Assert(m_bInitialised != 0, u"AppUi", 1768);
    CScopedLock lock(&m_queueLock);
    Assert(pMessage->m_bQueued == 0, u"Events", 59);
    InsertTail(pMessage);
    if (!m_bWakeUpPending && PostWakeUp())
        m_bWakeUpPending = 1;
}

void CAppUi::RepostMessage(CEventMessage* pMessage)
{
    Assert(m_bInitialised != 0, u"AppUi", 1768);
    CScopedLock lock(&m_queueLock);
    if (pMessage->m_bQueued)
        Unlink(pMessage);
    InsertTail(pMessage);
    if (!m_bWakeUpPending && PostWakeUp())
        m_bWakeUpPending = 1;
}

bool CAppUi::RemoveMessage(CEventMessage* pMessage)
{
    CScopedLock lock(&m_queueLock);
    if (!pMessage->m_bQueued)
        return false;
    Assert(m_bInitialised != 0, u"AppUi", 1803);
    Unlink(pMessage);
    return true;
}

CEventMessage* CAppUi::TakeHeadMessage()
{
    Assert(m_bInitialised != 0, u"AppUi", 1821);
    CScopedLock lock(&m_queueLock);
    CEventMessage* pMessage = m_pQueueHead;
    if (pMessage)
        Unlink(pMessage);
    return pMessage;
}

bool CAppUi::IsWakeUpPending() const
{
    CScopedLock lock(&m_queueLock);
    return m_bWakeUpPending != 0;
}

int CAppUi::RunQueue()
{
    int nResult = 0;
    for (;;) {
        CEventMessage* pMessage;
        {
            // Finding the queue empty and clearing the pending byte happen in one hold, so
            // a post in between always sends its own wake-up.
            Assert(m_bInitialised != 0, u"AppUi", 1821);
            CScopedLock lock(&m_queueLock);
            pMessage = m_pQueueHead;
            if (!pMessage) {
                m_bWakeUpPending = 0;
                return nResult;
            }
            Unlink(pMessage);
        }
        try {
            pMessage->Run();
        } catch (Env::TSysErrorCode code) {
            nResult = CombineErrors(nResult, code);
            continue;
        }
        if (m_bRunning) {
            CScopedLock lock(&m_queueLock);
            PostWakeUp();
            m_bWakeUpPending = 0;
            return nResult;
        }
    }
}

int CAppUi::RegisterEventChannel(CEventChannel* pChannel)
{
    int nId = NextEventChannelId();
    bool bStored = false;
    try {
        // An id already in the map is refused, as is a map that cannot grow.
        bStored = m_channels.emplace(nId, pChannel).second;
    } catch (const std::bad_alloc&) {
    }
    if (!bStored) {
        delete pChannel;
        return -1;
    }
    pChannel->AddRef();
    return nId;
}

CEventChannel* CAppUi::FindEventChannel(int nId) const
{
    auto it = m_channels.find(nId);
    return it == m_channels.end() ? nullptr : it->second;
}
