#pragma once
// What hears the progress of one HTTP slot: numbered notifications, called on the core's
// worker thread. Listeners only signal events or post messages; they never issue core
// commands (the worker would wait for itself).

#include "platform/core/types.h"

// Notification codes; 11 and above are failures (19 is not used).
enum THTTPNotification : int32_t {
    EHttpConnected = 1,
    EHttpReadyForBody = 2,
    EHttpStatusRead = 3,
    EHttpHeadersRead = 4,
    EHttpBodyStored = 5,
    EHttpComplete = 6,
    EHttpClosedAfterCompletion = 7,
    EHttpNoNetwork = 8,
    EHttpNetworkUp = 9,
    EHttpCancelled = 10,
    EHttpNotResolved = 11,
    EHttpConnectFailed = 12,
    EHttpBadStatusLine = 13,
    EHttpBadHeaderLine = 14,
    EHttpSinkRefusedData = 15,
    EHttpNoLength = 16,
    EHttpChunkAfterEnd = 17,
    EHttpSinkRefusedResponse = 18,
    EHttpReceiveFailed = 20,
    EHttpTransferFailed = 21,
    EHttpClosedEarly = 22,
    EHttpUnexpectedEvent = 23,
    EHttpIdleClose = 24,
    EHttpNetworkGone = 25,
};

inline constexpr int32_t HTTP_FIRST_FAILURE = 11;

class CHTTPListener {
public:
    virtual ~CHTTPListener() = default;
    virtual void OnHTTPEvent(int32_t nId, int32_t nCode) = 0;
};

// The core's listener by default: posts every notification to the UI thread, where it
// fires the HTTP-notification channel.
class CDefaultHTTPListener final : public CHTTPListener {
public:
    static CDefaultHTTPListener* Instance();
    void OnHTTPEvent(int32_t nId, int32_t nCode) override;
};
