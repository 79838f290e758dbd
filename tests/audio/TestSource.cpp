/*
 * Serves a byte vector through the MP3 source interface, using a reading position and a release
 * limit that share one mutex. Read advances the position up to the limit, and Release moves the
 * limit. A source that is not streamed has everything released from the start.
 */
#include "tests/audio/TestSource.h"

#include "platform/kernel.h"
#include "tests/support/Process.h"

#include <cstring>
#include <string>

CTestSource::CTestSource(std::vector<BYTE> data, bool bStreamed)
    : m_data(std::move(data))
    , m_bStreamed(bStreamed)
    , m_hReady(CreateEventW(nullptr, FALSE, FALSE, nullptr))
{
    m_nReleased = bStreamed ? 0 : m_data.size();
}

CTestSource::~CTestSource() { CloseHandle(m_hReady); }

DWORD CTestSource::Read(BYTE* pBuffer, DWORD nCount)
{
    std::lock_guard lock(m_mutex);
    size_t available = m_nReleased - m_nPosition;
    size_t n = nCount < available ? nCount : available;
    std::memcpy(pBuffer, m_data.data() + m_nPosition, n);
    m_nPosition += n;
    // Only a short read marks the end: after reading all of 100 bytes with a count of 100, IsAtEnd
    // is still false until the next read returns 0.
    if (!m_bStreamed && n < nCount)
        m_bEnd = true;
    return static_cast<DWORD>(n);
}

bool CTestSource::IsAtEnd()
{
    std::lock_guard lock(m_mutex);
    return m_bStreamed ? m_nPosition == m_data.size() : m_bEnd;
}

bool CTestSource::IsEmpty()
{
    std::lock_guard lock(m_mutex);
    return m_bStreamed && m_nPosition == m_nReleased;
}

void CTestSource::RequestReady()
{
    std::lock_guard lock(m_mutex);
    m_bReadyRequested = true;
    ++m_nReadyRequests;
}

void CTestSource::Release(size_t nBytes)
{
    std::lock_guard lock(m_mutex);
    m_nReleased = nBytes < m_data.size() ? nBytes : m_data.size();
    // A request is used up by one signal, and stays pending when the release adds nothing beyond
    // the reading position.
    if (m_bReadyRequested && m_nReleased > m_nPosition) {
        m_bReadyRequested = false;
        SetEvent(m_hReady);
    }
}

int CTestSource::ReadyRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_nReadyRequests;
}

size_t CTestSource::ReadPosition() const
{
    std::lock_guard lock(m_mutex);
    return m_nPosition;
}

std::vector<BYTE> ReadFixture(const char* name)
{
    auto bytes = testsupport::ReadFileBytes(std::string(AUDIO_FIXTURES) + "/" + name);
    return std::vector<BYTE>(bytes.begin(), bytes.end());
}
