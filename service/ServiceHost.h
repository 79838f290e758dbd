#pragma once
// What the search service, the server messages and the model need of the application
// object above them: its model, views, navigation history, dialogs, main menu, preview
// player, update check and the long-lived network and audio objects. The application
// object implements it and installs itself; tests install a double.

#include "shell/wrappers.h"

#include <string>

class CAppModel;
class CAudioBuffer;
class CHTTPCore;
class CHTTPWrapper;
// The base of the message and progress dialogs, built above the service. The service only
// keeps the pointers the show functions return, to hand them back below.
class CModalDialog;

// The view ids of the view factories.
enum TViewId : int32_t {
    EViewRecorder = 2,
    EViewResults = 4,
    EViewSettings = 5,
    EViewTerms = 6,
    EViewSearchLanguage = 8,
    EViewUserRecordings = 10,
    EViewUserPlaylist = 11,
    EViewSearching = 12,
    EViewRecordingDetails = 13,
    EViewTrackDetails = 14,
    EViewUserInfo = 15,
    EViewServerMessage = 16,
    EViewHelp = 18,
    EViewAbout = 19,
    EViewAppLanguage = 21,
    EViewNetwork = 22,
};

class CServiceHost {
public:
    virtual ~CServiceHost() = default;

    // None until the application's initialisation has made it.
    virtual CAppModel* GetAppModel() = 0;

    // -1 between views.
    virtual int32_t GetCurrentViewId() = 0;
    // Nothing when the view is the current one.
    virtual void ShowView(int32_t nViewId) = 0;
    // Builds the view afresh even when it is the current one.
    virtual void RebuildView(int32_t nViewId) = 0;
    // An entry without back and pop actions.
    virtual void PushHistory(int32_t nViewId) = 0;
    // Drops the top entry without switching views.
    virtual void PopHistory() = 0;
    virtual void GoBack() = 0;

    // The message dialog with one button that only closes it.
    virtual void ShowMessage(int32_t nTextId, int32_t nIconId) = 0;
    // Entry 0 of the main menu, which plays the preview.
    virtual void ShowPreviewMenuItem(int32_t bShow) = 0;
    virtual void StopPreview() = 0;
    virtual void StartUpdateCheck(int32_t bInteractive) = 0;
    // Whether the main window is the foreground window.
    virtual bool IsAppForeground() = 0;

    // The dialogs, as the modal dialogs describe them. Each show function opens its dialog
    // at once and returns it. A button, or the soft key on its side, posts the dialog's own
    // message (once, however often it is pressed); when that message runs it calls the
    // first callback (first button, left soft key) or the second (second button, right soft
    // key) and the queue then deletes the dialog. The left soft key of a dialog without a
    // first button still runs the first callback, so every way out calls one of the two.
    // A caller that keeps the pointer must forget it in both callbacks.
    //
    // A message dialog: title by the icon (CompanionTextId), the icon's image, the text,
    // a first button labelled with string nFirstTextId (0: no first button) and a second
    // one labelled with nSecondTextId. An empty callback does nothing.
    virtual CModalDialog* ShowMessageDialogText(int32_t nFirstTextId, const CDelegate& first, int32_t nSecondTextId,
                                                const CDelegate& second, const std::u16string& text,
                                                int32_t nIconId) = 0;
    // A progress dialog: as a message dialog with the string nTextId as its text and a
    // progress bar at 0 of 1; it holds the busy block while it exists.
    virtual CModalDialog* ShowProgressDialog(int32_t nFirstTextId, const CDelegate& first, int32_t nSecondTextId,
                                             const CDelegate& second, int32_t nTextId, int32_t nIconId) = 0;
    // Of a progress dialog: a maximum of 0 or less counts as 1, the value is clamped to
    // 0..maximum, and the bar shows value / maximum.
    virtual void SetProgress(CModalDialog* pDialog, int32_t nValue, int32_t nMaximum) = 0;
    // Closes a dialog that has not run its message yet: it leaves the queue when its message
    // waits there, and neither callback runs.
    virtual void DeleteDialog(CModalDialog* pDialog) = 0;
    // Posts the quit message with exit code 0; the loop ends once the queue has run.
    virtual void QuitApplication() = 0;

    virtual CHTTPCore* GetHttpCore() = 0;
    virtual CHTTPWrapper* GetHttpWrapper() = 0;
    virtual CAudioBuffer* GetAudioBuffer() = 0;
};

// The host in use, or none. The caller keeps it alive while it is installed.
void SetServiceHost(CServiceHost* pHost);
CServiceHost* GetServiceHost();
