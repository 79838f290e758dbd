/*
 * Starts the program and supplies the shell with its application-specific parts. VirekoMain
 * creates the application object, initialises it, registers the home view's factory and runs it,
 * turning failures into exit codes. AppInit and AppShutdown mirror each other around the settings
 * key, the strings and the channel listeners; between them, network and tick events are handed to
 * the network watch.
 */
#include "shell/VirekoAppUi.h"

#include "catalogue/LanguageHost.h"
#include "catalogue/VirekoImages.h"
#include "catalogue/VirekoStrings.h"
#include "service/AppModel.h"
#include "service/Settings.h"
#include "shell/FrameworkSide.h"
#include "shell/History.h"
#include "shell/PlainView.h"
#include "shell/Resources.h"
#include "shell/ScreenLayouts.h"

#include <memory>

CVirekoAppUi::CVirekoAppUi()
    : m_networkStateListener(this, GetNetworkStateChannel, &CVirekoAppUi::OnNetworkState)
    , m_tickListener(this, GetTickChannel, &CVirekoAppUi::OnTick)
{
    InstallFrameworkSide();
}

CVirekoAppUi::~CVirekoAppUi()
{
    m_networkStateListener.Unsubscribe();
    m_tickListener.Unsubscribe();
    delete m_pSettings;
}

// The flag m_bStringsRegistered is set after RegisterStrings returns, so a throw there leaves
// AppShutdown with no strings to release.
void CVirekoAppUi::AppInit()
{
    m_pSettings = new CSettings;
    if (OpenSettingsKey() != ERROR_SUCCESS)
        RaiseError(Env::ESysFailure);
    SetLanguageHost(GetModelLanguageHost());
    RegisterStrings();
    m_bStringsRegistered = 1;
    RegisterImages();
    m_networkStateListener.Subscribe();
    m_tickListener.Subscribe();
}

void CVirekoAppUi::AppShutdown()
{
    m_networkStateListener.Unsubscribe();
    m_tickListener.Unsubscribe();
    // Clearing the pointer and the flag makes a second call skip these parts.
    if (m_pSettings) {
        CloseSettingsKey();
        delete m_pSettings;
        m_pSettings = nullptr;
    }
    if (m_bStringsRegistered) {
        ReleaseStrings();
        m_bStringsRegistered = 0;
    }
}

void CVirekoAppUi::BindLayout(CLayoutNode* pRoot)
{
    if (pRoot)
        LayoutAppOverlays(pRoot);
}

void CVirekoAppUi::RefreshSoftKeys(int32_t, int32_t) { }

void CVirekoAppUi::HideMenu() { }

// A theme setting is read at each call and wins. The detected variant is kept once it is 0 or
// more, so detection is not repeated.
int32_t CVirekoAppUi::GetSkinVariant()
{
    if (int32_t* pTheme = GetThemeSetting())
        return *pTheme;
    if (m_nDeviceSkinVariant < 0)
        m_nDeviceSkinVariant = DetectSkinVariant();
    return m_nDeviceSkinVariant;
}

void CVirekoAppUi::GoHomeThroughHistory() { GoBackTo(HOME_VIEW_ID); }

void CVirekoAppUi::ShowMessage(int32_t nTextId, int32_t nIconId)
{
    std::u16string text;
    // A failed string lookup must not suppress the message, so the log line still carries both
    // ids.
    try {
        GetResourceString(text, nTextId);
    } catch (Env::TSysErrorCode) {
    }
    DebugLog(u"[VIREKO] Message %d (icon %d): %s\n", static_cast<int>(nTextId), static_cast<int>(nIconId), text.c_str());
}

CLayoutNode* CVirekoAppUi::BuildRootLayout() { return LayoutRootWindow(); }

// The payload must be a non-null pointer to one byte.
void CVirekoAppUi::OnNetworkState(void* pPayload) { m_networkWatch.OnNetworkState(*static_cast<uint8_t*>(pPayload)); }

void CVirekoAppUi::OnTick(void*) { m_networkWatch.OnTick(); }

// ---------------------------------------------------------------------------------------
// The entry

void RegisterViewFactories(CAppUi* pApp)
{
    pApp->RegisterViewFactory(new TViewFactory<CPlainView>(HOME_VIEW_ID));
}

int VirekoMain(HINSTANCE hInstance, int nShowCmd, CVirekoAppUi* (*pfnCreate)())
{
    DebugLog(u"[VIREKO] Starting Vireko %u.%u.%u.\n", VIREKO_VERSION_MAJOR, VIREKO_VERSION_MINOR, VIREKO_VERSION_BUILD);
    std::unique_ptr<CVirekoAppUi> app;
    try {
        app.reset(pfnCreate());
        app->Init(hInstance, nShowCmd);
    } catch (Env::TSysErrorCode code) {
        // Only another instance makes a start that ends at once a success.
        return code == Env::ESysAlreadyExists ? 0 : 1;
    } catch (...) {
        return 1;
    }
    // Kept apart from the start's block so that an already-exists code thrown here ends with 1,
    // not 0.
    try {
        RegisterViewFactories(app.get());
        app->SetFirstViewId(HOME_VIEW_ID);
    } catch (...) {
        return 1;
    }
    return app->Run();
}

int WinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR, int nShowCmd)
{
    return VirekoMain(hInstance, nShowCmd, [] { return new CVirekoAppUi; });
}
