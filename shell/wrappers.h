#pragma once
// Callbacks (CDelegate and its intrusive list) and the lock object.

#include "platform/kernel/kernel.h"
#include "shell/basetypes.h"

class CDelegateList;

// A callback {target, bound argument, thunk}. A loose delegate is a value passed between
// parts; the receiver copies it into a delegate of its own and connects that copy.
// Copying never copies the links.
class CDelegate {
public:
    using Thunk = void (*)(CDelegate* pDelegate, void* pTarget);

    CDelegate() = default;
    CDelegate(void* pTarget, int32_t nArg, Thunk pfnThunk)
        : m_pTarget(pTarget)
        , m_nArg(nArg)
        , m_pfnThunk(pfnThunk)
    {
    }
    CDelegate(const CDelegate& other)
        : m_pTarget(other.m_pTarget)
        , m_nArg(other.m_nArg)
        , m_pfnThunk(other.m_pfnThunk)
    {
    }
    CDelegate& operator=(const CDelegate& other)
    {
        m_pTarget = other.m_pTarget;
        m_nArg = other.m_nArg;
        m_pfnThunk = other.m_pfnThunk;
        return *this;
    }
    ~CDelegate();

    // Calls thunk(this, target) when there is a thunk.
    void Invoke()
    {
        if (m_pfnThunk)
            m_pfnThunk(this, m_pTarget);
    }
    bool IsConnected() const { return m_pList != nullptr; }
    bool IsEmpty() const { return m_pfnThunk == nullptr; }
    void Clear()
    {
        m_pTarget = nullptr;
        m_nArg = 0;
        m_pfnThunk = nullptr;
    }

    void* GetTarget() const { return m_pTarget; }
    int32_t GetArg() const { return m_nArg; }
    // The bound argument, for callers that pass a value through it (a drag's distance).
    void SetArg(int32_t nArg) { m_nArg = nArg; }
    Thunk GetThunk() const { return m_pfnThunk; }
    CDelegateList* GetList() const { return m_pList; }

    // A delegate that calls pTarget->M(delegate) or pTarget->M().
    template <class T, void (T::*M)(CDelegate*)>
    static CDelegate Make(T* pTarget, int32_t nArg = 0)
    {
        return CDelegate(pTarget, nArg, [](CDelegate* pDelegate, void* p) { (static_cast<T*>(p)->*M)(pDelegate); });
    }
    template <class T, void (T::*M)()>
    static CDelegate MakeSimple(T* pTarget, int32_t nArg = 0)
    {
        return CDelegate(pTarget, nArg, [](CDelegate*, void* p) { (static_cast<T*>(p)->*M)(); });
    }

private:
    friend class CDelegateList;

    CDelegate* m_pPrev { nullptr };
    CDelegate* m_pNext { nullptr };
    CDelegateList* m_pList { nullptr };
    void* m_pTarget { nullptr };
    int32_t m_nArg { 0 };
    Thunk m_pfnThunk { nullptr };
};

class CDelegateList {
public:
    CDelegateList() = default;
    CDelegateList(const CDelegateList&) = delete;
    CDelegateList& operator=(const CDelegateList&) = delete;
    ~CDelegateList() { DisconnectAll(); }

    void Connect(CDelegate* pDelegate);
    void Disconnect(CDelegate* pDelegate);
    void DisconnectAll();
    // Calls every delegate once, head to tail; a called delegate may disconnect itself or
    // the one after it. Exceptions pass to the caller and end the walk.
    void InvokeAll();
    bool IsEmpty() const { return m_pHead == nullptr; }
    CDelegate* GetHead() const { return m_pHead; }

private:
    CDelegate* m_pHead { nullptr };
    CDelegate* m_pTail { nullptr };
    CDelegate* m_pCursor { nullptr };
};

// A lock over one re-entrant critical section of the platform.
class CLock {
public:
    CLock() { InitializeCriticalSection(&m_section); }
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;
    virtual ~CLock() { DeleteCriticalSection(&m_section); }

    virtual void Lock() { EnterCriticalSection(&m_section); }
    virtual void Unlock() { LeaveCriticalSection(&m_section); }

private:
    CRITICAL_SECTION m_section;
};

class CScopedLock {
public:
    explicit CScopedLock(CLock* pLock)
        : m_pLock(pLock)
    {
        m_pLock->Lock();
    }
    CScopedLock(const CScopedLock&) = delete;
    CScopedLock& operator=(const CScopedLock&) = delete;
    ~CScopedLock() { m_pLock->Unlock(); }

private:
    CLock* m_pLock;
};
