#pragma once
// The preview row of the recording and track details: the row's text (and, in the
// two-line form, a second line), the play icon on the right and the preview's progress bar
// (hidden until a preview plays). Pressing the row anywhere shows the pressed icon.

#include "controls/CtlScrollBar.h"
#include "screens/IconRowHolder.h"

class CPreviewRowHolder : public CIconRowHolder {
public:
    // bTwoLines: the two-line form (both lines sized by their height), else one line of
    // the holder font size.
    void Build(CControl* pParent, bool bTwoLines);

    CtlLabel* GetSecondText() const { return m_pSecondText; }
    CtlScrollBar* GetProgressBar() const { return m_pProgress; }

private:
    CtlLabel* m_pSecondText { nullptr };
    CtlScrollBar* m_pProgress { nullptr };
};
