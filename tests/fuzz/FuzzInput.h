#pragma once
// Taking a fuzz input apart: numbers and pieces from the front, the rest as it is; a
// check that stops the run the way a sanitizer would, so that libFuzzer keeps the input.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

class CInput {
public:
    CInput(const uint8_t* pData, size_t nSize)
        : m_pData(pData)
        , m_nSize(pData ? nSize : 0)
    {
    }
    bool Empty() const { return m_nSize == 0; }
    size_t Size() const { return m_nSize; }
    uint8_t Byte()
    {
        if (m_nSize == 0)
            return 0;
        --m_nSize;
        return *m_pData++;
    }
    // Up to the next separator byte (taken away too), or the rest.
    std::string_view Piece(uint8_t nSeparator)
    {
        size_t n = 0;
        while (n < m_nSize && m_pData[n] != nSeparator)
            ++n;
        std::string_view piece(reinterpret_cast<const char*>(m_pData), n);
        size_t nTaken = n < m_nSize ? n + 1 : n;
        m_pData += nTaken;
        m_nSize -= nTaken;
        return piece;
    }
    std::string_view Rest()
    {
        std::string_view rest(reinterpret_cast<const char*>(m_pData), m_nSize);
        m_pData += m_nSize;
        m_nSize = 0;
        return rest;
    }
    // Pairs of bytes as UTF-16 code units, lone surrogates and all.
    static std::u16string Units(std::string_view bytes)
    {
        std::u16string units;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            units += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
        return units;
    }

private:
    const uint8_t* m_pData;
    size_t m_nSize;
};

// A property that must hold whatever the input: abort, so that libFuzzer keeps the input.
inline void Check(bool bHolds, const char* pszWhat)
{
    if (!bHolds) {
        std::fprintf(stderr, "fuzz check failed: %s\n", pszWhat);
        std::abort();
    }
}

} // namespace fuzz
