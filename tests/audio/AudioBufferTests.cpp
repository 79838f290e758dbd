/*
 * Checks the life of the audio buffer: empty at first, one zeroed block of 524288 bytes once
 * allocated, empty again after Free.
 */
#include "audio/AudioBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(AudioBuffer, AllocatesOnceZeroedAndFrees)
{
    CAudioBuffer buffer;
    EXPECT_EQ(buffer.GetData(), nullptr);
    EXPECT_EQ(buffer.GetSize(), 0u);

    buffer.Allocate();
    BYTE* pData = buffer.GetData();
    ASSERT_NE(pData, nullptr);
    EXPECT_EQ(buffer.GetSize(), 524288u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pData) % alignof(int16_t), 0u);
    bool bZero = true;
    for (DWORD i = 0; i < buffer.GetSize(); ++i)
        bZero = bZero && pData[i] == 0;
    EXPECT_TRUE(bZero);

    // The recorder and the player hold the address for as long as they run.
    pData[buffer.GetSize() - 1] = 0x5A;
    // Allocating again must neither move nor clear the block; the 0x5A in its last byte shows that
    // the contents stayed.
    buffer.Allocate();
    EXPECT_EQ(buffer.GetData(), pData);
    EXPECT_EQ(pData[buffer.GetSize() - 1], 0x5A);

    buffer.Free();
    EXPECT_EQ(buffer.GetData(), nullptr);
    EXPECT_EQ(buffer.GetSize(), 0u);
}
