/*
 * Creates the shared buffer on the first request, keeps it on later ones, and releases it.
 */
#include "audio/AudioBuffer.h"

#include "shell/basetypes.h"

#include <new>

void CAudioBuffer::Allocate()
{
    if (m_pData)
        return;
    BYTE* pData = new (std::nothrow) BYTE[BUFFER_SIZE]();
    if (!pData)
        RaiseError(Env::ESysInsertFailed);
    m_pData.reset(pData);
}

void CAudioBuffer::Free() { m_pData.reset(); }
