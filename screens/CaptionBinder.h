#pragma once
// The title bar that every view shows, built in one place: a skinned strip (picture 216
// stretched over it) holding the back button on the left, the title in the middle and a
// text button on the right that stays hidden until a view gives it an action. The view
// keeps the holder as a member, builds it once with BuildTitleBar before it binds its
// layout, and binds the bar (GetBar) to its element #114. The bar itself takes no input;
// the back and right buttons are enabled, linked to each other for the left and right
// keys, and react to the pen and keys. The back button runs the application's
// GoBackOrCancelSearch (shell/AppActions.h). UI thread only.

#include "controls/ControlHolder.h"
#include "controls/CtlAdvButton.h"
#include "controls/CtlButton.h"
#include "screens/BackButton.h"

class CCaptionBinder : public CControlHolder {
public:
    // The bar alone (a nine-image button that takes no input), drawn in its parent's pass.
    void Create(CControl* pParent) override;

    CtlAdvButton* GetBar() const { return static_cast<CtlAdvButton*>(GetControl()); }
    CBackButton* GetBackButton() const { return m_pBackButton; }
    CtlButton* GetRightButton() const { return m_pRightButton; }
    CtlLabel* GetTitle() const { return m_pTitle; }

private:
    friend void BuildTitleBar(CCaptionBinder* pHolder, CControl* pParent, int32_t nTitleId);
    friend void ShowTitleButton(CCaptionBinder* pHolder, const CDelegate& click);
    friend void FitTitleButton(CCaptionBinder* pHolder);

    CBackButton* m_pBackButton { nullptr };
    CtlButton* m_pRightButton { nullptr };
    CtlLabel* m_pTitle { nullptr };
    bool m_bRightButtonShown { false };
};

// Builds the bar under the parent with its back button (images by theme: 219, 219, 218 or
// 221, 222, 220; press feedback 10), the title of the string id (0: none; one line, left,
// its font its own height less 6 px of the 480 x 800 screen, scaled) and the hidden right
// button (the title skin, one line centred, bold, in the title's font, scrolling always
// when too wide). Content ids 60, 61 and 62 of LayoutTitleBar with condition 10 at 0.
void BuildTitleBar(CCaptionBinder* pHolder, CControl* pParent, int32_t nTitleId);
// Gives the right button its click callback and shows it (condition 10 at 1; the bar is
// laid out again when it has a size). There is no way back: the button stays shown.
void ShowTitleButton(CCaptionBinder* pHolder, const CDelegate& click);
// The right button's caption; the button is fitted to it.
void SetTitleButtonTextId(CCaptionBinder* pHolder, int32_t nStringId);
// A shown right button as wide as its caption needs where that is more than its share of
// the screen and leaves the title its text's width (else its share); then the bar is laid
// out. Runs at every new size of the bar, and when the button is shown or given a caption.
void FitTitleButton(CCaptionBinder* pHolder);
