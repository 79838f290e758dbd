#pragma once
// The application shell: the one per process, reached through GetAppUi. This holds the
// deferred-message queue and the map of event channels; the wake-up message WM_APP goes
// to the main window through PostWakeUp.

#include "shell/Events.h"
#include "shell/wrappers.h"

#include <map>

class CAppUi {
public:
    CAppUi();
    CAppUi(const CAppUi&) = delete;
    CAppUi& operator=(const CAppUi&) = delete;
    virtual ~CAppUi();

    // The deferred queue. PostMessage may be called from any thread.
    void PostMessage(CEventMessage* pMessage);
    void RepostMessage(CEventMessage* pMessage);
    // Unlinks the message when it is queued; reports whether it was.
    bool RemoveMessage(CEventMessage* pMessage);
    CEventMessage* TakeHeadMessage();
    // While running, runs messages until one ran without an error code, then asks for
    // another wake-up; while shutting down, runs until the queue is empty.
    int RunQueue();

    // The channel map. Registering returns the new id, or -1 when the map refused it.
    int RegisterEventChannel(CEventChannel* pChannel);
    CEventChannel* FindEventChannel(int nId) const;
    // Changes each time an application object is made, so that channel accessors whose
    // stored id belongs to an earlier application register again.
    uint32_t GetGeneration() const { return m_nGeneration; }

    // The busy indicator's two counts (CBusyGuard); any thread. The application object
    // keeps and shows them; the shell alone has no indicator.
    virtual void RaiseBusy() { }
    virtual void LowerBusy() { }
    virtual void RaiseBusySuppress() { }
    virtual void LowerBusySuppress() { }

    bool IsInitialised() const { return m_bInitialised != 0; }
    bool IsRunning() const { return m_bRunning != 0; }
    bool IsWakeUpPending() const;

protected:
    // Makes this object the process-wide application (a second one is a panic).
    void AttachProcessWide();
    void SetInitialised(bool bValue) { m_bInitialised = bValue ? 1 : 0; }
    void SetRunning(bool bValue) { m_bRunning = bValue ? 1 : 0; }
    // Posts WM_APP to the main window; true when the post succeeded.
    virtual bool PostWakeUp();

private:
    void InsertTail(CEventMessage* pMessage);
    void Unlink(CEventMessage* pMessage);

    CEventMessage* m_pQueueHead { nullptr };
    CEventMessage* m_pQueueTail { nullptr };
    mutable CLock m_queueLock;
    uint8_t m_bInitialised { 0 };
    uint8_t m_bRunning { 0 };
    uint8_t m_bWakeUpPending { 0 };
    std::map<int, CEventChannel*> m_channels;
    uint32_t m_nGeneration;
};

// The process-wide application object, none before it is made and after it is destroyed.
CAppUi* GetAppUi();
