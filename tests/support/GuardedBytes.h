#pragma once
// A copy of some bytes that ends right before a page nobody may touch: a read past the
// last byte faults at once, in every build, also inside libraries built without the
// sanitizers (TinyXML, libpng, zlib).

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <stdexcept>

namespace testsupport {

class CGuardedBytes {
public:
    CGuardedBytes(const void* pData, size_t nCount)
    {
        size_t nPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        size_t nData = (nCount + nPage - 1) / nPage * nPage;
        m_nMapped = nData + nPage;
        void* pBase = mmap(nullptr, m_nMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pBase == MAP_FAILED)
            throw std::runtime_error("no memory for a guarded copy");
        m_pBase = static_cast<unsigned char*>(pBase);
        mprotect(m_pBase + nData, nPage, PROT_NONE);
        m_pData = m_pBase + nData - nCount;
        if (nCount)
            std::memcpy(m_pData, pData, nCount);
    }
    ~CGuardedBytes() { munmap(m_pBase, m_nMapped); }
    CGuardedBytes(const CGuardedBytes&) = delete;
    CGuardedBytes& operator=(const CGuardedBytes&) = delete;

    const unsigned char* Data() const { return m_pData; }
    const char* Text() const { return reinterpret_cast<const char*>(m_pData); }

private:
    unsigned char* m_pBase { nullptr };
    unsigned char* m_pData { nullptr };
    size_t m_nMapped { 0 };
};

} // namespace testsupport
