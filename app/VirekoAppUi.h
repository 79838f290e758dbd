#pragma once
// The application object: the one CVirekoAppUi of the process. It is the shell (CAppUi)
// with the program's own start and stop: it owns every long-lived object (settings key,
// application model, call watch, client identity, storage folder, resolver, HTTP core and
// request-handle layer, update checker, audio buffer, the preview players and, through
// the search service, the recorder), makes them in a fixed order and takes them down in
// the opposite one; it listens to eight event channels, plays previews, shows the busy
// animation, runs the two soft keys and the hardware keys that reach it, keeps the main
// menu in step and places the dialogs in their band above the view.
//
// Everything runs on the UI thread except the four busy functions, which the sound core
// calls from its own thread: they touch the two counts under the busy lock and leave the
// display to the UI thread through the busy message.
//
// Below it, the views, dialogs and soft-key definitions reach it as CAppServices
// (shell/AppServices.h), the search service and the model as CServiceHost
// (service/ServiceHost.h), the network watch as CNetworkWatchHost.
//
// The soft keys: each focus layer has a pair {left, right} of {label, action}; views put
// definitions on layer 0's pair (SetLeftSoftKey, SetRightSoftKey), each dialog fills the
// pair of its own layer. The keys always show and run layer 0's pair (the dialogs' pairs
// are kept, as records); while the options popup is shown the left key is disabled,
// while a blocking dialog is open both are.

#include "app/NetworkWatch.h"
#include "app/PreviewPlayer.h"
#include "controls/AppUi.h"
#include "net/CallWatcher.h"
#include "net/HTTPWrapper.h"
#include "service/AppModel.h"
#include "service/ItemRecord.h"
#include "service/SearchService.h"
#include "service/ServiceHost.h"
#include "shell/AppServices.h"
#include "shell/BusyGuard.h"

#include <atomic>
#include <map>
#include <memory>

class CAudioBuffer;
class CHTTPCore;
class CHostResolver;
class CSettings;
class CStorageFolder;
class CUpdateChecker;
class CtlAnimation;
class CtlPanel;
class CtlSoftKeyButton;
class CVirekoAppUi;

// The member message that shows or hides the busy animation on the UI thread.
class CBusyIndicatorMessage : public CEventMessage {
public:
    explicit CBusyIndicatorMessage(CVirekoAppUi* pApp)
        : CEventMessage(true)
        , m_pApp(pApp)
    {
    }
    void Execute() override;

private:
    CVirekoAppUi* m_pApp;
};

// The steps of the start and of the shutdown, in their order; OnLifeStep hears each one
// right after it ran.
enum TAppStep : int32_t {
    EStepSettings = 1,
    EStepCatalogues,
    EStepModel,
    EStepCallWatch,
    EStepClientIdentity,
    EStepStorageFolder,
    EStepResolver,
    EStepHttpCore,
    EStepHttpWrapper,
    EStepUpdateChecker,
    EStepAudioBuffer,
    EStepSoftKeyControls,
    EStepBusyLock,
    EStepBusyAnimation,
    EStepAnyLayerInput,
    EStepSoftKeyPair,
    EStepListeners,
    EStepMainMenu,
    INIT_STEP_COUNT = EStepMainMenu,

    EShutdownBeginDestroy = 101,
    EShutdownFirstListeners,
    EShutdownMenuAndChecker,
    EShutdownPlayers,
    EShutdownBusy,
    EShutdownRecorder,
    EShutdownNetwork,
    EShutdownFreed,
    EShutdownSoftKeyControls,
    EShutdownSettings,
    EShutdownLastListeners,
    EShutdownStrings,
};

class CVirekoAppUi : public CAppUi, public CAppServices, public CServiceHost, public CNetworkWatchHost {
public:
    // Fill and outline of the two plain panels of the root window.
    static constexpr uint32_t PANEL_COLOUR = 0xFFA88011;
    // Main-menu item ids.
    enum TMenuItem : int32_t {
        EMenuPreview = 0,
        EMenuSearchLanguage = 1,
        EMenuSettings = 2,
        EMenuHome = 3,
        EMenuResults = 5,
        EMenuUpdate = 6,
        EMenuNetwork = 7,
        EMenuTerms = 8,
        EMenuHelp = 9,
        EMenuExit = 10,
    };

    // One side of a soft-key pair, and a pair.
    struct SoftKeyHalf {
        std::u16string m_strLabel;
        CDelegate m_action;
    };
    struct SoftKeyPair {
        SoftKeyHalf m_left;
        SoftKeyHalf m_right;
    };

