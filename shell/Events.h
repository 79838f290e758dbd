#pragma once
// Event channels and deferred messages: producers on any thread post a message to the
// application's queue; the UI thread runs it, and running it fires one channel whose
// listeners are called in subscription order.

#include "shell/basetypes.h"

#include <vector>

class CAppUi;

class CEventListener {
public:
    // pPayload is the address of the posted message's payload (or where it would be).
    virtual void OnEvent(void* pPayload) = 0;
    bool IsSubscribed() const { return m_bSubscribed != 0; }

protected:
    CEventListener() = default;
    CEventListener(const CEventListener&) = delete;
    CEventListener& operator=(const CEventListener&) = delete;
    virtual ~CEventListener() = default;

private:
    friend class CEventChannel;
    uint8_t m_bSubscribed { 0 };
};

class CEventChannel : public CRefCounted {
public:
    // Nothing when the listener is none or already subscribed (to any channel).
    void Subscribe(CEventListener* pListener);
    // Safe during a fire, for the listener being called and for any other.
    void Unsubscribe(CEventListener* pListener);
    // Calls every listener once; returns the first error code, 6 for several, or 0.
    // A TPanic is not caught.
    int Fire(void* pPayload);
    size_t GetListenerCount() const { return m_listeners.size(); }

private:
    static constexpr size_t NO_FIRE = static_cast<size_t>(-1);

    std::vector<CEventListener*> m_listeners;
    size_t m_nCursor { NO_FIRE };
    uint8_t m_bCurrentRemoved { 0 };
};

// A deferred message. Heap messages (static 0) are deleted after they run or are
// cancelled; member messages (static 1) belong to an object and are posted again and again.
class CEventMessage {
public:
    virtual ~CEventMessage();
    virtual void Execute() = 0;
    virtual void OnCancel() { }

    // Any thread. Posting a queued message, or without an application, is a panic.
    void Post();
    // Cancel-if-queued and post in one hold of the queue lock, for member messages that
    // two threads may post: the message ends queued once, at the tail.
    void Repost();
    void Cancel();
    void Run();
    bool IsQueued() const;
    bool IsStatic() const { return m_bStatic != 0; }

protected:
    explicit CEventMessage(bool bStatic)
        : m_bStatic(bStatic ? 1 : 0)
    {
    }
    CEventMessage(const CEventMessage&) = delete;
    CEventMessage& operator=(const CEventMessage&) = delete;

private:
    friend class CAppUi;

    CEventMessage* m_pPrev { nullptr };
    CEventMessage* m_pNext { nullptr };
    uint8_t m_bQueued { 0 };
    uint8_t m_bStatic;
};

// Channel accessors: each creates and registers its channel on first use.
CEventChannel* GetAppStartChannel();           // no payload
CEventChannel* GetRecorderStatusChannel();     // int32_t: recorder state 1..8
CEventChannel* GetHttpActivityChannel();       // int32_t: open request handles
CEventChannel* GetSearchLanguageChannel();     // no payload
CEventChannel* GetPlayerStateChannel();        // int32_t: player event 0..7
CEventChannel* GetNetworkStateChannel();       // uint8_t: 1 available, 0 waiting
CEventChannel* GetTickChannel();               // no payload
CEventChannel* GetIncomingCallChannel();       // int32_t: the line's index 0..9 (listeners ignore it)
CEventChannel* GetServerMessageAckChannel();   // uint8_t: 1 open the link, then quit
CEventChannel* GetRecordingAbortChannel();     // no payload
CEventChannel* GetSearchModeChannel();         // no payload
CEventChannel* GetListAcceptChannel();         // no payload
CEventChannel* GetScreenSizeChannel();         // SScreenSize
CEventChannel* GetAppActivationChannel();      // uint8_t: 1 activated, 0 deactivated
// The user model's results {ok, ...}, whose records service/HTTPUserModel.h declares.
CEventChannel* GetUserInformationChannel();    // SUserInformationResult
CEventChannel* GetUserPlaylistChannel();       // SUserListResult
CEventChannel* GetUserRecordingsChannel();     // SUserListResult
CEventChannel* GetUserImageChannel();          // SPictureResult
CEventChannel* GetAlbumImageChannel();         // SPictureResult
CEventChannel* GetVideosChannel();             // STextResult: the first video's address
CEventChannel* GetBuyLinksChannel();           // SBuyLinkResult
CEventChannel* GetLyricsLinkChannel();         // STextResult: the lyrics link's address
CEventChannel* GetDownloadProgressChannel();   // SDownloadProgress
CEventChannel* GetHttpNotificationChannel();   // SHttpNotification

