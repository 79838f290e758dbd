#pragma once
// The rows of the detail views that show a text and an icon on a CIconButton: the preview
// row, the link rows, and the further rows the detail views build with the same members.
// The icon has three pictures: normal, pressed (while the button shows its pressed look)
// and disabled. UI thread only.

#include "controls/ControlHolder.h"
#include "controls/CtlLabel.h"
#include "screens/IconButton.h"

class CIconRowHolder : public CControlHolder {
public:
    CIconButton* GetButton() const { return static_cast<CIconButton*>(GetControl()); }
    CtlLabel* GetText() const { return m_pText; }
    CtlLabel* GetIcon() const { return m_pIcon; }
    int32_t GetNormalIcon() const { return m_nNormalIcon; }
    int32_t GetPressedIcon() const { return m_nPressedIcon; }
    int32_t GetDisabledIcon() const { return m_nDisabledIcon; }

    // Keeps the three ids, shows the normal icon and follows the button's pressed look:
    // the pressed icon while it lasts (when the pen lies on the icon, or anywhere on a row
    // that is pressed anywhere), the normal one after.
    void SetIconImages(int32_t nNormal, int32_t nPressed, int32_t nDisabled);
    // Enabled: the theme's text colour and the normal icon; disabled: the disabled text
    // colour and the disabled icon, and the button takes no input.
    void SetEnabled(bool bEnabled);

protected:
    // The row's button under the parent, drawn in its parent's pass, with the details
    // rows' skin (a one-pixel top edge 274 over every set; the centre nothing, 237 or 240
    // focused, 238 or 241 pressed) on LayoutDetailsRowSkin.
    CIconButton* CreateRowButton(CControl* pParent);
    // The icon label under the button at content element 10.
    void CreateIcon();
    // The icon's picture; -1 shows nothing.
    void ShowIcon(int32_t nImageId);

    CtlLabel* m_pText { nullptr };
    CtlLabel* m_pIcon { nullptr };
    int32_t m_nNormalIcon { -1 };
    int32_t m_nPressedIcon { -1 };
    int32_t m_nDisabledIcon { -1 };
    uint8_t m_bPressedAnywhere { 1 };

private:
    static void OnPressed(CDelegate* pDelegate, void* pTarget);
    static void OnReleased(CDelegate* pDelegate, void* pTarget);
};
