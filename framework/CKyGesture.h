#pragma once
// The kinetic scroll of a panel: the content follows the finger once it is 30 pixels from
// the press, moves 3 for 10 of the finger beyond either end, flies on after a flick with a
// friction of 5 a frame, brakes by a tenth of the overshoot once past an end, vibrates once
// when it turns back, and springs back. A touch that barely moved and ends slowly is a tap.
// The offset is vertical only (x stays 0): 0 with the content's top at the viewport's top,
// negative when scrolled down, at least lim = viewport bottom - content bottom at rest.
// Time stamps come from the millisecond tick count (the test clock in tests). Integer
// arithmetic throughout, every division truncating toward zero; one step a frame.

#include "platform/core/types.h"
#include "platform/core/wintypes.h"

class CKyGesture {
public:
    CKyGesture() = default;
    virtual ~CKyGesture() = default;

    virtual void Press(int nViewLeft, int nViewTop, int nViewRight, int nViewBottom, int nContentLeft,
        int nContentTop, int nContentRight, int nContentBottom, int x, int y);
    // 1 when the touch was a tap.
    virtual int Release(int x, int y);
    virtual void Move(int x, int y);
    virtual int ResetExtremes();

    // One frame of motion; the offset.
    POINT StepGesture(POINT* pOffset);
    // 1 when the target is the offset already (nothing done), else 0.
    int ScrollGestureTo(int nTarget, bool bClamp, bool bAtOnce);
    POINT GetOffset(POINT* pOffset) const;
    void SetContentRect(int nLeft, int nTop, int nRight, int nBottom);
    // Also lets the next frame settle the offset against the new limits.
    void SetViewport(int nLeft, int nTop, int nRight, int nBottom);
    bool IsMoving() const { return (m_nMotion & 1) != 0; }
    void Resume() { m_nMotion |= 1; }
    void SetBounce(bool bBounce) { m_bBounce = bBounce ? 1 : 0; }

    int GetVelocity() const { return m_nVelocity; }
    int GetLimit() const { return m_rcViewport.bottom - m_rcContent.bottom; }

private:
    struct Sample {
        bool m_bTaken { false };
        DWORD m_nTime { 0 };
        int m_nX { 0 };
        int m_nY { 0 };
    };

    void Widen(int x, int y);
    void Stop();

    int m_nGrabOffset { 0 };
    POINT m_ptPress {};
    POINT m_ptLast {};
    DWORD m_nLastTime { 0 };
    int m_nMotion { 1 };
    RECT m_rcContent {};
    RECT m_rcViewport {};
    POINT m_offset {};
    int m_nMaxX { -10000 };
    int m_nMinX { 10000 };
    int m_nMaxY { -10000 };
    int m_nMinY { 10000 };
    Sample m_sampleA;
    Sample m_sampleB;
    int m_nVelocity { 0 };
    int m_nPressVelocity { 0 };
    int m_nFriction { 5 };
    int m_bSpringBack { 0 };
    int m_bBounce { 1 };
    int m_bDragPending { 0 };
    int m_nTarget { 0 };
    int m_bTargetActive { 0 };
};
