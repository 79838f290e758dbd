/*
 * Turns touches and scroll requests into a vertical offset that StepGesture advances frame by
 * frame. Press records the grab point and the rectangles, Move drags the offset and keeps two
 * earlier points, and Release derives a velocity from them and sets the motion bit.
 * ScrollGestureTo feeds the same stepping with a start velocity and a target. The limit comes from
 * the viewport and content rectangles, so both must be current before a step.
 */
#include "framework/CKyGesture.h"

#include "framework/KyDevice.h"
#include "framework/SlideMotion.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/windows/window.h"

#include <cstdlib>

namespace {

// The tap radius, 20 pixels at 192 dots per inch of the screen's vertical density, read
// once; 0 without a screen context.
int TapRadius()
{
    static int const nRadius = [] {
        int dv = -1;
        if (HDC hdc = GetDC(nullptr)) {
            dv = GetDeviceCaps(hdc, LOGPIXELSY);
            ReleaseDC(nullptr, hdc);
        }
        // Adding 96 rounds to nearest: 96 dots per inch give 10. Without a context dv stays -1,
        // and 76 / 192 is 0.
        return (20 * dv + 96) / 192;
    }();
    return nRadius;
}

// Moves the speed toward zero without crossing it: with friction 5, 12 becomes 7, 2, then 0.
int ApplyFriction(int v, int f) { return v >= f ? v - f : v <= -f ? v + f : 0; }

} // namespace

void CKyGesture::Widen(int x, int y)
{
    if (x > m_nMaxX)
        m_nMaxX = x;
    if (x < m_nMinX)
        m_nMinX = x;
    if (y > m_nMaxY)
        m_nMaxY = y;
    if (y < m_nMinY)
        m_nMinY = y;
}

void CKyGesture::Stop() { m_nMotion &= ~1; }

int CKyGesture::ResetExtremes()
{
    // Reversed bounds, so that the first Widen of a touch sets both ends of each range.
    m_nMaxX = -10000;
    m_nMinX = 10000;
    m_nMaxY = -10000;
    m_nMinY = 10000;
    return 0;
}

void CKyGesture::Press(int nViewLeft, int nViewTop, int nViewRight, int nViewBottom, int nContentLeft,
    int nContentTop, int nContentRight, int nContentBottom, int x, int y)
{
    m_nGrabOffset = y - m_offset.y;
    m_rcViewport = { nViewLeft, nViewTop, nViewRight, nViewBottom };
    m_rcContent = { nContentLeft, nContentTop, nContentRight, nContentBottom };
    m_ptPress = m_ptLast = { x, y };
    m_sampleA = m_sampleB = Sample {};
    m_nLastTime = GetTickCount();
    // Stop leaves m_nVelocity alone; the speed kept here lets Release tell a touch that halted a
    // fast scroll from a tap.
    m_nPressVelocity = m_nVelocity;
    Widen(x, y);
    m_bDragPending = 1;
    // A flick in flight stops where it is.
    Stop();
}

void CKyGesture::Move(int x, int y)
{
    Sample const last { true, m_nLastTime, m_ptLast.x, m_ptLast.y };
    if (!m_sampleA.m_bTaken) {
        m_sampleA = last;
    } else if (!m_sampleB.m_bTaken) {
        m_sampleB = last;
    } else {
        // The two samples slide along, so that A lies two moves behind the latest point and the
        // release speed reflects the end of the drag.
        m_sampleA = m_sampleB;
        m_sampleB = last;
    }
    if (!m_bDragPending || std::abs(std::abs(m_ptLast.y) - std::abs(y)) >= 30) {
        m_ptLast = { x, y };
        m_nLastTime = GetTickCount();
        int const d = y - m_nGrabOffset;
        int const lim = GetLimit();
        // The branch depends on the offset before this move. Pressing at 400 with offset 0 and
        // moving to 460 gives d 60 and offset 18. Past the bottom only the excess is damped: limit
        // -500 and d -560 give -518.
        if (m_offset.y >= 0) {
            m_offset.y = d * 3 / 10;
        } else if (m_offset.y > lim) {
            m_offset.y = d;
        } else if (m_rcContent.bottom - m_rcContent.top > m_rcViewport.bottom - m_rcViewport.top) {
            m_offset.y = lim + (d - lim) * 3 / 10;
        } else {
            m_offset.y = d * 3 / 10;
        }
        m_bDragPending = 0;
    }
    Widen(x, y);
}

