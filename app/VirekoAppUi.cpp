/*
 * Holds the application together: builds its services, controls and listeners in a fixed order,
 * takes them down in stages, and turns channel events, keys and menu choices into previews,
 * dialogs and changes of view. VirekoMain creates the object, initialises it, registers the view
 * factories and runs it. Previews use two player slots, of which StartPreview fills at most one.
 * Soft keys come from a map of label and action pairs by layer, with a pointer to the pair in use.
 * The busy counts may change on other threads, so a lock guards them and a queued message redraws
 * the indicator.
 */
#include "app/VirekoAppUi.h"

#include "audio/AudioBuffer.h"
#include "audio/SoundCore.h"
#include "catalogue/LanguageHost.h"
#include "catalogue/VirekoImages.h"
#include "catalogue/VirekoStrings.h"
#include "net/ClientIdentity.h"
#include "net/HTTPCore.h"
#include "net/HTTPFileSink.h"
#include "net/HostResolver.h"
#include "platform/net/connmgr.h"
#include "platform/core/settings.h"
#include "platform/device/lifetime.h"
#include "platform/device/simulation.h"
#include "platform/storage/registry.h"
#include "screens/AboutView.h"
#include "screens/AppLanguageView.h"
#include "screens/BusyFrames.h"
#include "screens/HelpView.h"
#include "screens/MessageDialog.h"
#include "screens/ModalDialog.h"
#include "screens/NetworkView.h"
#include "screens/OptionMenuDialog.h"
#include "screens/ProgressDialog.h"
#include "screens/RecorderView.h"
#include "screens/RecordingDetailsView.h"
#include "screens/ResultsView.h"
#include "screens/SearchingView.h"
#include "screens/SearchLanguageView.h"
#include "screens/ServerMessageView.h"
#include "screens/SettingsView.h"
#include "screens/SoftKeyDefinitions.h"
#include "screens/TermsView.h"
#include "screens/TrackDetailsView.h"
#include "screens/UserInfoView.h"
#include "screens/UserListView.h"
#include "service/HTTPUserModel.h"
#include "service/Settings.h"
#include "service/StorageFolder.h"
#include "service/UpdateChecker.h"
#include "service/UrlBuilder.h"
#include "controls/CtlAnimation.h"
#include "controls/CtlPanel.h"
#include "controls/CtlSoftKeyButton.h"
#include "controls/DeviceServices.h"
#include "shell/FrameworkBridge.h"
#include "app/FrameworkSide.h"
#include "controls/History.h"
#include "app/Navigation.h"
#include "app/PlainView.h"
#include "shell/Resources.h"
#include "layouts/ScreenLayouts.h"

namespace {

// Keys that reach the application as releases.
constexpr int32_t KEY_BACK = VK_ESCAPE;
constexpr int32_t KEY_LEFT_SOFT = 112;
constexpr int32_t KEY_RIGHT_SOFT = 113;
constexpr int32_t KEY_QUIT = 115;
constexpr int32_t KEY_LEFT_BUTTON = 257;
constexpr int32_t KEY_RIGHT_BUTTON = 258;
// The back label: its key plays the cancel feedback.
constexpr int32_t STRING_BACK_LABEL = 9;
constexpr int32_t FEEDBACK_BACK_KEY = 14;
constexpr int32_t FEEDBACK_SOFT_KEY = 15;
// The message dialog's one button, and the player's error.
constexpr int32_t STRING_OK = 7;
constexpr int32_t STRING_PLAYER_ERROR = 86;
constexpr int32_t ICON_ERROR = 152;

// A dialog's soft-key operation as a pair's action.
void RunDialogLeftSoftKey(CDelegate*, void* pTarget) { static_cast<CModalDialog*>(pTarget)->OnLeftSoftKey(); }
void RunDialogRightSoftKey(CDelegate*, void* pTarget) { static_cast<CModalDialog*>(pTarget)->OnRightSoftKey(); }

} // namespace

// Runs from the message queue, so the animation is touched there and not on the thread that
// changed a count.
void CBusyIndicatorMessage::Execute() { m_pApp->UpdateBusyIndicator(); }

// The listeners are only tied to their handlers here; they hear nothing until AppInit subscribes
// them.
CVirekoAppUi::CVirekoAppUi()
    : m_appStartListener(this, GetAppStartChannel, &CVirekoAppUi::OnAppStart)
    , m_httpActivityListener(this, GetHttpActivityChannel, &CVirekoAppUi::OnHttpActivity)
    , m_playerStateListener(this, GetPlayerStateChannel, &CVirekoAppUi::OnPlayerState)
    , m_networkStateListener(this, GetNetworkStateChannel, &CVirekoAppUi::OnNetworkState)
    , m_tickListener(this, GetTickChannel, &CVirekoAppUi::OnTick)
    , m_incomingCallListener(this, GetIncomingCallChannel, &CVirekoAppUi::OnIncomingCall)
{
    // One message object serves for each stop, so its payload is set once, here; StopPreview only
    // posts it.
    m_previewStoppedMessage.m_payload = ESoundEnded;
    InstallFrameworkSide();
}

CVirekoAppUi::~CVirekoAppUi()
{
    // An object whose start ran but whose shell never shut it down (tests) takes down what
    // its start made.
    if (m_bStarted && !m_bShutDown)
        AppShutdown();
    // AppShutdown leaves the model alone, so this object's hold on it ends here.
    m_pModel = nullptr;
    m_search.CloseSearchRequest();
    m_dialogRelayouts.DisconnectAll();
    m_softKeyPairs.clear();
    // Pointed into the map just emptied, so it goes with it; ApplySoftKeys and RunSoftKey take
    // null as no pair.
    m_pCurrentPair = nullptr;
    m_softKeyDefinitions.clear();
    m_httpBusy.ClearBusy();
    m_busyMessage.Cancel();
    // The start listener is the one that AppShutdown leaves subscribed. The others come through
    // here a second time after a normal shutdown, so Unsubscribe has to bear being repeated.
    m_appStartListener.Unsubscribe();
    m_search.Unsubscribe();
    m_httpActivityListener.Unsubscribe();
    m_playerStateListener.Unsubscribe();
    m_networkStateListener.Unsubscribe();
    m_tickListener.Unsubscribe();
    m_incomingCallListener.Unsubscribe();
    // Another object may have made itself the host since; its registration has to stay.
    if (GetServiceHost() == this)
        SetServiceHost(nullptr);
}

// ---------------------------------------------------------------------------------------
// Start and shutdown