    CVirekoAppUi();
    ~CVirekoAppUi() override;

    // --- The shell's operations.
    // The 18 steps of the start (an error ends the start: the shell shuts down and exits
    // with 1; the shutdown takes down only what was made).
    void AppInit() override;
    // The shutdown's steps, each only for what exists.
    void AppShutdown() override;
    // The overlays added to the new root; the soft keys, panels and busy animation bound
    // to their elements; every open dialog bound again.
    void BindLayout(CLayoutNode* pRoot) override;
    // Layer 0's pair made current and shown; the keys' enabled states.
    void RefreshSoftKeys(int32_t nTopLayer, int32_t nModalLayer) override;
    // After every view switch: the main menu closes.
    void HideMenu() override;
    // The application model's when there is one, else the handset's (DetectSkinVariant).
    int32_t GetSkinVariant() override;
    // Key releases: 27 (Back), 112 and 257 (left soft key), 113 and 258 (right), 115 (F4);
    // presses and the rest are the shell's. Every event is handled.
    bool OnInput(const InputEvent* pEvent) override;

    // --- Busy indicator; any thread.
    void RaiseBusy() override;
    void LowerBusy() override;
    void RaiseBusySuppress() override;
    void LowerBusySuppress() override;
    // What the busy message runs: shown while busy >= 1 and suppress <= 0.
    void UpdateBusyIndicator();
    int32_t GetBusyCount();
    int32_t GetBusySuppressCount();

    // --- CAppServices.
    void RegisterSoftKey(int32_t nId, const SoftKeyDefinition& definition) override;
    void SetLeftSoftKey(int32_t nId) override;
    void SetRightSoftKey(int32_t nId) override;
    void OpenDialogLayer(CModalDialog* pDialog, int32_t nLayoutId) override;
    void UpdateDialogSoftKeys(CModalDialog* pDialog) override;
    void CloseDialogLayer(int32_t nLayer) override;
    void RaiseDialogBlock() override { ++m_nDialogBlockCount; }
    void LowerDialogBlock() override { --m_nDialogBlockCount; }
    COptionMenuDialog* GetMainMenu() override { return m_pMainMenu; }
    void ShowPreviewMenuItem(int32_t bShow) override;
    void ShowSearchLanguageMenuItem(int32_t bShow) override;
    void ShowNetworkMenuItem(int32_t bShow) override;
    void ShowTermsMenuItem(int32_t bShow) override;
    void EnableResultsMenuItem(int32_t bEnable) override;
    void SetPreviewMenuItem(int32_t bPlaying) override;
    void StartPreview() override;
    void StopPreview() override;
    void PausePreview() override;
    void ResumePreview() override;
    int32_t GetPreviewState() override;
    int32_t GetPreviewPosition() override;
    int32_t GetPreviewDuration() override;
    void TogglePreview() override;
    void TogglePreviewOfKind(int32_t nKind) override;
    CRecorder* GetRecorder() override { return m_search.GetRecorder(); }
    void StopRecorder() override { m_search.StopRecorder(); }
    void StartSearchUpload() override { m_search.StartSearchUpload(); }
    void ShowMessage(int32_t nTextId, int32_t nIconId) override;
    bool OpenUrl(const std::u16string& url) override;
    // Needs the application object's update checker; nothing without one.
    void StartUpdateCheck(int32_t bInteractive) override;
    void CancelUpdateCheck() override;
    void ExitApplication() override { ::QuitApplication(); }
    // With a recorder: its capture ends (the upload goes on) and view 12 shows.
    void FinishRecording() override;
    // The options popup shown: it is dismissed; else the main menu shows.
    void ToggleMainMenu() override;
    void PostListAccept() override;
    void PostServerMessageAck() override;
    void PostRecordingCancel() override;
    void SwitchToSingMode() override { SwitchToSearchMode(0); }
    void SwitchToGrabMode() override { SwitchToSearchMode(1); }
    void GoHome() override;
    void GoBackOrCancelSearch() override { m_search.GoBackOrCancelSearch(); }
    void AcceptOrGoBack() override;
    void OpenSettingsView() override;
    void OpenNetworkView() override;
    void OpenTermsView() override;
    void OpenHelpView() override;
    void OpenSearchLanguageView() override;
    void GoToResults() override;
    void TogglePreviewFromMenu(int32_t bPlay) override;
    CSettings* GetSettings() override { return m_pSettings; }
    CStorageFolder* GetStorageFolder() override { return m_pStorageFolder; }
    CHTTPCore* GetHttpCore() override { return m_pHttpCore; }
    CHTTPWrapper* GetHttpWrapper() override { return m_pHttpWrapper.Get(); }
    CAudioBuffer* GetAudioBuffer() override { return m_pAudioBuffer; }

