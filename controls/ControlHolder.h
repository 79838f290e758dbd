#pragma once
// The base of the small builder objects with which views make their parts (title bar,
// record button, rows): a counted object that owns the one control it created. A subclass
// overrides Create to build its own control (and whatever it holds); destroying the holder
// deletes the control and, with it, the control's children. A control destroyed by
// something else (its parent going first) leaves the holder empty, so whichever owner
// goes first, the control is deleted once. UI thread only.

#include "controls/Control.h"

class CControlHolder : public CRefCounted {
public:
    CControlHolder() = default;
    ~CControlHolder() override;

    // Creates the held control under the parent, drawn in its parent's paint pass: by
    // default a nine-image button (CtlAdvButton).
    virtual void Create(CControl* pParent);

    CControl* GetControl() const { return m_pControl; }

protected:
    // A subclass's Create hands over what it made; a control held before is deleted.
    void SetControl(CControl* pControl);

private:
    static void ControlDestroyed(CDelegate* pDelegate, void* pTarget);

    CControl* m_pControl { nullptr };
    // On the held control's destroy signal.
    CDelegate m_controlDestroyed { this, 0, &ControlDestroyed };
};