void CVirekoAppUi::AppInit()
{
    // Set before the first step that can fail, so that the destructor also takes down a start that
    // ended half way.
    m_bStarted = 1;
    SetServiceHost(this);

    m_pSettings = new CSettings;
    if (OpenSettingsKey() != ERROR_SUCCESS)
        RaiseError(Env::ESysFailure);
    OnLifeStep(EStepSettings);

    SetLanguageHost(GetModelLanguageHost());
    // The strings have to be registered before the first soft key is set further down, because
    // PutDefinition reads the label's text at that moment.
    RegisterStrings();
    m_bStringsRegistered = 1;
    RegisterImages();
    // Fills the table of definitions. Without the entry for ESoftKeyNone the first SetLeftSoftKey
    // below would raise ESysNotFound.
    RegisterSoftKeys(*this);
    OnLifeStep(EStepCatalogues);

    m_pModel = new CAppModel;
    InitModelLists(m_pModel.Get());
    OnLifeStep(EStepModel);

    m_pCallWatcher = new CCallWatcher;
    m_pCallWatcher->Init();
    OnLifeStep(EStepCallWatch);

    AcquireClientIdentity();
    // Set after the call, so that shutdown releases only an identity that was really acquired. The
    // flag for the strings works in the same way.
    m_bClientIdentity = 1;
    OnLifeStep(EStepClientIdentity);

    m_pStorageFolder = new CStorageFolder;
    std::u16string folder;
    m_pStorageFolder->GetFolder(folder);
    // Done before the HTTP core's thread starts, so that no download can begin without a folder to
    // write to.
    SetFileSinkFolder(folder);
    OnLifeStep(EStepStorageFolder);

    m_pResolver = new CHostResolver;
    m_pResolver->Start();
    OnLifeStep(EStepResolver);

    m_pHttpCore = new CHTTPCore;
    m_pHttpCore->StartThread();
    OnLifeStep(EStepHttpCore);

    // Made on top of the core, so it comes after it here and is shut down before it in
    // AppShutdown.
    m_pHttpWrapper = CreateHTTPWrapper(m_pHttpCore);
    OnLifeStep(EStepHttpWrapper);

    m_pUpdateChecker = CreateUpdateChecker(*this);
    OnLifeStep(EStepUpdateChecker);

    m_pAudioBuffer = new CAudioBuffer;
    m_pAudioBuffer->Allocate();
    OnLifeStep(EStepAudioBuffer);

    // The controls have no place on the screen yet; BindLayout gives them one when the layout tree
    // is there.
    m_pLeftSoftKey = CtlSoftKeyButton::Create(this, 0);
    m_pFirstPanel = CtlPanel::Create(this);
    m_pFirstPanel->SetBackgroundColors(PANEL_COLOUR, PANEL_COLOUR);
    m_pRightSoftKey = CtlSoftKeyButton::Create(this, 1);
    m_pSecondPanel = CtlPanel::Create(this);
    m_pSecondPanel->SetBackgroundColors(PANEL_COLOUR, PANEL_COLOUR);
    OnLifeStep(EStepSoftKeyControls);

    m_pBusyLock = std::make_unique<CLock>();
    OnLifeStep(EStepBusyLock);

    m_pBusyAnimation = CtlAnimation::Create(this);
    for (int32_t nStep = 0; nStep < BUSY_CYCLE_STEPS; ++nStep)
        m_pBusyAnimation->AddFrame(BusyFrameAt(nStep));
    m_pBusyAnimation->SetInterval(1);
    // Opens the gate that ChangeBusy tests. The lock and the animation exist by now, and the
    // release store, paired with the acquire load there, makes sure that a thread which reads true
    // also sees the lock. Moving this line up would let another thread use a lock that is not
    // there yet.
    m_bBusyLive.store(true, std::memory_order_release);
    OnLifeStep(EStepBusyAnimation);

    m_pLeftSoftKey->SetAnyLayerInput(true);
    m_pRightSoftKey->SetAnyLayerInput(true);
    OnLifeStep(EStepAnyLayerInput);

    // Layer 0 belongs to the views, and asking for it creates its pair. The pointer is set before
    // the two calls below because each ends in ApplySoftKeys, which does nothing while there is no
    // current pair.
    m_pCurrentPair = &PairOfLayer(0);
    SetLeftSoftKey(ESoftKeyNone);
    SetRightSoftKey(ESoftKeyNone);
    OnLifeStep(EStepSoftKeyPair);

    // Within a channel the order of subscription is the order of the calls.
    m_appStartListener.Subscribe();
    m_search.Subscribe();
    m_httpActivityListener.Subscribe();
    m_playerStateListener.Subscribe();
    m_networkStateListener.Subscribe();
    m_tickListener.Subscribe();
    m_incomingCallListener.Subscribe();
    OnLifeStep(EStepListeners);

    BuildMainMenu();
    RegisterSimulations();
    OnLifeStep(EStepMainMenu);
}

void CVirekoAppUi::AppShutdown()
{
    // Each step for what exists: a start may have ended anywhere.
    m_bShutDown = 1;
    // First of all, because the slide keyboard's hook holds the window handle and would post to a
    // window that is going away.
    ForgetSimulations();
    BeginDestroy();
    OnLifeStep(EShutdownBeginDestroy);

    // These go before the players, the recorder and the HTTP core are closed, so that what those
    // report while closing reaches no handler here. The tick and incoming-call listeners stay
    // until near the end.
    m_networkStateListener.Unsubscribe();
    m_playerStateListener.Unsubscribe();
    m_httpActivityListener.Unsubscribe();
    m_search.Unsubscribe();
    OnLifeStep(EShutdownFirstListeners);

    if (COptionMenuDialog* pMenu = m_pMainMenu) {
        // Cleared before the delete, so that code which runs during the menu's destruction finds
        // no menu instead of a half-destroyed one. The busy animation below is treated in the same
        // way.
        m_pMainMenu = nullptr;
        delete pMenu;
    }
    DeleteOwnedObject(m_pUpdateChecker);
    OnLifeStep(EShutdownMenuAndChecker);

    // The players first: their sound core raises and lowers the busy count from its own
    // thread, so the busy lock outlives them.
    m_pStreamedPlayer.reset();
    m_pFilePlayer.reset();
    // Events that the players posted before or during their destruction are dropped, and so is the
    // application's own "ended".
    CancelQueuedSoundEvents();
    m_previewStoppedMessage.Cancel();
    OnLifeStep(EShutdownPlayers);

    // The busy message would otherwise run in the queue's drain, after its animation.
    m_bBusyLive.store(false, std::memory_order_release);
    m_busyMessage.Cancel();
    if (CtlAnimation* pAnimation = m_pBusyAnimation) {
        m_pBusyAnimation = nullptr;
        delete pAnimation;
    }
    // From here on the two count getters answer 0 and UpdateBusyIndicator returns at once, since
    // each tests for a null lock.
    m_pBusyLock.reset();
    OnLifeStep(EShutdownBusy);

    m_search.StopRecorder();
    OnLifeStep(EShutdownRecorder);

    // Stops in the reverse order of the start: wrapper, core, resolver. The objects are deleted
    // only further down, when all three have stopped. Each test covers a start that ended before
    // that object was made.
    if (m_pHttpWrapper)
        m_pHttpWrapper->Shutdown();
    if (m_pHttpCore)
        m_pHttpCore->StopThread();
    if (m_pResolver)
        m_pResolver->Stop();
    if (m_bClientIdentity) {
        ReleaseClientIdentity();
        m_bClientIdentity = 0;
    }
    DeleteOwnedObject(m_pCallWatcher);
    m_search.CloseSearchRequest();
    OnLifeStep(EShutdownNetwork);

    if (m_pAudioBuffer) {
        // Comes after the players and the recorder are gone, so that nobody is still working on
        // the sound memory.
        m_pAudioBuffer->Free();
        DeleteOwnedObject(m_pAudioBuffer);
    }
    // The wrapper is let go before the core on which it was made is deleted.
    m_pHttpWrapper = nullptr;
    DeleteOwnedObject(m_pHttpCore);
    DeleteOwnedObject(m_pResolver);
    DeleteOwnedObject(m_pStorageFolder);
    OnLifeStep(EShutdownFreed);

    DeleteOwnedObject(m_pSecondPanel);
    DeleteOwnedObject(m_pFirstPanel);
    DeleteOwnedObject(m_pRightSoftKey);
    DeleteOwnedObject(m_pLeftSoftKey);
    OnLifeStep(EShutdownSoftKeyControls);

    if (m_pSettings) {
        // The key is closed only at this late point, so the steps above can still read and write
        // settings.
        CloseSettingsKey();
        DeleteOwnedObject(m_pSettings);
    }
    OnLifeStep(EShutdownSettings);

    // The first two were already unsubscribed above; for the tick and the incoming call this is
    // where shutdown ends them.
    m_search.Unsubscribe();
    m_httpActivityListener.Unsubscribe();
    m_tickListener.Unsubscribe();
    m_incomingCallListener.Unsubscribe();
    OnLifeStep(EShutdownLastListeners);

    // Near the end, so that the steps above can still look up texts. Clearing the flag keeps a
    // second run from releasing the strings twice.
    if (m_bStringsRegistered) {
        ReleaseStrings();
        m_bStringsRegistered = 0;
    }
    OnLifeStep(EShutdownStrings);
}

