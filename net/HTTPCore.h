#pragma once
// The program's HTTP/1.1 client. One worker thread owns every socket and serves ten slots;
// other threads hand it numbered commands through a blocking mailbox and hear the progress
// of each request through the slot's listener.

#include "net/Connection.h"
#include "net/HTTPEntry.h"
#include "platform/kernel/kernel.h"
#include "platform/storage/registry.h"
#include "shell/wrappers.h"

#include <string>
#include <vector>

class CHTTPCore {
public:
    static constexpr int32_t SLOT_COUNT = 10;
    static constexpr DWORD IDLE_TIMEOUT_MS = 5000;
    static constexpr DWORD NETWORK_RETRY_MS = 1000;
    // The 25th idle time-out in a row drops connections.
    static constexpr int32_t IDLE_LIMIT = 24;

    enum TCommand : int32_t {
        ECmdOpen = 0,
        ECmdSetHeader = 2,
        ECmdSetSink = 3,
        ECmdSetListener = 4,
        ECmdStart = 5,
        ECmdSetBodyLength = 6,
        ECmdSendBody = 7,
        ECmdGetStatus = 8,
        ECmdAcceptGzip = 12,
        ECmdClose = 13,
        ECmdStopThread = 14,
    };

    CHTTPCore() = default;
    CHTTPCore(const CHTTPCore&) = delete;
    CHTTPCore& operator=(const CHTTPCore&) = delete;
    // Releases the network connection, stops the sockets and destroys the slots.
    ~CHTTPCore();

    // Starts the sockets, the mailbox and the worker, and waits until the worker runs.
    void StartThread();
    void StopThread();

    // nMethod 0 GET, 1 POST. The new slot id; -1 for another scheme than http, an empty
    // host or no free slot; the system error code negated when the URL cannot be split.
    // The request target is the URL's path and query, without its fragment.
    int32_t Open(int32_t nMethod, const WCHAR* pszUrl);
    int32_t SetHeader(int32_t nId, const WCHAR* pszName, const WCHAR* pszValue);
    int32_t SetSink(int32_t nId, CHTTPBodySink* pSink);
    int32_t SetListener(int32_t nId, CHTTPListener* pListener);
    // Returns as soon as the worker took it; the network set-up follows.
    int32_t Start(int32_t nId);
    int32_t SetBodyLength(int32_t nId, int32_t nLength);
    // The bytes are not copied: they stay unchanged until the next notification 2.
    int32_t SendBody(int32_t nId, const BYTE* pData, int32_t nCount);
    int32_t GetStatus(int32_t nId);
    int32_t AcceptGzip(int32_t nId);
    // With ppSink the sink is handed back and belongs to the caller; without, a sink the
    // core owns is deleted and an owner's sink is left to its owner.
    int32_t Close(int32_t nId, CHTTPBodySink** ppSink);

    // The network set-up of a slot's start sequence, on the worker. Commands that arrive
    // meanwhile are run as they come and the wait goes on with the same connection; only a
    // close of this slot, or the stop, ends it (*pbCancelled set), and runs after it.
    bool EstablishConnectionFor(CHTTPEntry* pEntry, bool* pbCancelled);

private:
    // The mailbox as the network set-up serves it.
    class CSetUpCommands : public CConnectionWaitHook {
    public:
        explicit CSetUpCommands(CHTTPCore& core)
            : m_core(core)
        {
        }
        HANDLE GetEvent() override { return m_core.m_hCommandEvent; }
        bool OnSignal() override { return m_core.RunCommandDuringSetUp(); }

    private:
        CHTTPCore& m_core;
    };

    struct TCommandBlock {
        int32_t m_nCommand { 0 };
        intptr_t m_nArg1 { 0 };
        intptr_t m_nArg2 { 0 };
        intptr_t m_nArg3 { 0 };
        int32_t m_nResult { 0 };
    };

    static DWORD ThreadProc(LPVOID pParameter);
    void WorkerLoop();
    int32_t Call(int32_t nCommand, intptr_t nArg1, intptr_t nArg2 = 0, intptr_t nArg3 = 0);
    // Posts the command block and waits for the worker; the mailbox lock is held.
    void PostCommand();
    void RunCommand();
    // A command taken while a slot's network set-up waits; false when it must wait for the
    // set-up to end (left in the mailbox for the loop).
    bool RunCommandDuringSetUp();
    // The start sequences of slots started while a network set-up waited, in their order.
    void RunDeferredStarts();
    int32_t DoOpen(int32_t nMethod, const WCHAR* pszUrl);
    // The slot in use with that id, under the slot lock; none for a closed or unknown id.
    CHTTPEntry* FindSlot(int32_t nId);
    void OnWifiChange();
    void OnSlotEvent(HANDLE hEvent);
    void OnIdleTimeout();
    void RetryWaitingSlot();
    void DropAll(int32_t nCode, bool bSilentWhenComplete);
    DWORD BuildWaitList(HANDLE* pHandles);
    bool AnySlotInUse();

    HANDLE m_hThread { nullptr };
    HANDLE m_hCommandEvent { nullptr };
    HANDLE m_hDoneEvent { nullptr };
    CLock* m_pMailboxLock { nullptr };
    TCommandBlock m_command;
    CHTTPEntry m_slots[SLOT_COUNT];
    CLock m_slotLock;
    int32_t m_nLastId { 0 };
    int32_t m_nRotation { 0 };
    uint8_t m_bStop { 0 };
    int32_t m_nIdleCount { 0 };
    bool m_bSocketsStarted { false };

    // Worker state of the network set-up: the slot whose set-up waits, the ids of the
    // slots started meanwhile, and whether the stop ended it (the stop then waits in the
    // mailbox for the loop).
    CHTTPEntry* m_pSettingUp { nullptr };
    std::vector<int32_t> m_deferredStarts;
    bool m_bStopPending { false };

    // Worker state of the registry watches.
    HKEY m_hWifiKey { nullptr };
    HKEY m_hSlideKey { nullptr };
    HANDLE m_hWifiNotify { nullptr };
    HANDLE m_hSlideNotify { nullptr };
    bool m_bSlidePlaceholder { false };
    DWORD m_dwWifi { 0 };
    DWORD m_dwSlide { 0 };
    bool m_bReleasePending { false };
    DWORD m_dwTimeout { IDLE_TIMEOUT_MS };
};
