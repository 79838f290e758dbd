/*
 * Moves a caller's position to its target under a velocity that friction wears down. StartSlide
 * chooses a velocity whose total travel roughly matches the distance, and StepSlide is then called
 * until it returns 1. One slide holds a target and start for each of two axes but a single
 * velocity, so only the axis started last moves.
 */
#include "framework/SlideMotion.h"

#include <cstdint>

namespace {

constexpr int FRICTION = 5;
constexpr int MAX_VELOCITY = 100000;

// Moves the velocity toward 0 without crossing it: 7 becomes 2, then 0.
int ApplyFriction(int v, int f) { return v >= f ? v - f : v <= -f ? v + f : 0; }

} // namespace

int SlideStartVelocity(int nDistance, int nStep)
{
    if (nStep >= MAX_VELOCITY || nStep <= 0)
        return nStep;
    // The travel of v + s is (v + s) / 2 more than the travel of v.
    int64_t travel = 0;
    int v = nStep;
    // For a distance of 20 and a step of 5 the travel grows 2, 7, 14, 24, so the result is 20.
    for (; v < MAX_VELOCITY; v += nStep) {
        travel += v / 2;
        if (travel >= nDistance || int64_t(nDistance) - travel <= nStep / 2)
            return v;
    }
    return v;
}

int StartSlide(SlideMotion& slide, int nFrom, int nTo, int nAxis, int nBoost)
{
    slide.m_nAxis = nAxis;
    if (nAxis == 1) {
        slide.m_nFirstTarget = nTo;
        slide.m_nFirstStart = nFrom;
    } else {
        slide.m_nSecondTarget = nTo;
        slide.m_nSecondStart = nFrom;
    }
    // The difference is taken in 64 bits and then capped, since two distant int positions can lie
    // further apart than an int holds.
    int64_t const distance = nTo > nFrom ? int64_t(nTo) - nFrom : int64_t(nFrom) - nTo;
    int const v = SlideStartVelocity(static_cast<int>(distance > INT32_MAX ? INT32_MAX : distance), FRICTION);
    int velocity = nBoost > 0 ? v + v * nBoost / 100 : v;
    if (nTo < nFrom)
        velocity = -velocity;
    slide.m_nVelocity = velocity;
    slide.m_bActive = 1;
    return v;
}

int StepSlide(SlideMotion& slide, int& nPosition)
{
    if (!slide.m_bActive)
        return 1;
    int const target = slide.m_nAxis == 1 ? slide.m_nFirstTarget : slide.m_nSecondTarget;
    int const start = slide.m_nAxis == 1 ? slide.m_nFirstStart : slide.m_nSecondStart;
    if (nPosition == target)
        return 1;
    nPosition += slide.m_nVelocity / 2;
    slide.m_nVelocity = ApplyFriction(slide.m_nVelocity, FRICTION);
    // Past the target, the velocity is chosen anew for the way back: sliding from 0 to 100, a
    // position of 120 is held to 115 and the velocity becomes -15.
    if (start > target && nPosition < target) {
        if (nPosition < target - 15)
            nPosition = target - 15;
        slide.m_nVelocity = SlideStartVelocity(target - nPosition, FRICTION);
    } else if (start < target && nPosition > target) {
        if (nPosition > target + 15)
            nPosition = target + 15;
        slide.m_nVelocity = -SlideStartVelocity(nPosition - target, FRICTION);
    }
    // Closes the gap of up to 2 pixels that the start velocity may leave. This step still returns
    // 0; the next call reports the arrival.
    if (target - nPosition < 3 && nPosition - target < 3)
        nPosition = target;
    return 0;
}
