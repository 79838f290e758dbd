#pragma once
// A full-view popup in the popup slot (52) of the dialog band: the view shows through it,
// with the backdrop picture 279 stretched over it when asked. It neither closes the main
// menu nor blocks the soft keys. The owner fills its layout root and shows and hides it
// (SetShown); it lives until the owner deletes it. A tap released on it hides the main
// menu's options popup (for the option menu) or, when told, the popup itself; keys go on
// to the parent. Its soft keys run the two actions it was given. UI thread only.

#include "controls/CtlLabel.h"
#include "screens/ModalDialog.h"
#include "shell/layout.h"

class CPopupDialog : public CModalDialog {
public:
    static constexpr int32_t BACKDROP_IMAGE = 279;

    CPopupDialog();
    ~CPopupDialog() override;

    // A new popup under the application window, hidden, opened in the band at element 52.
    static CPopupDialog* Create();

    void SetCloseOnTap(bool bClose) { m_bCloseOnTap = bClose ? 1 : 0; }
    void SetShowBackdrop(bool bShow);
    // The label and the action of the right soft key; the application reads them again.
    void SetRightSoftKey(const std::u16string& label, const CDelegate& action);
    void SetLeftSoftKey(const std::u16string& label, const CDelegate& action);

    CLayoutNode* GetLayoutRoot() const { return m_pLayoutRoot.Get(); }
    CBitmap* GetBackdrop() const { return m_backdrop.Get(); }
    bool ClosesOnTap() const { return m_bCloseOnTap != 0; }
    bool ShowsBackdrop() const { return m_bShowBackdrop != 0; }

    void OnLeftSoftKey() override;
    void OnRightSoftKey() override;
    void GetLeftSoftKeyLabel(std::u16string& label) override { label = m_strLeftLabel; }
    void GetRightSoftKeyLabel(std::u16string& label) override { label = m_strRightLabel; }

    bool OnInput(const InputEvent* pEvent) override;
    void Draw(CGraphics* pGraphics, const RECT& rc, const RECT& rcClip) override;
    void OnResize(const RECT& rcNew, const RECT& rcOld) override;

protected:
    // Building as a popup: the window under the application, the dialog colours, an empty
    // layout root, the parent's background; hidden, then opened at element 52.
    void Build();

private:
    PenTracking m_pen;
    CRefPtr<CLayoutNode> m_pLayoutRoot;
    CRefPtr<CBitmap> m_backdrop;
    CDelegate m_leftAction;
    CDelegate m_rightAction;
    std::u16string m_strLeftLabel;
    std::u16string m_strRightLabel;
    uint8_t m_bCloseOnTap { 0 };
    uint8_t m_bShowBackdrop { 0 };
};
