#pragma once
// An on-screen soft key of the application window (index 0 left, 1 right): picture 217
// stretched over the key with a text in the theme's text colour, sized to the key. A tap
// posts the application a release of key 257 (left) or 258 (right). Bound to its element
// of the root window tree (#4 or #5), it declares its text box #40 inside it and, after
// each layout, aligns its text by its own left edge (left at x = 0, right elsewhere) with
// #40's offsets as margins. UI thread only.

#include "controls/CtlLabel.h"

class CtlSoftKeyButton : public CtlLabel {
public:
    CtlSoftKeyButton() = default;
    ~CtlSoftKeyButton() override;

    static CtlSoftKeyButton* Create(CControl* pParent, int32_t nIndex);
    void Init(CControl* pParent, int32_t nIndex);
    void SetLabel(const std::u16string& text) { SetText(text); }

    int32_t GetIndex() const { return m_nIndex; }
    CBitmap* GetBackgroundPicture() const { return m_background.Get(); }

    void Draw(CGraphics* pGraphics, const RECT& rc, const RECT& rcClip) override;
    void OnResize(const RECT& rcNew, const RECT& rcOld) override;
    void LayoutContent(CLayoutNode* pElement) override;
    void OnLayout(CLayoutNode* pElement) override;

private:
    static void PostSoftKey(CDelegate* pDelegate, void* pTarget);

    int32_t m_nIndex { 0 };
    CRefPtr<CBitmap> m_background;
};
