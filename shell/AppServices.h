#pragma once
// The application object as the views, the dialogs and the soft-key definitions below it
// see it: its soft keys, its dialog band, its main menu, the preview player, the recorder,
// its messages and links, its actions and the long-lived objects it owns. The application
// object (CVirekoAppUi) derives from CAppUi and from CAppServices; GetAppServices finds it
// through the shell. UI thread only, unless an operation says otherwise.
//
// How a view uses it:
// - Soft keys: a view picks one of the numbered definitions for each key when it is built
//   and when its state changes (SetLeftSoftKey (16), SetRightSoftKey (14)); the keys show
//   the definition's label and run its action. Views never build soft keys themselves.
// - Dialogs: through the show functions of screens/MessageDialog.h and ProgressDialog.h
//   (ShowMessageDialog and the others); ShowMessage here is the one-button form. They
//   never block: the answer comes later as a callback run from the deferred queue.
// - Previews: StartPreview plays the user model's current item (its preview kind), from
//   the cache when it is there, else streamed; TogglePreview and TogglePreviewOfKind do
//   what the play buttons do. The player's events arrive on the player-state channel.
// - Main menu: the item setters (ShowPreviewMenuItem and the others) keep the menu in step
//   with the view.
// - Links: OpenUrl opens only http and https addresses with a host.

#include "shell/AppActions.h"
#include "shell/wrappers.h"

#include <cstdint>
#include <string>

class CAudioBuffer;
class CHTTPCore;
class CHTTPWrapper;
class CModalDialog;
class COptionMenuDialog;
class CRecorder;
class CSettings;
class CStorageFolder;

// One soft-key definition: the label's string id and the action the key runs.
struct SoftKeyDefinition {
    int32_t m_nLabelId { 0 };
    CDelegate m_action;
};

// Preview kinds of the user model's current item.
enum TPreviewKind : int32_t {
    EPreviewMatchedPart = 0,
    EPreviewFullRecording = 1,
    EPreviewTrack = 2,
};

// The preview's state as GetPreviewState answers it.
enum TPreviewState : int32_t {
    EPreviewNone = 0,
    EPreviewOpen = 1,
    EPreviewPlaying = 2,
    EPreviewPaused = 3,
    EPreviewEnded = 4,
};

class CAppServices : public CAppActions {
public:
    // --- Soft keys.
    // Adds a definition under the id; an id that exists is error 3.
    virtual void RegisterSoftKey(int32_t nId, const SoftKeyDefinition& definition) = 0;
    // The definition's label and a copy of its action on the left or right key of the
    // views' layer (0), then the keys refreshed. An unknown id is error 1.
    virtual void SetLeftSoftKey(int32_t nId) = 0;
    virtual void SetRightSoftKey(int32_t nId) = 0;

    // --- The dialog band (the modal dialogs call these).
    // Places the dialog in the root layout's element nLayoutId (43, 52 or 53), gives it the
    // focus layer above the top one with a soft-key pair of its own, closes the main menu
    // unless the dialog is the menu, and asks for a relayout.
    virtual void OpenDialogLayer(CModalDialog* pDialog, int32_t nLayoutId) = 0;
    // The dialog's soft-key labels and actions read again.
    virtual void UpdateDialogSoftKeys(CModalDialog* pDialog) = 0;
    // The layer's pair dropped (never layer 0's), the soft keys refreshed.
    virtual void CloseDialogLayer(int32_t nLayer) = 0;
    // The dialogs that block the soft keys: while the count is above 0 both are disabled.
    virtual void RaiseDialogBlock() = 0;
    virtual void LowerDialogBlock() = 0;
    // None until the application's initialisation has built it.
    virtual COptionMenuDialog* GetMainMenu() = 0;

    // --- The main menu's items, kept in step by the views.
    virtual void ShowPreviewMenuItem(int32_t bShow) = 0;
    virtual void ShowSearchLanguageMenuItem(int32_t bShow) = 0;
    virtual void ShowNetworkMenuItem(int32_t bShow) = 0;
    virtual void ShowTermsMenuItem(int32_t bShow) = 0;
    virtual void EnableResultsMenuItem(int32_t bEnable) = 0;
    // Item 0 reads "pause" (string 21) while playing, else "play" (20), and its action does
    // the opposite.
    virtual void SetPreviewMenuItem(int32_t bPlaying) = 0;

