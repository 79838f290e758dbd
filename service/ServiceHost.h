#pragma once
// What the search service, the server messages and the model need of the application
// object above them: its model, views, navigation history, dialogs, main menu, preview
// player, update check and the long-lived network and audio objects. The application
// object implements it and installs itself; tests install a double.

#include "platform/types.h"

class CAppModel;
class CAudioBuffer;
class CHTTPCore;
class CHTTPWrapper;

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

    virtual CHTTPCore* GetHttpCore() = 0;
    virtual CHTTPWrapper* GetHttpWrapper() = 0;
    virtual CAudioBuffer* GetAudioBuffer() = 0;
};

// The host in use, or none. The caller keeps it alive while it is installed.
void SetServiceHost(CServiceHost* pHost);
CServiceHost* GetServiceHost();
