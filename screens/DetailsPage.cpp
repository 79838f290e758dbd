#include "screens/DetailsPage.h"

#include "service/AppModel.h"
#include "service/ReplyReader.h"
#include "shell/AppServices.h"
#include "shell/ThemeColours.h"

CtlScrollPanel* CreateDetailsScrollPanel(CControl* pParent)
{
    CtlScrollPanel* pPanel = CtlScrollPanel::Create(pParent);
    pPanel->SetBackgroundColor(GetBackgroundColour());
    pPanel->SetScrollBarImages(37, 38, 39, -1, -1, -1);
    return pPanel;
}

void ShowDetailsMenuItems()
{
    CAppServices* pServices = GetAppServices();
    if (!pServices)
        return;
    pServices->ShowPreviewMenuItem(1);
    CReplyReader* pResults = GetResultsList();
    pServices->EnableResultsMenuItem(pResults && pResults->HasPage() ? 1 : 0);
}

int32_t MeasureWrappedHeight(CControl* pControl, const std::u16string& text, const FontSpec& font, int32_t nWidth)
{
    CRefPtr<CGraphics> graphics = pControl->CreateGraphics();
    graphics->SetFont(font);
    RECT const rc = graphics->MeasureString(text, RECT { 0, 0, nWidth, 0 }, TEXT_WRAP_LEFT);
    return RectHeight(rc);
}
