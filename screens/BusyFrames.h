#pragma once
// The busy indicator's pictures: ten frames of bars, shown first to last and back, one a
// step. The application's busy animation cycles them, and a preview's button shows them
// while the preview is being fetched.

#include <cstdint>

inline constexpr int32_t BUSY_FIRST_FRAME = 139;
inline constexpr int32_t BUSY_LAST_FRAME = 148;
// Steps in one cycle: up to the last frame, then down to the second.
inline constexpr int32_t BUSY_CYCLE_STEPS = 2 * (BUSY_LAST_FRAME - BUSY_FIRST_FRAME);

// The picture of step n of the cycle, for any n from 0.
constexpr int32_t BusyFrameAt(int32_t nStep)
{
    int32_t const n = nStep % BUSY_CYCLE_STEPS;
    return n <= BUSY_LAST_FRAME - BUSY_FIRST_FRAME ? BUSY_FIRST_FRAME + n : 2 * BUSY_LAST_FRAME - BUSY_FIRST_FRAME - n;
}