void CVirekoAppUi::BindLayout(CLayoutNode* pRoot)
{
    // Without a root the controls keep the elements they were bound to before.
    if (!pRoot)
        return;
    LayoutAppOverlays(pRoot);
    // The qualified call runs CControl's own BindLayout and passes over an override. Controls that
    // do not exist, before their start step or after shutdown, are skipped.
    auto bind = [pRoot](CControl* pControl, int32_t nId) {
        if (pControl)
            pControl->CControl::BindLayout(FindLayoutElement(pRoot, nId, -1));
    };
    bind(m_pLeftSoftKey, ROOT_LAYOUT_SOFT_KEY_LEFT);
    bind(m_pRightSoftKey, ROOT_LAYOUT_SOFT_KEY_RIGHT);
    bind(m_pFirstPanel, ROOT_LAYOUT_PANEL_FIRST);
    bind(m_pSecondPanel, ROOT_LAYOUT_PANEL_SECOND);
    bind(m_pBusyAnimation, ROOT_LAYOUT_BUSY_ANIMATION);
    if (m_pBusyAnimation)
        m_pBusyAnimation->BringToFront();
    // The indicator cannot be shown while the animation has no layout element, so a count raised
    // earlier takes effect here.
    UpdateBusyIndicator();
    // Open dialogs joined this list in OpenDialogLayer; this lets them follow the new tree.
    m_dialogRelayouts.InvokeAll();
}

CLayoutNode* CVirekoAppUi::BuildRootLayout() { return LayoutRootWindow(); }

int32_t CVirekoAppUi::GetSkinVariant()
{
    // The theme setting wins and is read at each call, so a change of theme counts at once. The
    // device's own variant is detected only when there is no such setting.
    if (int32_t* pTheme = GetThemeSetting())
        return *pTheme;
    // A negative value means not detected yet. An answer of 0 or more is kept, so the detection
    // normally runs once.
    if (m_nDeviceSkinVariant < 0)
        m_nDeviceSkinVariant = DetectSkinVariant();
    return m_nDeviceSkinVariant;
}

// ---------------------------------------------------------------------------------------
// The handset's simulations: what the real window's shortcuts make happen

void CVirekoAppUi::RegisterSimulations()
{
    using platform::device::Simulation;
    // The hook below takes a copy of the handle and no pointer to this object.
    HWND hWnd = GetWindow();
    // The slide keyboard: its registry value changes and the shell hears of it, as the
    // handset's driver tells it.
    platform::device::SetSimulationHook(Simulation::SlideKeyboard, [hWnd] {
        HKEY hKey = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\MotionSensor", 0, nullptr, 0, 0, nullptr, &hKey, nullptr)
            != ERROR_SUCCESS)
            return;
        // Writes the opposite of the present state: 0 when the slide is open, 1 when it is closed.
        DWORD dwOpen = IsSlideOpen() ? 0 : 1;
        RegSetValueExW(hKey, u"SlideState", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwOpen), sizeof(dwOpen));
        RegCloseKey(hKey);
        // Posted only after the value is written and the key closed, so that whoever handles the
        // message reads the new state.
        PostMessageW(hWnd, WM_APP_SLIDE, 0, 0);
    });
    // The network goes: connections drop and new ones wait until it comes back.
    platform::device::SetSimulationHook(Simulation::NetworkDrop, [] {
        // The mode changes before the status is announced, so that code reacting to the status
        // already meets the new mode. The restore hook keeps the same order.
        platform::testing::SetNetworkMode(platform::testing::NetworkMode::Waiting);
        platform::testing::SetConnectionStatus(CONNMGR_STATUS_DISCONNECTED);
    });
    platform::device::SetSimulationHook(Simulation::NetworkRestore, [] {
        platform::testing::SetNetworkMode(platform::testing::NetworkMode::Connected);
        platform::testing::SetConnectionStatus(CONNMGR_STATUS_CONNECTED);
    });
    m_bSimulations = 1;
}

void CVirekoAppUi::ForgetSimulations()
{
    // Hooks are removed only by an object that set them, and only once; a start that ended before
    // RegisterSimulations leaves them untouched.
    if (!m_bSimulations)
        return;
    using platform::device::Simulation;
    for (Simulation which : { Simulation::SlideKeyboard, Simulation::NetworkDrop, Simulation::NetworkRestore })
        platform::device::SetSimulationHook(which, nullptr);
    m_bSimulations = 0;
}

// ---------------------------------------------------------------------------------------
// Listeners

void CVirekoAppUi::OnAppStart(void*)
{
    // The automatic check shows no failure; one that cannot even be sent is only written down.
    try {
        StartUpdateCheck(0);
    } catch (Env::TSysErrorCode code) {
        DebugLog(u"[VIREKO] Update check not sent: error code %d\n", static_cast<int>(code));
    }
}

void CVirekoAppUi::OnHttpActivity(void* pPayload)
{
    if (*static_cast<int32_t*>(pPayload) > 0)
        m_httpBusy.SetBusy();
    else
        m_httpBusy.ClearBusy();
}

