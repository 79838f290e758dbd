/*
 * Carries deferred messages from the shell host's queue to the listeners of event channels.
 * Posting only queues a message; Run executes it later, and a channel message's Execute gets its
 * channel from an accessor and fires it. The accessors share one path, which registers a channel
 * with the current application on first use and looks it up by id afterwards. Posting and channel
 * access therefore need an existing application, while destroying a message does not.
 */
#include "shell/Events.h"

#include "platform/kernel/kernel.h"

#include "shell/ShellHost.h"

#include <algorithm>
#include <atomic>

// The subscribed byte belongs to the listener, not to the channel, so a listener can be in one
// channel at a time. One added during a fire is appended and still called by that fire, since the
// loop rereads the size.
void CEventChannel::Subscribe(CEventListener* pListener)
{
    if (!pListener || pListener->m_bSubscribed)
        return;
    m_listeners.push_back(pListener);
    pListener->m_bSubscribed = 1;
}

void CEventChannel::Unsubscribe(CEventListener* pListener)
{
    if (!pListener || !pListener->m_bSubscribed)
        return;
    auto it = std::find(m_listeners.begin(), m_listeners.end(), pListener);
    if (it == m_listeners.end())
        return;
    auto index = static_cast<size_t>(it - m_listeners.begin());
    // Keeps a running Fire in step with the erase. With the cursor at 2, removing index 0 shifts
    // the running listener to 1, so the cursor follows; removing index 2 brings the next listener
    // to 2, so Fire must not advance. Later indices need no correction.
    if (m_nCursor != NO_FIRE) {
        // After the erase the cursor's index names the listener that followed.
        if (index == m_nCursor)
            m_bCurrentRemoved = 1;
        else if (index < m_nCursor)
            --m_nCursor;
    }
    m_listeners.erase(it);
    pListener->m_bSubscribed = 0;
}

int CEventChannel::Fire(void* pPayload)
{
    int result = 0;
    // An earlier fire left by an uncaught exception may have kept this byte set; the first
    // listener would then be called twice.
    m_bCurrentRemoved = 0;
    m_nCursor = 0;
    // Ends the fire on an exception too; otherwise later removals would adjust a stale cursor.
    struct CursorReset {
        CEventChannel* pChannel;
        ~CursorReset() { pChannel->m_nCursor = NO_FIRE; }
    } reset { this };
    while (m_nCursor < m_listeners.size()) {
        // An error code from one listener is kept in the result, so the listeners after it are
        // still called.
        try {
            m_listeners[m_nCursor]->OnEvent(pPayload);
        } catch (Env::TSysErrorCode code) {
            result = CombineErrors(result, code);
        }
        if (m_bCurrentRemoved)
            m_bCurrentRemoved = 0;
        else
            ++m_nCursor;
    }
    return result;
}

namespace {

// Deletes a heap message when the scope ends, whether its handler returned or threw.
struct CHeapMessageDeleter {
    CEventMessage* pMessage;
    ~CHeapMessageDeleter()
    {
        // Reads the message after its handler, so a member message must outlive its own Execute or
        // OnCancel.
        if (!pMessage->IsStatic())
            delete pMessage;
    }
};

} // namespace

CEventMessage::~CEventMessage()
{
    // Takes the message off the queue so that no pointer to a destroyed object stays there.
    if (CShellHost* pApp = GetShellHost())
        pApp->RemoveMessage(this);
}

void CEventMessage::Post()
{
    CShellHost* pApp = GetShellHost();
    Assert(pApp != nullptr, u"Events", 59);
    pApp->PostMessage(this);
}

void CEventMessage::Repost()
{
    CShellHost* pApp = GetShellHost();
    Assert(pApp != nullptr, u"Events", 59);
    pApp->RepostMessage(this);
}

void CEventMessage::Cancel()
{
    CShellHost* pApp = GetShellHost();
    Assert(pApp != nullptr, u"Events", 35);
    // OnCancel runs only if the message was still queued, but a heap message is deleted either
    // way, so the caller must not use it afterwards.
    bool bWasQueued = pApp->RemoveMessage(this);
    CHeapMessageDeleter deleter { this };
    if (bWasQueued)
        OnCancel();
}

