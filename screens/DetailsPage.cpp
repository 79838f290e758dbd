/*
 * These functions hold the steps the detail pages share; they keep no state and work on the
 * controls and application objects they reach. A page creates its panel first, then binds it with
 * BindDetailsFrame and declares its own rows in the content layout that call returns.
 */
#include "screens/DetailsPage.h"

#include "controls/ThemeColours.h"
#include "layouts/ScreenLayouts.h"
#include "screens/CaptionBinder.h"
#include "service/AppModel.h"
#include "service/HTTPUserModel.h"
#include "service/ReplyReader.h"
#include "shell/AppServices.h"

#include <algorithm>

CtlScrollPanel* CreateDetailsScrollPanel(CControl* pParent)
{
    CtlScrollPanel* pPanel = CtlScrollPanel::Create(pParent);
    pPanel->SetBackgroundColor(GetBackgroundColour());
    pPanel->SetScrollBarImages(37, 38, 39, -1, -1, -1);
    return pPanel;
}

CLayoutNode* BindDetailsFrame(CLayoutNode* pElement, CCaptionBinder* pCaption, CtlScrollPanel* pPanel)
{
    // The frame is laid out first, because the two lookups below search the same element.
    LayoutViewFrame(pElement);
    pCaption->GetBar()->BindLayout(FindLayoutElement(pElement, 114, -1));
    pPanel->BindLayout(FindLayoutElement(pElement, 69, -1));
    return pPanel->GetContentLayout();
}

void ShowDetailsMenuItems()
{
    CAppServices* pServices = GetAppServices();
    if (!pServices)
        return;
    pServices->ShowPreviewMenuItem(1);
    CReplyReader* pResults = GetResultsList();
    // No results list and a list without a page both give 0.
    pServices->EnableResultsMenuItem(pResults && pResults->HasPage() ? 1 : 0);
}

void LeaveDetailsPage(CtlScrollPanel* pPanel)
{
    pPanel->SetLayoutHandler(CDelegate());
    if (CUserModel* pUsers = GetUserModel())
        pUsers->CancelAll();
    if (CAppServices* pServices = GetAppServices())
        pServices->ShowPreviewMenuItem(0);
}

void ShowPreviewProgress(CtlScrollBar* pBar)
{
    CAppServices* pServices = GetAppServices();
    int32_t nDuration = pServices ? pServices->GetPreviewDuration() : 0;
    if (nDuration <= 0)
        nDuration = 1000;
    // The clamp follows the fallback: a position of 2500 with no known duration is shown as 1000
    // of 1000, and 31000 of 30000 as 30000.
    int32_t const nPosition = std::min(pServices ? pServices->GetPreviewPosition() : 0, nDuration);
    pBar->SetContentSize(nDuration, nPosition);
}

int32_t MeasureWrappedHeight(CControl* pControl, const std::u16string& text, const FontSpec& font, int32_t nWidth)
{
    CRefPtr<CGraphics> graphics = pControl->CreateGraphics();
    graphics->SetFont(font);
    // Only the width limits the text; the height comes from the returned rectangle.
    RECT const rc = graphics->MeasureString(text, RECT { 0, 0, nWidth, 0 }, TEXT_WRAP_LEFT);
    return RectHeight(rc);
}
