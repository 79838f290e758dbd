#pragma once
// A label that cycles through pictures on the 100 ms tick: the busy indicator, the wait
// animation of the searching view and the server-message view's animation. Each frame
// stays interval + 1 ticks and is scaled into the control keeping its aspect; the first
// shows interval + 1 ticks after the start, and a single frame never shows. The frame and
// the count are kept while hidden. Show it through CtlAnimation::Show, which subscribes it
// to the tick again (hiding, by any means, unsubscribes it). UI thread only.

#include "controls/CtlLabel.h"

#include <vector>

class CtlAnimation : public CtlLabel {
public:
    CtlAnimation() = default;
    ~CtlAnimation() override;

    // Subscribed to the tick from the start.
    static CtlAnimation* Create(CControl* pParent);
    void SetInterval(int32_t nTicks) { m_nInterval = nTicks; }
    // The picture at its natural size joins the cycle; nothing is shown by it.
    void AddFrame(int32_t nImageId);
    void Show(bool bShown);

    int32_t GetInterval() const { return m_nInterval; }
    // -1 before the first change.
    int32_t GetCurrentFrame() const { return m_nCurrentFrame; }
    int32_t GetTickCount() const { return m_nTickCount; }
    size_t GetFrameCount() const { return m_frames.size(); }
    CBitmap* GetFrame(size_t nIndex) const { return m_frames[nIndex].Get(); }

protected:
    void OnTick() override;

private:
    int32_t m_nInterval { 10 };
    int32_t m_nCurrentFrame { -1 };
    int32_t m_nTickCount { 0 };
    std::vector<CRefPtr<CBitmap>> m_frames;
};
