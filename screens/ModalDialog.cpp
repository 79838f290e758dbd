/*
 * Opens a dialog on the application's dialog layer, binds it to its layout element and paints it
 * plain or framed. Derived classes set the flags before they call Open, which reads them to decide
 * about the main menu and the blocking count. A framed Draw calls FetchFrame before placing
 * anything, because that call also refreshes the corner size the fill and the pieces are placed
 * by. The destructor takes back the count and the layer.
 */
#include "screens/ModalDialog.h"

#include "controls/AppUi.h"
#include "controls/DeviceServices.h"
#include "controls/ThemeColours.h"
#include "layouts/ScreenLayouts.h"
#include "screens/OptionMenuDialog.h"
#include "shell/AppServices.h"
#include "shell/Resources.h"

CModalDialog::CModalDialog()
{
    // A dialog takes input for its children from the start.
    InitEnabled();
}

CModalDialog::~CModalDialog()
{
    BeginDestroy();
    m_relayout.Clear();
    for (CRefPtr<CBitmap>& piece : m_frame)
        piece = nullptr;
    if (CAppServices* pServices = GetAppServices()) {
        // m_bBlocking decides here, not m_bCounted: a dialog that never reached Open, or left the
        // main menu alone, did not raise the count and must not lower it.
        if (m_bBlocking) {
            m_bBlocking = 0;
            pServices->LowerDialogBlock();
        }
        pServices->CloseDialogLayer(GetFocusLayer());
    }
}

void CModalDialog::RelayoutThunk(CDelegate*, void* pTarget) { static_cast<CModalDialog*>(pTarget)->BindToLayout(); }

void CModalDialog::Open()
{
    CAppServices* pServices = GetAppServices();
    if (!pServices)
        return;
    if (m_bClosesMainMenu) {
        if (COptionMenuDialog* pMenu = pServices->GetMainMenu())
            pMenu->Close();
        // m_bCounted matters only for a dialog that closes the main menu; the others never raise
        // the count.
        if (m_bCounted) {
            m_bBlocking = 1;
            pServices->RaiseDialogBlock();
        }
    }
    pServices->OpenDialogLayer(this, m_nLayoutElementId);
    KeepDeviceAwake();
}

void CModalDialog::BindToLayout()
{
    CLayoutNode* pRoot = GetRootLayout();
    CLayoutNode* pElement = pRoot ? FindLayoutElement(pRoot, m_nLayoutElementId, -1) : nullptr;
    CControl::BindLayout(pElement);
    Assert(GetLayout() != nullptr, u"VirekoModalDialogs", 90);
}

void CModalDialog::SetShown(bool bShown)
{
    Show(bShown);
    if (bShown)
        BringToFront();
    Invalidate();
}

void CModalDialog::FetchFrame(int32_t nWidth, int32_t nHeight)
{
    CLayoutNode* pRoot = GetRootLayout();
    CLayoutNode* pCorner = pRoot ? FindLayoutElement(pRoot, ROOT_LAYOUT_DIALOG_CORNER, -1) : nullptr;
    // The corner stays 0 by 0 until its element is solved. No piece has an area then, so none is
    // fetched; once it is solved, the changed corner size makes the next paint fetch them all.
    RECT rcCorner {};
    if (pCorner && IsLayoutSolved(pCorner))
        rcCorner = RECT { 0, 0, GetLayoutWidth(pCorner), GetLayoutHeight(pCorner) };
    // The pieces were made for the first size only; after a rotation or a band that grew
    // they would be drawn at the old sizes.
    if (m_bFramePainted && m_frameArea.cx == nWidth && m_frameArea.cy == nHeight && !RectSizeDiffers(m_rcCorner, rcCorner))
        return;
    m_rcCorner = rcCorner;
    int32_t const w = RectWidth(rcCorner);
    int32_t const h = RectHeight(rcCorner);
    // A 300 by 200 dialog with 20 by 16 corners gets horizontal edges of 260 by 16 and vertical
    // ones of 20 by 168. A dialog smaller than two corners gives a negative length, and fetch
    // leaves that edge empty.
    m_horizontalEdge = SIZE { nWidth - 2 * w, h };
    m_verticalEdge = SIZE { w, nHeight - 2 * h };
    m_frameArea = SIZE { nWidth, nHeight };
    int32_t const nFirst = GetThemeIndex() == 1 ? FRAME_FIRST_IMAGE_THEME_1 : FRAME_FIRST_IMAGE_THEME_0;
    auto fetch = [&](int32_t nPiece, int32_t cx, int32_t cy) {
        m_frame[nPiece] = nullptr;
        if (cx > 0 && cy > 0)
            m_frame[nPiece] = GetResourceImage(nFirst + nPiece, 0, RECT { 0, 0, cx, cy });
    };
    for (int32_t nPiece : { EFrameTopLeft, EFrameTopRight, EFrameBottomLeft, EFrameBottomRight })
        fetch(nPiece, w, h);
    fetch(EFrameTop, m_horizontalEdge.cx, m_horizontalEdge.cy);
    fetch(EFrameBottom, m_horizontalEdge.cx, m_horizontalEdge.cy);
    fetch(EFrameLeft, m_verticalEdge.cx, m_verticalEdge.cy);
    fetch(EFrameRight, m_verticalEdge.cx, m_verticalEdge.cy);
    // The feedback plays once per dialog, at its first framed paint; fetching again after a resize
    // is silent.
    if (!m_bFramePainted) {
        m_bFramePainted = 1;
        PlayFeedback(FRAME_FEEDBACK);
    }
}

void CModalDialog::Draw(CGraphics* pGraphics, const RECT& rc, const RECT& rcClip)
{
    if (RectWidth(rc) <= 0 || RectHeight(rc) <= 0)
        return;
    if (m_bPlainBackground) {
        CtlPanel::Draw(pGraphics, rc, rcClip);
        return;
    }
    DrawParentBackground(pGraphics, rc, rcClip);
    FetchFrame(RectWidth(rc), RectHeight(rc));
    int32_t const w = RectWidth(m_rcCorner);
    int32_t const h = RectHeight(m_rcCorner);
    uint32_t const nFill = GetDialogFillColour();
    pGraphics->SetFillColor(nFill, COLOR_MODE_SET);
    pGraphics->SetLineColor(nFill, COLOR_MODE_SET);
    pGraphics->DrawRectangle(RECT { rc.left + w, rc.top + h, rc.right - w, rc.bottom - h });
    // The positions keep the order of TFramePiece, since one index picks both the piece and its
    // place.
    const POINT at[FRAME_PIECE_COUNT] = {
        { rc.left, rc.top },          { rc.left + w, rc.top },     { rc.right - w, rc.top },
        { rc.left, rc.top + h },      { rc.right - w, rc.top + h }, { rc.left, rc.bottom - h },
        { rc.left + w, rc.bottom - h }, { rc.right - w, rc.bottom - h },
    };
    for (int32_t nPiece = 0; nPiece < FRAME_PIECE_COUNT; ++nPiece) {
        CBitmap* pPiece = m_frame[nPiece].Get();
        if (pPiece)
            DrawImage(pGraphics, pPiece, at[nPiece].x, at[nPiece].y, RECT {});
    }
}
