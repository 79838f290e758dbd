#include "shell/AppServices.h"

#include "shell/AppUi.h"

CAppServices* GetAppServices() { return dynamic_cast<CAppServices*>(GetAppUi()); }

CHTTPCore* GetHttpCore()
{
    CAppServices* pServices = GetAppServices();
    return pServices ? pServices->GetHttpCore() : nullptr;
}

CHTTPWrapper* GetHttpWrapper()
{
    CAppServices* pServices = GetAppServices();
    return pServices ? pServices->GetHttpWrapper() : nullptr;
}

CAudioBuffer* GetAudioBuffer()
{
    CAppServices* pServices = GetAppServices();
    return pServices ? pServices->GetAudioBuffer() : nullptr;
}

CSettings* GetSettings()
{
    CAppServices* pServices = GetAppServices();
    return pServices ? pServices->GetSettings() : nullptr;
}

CStorageFolder* GetStorageFolder()
{
    CAppServices* pServices = GetAppServices();
    return pServices ? pServices->GetStorageFolder() : nullptr;
}

CRecorder* GetRecorder()
{
    CAppServices* pServices = GetAppServices();
    return pServices ? pServices->GetRecorder() : nullptr;
}

COptionMenuDialog* GetMainMenu()
{
    CAppServices* pServices = GetAppServices();
    Assert(pServices != nullptr, u"VirekoAppUi", 1591);
    return pServices->GetMainMenu();
}

CDelegate MakeExitDelegate(CAppServices* pServices) { return MakeActionDelegate<&CAppServices::ExitApplication>(pServices); }

CDelegate MakeSearchLanguageDelegate(CAppServices* pServices)
{
    return MakeActionDelegate<&CAppServices::OpenSearchLanguageView>(pServices);
}

CDelegate MakeBackDelegate(CAppServices* pServices)
{
    return CDelegate(pServices, 0, [](CDelegate*, void* pTarget) { static_cast<CAppServices*>(pTarget)->GoBackOrCancelSearch(); });
}

CDelegate MakeUpdateCheckDelegate(CAppServices* pServices, int32_t bInteractive)
{
    return CDelegate(pServices, bInteractive, [](CDelegate* pDelegate, void* pTarget) {
        static_cast<CAppServices*>(pTarget)->StartUpdateCheck(pDelegate->GetArg());
    });
}

CDelegate MakePreviewMenuDelegate(CAppServices* pServices, int32_t bPlay)
{
    return CDelegate(pServices, bPlay, [](CDelegate* pDelegate, void* pTarget) {
        static_cast<CAppServices*>(pTarget)->TogglePreviewFromMenu(pDelegate->GetArg());
    });
}
