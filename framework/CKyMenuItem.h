#pragma once
// One entry of a menu, optionally carrying the submenu it opens (owned). Its parts sit in
// containers, numbered 0 to 5 within each; what the numbers mean is the basic look's. A
// release inside a pressed, enabled item chooses it (or opens its submenu); the release
// is deferred to the item's next paint, so its pressed look shows for one frame.

#include "framework/CKyControl.h"

class CKyMenu;

class CKyMenuItem : public CKyControl {
public:
    static constexpr int MAX_PRESS_CONTROL = 6;

    CKyMenuItem();
    ~CKyMenuItem() override;

    int OnRelease(int x, int y, bool bCancel) override;
    // A pen that leaves the pressed item ends the press without choosing.
    int OnMouseMove(int x, int y) override;

    // Numbers the part and appends it to the container. Always 0.
    int SetControl(CKyControl* pContainer, int nPart, CKyControl* pPart);
    CKyMenu* GetSubMenu() const { return m_pSubMenu; }
    bool HasSubMenu() const { return m_bHasSubMenu != 0; }
    bool HasMark() const { return m_bHasMark != 0; }
    // 0 normal; any other value makes a release do nothing.
    int GetItemState() const { return m_nItemState; }

protected:
    CKyMenu* m_pSubMenu { nullptr };
    uint8_t m_bHasSubMenu { 0 };
    uint8_t m_bHasMark { 0 };
    int m_nItemState { 0 };
};
