#pragma once
// The one shared audio buffer. The recorder keeps a whole recording contiguous in it and
// the Speex encoder writes its output in place behind the PCM; the sound core lays its
// output slots over it. It has no lock: the recorder and the player use it in turn.

#include "platform/core/types.h"

#include <memory>

class CAudioBuffer {
public:
    static constexpr DWORD BUFFER_SIZE = 0x80000;

    CAudioBuffer() = default;
    CAudioBuffer(const CAudioBuffer&) = delete;
    CAudioBuffer& operator=(const CAudioBuffer&) = delete;
    ~CAudioBuffer() = default;

    // Allocates the zeroed buffer once; later calls keep it. Throws 2 when memory runs out.
    void Allocate();
    void Free();

    // Null until allocated. The address is aligned for 16-bit samples and more.
    BYTE* GetData() const { return m_pData.get(); }
    // BUFFER_SIZE once allocated, else 0.
    DWORD GetSize() const { return m_pData ? BUFFER_SIZE : 0; }

private:
    std::unique_ptr<BYTE[]> m_pData;
};