void CEventMessage::Run()
{
    CHeapMessageDeleter deleter { this };
    Execute();
}

bool CEventMessage::IsQueued() const
{
    // The byte changes only under the queue lock; other threads may read it at any time.
    return __atomic_load_n(&m_bQueued, __ATOMIC_ACQUIRE) != 0;
}

bool AppUiExists() { return GetShellHost() != nullptr; }

namespace {

// Process-wide channel ids, handed out in the order of first use.
LONG volatile g_nChannelCounter = -1;

struct ChannelSlot {
    std::atomic<int> nId { -1 };
    std::atomic<uint32_t> nGeneration { 0 };
};

CEventChannel* AccessChannel(ChannelSlot& slot)
{
    CShellHost* pApp = GetShellHost();
    // An id from an earlier application means nothing to the current one; the generation reveals
    // this and forces a new registration.
    if (pApp && slot.nId.load() != -1 && slot.nGeneration.load() != pApp->GetGeneration())
        slot.nId = -1;
    if (slot.nId.load() == -1) {
        Assert(pApp != nullptr, u"AppUi", 1854);
        auto* pChannel = new CEventChannel;
        int nId = pApp->RegisterEventChannel(pChannel);
        Assert(nId != -1, u"Events", 209);
        slot.nId = nId;
        slot.nGeneration = pApp->GetGeneration();
    }
    Assert(pApp != nullptr, u"AppUi", 1869);
    return pApp->FindEventChannel(slot.nId.load());
}

} // namespace

// The increment returns the new value, so the first id is 0 and -1 stays free to mean
// unregistered.
int NextEventChannelId() { return InterlockedIncrement(&g_nChannelCounter); }

#define VIREKO_CHANNEL_ACCESSOR(name)                                                                                  \
    CEventChannel* name()                                                                                              \
    {                                                                                                                  \
        static ChannelSlot slot;                                                                                       \
        return AccessChannel(slot);                                                                                    \
    }

VIREKO_CHANNEL_ACCESSOR(GetAppStartChannel)
VIREKO_CHANNEL_ACCESSOR(GetRecorderStatusChannel)
VIREKO_CHANNEL_ACCESSOR(GetHttpActivityChannel)
VIREKO_CHANNEL_ACCESSOR(GetSearchLanguageChannel)
VIREKO_CHANNEL_ACCESSOR(GetPlayerStateChannel)
VIREKO_CHANNEL_ACCESSOR(GetNetworkStateChannel)
VIREKO_CHANNEL_ACCESSOR(GetTickChannel)
VIREKO_CHANNEL_ACCESSOR(GetIncomingCallChannel)
VIREKO_CHANNEL_ACCESSOR(GetServerMessageAckChannel)
VIREKO_CHANNEL_ACCESSOR(GetRecordingAbortChannel)
VIREKO_CHANNEL_ACCESSOR(GetSearchModeChannel)
VIREKO_CHANNEL_ACCESSOR(GetListAcceptChannel)
VIREKO_CHANNEL_ACCESSOR(GetScreenSizeChannel)
VIREKO_CHANNEL_ACCESSOR(GetAppActivationChannel)
VIREKO_CHANNEL_ACCESSOR(GetUserInformationChannel)
VIREKO_CHANNEL_ACCESSOR(GetUserPlaylistChannel)
VIREKO_CHANNEL_ACCESSOR(GetUserRecordingsChannel)
VIREKO_CHANNEL_ACCESSOR(GetUserImageChannel)
VIREKO_CHANNEL_ACCESSOR(GetAlbumImageChannel)
VIREKO_CHANNEL_ACCESSOR(GetVideosChannel)
VIREKO_CHANNEL_ACCESSOR(GetBuyLinksChannel)
VIREKO_CHANNEL_ACCESSOR(GetLyricsLinkChannel)
VIREKO_CHANNEL_ACCESSOR(GetDownloadProgressChannel)
VIREKO_CHANNEL_ACCESSOR(GetHttpNotificationChannel)