    // --- Preview (at most one player at a time).
    virtual void StartPreview() = 0;
    virtual void StopPreview() = 0;
    virtual void PausePreview() = 0;
    virtual void ResumePreview() = 0;
    // TPreviewState.
    virtual int32_t GetPreviewState() = 0;
    // Seconds played; 0 without a player.
    virtual int32_t GetPreviewPosition() = 0;
    // Seconds; -1 while the streamed preview's length or rate is unknown; 0 without a player.
    virtual int32_t GetPreviewDuration() = 0;
    virtual void TogglePreview() = 0;
    // TPreviewKind: the kind playing stops; another kind stops and starts the new one.
    virtual void TogglePreviewOfKind(int32_t nKind) = 0;

    // --- Recorder and searches.
    // The current recorder, or none.
    virtual CRecorder* GetRecorder() = 0;
    virtual void StopRecorder() = 0;
    // A new recorder on the search URL of the model's search mode.
    virtual void StartSearchUpload() = 0;

    // --- Messages, links, update check.
    // A message dialog with the text and icon and one button (string 7) that only closes it.
    virtual void ShowMessage(int32_t nTextId, int32_t nIconId) = 0;
    // Only an http or https address with a host goes to the platform's shell, as one
    // argument; anything else is logged and refused (false).
    virtual bool OpenUrl(const std::u16string& url) = 0;
    virtual void StartUpdateCheck(int32_t bInteractive) = 0;
    virtual void CancelUpdateCheck() = 0;

    // --- The soft keys' and the menu's actions.
    virtual void ExitApplication() = 0;
    virtual void FinishRecording() = 0;
    virtual void ToggleMainMenu() = 0;
    virtual void PostListAccept() = 0;
    virtual void PostServerMessageAck() = 0;
    virtual void PostRecordingCancel() = 0;
    virtual void SwitchToSingMode() = 0;
    virtual void SwitchToGrabMode() = 0;
    virtual void GoHome() = 0;
    // GoBackOrCancelSearch is CAppActions'.
    virtual void AcceptOrGoBack() = 0;
    virtual void OpenSettingsView() = 0;
    virtual void OpenNetworkView() = 0;
    virtual void OpenTermsView() = 0;
    virtual void OpenHelpView() = 0;
    virtual void OpenSearchLanguageView() = 0;
    virtual void GoToResults() = 0;
    // Main-menu item 0: play 1 starts or resumes, 0 pauses.
    virtual void TogglePreviewFromMenu(int32_t bPlay) = 0;

    // --- The long-lived objects; none before the initialisation made them.
    virtual CSettings* GetSettings() = 0;
    virtual CStorageFolder* GetStorageFolder() = 0;
    virtual CHTTPCore* GetHttpCore() = 0;
    virtual CHTTPWrapper* GetHttpWrapper() = 0;
    virtual CAudioBuffer* GetAudioBuffer() = 0;

protected:
    CAppServices() = default;
    CAppServices(const CAppServices&) = delete;
    CAppServices& operator=(const CAppServices&) = delete;
    ~CAppServices() = default;
};

// The application object's services; none without an application object, or while it is
// being destroyed.
CAppServices* GetAppServices();

// The accessors: each the application's object, none without an application.
CHTTPCore* GetHttpCore();
CHTTPWrapper* GetHttpWrapper();
CAudioBuffer* GetAudioBuffer();
// Callers call it before reading a setting; the values go through service/Settings.h.
CSettings* GetSettings();
CStorageFolder* GetStorageFolder();
CRecorder* GetRecorder();
// Without an application object: a panic (VirekoAppUi 1591).
COptionMenuDialog* GetMainMenu();

// Delegates on the application's services that run one of its actions ({target: the
// services, thunk: the action}); the soft-key definitions and the main menu are made of
// them. The bound argument of the two with an argument is passed to the action.
CDelegate MakeExitDelegate(CAppServices* pServices);
CDelegate MakeSearchLanguageDelegate(CAppServices* pServices);
// GoBackOrCancelSearch.
CDelegate MakeBackDelegate(CAppServices* pServices);
CDelegate MakeUpdateCheckDelegate(CAppServices* pServices, int32_t bInteractive);
CDelegate MakePreviewMenuDelegate(CAppServices* pServices, int32_t bPlay);
template <void (CAppServices::*ACTION)()>
CDelegate MakeActionDelegate(CAppServices* pServices)
{
    return CDelegate(pServices, 0, [](CDelegate*, void* pTarget) { (static_cast<CAppServices*>(pTarget)->*ACTION)(); });
}
