#pragma once
// The application object, in its first form: the shell with the program's own start-up
// (the settings key, the strings and the images), its root layout with the overlays, the
// network watch and the program entry. The long-lived objects, the soft keys, the main
// menu and the dialogs join it later; until then the operations that would reach them do
// nothing. UI thread only.

#include "shell/AppUi.h"
#include "shell/NetworkWatch.h"

class CSettings;

class CVirekoAppUi : public CAppUi, public CNetworkWatchHost {
public:
    CVirekoAppUi();
    ~CVirekoAppUi() override;

    // The settings key opened, the strings (error 7 without a language module) and the
    // images registered, the network watch listening.
    void AppInit() override;
    // Every step only for what AppInit made: the listeners leave, the settings key is
    // closed, the strings released.
    void AppShutdown() override;
    // The overlays added to every new root layout.
    void BindLayout(CLayoutNode* pRoot) override;
    void RefreshSoftKeys(int32_t nTopLayer, int32_t nModalLayer) override;
    void HideMenu() override;
    // The application model's when there is one, else the handset's (DetectSkinVariant).
    int32_t GetSkinVariant() override;

    // What giving up on the network does; the recorder, the preview, the update check
    // and the dialogs do not exist yet, so only the way home is taken and the message
    // written to the log.
    void StopRecorder() override { }
    void StopPreview() override { }
    void CancelUpdateCheck() override { }
    void GoHomeThroughHistory() override;
    void ShowMessage(int32_t nTextId, int32_t nIconId) override;

    CNetworkWatch& GetNetworkWatch() { return m_networkWatch; }

protected:
    CLayoutNode* BuildRootLayout() override;

private:
    void OnNetworkState(void* pPayload);
    void OnTick(void* pPayload);

    TChannelListener<CVirekoAppUi> m_networkStateListener;
    TChannelListener<CVirekoAppUi> m_tickListener;
    CNetworkWatch m_networkWatch { this };
    CSettings* m_pSettings { nullptr };
    uint8_t m_bStringsRegistered { 0 };
    int32_t m_nDeviceSkinVariant { -1 };
};

// Registers the factories of the views that exist, in the order 2, 4, 18, 19, 5, 6, 8,
// 10, 11, 12, 13, 14, 15, 16, 21, 22; at this stage view 2 is a plain view.
void RegisterViewFactories(CAppUi* pApp);

// The program: logs its start, makes the application object (pfnCreate) and starts it,
// registers the views, runs it and returns the exit code: 0 after a normal quit and when
// another instance already runs, 1 after a panic box, a failing start or anything that
// escaped. WinMain is this with the application object itself.
int VirekoMain(HINSTANCE hInstance, int nShowCmd, CVirekoAppUi* (*pfnCreate)());
int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR pszCmdLine, int nShowCmd);
