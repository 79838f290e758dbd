#pragma once
// Where a response body goes: each HTTP slot hands the announced length and every body
// piece to its attached sink. The operations keep this order.

#include "net/HTTPHeaderMap.h"
#include "shell/basetypes.h"

class CHTTPBodySink : public CRefCounted {
public:
    ~CHTTPBodySink() override = default;
    // nLength is -1 when unknown; -1 refuses the response.
    virtual int32_t Begin(int32_t nLength, int32_t nStatus) = 0;
    // -1 refuses the piece.
    virtual int32_t Append(const BYTE* pData, int32_t nCount) = 0;
    virtual int32_t GetLength() = 0;
    virtual int32_t GetExpectedLength() = 0;
    // Releases the data (memory sinks) or closes the file (file sinks).
    virtual void Free() = 0;
    virtual BYTE* GetData() = 0;
    // 1 when the core deletes the sink at a close that has no taker, 0 when its owner keeps it.
    virtual int32_t IsCoreOwned() = 0;
    // Called once the body is complete; non-zero fails the request.
    virtual int32_t OnComplete(const CHTTPHeaderMap& headers) = 0;
};
