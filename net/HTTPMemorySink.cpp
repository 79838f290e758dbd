/*
 * Collects a body in one heap block. Begin drops what an earlier response left and makes a small
 * first reservation; Append grows the block through Reserve and copies each piece behind the last;
 * Adopt swaps in a finished block. Append and Adopt both end the data with a zero byte.
 */
#include "net/HTTPMemorySink.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

CHTTPMemorySink::~CHTTPMemorySink() { std::free(m_pData); }

bool CHTTPMemorySink::Reserve(size_t nLength)
{
    if (nLength + 1 <= m_nCapacity)
        return true;
    // The block grows geometrically underneath, so that a long body is not copied again for
    // every piece, but never beyond what the body may still become.
    size_t capacity = nLength + 1;
    size_t limit = (m_nExpected >= 0 ? static_cast<size_t>(m_nExpected) : MAX_LENGTH) + 1;
    // With a capacity of 65537 and 70000 bytes wanted, 70001 is below the doubled 131074, so
    // 131074 is taken, or 100001 when 100000 bytes were announced. The outer max keeps the request
    // itself when the body outruns the announced length.
    if (m_nCapacity > 0 && capacity < m_nCapacity * 2)
        capacity = std::max(capacity, std::min(m_nCapacity * 2, limit));
    void* pGrown = std::realloc(m_pData, capacity);
    if (!pGrown && capacity > nLength + 1) {
        capacity = nLength + 1;
        pGrown = std::realloc(m_pData, capacity);
    }
    if (!pGrown)
        return false;
    m_pData = static_cast<BYTE*>(pGrown);
    m_nCapacity = capacity;
    return true;
}

void CHTTPMemorySink::Adopt(BYTE* pData, size_t nLength, size_t nCapacity)
{
    std::free(m_pData);
    m_pData = pData;
    m_nLength = static_cast<int32_t>(nLength);
    m_nCapacity = nCapacity;
    m_pData[nLength] = 0;
}

int32_t CHTTPMemorySink::Begin(int32_t nLength, int32_t nStatus)
{
    Free();
    m_nHttpStatus = nStatus;
    m_nExpected = nLength;
    // With an unknown length nothing is allocated yet, so the data stays null until the first
    // Append.
    if (nLength == -1)
        return 0;
    if (nLength < 0 || static_cast<size_t>(nLength) > MAX_LENGTH
        || !Reserve(std::min(static_cast<size_t>(nLength), FIRST_RESERVE)))
        return -1;
    m_pData[0] = 0;
    return nLength;
}

int32_t CHTTPMemorySink::Append(const BYTE* pData, int32_t nCount)
{
    if (nCount < 0 || (nCount > 0 && !pData))
        return -1;
    size_t total = static_cast<size_t>(m_nLength) + static_cast<size_t>(nCount);
    if (total > MAX_LENGTH) {
        Free();
        return -1;
    }
    // Room comes first: when memory runs out, the bytes stored so far and their length stay as
    // they were.
    if (!Reserve(total))
        return -1;
    // A body longer than announced announces its real length from then on.
    if (m_nExpected >= 0 && total > static_cast<size_t>(m_nExpected))
        m_nExpected = static_cast<int32_t>(total);
    if (nCount > 0)
        std::memcpy(m_pData + m_nLength, pData, static_cast<size_t>(nCount));
    m_nLength = static_cast<int32_t>(total);
    m_pData[total] = 0;
    return m_nLength;
}

void CHTTPMemorySink::Free()
{
    std::free(m_pData);
    m_pData = nullptr;
    m_nLength = 0;
    m_nCapacity = 0;
}
