/*
 * Implements a dialog that is created hidden and later shown by its owner, with soft keys and a
 * tap action supplied from outside. Build must run before the layout root is used, as it creates
 * it. Resizing lays out the content and prepares the stretched backdrop, which Draw paints only
 * while it is switched on; soft key changes are stored here and announced to the application
 * services.
 */
#include "screens/PopupDialog.h"

#include "controls/AppUi.h"
#include "controls/ThemeColours.h"
#include "layouts/ScreenLayouts.h"
#include "screens/OptionMenuDialog.h"
#include "shell/AppServices.h"
#include "shell/Resources.h"

#include <memory>

CPopupDialog::CPopupDialog()
{
    SetLayoutElementId(ROOT_LAYOUT_POPUP_DIALOG);
    SetClosesMainMenu(false);
    SetCounted(false);
}

CPopupDialog::~CPopupDialog()
{
    BeginDestroy();
    m_backdrop = nullptr;
}

CPopupDialog* CPopupDialog::Create()
{
    auto pPopup = std::make_unique<CPopupDialog>();
    pPopup->Build();
    return pPopup.release();
}

void CPopupDialog::Build()
{
    CControl::Create(GetAppUi(), nullptr, nullptr);
    SetBackgroundColors(GetDialogFillColour(), GetDialogOutlineColour());
    m_pLayoutRoot = CreateLayoutRoot();
    SetDefaultBackground();
    // Hiding comes before Open so that the popup does not enter the band visible.
    Show(false);
    Open();
}

void CPopupDialog::SetShowBackdrop(bool bShow)
{
    uint8_t const bNew = bShow ? 1 : 0;
    if (bNew == m_bShowBackdrop)
        return;
    m_bShowBackdrop = bNew;
    Invalidate();
}

void CPopupDialog::SetRightSoftKey(const std::u16string& label, const CDelegate& action)
{
    m_strRightLabel = label;
    m_rightAction = action;
    // Without the application services the label and action are still stored, and the getters
    // return them when asked.
    if (CAppServices* pServices = GetAppServices())
        pServices->UpdateDialogSoftKeys(this);
}

void CPopupDialog::SetLeftSoftKey(const std::u16string& label, const CDelegate& action)
{
    m_strLeftLabel = label;
    m_leftAction = action;
    if (CAppServices* pServices = GetAppServices())
        pServices->UpdateDialogSoftKeys(this);
}

void CPopupDialog::OnLeftSoftKey()
{
    // A copy is invoked because the action may replace this soft key's delegate or delete the
    // popup while it runs.
    CDelegate action = m_leftAction;
    action.Invoke();
}

void CPopupDialog::OnRightSoftKey()
{
    CDelegate action = m_rightAction;
    action.Invoke();
}

bool CPopupDialog::OnInput(const InputEvent* pEvent)
{
    if (pEvent->m_nCode != INPUT_PEN)
        return false;
    if (CtlLabel::TrackPen(m_pen, pEvent, GetClientRect()) == 2) {
        if (IsOptionMenu()) {
            if (CAppServices* pServices = GetAppServices())
                if (COptionMenuDialog* pMenu = pServices->GetMainMenu())
                    pMenu->Hide();
        } else if (m_bCloseOnTap) {
            SetShown(false);
        }
    }
    // Pen events are consumed even when the tap closes nothing, so they do not pass on as
    // unhandled.
    return true;
}

void CPopupDialog::Draw(CGraphics* pGraphics, const RECT& rc, const RECT& rcClip)
{
    CModalDialog::Draw(pGraphics, rc, rcClip);
    if (m_backdrop && m_bShowBackdrop)
        DrawImage(pGraphics, m_backdrop.Get(), rc.left, rc.top, RECT {});
}

void CPopupDialog::OnResize(const RECT& rcNew, const RECT& rcOld)
{
    CtlPanel::OnResize(rcNew, rcOld);
    if (m_pLayoutRoot) {
        ResetLayoutConditions(m_pLayoutRoot.Get());
        ApplyInnerLayout(this, m_pLayoutRoot.Get());
    }
    // A move without a change of size keeps the bitmap, and an empty size keeps the previous one.
    // The picture is decoded again for each new size, so stretching never starts from an already
    // stretched copy. It is made even while the backdrop is off, which lets SetShowBackdrop merely
    // repaint.
    if (RectSizeDiffers(rcNew, rcOld) && RectWidth(rcNew) > 0 && RectHeight(rcNew) > 0) {
        CRefPtr<CBitmap> decoded = GetResourceImage(BACKDROP_IMAGE, SCALE_NATURAL, RECT {});
        m_backdrop = StretchImage(decoded.Get(), RECT { 0, 0, RectWidth(rcNew), RectHeight(rcNew) }, 0).Get();
    }
}