struct SNoPayload {
};
struct SScreenSize {
    int32_t m_nWidth;
    int32_t m_nHeight;
};
struct SDownloadProgress {
    int32_t m_nWritten;
    int32_t m_nTotal;
};
struct SHttpNotification {
    int32_t m_nSlotId;
    int32_t m_nCode;
};

// A message whose Execute fires one channel with the address of its payload and passes
// the combined result on as an exception.
template <class TPayload, CEventChannel* (*ACCESSOR)()>
class TChannelMessage : public CEventMessage {
public:
    explicit TChannelMessage(bool bStatic = true)
        : CEventMessage(bStatic)
    {
    }
    static TChannelMessage* Create(const TPayload& payload = TPayload {})
    {
        auto* pMessage = new TChannelMessage(false);
        pMessage->m_payload = payload;
        return pMessage;
    }
    // Heap message, filled and posted at once.
    static void PostNew(const TPayload& payload = TPayload {}) { Create(payload)->Post(); }
    void Execute() override { CheckError(ACCESSOR()->Fire(&m_payload)); }

    TPayload m_payload {};
};

using CAppStartMessage = TChannelMessage<SNoPayload, GetAppStartChannel>;
using CRecorderStatusMessage = TChannelMessage<int32_t, GetRecorderStatusChannel>;
using CHttpActivityMessage = TChannelMessage<int32_t, GetHttpActivityChannel>;
using CSearchLanguageMessage = TChannelMessage<SNoPayload, GetSearchLanguageChannel>;
using CPlayerStateMessage = TChannelMessage<int32_t, GetPlayerStateChannel>;
using CNetworkStateMessage = TChannelMessage<uint8_t, GetNetworkStateChannel>;
using CTickMessage = TChannelMessage<SNoPayload, GetTickChannel>;
using CIncomingCallMessage = TChannelMessage<int32_t, GetIncomingCallChannel>;
using CServerMessageAckMessage = TChannelMessage<uint8_t, GetServerMessageAckChannel>;
using CRecordingAbortMessage = TChannelMessage<SNoPayload, GetRecordingAbortChannel>;
using CSearchModeMessage = TChannelMessage<SNoPayload, GetSearchModeChannel>;
using CListAcceptMessage = TChannelMessage<SNoPayload, GetListAcceptChannel>;
using CScreenSizeMessage = TChannelMessage<SScreenSize, GetScreenSizeChannel>;
using CActivationMessage = TChannelMessage<uint8_t, GetAppActivationChannel>;
using CDownloadProgressMessage = TChannelMessage<SDownloadProgress, GetDownloadProgressChannel>;
using CHttpNotificationMessage = TChannelMessage<SHttpNotification, GetHttpNotificationChannel>;

// A listener member that forwards to a method of its owner and leaves its channel when
// destroyed (while the application still exists).
template <class TOwner>
class TChannelListener : public CEventListener {
public:
    using Accessor = CEventChannel* (*)();
    using Handler = void (TOwner::*)(void* pPayload);

    TChannelListener(TOwner* pOwner, Accessor pfnAccessor, Handler pfnHandler)
        : m_pOwner(pOwner)
        , m_pfnAccessor(pfnAccessor)
        , m_pfnHandler(pfnHandler)
    {
    }
    ~TChannelListener() override { Unsubscribe(); }

    void Subscribe() { m_pfnAccessor()->Subscribe(this); }
    void Unsubscribe();
    void OnEvent(void* pPayload) override { (m_pOwner->*m_pfnHandler)(pPayload); }

private:
    TOwner* m_pOwner;
    Accessor m_pfnAccessor;
    Handler m_pfnHandler;
};

bool AppUiExists();

template <class TOwner>
void TChannelListener<TOwner>::Unsubscribe()
{
    if (!IsSubscribed() || !AppUiExists())
        return;
    if (CEventChannel* pChannel = m_pfnAccessor())
        pChannel->Unsubscribe(this);
}