    // --- CServiceHost (what CAppServices does not already cover).
    CAppModel* GetAppModel() override { return m_pModel.Get(); }
    int32_t GetCurrentViewId() override { return CAppUi::GetCurrentViewId(); }
    void ShowView(int32_t nViewId) override { CAppUi::ShowView(nViewId); }
    void RebuildView(int32_t nViewId) override { CAppUi::RebuildView(nViewId); }
    void PushHistory(int32_t nViewId) override;
    void PopHistory() override;
    void GoBack() override;
    bool IsAppForeground() override;
    CModalDialog* ShowMessageDialogText(int32_t nFirstTextId, const CDelegate& first, int32_t nSecondTextId,
                                        const CDelegate& second, const std::u16string& text, int32_t nIconId) override;
    CModalDialog* ShowProgressDialog(int32_t nFirstTextId, const CDelegate& first, int32_t nSecondTextId,
                                     const CDelegate& second, int32_t nTextId, int32_t nIconId) override;
    void SetProgress(CModalDialog* pDialog, int32_t nValue, int32_t nMaximum) override;
    void DeleteDialog(CModalDialog* pDialog) override;
    void QuitApplication() override { ::QuitApplication(); }

    // --- CNetworkWatchHost.
    void GoHomeThroughHistory() override;

    // --- The main menu and the soft keys (Part of this object, also for tests).
    // Made once at the start: the entries 0 (preview, hidden), 1 (search language,
    // hidden), 2 (settings), 3 (home), 5 (results, disabled), 6 (update), 7 (network),
    // 9 (help), 8 (terms) and 10 (exit), in that order.
    void BuildMainMenu();
    // The main menu is shown: its popup is open, or the dialog itself is visible.
    bool IsMainMenuShown() const;
    // The current pair's labels and actions on the on-screen keys and the menu bar.
    void ApplySoftKeys();
    const SoftKeyPair* GetSoftKeyPair(int32_t nLayer) const;
    const SoftKeyPair* GetCurrentSoftKeyPair() const { return m_pCurrentPair; }
    bool HasSoftKeyDefinition(int32_t nId) const { return m_softKeyDefinitions.count(nId) != 0; }
    int32_t GetDialogBlockCount() const { return m_nDialogBlockCount; }

    CNetworkWatch& GetNetworkWatch() { return m_networkWatch; }
    CSearchService& GetSearchService() { return m_search; }
    CUpdateChecker* GetUpdateChecker() const { return m_pUpdateChecker; }
    CtlAnimation* GetBusyAnimation() const { return m_pBusyAnimation; }
    bool HasBusyLock() const { return m_pBusyLock != nullptr; }
    CtlSoftKeyButton* GetSoftKeyButton(int32_t nIndex) const { return nIndex == 0 ? m_pLeftSoftKey : m_pRightSoftKey; }
    CtlPanel* GetPlainPanel(int32_t nIndex) const { return nIndex == 0 ? m_pFirstPanel : m_pSecondPanel; }
    CPreviewPlayer* GetStreamedPlayer() const { return m_pStreamedPlayer.get(); }
    CPreviewPlayer* GetFilePlayer() const { return m_pFilePlayer.get(); }
    // The player that exists (the streamed one first), or none.
    CPreviewPlayer* GetPreviewPlayer() const;
    CCallWatcher* GetCallWatcher() const { return m_pCallWatcher; }
    CHostResolver* GetResolver() const { return m_pResolver; }

protected:
    CLayoutNode* BuildRootLayout() override;
    // Heard right after each step of the start and of the shutdown ran (tests watch the
    // order and may throw to make a step fail).
    virtual void OnLifeStep(int32_t nStep) { (void)nStep; }
    // The players a preview starts (tests put doubles in their place).
    virtual std::unique_ptr<CPreviewPlayer> OpenStreamedPlayer(const std::u16string& url)
    {
        return OpenStreamedPreview(m_pHttpCore, m_pAudioBuffer, url);
    }
    virtual std::unique_ptr<CPreviewPlayer> OpenFilePlayer(const std::u16string& path)
    {
        return OpenCachedPreview(m_pAudioBuffer, path);
    }

private:
    void OnAppStart(void* pPayload);
    void OnHttpActivity(void* pPayload);
    void OnPlayerState(void* pPayload);
    void OnNetworkState(void* pPayload);
    void OnTick(void* pPayload);
    void OnIncomingCall(void* pPayload);

