#pragma once
// The one application shell as the toolkit's base sees it: the deferred queue, which any
// thread may post to, the map of event channels, and the two busy counts. The shell above
// the layouts (CAppUi) is the one implementation; it attaches itself while it lives, so
// that event messages, channel accessors and busy guards reach it without naming it.

#include <cstdint>

class CEventChannel;
class CEventMessage;

class CShellHost {
public:
    virtual ~CShellHost() = default;

    // The deferred queue. PostMessage may be called from any thread.
    virtual void PostMessage(CEventMessage* pMessage) = 0;
    virtual void RepostMessage(CEventMessage* pMessage) = 0;
    // Unlinks the message when it is queued; reports whether it was.
    virtual bool RemoveMessage(CEventMessage* pMessage) = 0;

    // The channel map. Registering returns the new id, or -1 when the map refused it.
    virtual int RegisterEventChannel(CEventChannel* pChannel) = 0;
    virtual CEventChannel* FindEventChannel(int nId) const = 0;
    // Changes each time an application object is made, so that channel accessors whose
    // stored id belongs to an earlier application register again.
    virtual uint32_t GetGeneration() const = 0;

    // The busy indicator's two counts (CBusyGuard); any thread. The application object
    // keeps and shows them; the shell alone has no indicator.
    virtual void RaiseBusy() { }
    virtual void LowerBusy() { }
    virtual void RaiseBusySuppress() { }
    virtual void LowerBusySuppress() { }
};

// The process-wide shell, none before it attaches and after it detaches.
CShellHost* GetShellHost();
// False when another shell is attached already.
bool AttachShellHost(CShellHost* pHost);
// Detaches the host if it is the attached one.
void DetachShellHost(CShellHost* pHost);
