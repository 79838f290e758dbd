/*
 * Reads the stored message out of the model once, while the page is being built, and turns the
 * user's acknowledgement into a way out. The forced flag and the link together decide which soft
 * keys are offered. The acknowledgement comes back through m_ackListener to OnAcknowledged, which
 * opens the link and then quits or goes back. Build subscribes and blocks the busy animation, and
 * OnHidden undoes both.
 */
#include "screens/ServerMessageView.h"

#include "controls/AppUi.h"
#include "controls/DeviceServices.h"
#include "controls/History.h"
#include "controls/ThemeColours.h"
#include "layouts/ScreenLayouts.h"
#include "screens/BuildOrDelete.h"
#include "screens/SoftKeyDefinitions.h"
#include "service/AppModel.h"
#include "shell/AppServices.h"

namespace {

// Returns a copy, so the caller holds no pointer into the model; a null pointer gives the
// fallback.
template <class T>
T ValueOr(const T* p, T fallback)
{
    return p ? *p : fallback;
}

} // namespace

CServerMessageView::~CServerMessageView()
{
    BeginDestroy();
    // The panel lies beside the view; nobody else deletes it.
    DeleteOwnedObject(m_pPanel);
}

CServerMessageView* CServerMessageView::Create(CControl* pParent)
{
    return BuildOrDelete(new CServerMessageView, [&](CServerMessageView& view) { view.Build(pParent); });
}

void CServerMessageView::Build(CControl* pParent)
{
    CControl::Create(pParent, nullptr, nullptr);
    InitEnabled();
    ClearBackground();
    BuildTitleBar(&m_titleBar, this, 0);

    m_pPanel = CtlPanel::Create(pParent);
    m_pPanel->SetBackgroundColor(GetBackgroundColour());

    m_pTitle = CtlLabel::Create(m_pPanel);
    m_pTitle->SetAlignment(TEXT_WRAP_CENTER);
    m_pTitle->SetText(ValueOr(GetMessageTitle(), std::u16string()));
    m_pTitle->SetTextColor(GetTextColour(), COLOR_MODE_SET);

    m_pText = CtlLabel::Create(m_pPanel);
    m_pText->SetAlignment(TEXT_WRAP_CENTER);
    m_pText->SetText(ValueOr(GetMessageText(), std::u16string()));
    m_pText->SetTextColor(GetTextColour(), COLOR_MODE_SET);

    // The application stores a message before it shows the page, so this is the only mode.
    m_bMessageMode = 1;
    m_pIcon = CtlLabel::Create(m_pPanel);
    m_pIcon->SetImageId(MESSAGE_ICON, true);
    // Read before the keys are chosen, because a forced message tests it: with a link the pair is
    // ESoftKeyOpen and ESoftKeyExit, without one ESoftKeyNone and ESoftKeyExit.
    m_link = ValueOr(GetMessageUrl(), std::u16string());
    if (ValueOr(GetMessageForcedFlag(), uint8_t { 0 }))
        SetSoftKeys(m_link.empty() ? ESoftKeyNone : ESoftKeyOpen, ESoftKeyExit);
    else
        SetSoftKeys(ESoftKeyBack, ESoftKeyMenu);
    m_ackListener.Subscribe();

    m_busyGuard.BlockBusy();
}

void CServerMessageView::BindLayout(CLayoutNode* pElement)
{
    LayoutMessageScreen(pElement);
    // The qualified name runs CControl's own BindLayout, passing over any override in the bar's
    // class.
    m_titleBar.GetBar()->CControl::BindLayout(FindLayoutElement(pElement, 209, -1));
    m_pPanel->BindLayout(FindLayoutElement(pElement, 210, -1));
    m_pTitle->BindLayout(FindLayoutElement(pElement, 211, -1));
    m_pText->BindLayout(FindLayoutElement(pElement, 212, -1));
    m_pIcon->BindLayout(FindLayoutElement(pElement, 214, -1));
}

void CServerMessageView::OnHidden()
{
    m_ackListener.Unsubscribe();
    m_busyGuard.UnblockBusy();
}

void CServerMessageView::OnResize(const RECT& rcNew, const RECT& rcOld)
{
    CAppView::OnResize(rcNew, rcOld);
    // A move that keeps the size stops here and leaves both fonts as they are.
    if (!RectSizeDiffers(rcNew, rcOld))
        return;
    int32_t const nSize = GetFontSize(2);
    m_pTitle->SetFont({ nSize, 1, 0, 0 });
    m_pText->SetFont({ nSize, 0, 0, 0 });
}

void CServerMessageView::OnAcknowledged(void* pPayload)
{
    // A null payload counts as 0, so it leads back to the previous view and does not end the
    // program.
    uint8_t const bQuit = pPayload ? *static_cast<const uint8_t*>(pPayload) : 0;
    if (CAppServices* pApp = GetAppServices())
        pApp->OpenUrl(m_link);
    if (bQuit)
        QuitApplication();
    else
        GoBack();
}
