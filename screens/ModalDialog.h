#pragma once
// The base of the dialogs: a panel that the application places in its dialog band, at an
// element of its root layout (43 the modal slot, 52 the popup slot, 53 the option menu's),
// on a focus layer of its own above the view, with soft keys of its own. Drawn plain (as a
// panel) or in the eight-image frame of the message dialogs. Dialogs never block: they
// open at once and answer later through callbacks run from the deferred queue.
//
// Opening (Open, the last step of every dialog's construction) closes the main menu
// (unless the dialog is told not to), counts the dialog as blocking the soft keys when it
// counts, lets the application place it (OpenDialogLayer) and keeps the device awake.
// Destroying it lowers the count and drops its layer's soft keys again. On every new root
// layout the application invokes the relayout callback, which binds the dialog to its
// element again: a root without it is a panic (VirekoModalDialogs 90). UI thread only.

#include "controls/CtlPanel.h"
#include "shell/Bitmap.h"

#include <string>

class CModalDialog : public CtlPanel {
public:
    // The frame's pieces, in the order of their image ids.
    enum TFramePiece : int32_t {
        EFrameTopLeft = 0,
        EFrameTop,
        EFrameTopRight,
        EFrameLeft,
        EFrameRight,
        EFrameBottomLeft,
        EFrameBottom,
        EFrameBottomRight,
        FRAME_PIECE_COUNT,
    };
    static constexpr int32_t FRAME_FIRST_IMAGE_THEME_0 = 374;
    static constexpr int32_t FRAME_FIRST_IMAGE_THEME_1 = 382;
    static constexpr int32_t FRAME_FEEDBACK = 12;

    CModalDialog();
    ~CModalDialog() override;

    // The soft-key operations: nothing and empty labels by default.
    virtual void OnLeftSoftKey() { }
    virtual void OnRightSoftKey() { }
    virtual void GetLeftSoftKeyLabel(std::u16string& label) { label.clear(); }
    virtual void GetRightSoftKeyLabel(std::u16string& label) { label.clear(); }

    // Shows or hides it; showing brings it to the front of its siblings.
    void SetShown(bool bShown);
    // Binds it to its element of the application's current root layout; panics without one.
    void BindToLayout();
    // Connected by the application to its list of open dialogs.
    CDelegate& GetRelayoutCallback() { return m_relayout; }

    int32_t GetLayoutElementId() const { return m_nLayoutElementId; }
    bool ClosesMainMenu() const { return m_bClosesMainMenu != 0; }
    bool IsOptionMenu() const { return m_bIsOptionMenu != 0; }
    bool IsCounted() const { return m_bCounted != 0; }
    bool HasPlainBackground() const { return m_bPlainBackground != 0; }
    // The frame's pieces, none until the first framed paint.
    CBitmap* GetFramePiece(int32_t nPiece) const { return m_frame[nPiece].Get(); }
    const RECT& GetFrameCorner() const { return m_rcCorner; }

    // Nothing when the area is empty; plain: as a panel; else the parent's background, the
    // inner rectangle in the dialog fill colour and the eight pieces around it.
    void Draw(CGraphics* pGraphics, const RECT& rc, const RECT& rcClip) override;

protected:
    // The last step of a dialog's construction.
    void Open();
    void SetLayoutElementId(int32_t nId) { m_nLayoutElementId = nId; }
    void SetClosesMainMenu(bool b) { m_bClosesMainMenu = b ? 1 : 0; }
    void SetIsOptionMenu(bool b) { m_bIsOptionMenu = b ? 1 : 0; }
    void SetCounted(bool b) { m_bCounted = b ? 1 : 0; }
    void SetPlainBackground(bool b) { m_bPlainBackground = b ? 1 : 0; }

private:
    static void RelayoutThunk(CDelegate* pDelegate, void* pTarget);
    // The pieces for an area of that size, fetched again when it or the corner changes.
    void FetchFrame(int32_t nWidth, int32_t nHeight);

    CDelegate m_relayout { this, 0, &RelayoutThunk };
    RECT m_rcCorner {};
    SIZE m_horizontalEdge {};
    SIZE m_verticalEdge {};
    // The area the pieces were fetched for.
    SIZE m_frameArea {};
    CRefPtr<CBitmap> m_frame[FRAME_PIECE_COUNT];
    uint8_t m_bFramePainted { 0 };
    uint8_t m_bClosesMainMenu { 1 };
    uint8_t m_bIsOptionMenu { 0 };
    uint8_t m_bCounted { 1 };
    uint8_t m_bPlainBackground { 1 };
    // Counted in the application's blocking count since opening.
    uint8_t m_bBlocking { 0 };
    int32_t m_nLayoutElementId { 43 };
};