int CKyGesture::Release(int x, int y)
{
    Widen(x, y);
    m_bSpringBack = 0;
    if (!m_sampleA.m_bTaken) {
        // No move since the press: nothing to take a speed from.
        m_nVelocity = 0;
    } else {
        int64_t elapsed = int64_t(m_nLastTime) - m_sampleA.m_nTime;
        int64_t const distance = int64_t(m_ptLast.y) - m_sampleA.m_nY;
        // Too little evidence for a flick: 40 pixels in 50 ms would give 2400, but with 3000 ms
        // added the result is 39.
        if ((!m_sampleB.m_bTaken || m_sampleB.m_nY == 0 || m_sampleB.m_nY == m_ptLast.y) && elapsed < 100)
            elapsed += 3000;
        int64_t v = elapsed > 0 ? distance * 3000 / elapsed : distance;
        // A speed against the overall direction of the touch is dropped, so a small backward
        // twitch at the end does not reverse the scroll.
        if (m_ptPress.y > m_ptLast.y && v > 0)
            v = 0;
        if (m_ptPress.y < m_ptLast.y && v < 0)
            v = 0;
        m_nVelocity = static_cast<int>(v > 500 ? 500 : v < -500 ? -500 : v);
    }
    m_sampleA = m_sampleB = Sample {};
    m_ptLast = {};
    // Set for taps as well, so that StepGesture can still spring back content left beyond an end.
    m_nMotion |= 1;
    int nTap = 0;
    if (m_nMaxY - m_nMinY <= TapRadius() && std::abs(m_nPressVelocity) <= 10 && std::abs(m_nVelocity) <= 10) {
        m_nVelocity = 0;
        m_nPressVelocity = 0;
        nTap = 1;
    }
    ResetExtremes();
    return nTap;
}

POINT CKyGesture::StepGesture(POINT* pOffset)
{
    if (IsMoving()) {
        int const f = m_nFriction;
        int const lim = GetLimit();
        m_offset.y += m_nVelocity / 2;
        int v = ApplyFriction(m_nVelocity, f);
        if (m_bBounce) {
            if (m_offset.y > 0) {
                if (!m_bSpringBack) {
                    v -= m_offset.y / 10;
                    // A zero here would meet the stop test below and leave the content resting
                    // beyond the end.
                    if (v == 0)
                        v = -1;
                    if (v < 0) {
                        m_bSpringBack = 1;
                        PlayTouchVibration(u"windows\\listEnd.ivt");
                    }
                } else {
                    v = -(m_offset.y / 2);
                    // The offset moves by half the speed, truncated, so 2 is the least that still
                    // moves it a pixel a frame.
                    if (v > -2)
                        v = -2;
                }
            } else if (m_offset.y < 0 && m_offset.y < lim) {
                // A positive limit means the content ends above the viewport's bottom, and its
                // rest position is then 0 instead of the limit.
                int const over = lim > 0 ? -m_offset.y : lim - m_offset.y;
                if (!m_bSpringBack) {
                    v += over / 10;
                    if (v == 0)
                        v = 1;
                    if (v > 0) {
                        m_bSpringBack = 1;
                        PlayTouchVibration(u"windows\\listEnd.ivt");
                    }
                } else {
                    v = over / 2;
                    if (v < 2)
                        v = 2;
                }
            }
        }
        if (v == 0) {
            m_bSpringBack = 0;
            Stop();
        }
        m_nVelocity = v;
        // Truncated steps rarely land exactly on the target; within 8 pixels, at friction 5, the
        // offset snaps to it.
        if (m_bTargetActive && std::abs(m_offset.y - m_nTarget) <= f + 3) {
            m_offset.y = m_nTarget;
            m_nVelocity = 0;
            if (0 <= m_nTarget && m_nTarget <= lim)
                Stop();
            m_bTargetActive = 0;
        }
    }
    if (pOffset)
        *pOffset = m_offset;
    return m_offset;
}

int CKyGesture::ScrollGestureTo(int nTarget, bool bClamp, bool bAtOnce)
{
    int const lim = GetLimit();
    if (bClamp) {
        if (m_rcViewport.bottom > m_rcContent.bottom)
            nTarget = 0;
        else if (nTarget < lim)
            nTarget = lim;
    }
    int delta = nTarget - m_offset.y;
    if (delta == 0)
        return 1;
    if (bAtOnce) {
        m_offset.y = nTarget;
        m_nMotion |= 1;
        return 0;
    }
    m_nTarget = nTarget;
    m_bTargetActive = 1;
    // Long ways are shortened to their last 1000 pixels: from 0 to -3000 the offset jumps to -2000
    // and slides from there.
    if (delta > 1000 || delta < -1000) {
        m_offset.y = delta > 0 ? nTarget - 1000 : nTarget + 1000;
        delta = delta > 0 ? 1000 : -1000;
    }
    int const v = SlideStartVelocity(delta > 0 ? delta : -delta, m_nFriction);
    m_nVelocity = delta > 0 ? v : -v;
    m_nMotion |= 1;
    return 0;
}

POINT CKyGesture::GetOffset(POINT* pOffset) const
{
    if (pOffset)
        *pOffset = m_offset;
    return m_offset;
}

void CKyGesture::SetContentRect(int nLeft, int nTop, int nRight, int nBottom)
{
    // Leaves the motion bit as it is, unlike SetViewport; an offset at rest is not checked against
    // the new limit until something sets the content moving.
    m_rcContent = { nLeft, nTop, nRight, nBottom };
}

void CKyGesture::SetViewport(int nLeft, int nTop, int nRight, int nBottom)
{
    m_rcViewport = { nLeft, nTop, nRight, nBottom };
    m_nMotion |= 1;
}
