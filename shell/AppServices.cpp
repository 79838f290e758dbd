/*
 * Finds the running application's services and hands them out as free functions, so callers need
 * no application class. Everything starts from the shell host, which is cast to CAppServices at
 * run time; the object accessors pass a missing application on as null, while the main menu
 * asserts instead. The delegate makers bind a services pointer, and sometimes an argument, for a
 * soft key or menu item to run later.
 */
#include "shell/AppServices.h"

#include "shell/ShellHost.h"

CAppServices* GetAppServices() { return dynamic_cast<CAppServices*>(GetShellHost()); }

namespace {

// The object the application's services hand out, or none without them.
template <auto pfnGet>
auto FromServices()
{
    CAppServices* pServices = GetAppServices();
    return pServices ? (pServices->*pfnGet)() : nullptr;
}

} // namespace

CHTTPCore* GetHttpCore() { return FromServices<&CAppServices::GetHttpCore>(); }
CHTTPWrapper* GetHttpWrapper() { return FromServices<&CAppServices::GetHttpWrapper>(); }
CAudioBuffer* GetAudioBuffer() { return FromServices<&CAppServices::GetAudioBuffer>(); }
CSettings* GetSettings() { return FromServices<&CAppServices::GetSettings>(); }
CStorageFolder* GetStorageFolder() { return FromServices<&CAppServices::GetStorageFolder>(); }
CRecorder* GetRecorder() { return FromServices<&CAppServices::GetRecorder>(); }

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
    // GoBackOrCancelSearch is declared in CAppActions, so its member pointer has the base's type,
    // which MakeActionDelegate's template parameter does not accept; hence the lambda here.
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