void CVirekoAppUi::OnPlayerState(void* pPayload)
{
    // Copied at once: StopPreview below cancels queued sound events, so the payload is not relied
    // on after that.
    int32_t const nEvent = *static_cast<int32_t*>(pPayload);
    // On the server message view an error neither stops the preview nor opens a dialog, but the
    // switch below still puts the menu entry back to its start form.
    if (nEvent == ESoundError && CAppUi::GetCurrentViewId() != EViewServerMessage) {
        StopPreview();
        ShowMessage(STRING_PLAYER_ERROR, ICON_ERROR);
    }
    switch (nEvent) {
    case ESoundOpened:
    case ESoundPlaying:
    case ESoundResumed:
        SetPreviewMenuItem(1);
        break;
    case ESoundPaused:
    case ESoundEnded:
    case ESoundError:
        SetPreviewMenuItem(0);
        break;
    case ESoundNetworkUp:
        CNetworkStateMessage::PostNew(1);
        break;
    case ESoundWaitingForNetwork:
        // Passed on through the network-state channel, where the network watch listens. Two of
        // these without an ESoundNetworkUp between them bring its count of reports to 2, and it
        // gives up.
        CNetworkStateMessage::PostNew(0);
        break;
    default:
        break;
    }
}

void CVirekoAppUi::OnNetworkState(void* pPayload) { m_networkWatch.OnNetworkState(*static_cast<uint8_t*>(pPayload)); }

void CVirekoAppUi::OnTick(void*) { m_networkWatch.OnTick(); }

void CVirekoAppUi::OnIncomingCall(void*)
{
    // Asked before StopRecorder ends the recording, since the answer decides what follows.
    bool const bRecording = GetRecorder() != nullptr;
    StopPreview();
    StopRecorder();
    // The home view would go on showing a recording that is gone: it returns to its idle
    // look as after a cancel. The searching view would wait for ever for a reply of the
    // upload the call ended: it goes back to that home view.
    if (bRecording) {
        CRecordingAbortMessage::PostNew();
        if (GetCurrentViewId() == EViewSearching)
            GoBack();
    }
}

// ---------------------------------------------------------------------------------------
// Busy indicator

void CVirekoAppUi::ChangeBusy(int32_t nBusy, int32_t nSuppress)
{
    // Counting happens only between the start's busy step and the shutdown of the indicator;
    // outside that time a change is dropped. The acquire load matches the release store in
    // AppInit.
    if (!m_bBusyLive.load(std::memory_order_acquire))
        return;
    {
        // Both counts change under one lock. The inner block lets it go before the repost, so that
        // the queue's lock is not taken while this one is held.
        CScopedLock lock(m_pBusyLock.get());
        m_nBusy += nBusy;
        m_nBusySuppress += nSuppress;
    }
    // Cancel and post in one hold of the queue's lock: two threads may do this at once.
    m_busyMessage.Repost();
}

// These count and do not switch: after two raises and one lower the count is 1 and the indicator
// stays on. Each raise therefore needs its own lower, and the same goes for the suppress pair.
void CVirekoAppUi::RaiseBusy() { ChangeBusy(1, 0); }
void CVirekoAppUi::LowerBusy() { ChangeBusy(-1, 0); }
void CVirekoAppUi::RaiseBusySuppress() { ChangeBusy(0, 1); }
void CVirekoAppUi::LowerBusySuppress() { ChangeBusy(0, -1); }

int32_t CVirekoAppUi::GetBusyCount()
{
    if (!m_pBusyLock)
        return 0;
    CScopedLock lock(m_pBusyLock.get());
    return m_nBusy;
}

int32_t CVirekoAppUi::GetBusySuppressCount()
{
    if (!m_pBusyLock)
        return 0;
    CScopedLock lock(m_pBusyLock.get());
    return m_nBusySuppress;
}

void CVirekoAppUi::UpdateBusyIndicator()
{
    if (!m_pBusyAnimation || !m_pBusyLock)
        return;
    if (!m_pBusyAnimation->GetLayout()) {
        // Tried again on a later run of the queue; not while the queue drains at shutdown.
        if (IsRunning())
            m_busyMessage.Repost();
        return;
    }
    int32_t nBusy = 0, nSuppress = 0;
    {
        // Takes both numbers as one consistent pair and lets the lock go before the control is
        // touched.
        CScopedLock lock(m_pBusyLock.get());
        nBusy = m_nBusy;
        nSuppress = m_nBusySuppress;
    }
    // One suppress outweighs any number of busy raises: with 2 busy and 1 suppress the animation
    // is hidden, and when the suppress count returns to 0 it shows again, the 2 having been kept
    // all along.
    m_pBusyAnimation->Show(nBusy >= 1 && nSuppress <= 0);
}

// ---------------------------------------------------------------------------------------
// Previews

void CVirekoAppUi::StartPreview()
{
    // Stopping first is what keeps at most one of the two player slots filled. When the method
    // then returns early, for want of a user model, a buffer or an address, the old preview
    // remains stopped and its "ended" stays queued.
    StopPreview();
    CUserModel* pUsers = GetUserModel();
    if (!pUsers || !m_pAudioBuffer)
        return;
    const CItemRecord& item = pUsers->GetItem();
    std::u16string folder, path;
    if (m_pStorageFolder)
        m_pStorageFolder->GetFolder(folder);
    // A cached preview plays from its file, so it needs neither an address nor the HTTP core.
    if (m_pStorageFolder && CStorageFolder::IsPreviewCached(folder, item, path)) {
        m_pFilePlayer = OpenFilePlayer(path);
    } else {
        std::u16string const url = pUsers->GetPreviewSource().m_strUrl;
        if (url.empty() || !m_pHttpCore)
            return;
        // Remembered because StopPreview stores the finished download under this item, and the
        // user model may have moved to another one by then.
        m_previewItem = item;
        m_pStreamedPlayer = OpenStreamedPlayer(url);
    }
    // The new player's events tell the rows what plays: the old one's end must not follow.
    m_previewStoppedMessage.Cancel();
    // Comes back through the player-state channel, where OnPlayerState puts the menu entry into
    // its playing form.
    PostSoundEvent(ESoundPlaying);
}

void CVirekoAppUi::StopPreview()
{
    bool bComplete = false;
    bool const bStopped = m_pStreamedPlayer || m_pFilePlayer;
    if (m_pStreamedPlayer) {
        // Has to be asked before the reset, since only the player knows the answer.
        bComplete = m_pStreamedPlayer->IsDownloadComplete();
        m_pStreamedPlayer.reset();
    }
    m_pFilePlayer.reset();
    // What the players posted and the queue has not run yet belongs to them, so that none of
    // it reaches a later preview; that includes the "ended" they post as they go. The menu
    // item is put back here, and the rows learn of the end from the application's own
    // "ended", which a new preview takes back.
    CancelQueuedSoundEvents();
    if (bStopped) {
        SetPreviewMenuItem(0);
        // One "ended" is enough, however many stops happen before the queue runs. With no player
        // there was nothing to end, and nothing is posted.
        if (!m_previewStoppedMessage.IsQueued())
            m_previewStoppedMessage.Post();
    }
    // Only after the player is gone, which until then uses the downloaded file. A download cut
    // short is not stored.
    if (bComplete && m_pStorageFolder)
        m_pStorageFolder->StorePreview(m_previewItem);
}

