/*
 * Counts ticks in OnTick and swaps the label's image when the count reaches the interval.
 */
#include "controls/CtlAnimation.h"

#include "shell/Resources.h"

#include <memory>

CtlAnimation::~CtlAnimation()
{
    BeginDestroy();
    UnsubscribeTick();
    m_frames.clear();
}

CtlAnimation* CtlAnimation::Create(CControl* pParent)
{
    auto pAnimation = std::make_unique<CtlAnimation>();
    pAnimation->Init(pParent);
    pAnimation->SubscribeTick();
    return pAnimation.release();
}

void CtlAnimation::AddFrame(int32_t nImageId) { m_frames.push_back(GetResourceImage(nImageId, SCALE_NATURAL, RECT {})); }

void CtlAnimation::Show(bool bShown)
{
    CControl::Show(bShown);
    if (bShown)
        SubscribeTick();
}

void CtlAnimation::OnTick()
{
    if (m_frames.size() < 2)
        return;
    // With the default interval 10, ten ticks raise the count from 0 to 10 and the eleventh
    // changes the picture.
    if (m_nTickCount >= m_nInterval) {
        ++m_nCurrentFrame;
        // The increment takes the initial -1 to frame 0; past the last frame the cycle wraps.
        if (m_nCurrentFrame < 0 || static_cast<size_t>(m_nCurrentFrame) >= m_frames.size())
            m_nCurrentFrame = 0;
        SetImage(m_frames[static_cast<size_t>(m_nCurrentFrame)].Get(), true);
        m_nTickCount = 0;
        return;
    }
    ++m_nTickCount;
}
