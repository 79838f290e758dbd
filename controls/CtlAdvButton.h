#pragma once
// The toolkit's composite button: the push button's nine-part skin with its three sets,
// but instead of fixed texts any child controls its owner makes under it and places by
// element id in a content tree. It keeps two trees: the skin tree, whose #7 gives the
// corner size (LayoutButtonContent with nothing in it until SkinLayoutHook replaces it),
// and the content tree (GetContentLayout, empty until the owner runs a content builder on
// it). AddChild registers a child under a content element id; the child is bound to that
// element, and both trees are solved, whenever the button is resized (and by LayOut).
// The button owns and deletes the children it registered.
//
// Clicks and feedback as the push button: it clicks on a tap released inside and on
// Enter released while focused, plays its press kind (1) when the pressed look begins and
// its release kind (3) on release. It accepts input and so starts enabled; a disabled one
// ignores every event. The list rows, choice rows, record button, title bar, dialog
// buttons and detail rows are all nine-image buttons. UI thread only.

#include "controls/SkinnedButton.h"
#include "shell/LayoutEdit.h"

#include <map>

class CtlAdvButton : public TSkinnedButton<CtlAdvButton> {
public:
    // The assertions of the part setters (123 to 195 in steps of 9) and of the corner size.
    static constexpr const WCHAR* SKIN_SOURCE = u"CtlAdvButton";
    static constexpr int32_t SKIN_PART_LINE = 123;
    static constexpr int32_t CORNER_LINE = 204;
    static constexpr bool ENTER_UP_REPAINTS = false;

    CtlAdvButton();
    ~CtlAdvButton() override;

    static CtlAdvButton* Create(CControl* pParent);
    // The window, no background, the default skin tree and an empty content tree.
    void Init(CControl* pParent);

    // The default skin tree again (LayoutButtonContent with nothing in it), laid out when
    // the button has a size.
    void ResetLayout();
    // Empties the skin tree and hands it out; finishing the edit needs #7 in it (assertion
    // CtlAdvButton 82), resets its conditions and lays the button out when it has a size.
    CLayoutEdit SkinLayoutHook();
    CLayoutNode* GetSkinLayout() const { return m_skinLayout.Get(); }
    // The owner's tree; its elements take the children by id.
    CLayoutNode* GetContentLayout() const { return m_contentLayout.Get(); }
    // Solves both trees at the current rectangle and binds the children, as a resize does
    // (for an owner that changed a condition of the content tree).
    void LayOut();

    // The child must be the button's own (assertion CtlAdvButton 582). With id -1 nothing
    // happens; otherwise the child leaves any earlier id, takes this one from whichever
    // child had it, and is drawn in the button's paint pass. It is bound at the next layout.
    void AddChild(CControl* pChild, int32_t nElementId);
    // The child registered under the id, or none.
    CControl* GetChild(int32_t nElementId) const;
    const std::map<int32_t, CControl*>& GetChildren() const { return m_children; }

    // Callbacks run as Invoke().
    void SetFocusGainedHandler(const CDelegate& handler);
    void SetFocusLostHandler(const CDelegate& handler);

    void OnFocus(bool bGained, CControl* pPrevious, CControl* pNew) override;
    // A registered child that leaves the button also leaves the map.
    void OnChildRemoved(CControl* pChild) override;

private:
    friend class TSkinnedButton<CtlAdvButton>;

    static void FinishSkinLayout(CDelegate* pDelegate, void* pTarget);
    // The pressed look under the pen, with the press feedback when it begins; the resting
    // look elsewhere.
    void ShowPenLook(bool bInside);

    CRefPtr<CLayoutNode> m_skinLayout;
    CRefPtr<CLayoutNode> m_contentLayout;
    CDelegate m_focusGainedHandler;
    CDelegate m_focusLostHandler;
    std::map<int32_t, CControl*> m_children;
};

// Skin presets of the nine-image button (the theme is the application's skin variant).
// The track list's rows: focused 10 to 18, normal 19 to 27, pressed 28 to 36.
void ApplyRowButtonSkin(CtlAdvButton* pButton);
// The centre of a focused row in every list (the track lists, the detail pages' rows, the
// choice lists) by theme: a picture of its own under both image variants, so that the
// focus shows. (237 and 240 show, while the image variant is 0, the choice rows' normal
// centre and nothing at all.)
constexpr int32_t FOCUSED_ROW_CENTRE_THEME0 = 243;
constexpr int32_t FOCUSED_ROW_CENTRE_THEME1 = 244;
// The rows that the track list fills: every part 0 but the bottom edge 274; the focused
// centre (above) and the pressed centre 238 or 241 by theme (with another theme the
// focused centre stays 0 and the pressed centre as it was).
void ApplyListRowSkin(CtlAdvButton* pButton);