CPreviewPlayer* CVirekoAppUi::GetPreviewPlayer() const
{
    // With both slots empty the result is null, which the methods below take as no preview.
    return m_pStreamedPlayer ? m_pStreamedPlayer.get() : m_pFilePlayer.get();
}

void CVirekoAppUi::PausePreview()
{
    if (CPreviewPlayer* pPlayer = GetPreviewPlayer())
        pPlayer->Pause();
}

void CVirekoAppUi::ResumePreview()
{
    if (CPreviewPlayer* pPlayer = GetPreviewPlayer())
        pPlayer->Resume();
}

int32_t CVirekoAppUi::GetPreviewState()
{
    CPreviewPlayer* pPlayer = GetPreviewPlayer();
    return pPlayer ? pPlayer->GetState() : EPreviewNone;
}

int32_t CVirekoAppUi::GetPreviewPosition()
{
    CPreviewPlayer* pPlayer = GetPreviewPlayer();
    return pPlayer ? pPlayer->GetPosition() : 0;
}

int32_t CVirekoAppUi::GetPreviewDuration()
{
    // The streamed player answers -1 while the length or the byte rate is unknown.
    CPreviewPlayer* pPlayer = GetPreviewPlayer();
    return pPlayer ? pPlayer->GetDuration() : 0;
}

void CVirekoAppUi::TogglePreview()
{
    // A playing preview is stopped here, not paused, so the next toggle starts it from the
    // beginning. One that is open but not yet playing falls to the default and is left alone.
    switch (GetPreviewState()) {
    case EPreviewNone:
    case EPreviewEnded:
        StartPreview();
        break;
    case EPreviewPlaying:
        StopPreview();
        break;
    case EPreviewPaused:
        ResumePreview();
        break;
    default:
        break;
    }
}

void CVirekoAppUi::StartPreviewOfKind(int32_t nKind)
{
    // The kind is set before the start, because StartPreview takes the address from the user
    // model's preview source.
    if (CUserModel* pUsers = GetUserModel())
        pUsers->SetPreviewKind(nKind);
    StartPreview();
}

void CVirekoAppUi::TogglePreviewOfKind(int32_t nKind)
{
    CUserModel* pUsers = GetUserModel();
    // Read before a new kind is set. While kind 1 plays, a toggle of kind 1 just stops it, and a
    // toggle of kind 2 stops it and starts kind 2. While kind 1 is paused, the same two calls
    // resume it or replace it. With no user model the kind counts as different.
    bool const bSameKind = pUsers && pUsers->GetPreviewKind() == nKind;
    switch (GetPreviewState()) {
    case EPreviewNone:
    case EPreviewEnded:
        StartPreviewOfKind(nKind);
        break;
    case EPreviewPlaying:
        StopPreview();
        if (!bSameKind)
            StartPreviewOfKind(nKind);
        break;
    case EPreviewPaused:
        if (bSameKind) {
            ResumePreview();
        } else {
            StopPreview();
            StartPreviewOfKind(nKind);
        }
        break;
    default:
        break;
    }
}

void CVirekoAppUi::TogglePreviewFromMenu(int32_t bPlay)
{
    int32_t const nState = GetPreviewState();
    // bPlay is what the entry offered, not what the preview is doing now: it may have ended while
    // the menu was open, and then there is nothing to pause.
    if (!bPlay && (nState == EPreviewOpen || nState == EPreviewPlaying))
        PausePreview();
    if (bPlay) {
        // Only a paused preview goes on where it was. In any other state StartPreview stops what
        // there is and begins afresh.
        if (nState == EPreviewPaused)
            ResumePreview();
        else
            StartPreview();
    }
    // The item shows what the user asked for: pause after a start, play after a pause.
    SetPreviewMenuItem(bPlay ? 1 : 0);
}

// ---------------------------------------------------------------------------------------
// Messages, links, update check

void CVirekoAppUi::ShowMessage(int32_t nTextId, int32_t nIconId)
{
    // The first button gets text id 0 and an empty delegate, so OK is left as the single button,
    // and it has no action of its own either.
    ShowMessageDialog(0, CDelegate(), STRING_OK, CDelegate(), nTextId, nIconId);
}

bool CVirekoAppUi::OpenUrl(const std::u16string& url)
{
    // Addresses come from replies and settings: only a web page reaches the shell.
    if (!IsWebUrlWithHost(url)) {
        DebugLog(u"[VIREKO] Refused to open an address that is no http or https address with a host: %s\n", url.c_str());
        return false;
    }
    SHELLEXECUTEINFO info {};
    // Windows requires the structure's size here and tells its layout from it; the other fields
    // stay zero from the initialiser.
    info.cbSize = sizeof(info);
    info.lpFile = url.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteEx(&info)) {
        DebugLog(u"[VIREKO] Could not open %s: error %d\n", url.c_str(), static_cast<int>(GetLastError()));
        return false;
    }
    return true;
}

void CVirekoAppUi::StartUpdateCheck(int32_t bInteractive)
{
    // Reduced to 0 or 1 before the cast, since a plain narrowing to eight bits would turn 256 into
    // 0.
    if (m_pUpdateChecker)
        m_pUpdateChecker->CheckForUpdate(static_cast<uint8_t>(bInteractive ? 1 : 0));
}

void CVirekoAppUi::CancelUpdateCheck()
{
    if (m_pUpdateChecker)
        m_pUpdateChecker->Cancel();
}

// ---------------------------------------------------------------------------------------
// Actions

void CVirekoAppUi::FinishRecording()
{
    // Without a recorder nothing happens, so a second press does not lead to a searching view with
    // no recording behind it.
    if (CRecorder* pRecorder = GetRecorder()) {
        pRecorder->StopRecording();
        CAppUi::ShowView(EViewSearching);
    }
}

void CVirekoAppUi::PostListAccept() { CListAcceptMessage::PostNew(); }

void CVirekoAppUi::PostServerMessageAck() { CServerMessageAckMessage::PostNew(1); }

void CVirekoAppUi::PostRecordingCancel() { CRecorderStatusMessage::PostNew(ERecorderCancelled); }

void CVirekoAppUi::SwitchToSearchMode(int32_t nMode)
{
    // Written before GoHome posts the search-mode message, so that its listeners find the new mode
    // in the settings.
    if (int32_t* pMode = GetSearchModeSetting())
        *pMode = nMode;
    GoHome();
}