    void ChangeBusy(int32_t nBusy, int32_t nSuppress);
    // The application model's search mode (0 sing, 1 grab), then home.
    void SwitchToSearchMode(int32_t nMode);
    void StartPreviewOfKind(int32_t nKind);
    SoftKeyPair& PairOfLayer(int32_t nLayer);
    void PutDefinition(SoftKeyHalf& half, int32_t nId);
    void FillDialogPair(CModalDialog* pDialog, SoftKeyPair& pair);
    void RunSoftKey(bool bLeft);
    void RegisterSimulations();
    void ForgetSimulations();

    // The eight listeners (recorder status and search language are the search service's).
    TChannelListener<CVirekoAppUi> m_appStartListener;
    TChannelListener<CVirekoAppUi> m_httpActivityListener;
    TChannelListener<CVirekoAppUi> m_playerStateListener;
    TChannelListener<CVirekoAppUi> m_networkStateListener;
    TChannelListener<CVirekoAppUi> m_tickListener;
    TChannelListener<CVirekoAppUi> m_incomingCallListener;

    CtlAnimation* m_pBusyAnimation { nullptr };
    CBusyIndicatorMessage m_busyMessage { this };
    // Made by the start's step 13; the counts it guards.
    std::unique_ptr<CLock> m_pBusyLock;
    int32_t m_nBusy { 0 };
    int32_t m_nBusySuppress { 0 };
    // Set while the animation and the lock exist: the busy functions do nothing otherwise.
    std::atomic<bool> m_bBusyLive { false };

    CtlSoftKeyButton* m_pLeftSoftKey { nullptr };
    CtlSoftKeyButton* m_pRightSoftKey { nullptr };
    CtlPanel* m_pFirstPanel { nullptr };
    CtlPanel* m_pSecondPanel { nullptr };

    CCallWatcher* m_pCallWatcher { nullptr };
    CHostResolver* m_pResolver { nullptr };
    CHTTPCore* m_pHttpCore { nullptr };
    CRefPtr<CHTTPWrapper> m_pHttpWrapper;
    uint8_t m_bClientIdentity { 0 };
    // Raised while requests are open.
    CBusyGuard m_httpBusy;
    CAudioBuffer* m_pAudioBuffer { nullptr };

    std::unique_ptr<CPreviewPlayer> m_pStreamedPlayer;
    std::unique_ptr<CPreviewPlayer> m_pFilePlayer;
    // The item the streamed preview belongs to: the cache takes the download under its name,
    // whatever the user model's current item has become since.
    CItemRecord m_previewItem;
    // The "ended" of a player that StopPreview took away, in place of the player's own
    // (which goes with the rest of its events): the rows that showed it go idle.
    CPlayerStateMessage m_previewStoppedMessage;

    CSettings* m_pSettings { nullptr };
    uint8_t m_bStringsRegistered { 0 };
    CStorageFolder* m_pStorageFolder { nullptr };
    CRefPtr<CAppModel> m_pModel;
    CUpdateChecker* m_pUpdateChecker { nullptr };

    std::map<int32_t, SoftKeyDefinition> m_softKeyDefinitions;
    std::map<int32_t, SoftKeyPair> m_softKeyPairs;
    SoftKeyPair* m_pCurrentPair { nullptr };
    CDelegateList m_dialogRelayouts;

    COptionMenuDialog* m_pMainMenu { nullptr };
    CNetworkWatch m_networkWatch { this };
    int32_t m_nDialogBlockCount { 0 };
    // The recorder, the search request and the search-pending byte.
    CSearchService m_search { *this };
    uint8_t m_bSimulations { 0 };
    uint8_t m_bStarted { 0 };
    uint8_t m_bShutDown { 0 };
    int32_t m_nDeviceSkinVariant { -1 };
};

// Registers the factories of the 16 views in the order 2, 4, 18, 19, 5, 6, 8, 10, 11, 12,
// 13, 14, 15, 16, 21, 22.
void RegisterViewFactories(CAppUi* pApp);

// The program: logs its start, makes the application object (pfnCreate) and starts it,
// registers the views, runs it and returns the exit code: 0 after a normal quit and when
// another instance already runs, 1 after a panic box, a failing start or anything that
// escaped. WinMain is this with the application object itself.
int VirekoMain(HINSTANCE hInstance, int nShowCmd, CVirekoAppUi* (*pfnCreate)());
int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR pszCmdLine, int nShowCmd);
