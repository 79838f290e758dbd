#pragma once
// A one-axis slide towards a target: the position moves by velocity / 2 a step and the
// velocity loses 5; a slide that runs past its target is held to 15 pixels beyond it,
// turns back and settles, snapping within 3. The position belongs to the caller (a
// panel's x offset, a menu's y offset) and is passed to every step.

struct SlideMotion {
    int m_nVelocity { 0 };
    int m_nAxis { 0 }; // 1: the first target and start; any other value the second pair
    int m_nFirstTarget { 0 };
    int m_nSecondTarget { 0 };
    int m_nFirstStart { 0 };
    int m_nSecondStart { 0 };
    int m_bActive { 0 }; // set by the first start, never cleared
};

// The smallest multiple of the step whose travel (v/2 + (v-s)/2 + ... while positive)
// covers the distance, or falls short of it by at most step / 2; held to 100000.
int SlideStartVelocity(int nDistance, int nStep);
// Returns the start velocity before the boost (percent) and the sign.
int StartSlide(SlideMotion& slide, int nFrom, int nTo, int nAxis, int nBoost);
// 1 when the slide is not running or the position is at its target; else moves the
// position one step and returns 0.
int StepSlide(SlideMotion& slide, int& nPosition);