void CVirekoAppUi::GoHome()
{
    GoBackTo(EViewRecorder);
    // This message is the difference from GoHomeThroughHistory, which only walks back to the
    // recorder view.
    CSearchModeMessage::PostNew();
}

void CVirekoAppUi::AcceptOrGoBack()
{
    int32_t const nView = CAppUi::GetCurrentViewId();
    // In the two language views the command accepts the list's choice by a posted message, and no
    // step back is made here.
    if (nView == EViewSearchLanguage || nView == EViewAppLanguage)
        PostListAccept();
    else
        ::GoBack();
}

// As in the methods below, the leading :: picks the free navigation function; the bare name would
// be this method calling itself.
void CVirekoAppUi::OpenSettingsView() { ::OpenSettingsView(); }
void CVirekoAppUi::OpenNetworkView() { ::OpenNetworkView(); }
void CVirekoAppUi::OpenTermsView() { ::OpenTermsView(); }
void CVirekoAppUi::OpenHelpView() { ::OpenHelpView(); }
void CVirekoAppUi::OpenSearchLanguageView() { ::OpenSearchLanguageView(); }
void CVirekoAppUi::GoToResults() { ::GoToResults(); }

void CVirekoAppUi::PushHistory(int32_t nViewId) { ::PushHistory(nViewId); }
void CVirekoAppUi::PopHistory() { ::PopHistory(); }
void CVirekoAppUi::GoBack() { ::GoBack(); }
bool CVirekoAppUi::IsAppForeground() { return ::IsAppForeground(); }
void CVirekoAppUi::GoHomeThroughHistory() { GoBackTo(EViewRecorder); }

// ---------------------------------------------------------------------------------------
// Dialogs for the service

CModalDialog* CVirekoAppUi::ShowMessageDialogText(int32_t nFirstTextId, const CDelegate& first, int32_t nSecondTextId,
                                                  const CDelegate& second, const std::u16string& text, int32_t nIconId)
{
    return ::ShowMessageDialogText(nFirstTextId, first, nSecondTextId, second, text, nIconId);
}

CModalDialog* CVirekoAppUi::ShowProgressDialog(int32_t nFirstTextId, const CDelegate& first, int32_t nSecondTextId,
                                               const CDelegate& second, int32_t nTextId, int32_t nIconId)
{
    return ::ShowProgressDialog(nFirstTextId, first, nSecondTextId, second, nTextId, nIconId);
}

// A dialog that is no progress dialog becomes null in the dynamic cast, and the free function is
// then called with null.
void CVirekoAppUi::SetProgress(CModalDialog* pDialog, int32_t nValue, int32_t nMaximum)
{
    ::SetProgress(dynamic_cast<CProgressDialog*>(pDialog), nValue, nMaximum);
}

void CVirekoAppUi::DeleteDialog(CModalDialog* pDialog) { delete pDialog; }

// ---------------------------------------------------------------------------------------
// Soft keys

CVirekoAppUi::SoftKeyPair& CVirekoAppUi::PairOfLayer(int32_t nLayer)
{
    try {
        // Creates an empty pair for a layer not seen before; GetSoftKeyPair asks without creating
        // and answers null instead. Since m_pCurrentPair points into this map, the container has
        // to leave its elements in place when layers come and go.
        return m_softKeyPairs[nLayer];
    } catch (const std::bad_alloc&) {
        RaiseError(Env::ESysInsertFailed);
    }
}

const CVirekoAppUi::SoftKeyPair* CVirekoAppUi::GetSoftKeyPair(int32_t nLayer) const
{
    auto it = m_softKeyPairs.find(nLayer);
    return it == m_softKeyPairs.end() ? nullptr : &it->second;
}

void CVirekoAppUi::RegisterSoftKey(int32_t nId, const SoftKeyDefinition& definition)
{
    bool bStored = false;
    try {
        // emplace leaves an existing entry as it is and answers false, so registering an id twice
        // is an error and never replaces the first definition.
        bStored = m_softKeyDefinitions.emplace(nId, definition).second;
    } catch (const std::bad_alloc&) {
        RaiseError(Env::ESysInsertFailed);
    }
    if (!bStored)
        RaiseError(Env::ESysAlreadyExists);
}

void CVirekoAppUi::PutDefinition(SoftKeyHalf& half, int32_t nId)
{
    // An unknown id raises before the half is touched, so the key keeps its old label and action.
    auto it = m_softKeyDefinitions.find(nId);
    if (it == m_softKeyDefinitions.end())
        RaiseError(Env::ESysNotFound);
    std::u16string label;
    // The text is copied into the pair, so a key already set keeps its wording after a change of
    // language until it is set again.
    GetResourceString(label, it->second.m_nLabelId);
    half.m_strLabel = label;
    half.m_action = it->second.m_action;
}

void CVirekoAppUi::SetLeftSoftKey(int32_t nId)
{
    // Writes to the views' pair on layer 0 even while a dialog has a layer above it, so a view can
    // change its keys without disturbing the dialog's pair.
    PutDefinition(PairOfLayer(0).m_left, nId);
    ApplySoftKeys();
}

void CVirekoAppUi::SetRightSoftKey(int32_t nId)
{
    PutDefinition(PairOfLayer(0).m_right, nId);
    ApplySoftKeys();
}

void CVirekoAppUi::ApplySoftKeys()
{
    if (!m_pCurrentPair)
        return;
    if (m_pLeftSoftKey)
        m_pLeftSoftKey->SetLabel(m_pCurrentPair->m_left.m_strLabel);
    // The label also goes out through SetLeftSoftKeyLabel, as an empty text while the key's
    // control does not exist. The right key is handled in the same way.
    SetLeftSoftKeyLabel(m_pLeftSoftKey ? m_pCurrentPair->m_left.m_strLabel : std::u16string());
    if (m_pRightSoftKey)
        m_pRightSoftKey->SetLabel(m_pCurrentPair->m_right.m_strLabel);
    SetRightSoftKeyLabel(m_pRightSoftKey ? m_pCurrentPair->m_right.m_strLabel : std::u16string());
}

void CVirekoAppUi::RefreshSoftKeys(int32_t, int32_t)
{
    try {
        m_pCurrentPair = &PairOfLayer(0);
        ApplySoftKeys();
        // The popup is tested first, so its setting holds even when a dialog blocks the keys at
        // the same time. The dialog block is a count, so the keys come back only when it has
        // returned to 0.
        if (IsOptionsPopupShown())
            SetSoftKeysEnabled(false, true);
        else if (m_nDialogBlockCount > 0)
            SetSoftKeysEnabled(false, false);
        else
            SetSoftKeysEnabled(true, true);
    } catch (Env::TSysErrorCode) {
    }
}

void CVirekoAppUi::RunSoftKey(bool bLeft)
{
    if (!m_pCurrentPair)
        return;
    // A copy: the action may put other definitions on the keys while it runs.
    CDelegate action = bLeft ? m_pCurrentPair->m_left.m_action : m_pCurrentPair->m_right.m_action;
    action.Invoke();
}

