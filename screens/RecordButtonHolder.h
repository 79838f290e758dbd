#pragma once
// The record button of the home view: the mode's icon, a caption and, while recording, two
// text lines in place of the caption, on a skin that turns red while recording. The
// caption's font size is the height of the content tree's #234 (12 until it is solved).

#include "controls/ControlHolder.h"
#include "controls/CtlAdvButton.h"
#include "controls/CtlLabel.h"

class CRecordButtonHolder : public CControlHolder {
public:
    void Create(CControl* pParent) override;

    // Set: the two text lines shown, the caption hidden, the recording skin (256 to 264 in
    // every set). Clear: the reverse and the normal skin (265 to 273 focused and normal,
    // 247 to 255 pressed).
    void SetRecording(bool bRecording);

    CtlAdvButton* GetButton() const { return static_cast<CtlAdvButton*>(GetControl()); }
    CtlLabel* GetIcon() const { return m_pIcon; }
    CtlLabel* GetCaption() const { return m_pCaption; }
    CtlLabel* GetSecondText() const { return m_pSecondText; }
    CtlLabel* GetThirdText() const { return m_pThirdText; }

private:
    static void CaptionFontSize(CDelegate* pDelegate, void* pTarget);
    void ApplyLook(bool bRecording);

    CtlLabel* m_pIcon { nullptr };
    CtlLabel* m_pCaption { nullptr };
    CtlLabel* m_pSecondText { nullptr };
    CtlLabel* m_pThirdText { nullptr };
};