bool CVirekoAppUi::OnInput(const InputEvent* pEvent)
{
    // Presses and pen input are left to the base class, so a key held down acts once, when it is
    // let go.
    if (pEvent->m_bDown || pEvent->m_nCode == INPUT_PEN)
        return CAppUi::OnInput(pEvent);
    // Compares texts because a pair stores only the finished label, not its id. The stored label
    // therefore has to be in the same language as the present text of that string.
    auto isBackLabel = [](const std::u16string& label) { return label == GetResourceString(STRING_BACK_LABEL); };
    switch (pEvent->m_nCode) {
    case KEY_BACK:
        // An open menu is closed first. After that, the home view with no recorder ends the
        // program, and everywhere else the key does what the left soft key does. During a
        // recording on the home view it therefore runs the left action and does not exit.
        if (IsMainMenuShown())
            m_pMainMenu->Hide();
        else if (CAppUi::GetCurrentViewId() == EViewRecorder && !GetRecorder())
            ExitApplication();
        else
            RunSoftKey(true);
        return true;
    case KEY_LEFT_SOFT:
    case KEY_LEFT_BUTTON:
        if (m_pCurrentPair)
            PlayFeedback(isBackLabel(m_pCurrentPair->m_left.m_strLabel) ? FEEDBACK_BACK_KEY : FEEDBACK_SOFT_KEY);
        RunSoftKey(true);
        return true;
    case KEY_RIGHT_SOFT:
    case KEY_RIGHT_BUTTON:
        // The left key plays one of two feedbacks; this one asks for a feedback only when its
        // label is the back label.
        if (m_pCurrentPair && isBackLabel(m_pCurrentPair->m_right.m_strLabel))
            PlayFeedback(FEEDBACK_BACK_KEY);
        RunSoftKey(false);
        return true;
    case KEY_QUIT:
        ::QuitApplication();
        return true;
    default:
        return CAppUi::OnInput(pEvent);
    }
}

// ---------------------------------------------------------------------------------------
// Dialog band

void CVirekoAppUi::FillDialogPair(CModalDialog* pDialog, SoftKeyPair& pair)
{
    pDialog->GetLeftSoftKeyLabel(pair.m_left.m_strLabel);
    pDialog->GetRightSoftKeyLabel(pair.m_right.m_strLabel);
    // The actions hold a bare pointer to the dialog, so the pair must not outlive it;
    // CloseDialogLayer erases the pair of the layer.
    pair.m_left.m_action = CDelegate(pDialog, 0, &RunDialogLeftSoftKey);
    pair.m_right.m_action = CDelegate(pDialog, 0, &RunDialogRightSoftKey);
}

void CVirekoAppUi::OpenDialogLayer(CModalDialog* pDialog, int32_t nLayoutId)
{
    // Connected whether or not a layout exists yet: a dialog opened before the first one is bound
    // to null below and gets its element when BindLayout invokes this list.
    m_dialogRelayouts.Connect(&pDialog->GetRelayoutCallback());
    CLayoutNode* pRoot = GetRootLayout();
    pDialog->CControl::BindLayout(pRoot ? FindLayoutElement(pRoot, nLayoutId, -1) : nullptr);
    // One above the highest layer: over a view on layer 0 the first dialog gets 1, and a second
    // dialog opened on top of it gets 2.
    int32_t const nLayer = GetTopLayer() + 1;
    SetFocusLayer(pDialog, nLayer);
    SoftKeyPair& pair = PairOfLayer(nLayer);
    // Starts from an empty pair, so that nothing stays of a dialog that had this layer before.
    pair = SoftKeyPair {};
    FillDialogPair(pDialog, pair);
    // Opening another dialog closes the main menu. The menu is a dialog too and comes through here
    // itself, so the comparison keeps it from closing on its own opening.
    if (m_pMainMenu && static_cast<CModalDialog*>(m_pMainMenu) != pDialog && IsMainMenuShown())
        m_pMainMenu->Close();
    ApplySoftKeys();
    RequestRelayout();
}

void CVirekoAppUi::UpdateDialogSoftKeys(CModalDialog* pDialog)
{
    // For a dialog that is already open: its layer is read from the dialog, so OpenDialogLayer has
    // to have run first.
    FillDialogPair(pDialog, PairOfLayer(pDialog->GetFocusLayer()));
    ApplySoftKeys();
}

void CVirekoAppUi::CloseDialogLayer(int32_t nLayer)
{
    // Layer 0 is the views' pair, to which m_pCurrentPair points, so it is not erased.
    if (nLayer != 0)
        m_softKeyPairs.erase(nLayer);
    // The dialog going is no layer any more: the view below takes the keys again.
    RecomputeLayers();
    RefreshSoftKeys(GetTopLayer(), GetModalLayer());
}

// ---------------------------------------------------------------------------------------
// Main menu

void CVirekoAppUi::BuildMainMenu()
{
    if (!m_pMainMenu) {
        m_pMainMenu = COptionMenuDialog::Create();
        m_pMainMenu->SetCloseOnTap(true);
    }
    COptionMenuDialog* pMenu = m_pMainMenu;
    // AddMenuItem gives back the entry so that the setters can be wrapped around it; the last
    // number is the string id of its text. The 1 in the delegate makes this entry start a preview
    // when chosen.
    SetMenuItemHandler(AddMenuItem(pMenu, EMenuPreview, 20), MakePreviewMenuDelegate(this, 1));
    SetMenuItemHandler(AddMenuItem(pMenu, EMenuSearchLanguage, 22), MakeSearchLanguageDelegate(this));
    // The settings (and through them the interface language) are reached from here.
    SetMenuItemHandler(AddMenuItem(pMenu, EMenuSettings, 4), MakeActionDelegate<&CAppServices::OpenSettingsView>(this));
    SetMenuItemHandler(AddMenuItem(pMenu, EMenuHome, 25), MakeActionDelegate<&CAppServices::GoHome>(this));
    // Disabled at first; EnableResultsMenuItem switches it on when there are results to go to.
    SetMenuItemHandler(SetMenuItemEnabled(AddMenuItem(pMenu, EMenuResults, 26), 0),
                       MakeActionDelegate<&CAppServices::GoToResults>(this));
    SetMenuItemHandler(AddMenuItem(pMenu, EMenuUpdate, 46), MakeUpdateCheckDelegate(this, 1));
    SetMenuItemHandler(AddMenuItem(pMenu, EMenuNetwork, 28), MakeActionDelegate<&CAppServices::OpenNetworkView>(this));
    SetMenuItemHandler(AddMenuItem(pMenu, EMenuHelp, 29), MakeActionDelegate<&CAppServices::OpenHelpView>(this));
    SetMenuItemHandler(AddMenuItem(pMenu, EMenuTerms, 30), MakeActionDelegate<&CAppServices::OpenTermsView>(this));
    SetMenuItemHandler(AddMenuItem(pMenu, EMenuExit, 31), MakeExitDelegate(this));
    // This entry and the next stay in the menu but hidden, until ShowPreviewMenuItem and
    // ShowSearchLanguageMenuItem bring them up.
    SetMenuItemVisible(FindMenuItem(pMenu, EMenuPreview), 0);
    SetMenuItemVisible(FindMenuItem(pMenu, EMenuSearchLanguage), 0);
    SetPreviewMenuItem(0);
}

bool CVirekoAppUi::IsMainMenuShown() const
{
    // Either sign is enough: the popup's flag, or the dialog's own visibility when it is shown
    // without the popup.
    return m_pMainMenu && (IsOptionsPopupShown() || m_pMainMenu->IsSelfVisible());
}

void CVirekoAppUi::ToggleMainMenu()
{
    if (!m_pMainMenu)
        return;
    if (IsOptionsPopupShown())
        m_pMainMenu->Hide();
    else
        m_pMainMenu->Show();
}

void CVirekoAppUi::HideMenu()
{
    if (m_pMainMenu)
        m_pMainMenu->Close();
}

namespace {

// Null before the start has built the menu and after shutdown has deleted it, so the entry methods
// below do nothing at those times.
COptionMenuItem* MenuItem(COptionMenuDialog* pMenu, int32_t nId) { return pMenu ? FindMenuItem(pMenu, nId) : nullptr; }

// One of the item setters on the entry of that id, when the menu has it.
void SetItem(COptionMenuDialog* pMenu, int32_t nId, COptionMenuItem* (*pfnSet)(COptionMenuItem*, uint8_t), int32_t bOn)
{
    // Any non-zero value becomes 1 before it is narrowed to the setter's eight bits.
    if (COptionMenuItem* pItem = MenuItem(pMenu, nId))
        pfnSet(pItem, bOn ? 1 : 0);
}

} // namespace

void CVirekoAppUi::ShowPreviewMenuItem(int32_t bShow)
{
    SetItem(m_pMainMenu, EMenuPreview, SetMenuItemVisible, bShow);
}

void CVirekoAppUi::ShowSearchLanguageMenuItem(int32_t bShow)
{
    SetItem(m_pMainMenu, EMenuSearchLanguage, SetMenuItemVisible, bShow);
}

void CVirekoAppUi::ShowNetworkMenuItem(int32_t bShow)
{
    SetItem(m_pMainMenu, EMenuNetwork, SetMenuItemVisible, bShow);
}

void CVirekoAppUi::ShowTermsMenuItem(int32_t bShow)
{
    SetItem(m_pMainMenu, EMenuTerms, SetMenuItemVisible, bShow);
}

void CVirekoAppUi::EnableResultsMenuItem(int32_t bEnable)
{
    SetItem(m_pMainMenu, EMenuResults, SetMenuItemEnabled, bEnable);
}

void CVirekoAppUi::SetPreviewMenuItem(int32_t bPlaying)
{
    COptionMenuItem* pItem = MenuItem(m_pMainMenu, EMenuPreview);
    if (!pItem)
        return;
    // Text and handler have to change together: while a preview plays, text 21 goes with a handler
    // that asks for 0, a pause; otherwise text 20 goes with one that asks for 1, a start.
    SetMenuItemText(pItem, bPlaying ? 21 : 20);
    SetMenuItemHandler(pItem, MakePreviewMenuDelegate(this, bPlaying ? 0 : 1));
}

// ---------------------------------------------------------------------------------------
// The entry

void RegisterViewFactories(CAppUi* pApp)
{
    // In the handset's order.
    pApp->RegisterViewFactory(new TViewFactory<CRecorderView>(EViewRecorder));
    pApp->RegisterViewFactory(new TViewFactory<CResultsView>(EViewResults));
    pApp->RegisterViewFactory(new TViewFactory<CHelpView>(EViewHelp));
    pApp->RegisterViewFactory(new TViewFactory<CAboutView>(EViewAbout));
    pApp->RegisterViewFactory(new TViewFactory<CSettingsView>(EViewSettings));
    pApp->RegisterViewFactory(new TViewFactory<CTermsView>(EViewTerms));
    pApp->RegisterViewFactory(new TViewFactory<CSearchLanguageView>(EViewSearchLanguage));
    // The two user lists share one factory class, which is told the view id it serves.
    pApp->RegisterViewFactory(new CUserListViewFactory(EViewUserRecordings));
    pApp->RegisterViewFactory(new CUserListViewFactory(EViewUserPlaylist));
    pApp->RegisterViewFactory(new TViewFactory<CSearchingView>(EViewSearching));
    pApp->RegisterViewFactory(new TViewFactory<CRecordingDetailsView>(EViewRecordingDetails));
    pApp->RegisterViewFactory(new TViewFactory<CTrackDetailsView>(EViewTrackDetails));
    pApp->RegisterViewFactory(new TViewFactory<CUserInfoView>(EViewUserInfo));
    pApp->RegisterViewFactory(new TViewFactory<CServerMessageView>(EViewServerMessage));
    pApp->RegisterViewFactory(new TViewFactory<CAppLanguageView>(EViewAppLanguage));
    pApp->RegisterViewFactory(new TViewFactory<CNetworkView>(EViewNetwork));
}

int VirekoMain(HINSTANCE hInstance, int nShowCmd, CVirekoAppUi* (*pfnCreate)())
{
    DebugLog(u"[VIREKO] Starting Vireko %u.%u.%u.\n", VIREKO_VERSION_MAJOR, VIREKO_VERSION_MINOR, VIREKO_VERSION_BUILD);
    // Declared outside the try, so that the handler below can still ask the object about the other
    // instance. It is null when pfnCreate itself threw, and its destructor runs on each way out of
    // the function.
    std::unique_ptr<CVirekoAppUi> app;
    try {
        app.reset(pfnCreate());
        app->Init(hInstance, nShowCmd);
    } catch (Env::TSysErrorCode code) {
        // Only another instance makes a start that ends at once a success, which the user
        // is told: nothing else shows that this start did anything.
        if (code != Env::ESysAlreadyExists)
            return 1;
        platform::TellUser(app && app->BroughtOtherInstanceForward()
                ? "[VIREKO] Vireko already runs: its window was brought forward, and this start ends."
                : "[VIREKO] Vireko already runs, but its window did not come forward (it may still be starting); this start ends.");
        return 0;
    } catch (...) {
        return 1;
    }
    try {
        // After Init and before Run, so that the factory for the first view is there when the view
        // is asked for. A failure here ends with code 1, like a failed start.
        RegisterViewFactories(app.get());
        app->SetFirstViewId(HOME_VIEW_ID);
    } catch (...) {
        return 1;
    }
    return app->Run();
}

int WinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR, int nShowCmd)
{
    // The lambda captures nothing, so it converts to the plain function pointer that VirekoMain
    // takes. VirekoMain puts the new object into a unique_ptr, which deletes it.
    return VirekoMain(hInstance, nShowCmd, [] { return new CVirekoAppUi; });
}
