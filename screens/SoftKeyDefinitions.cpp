/*
 * Fills the application's table of soft keys and lets a view pick two entries from it by id. What
 * a key shows and does is settled at registration, so SetSoftKeys passes on nothing but numbers.
 */
#include "screens/SoftKeyDefinitions.h"

#include "shell/AppServices.h"

void RegisterSoftKeys(CAppServices& services)
{
    // The actions in the table are bound to this pointer, so the application object has to outlive
    // the definitions.
    CAppServices* p = &services;
    struct Row {
        int32_t m_nId;
        int32_t m_nLabelId;
        CDelegate m_action;
    };
    // The id decides the action, not the label: ids 4, 8 and 15 all carry label 9, yet 4 and 8 go
    // back while 15 posts a recording cancel. Play and stop differ only in label and share
    // TogglePreview.
    const Row rows[] = {
        { ESoftKeyNone, 0, CDelegate() },
        { ESoftKeyExit, 3, MakeExitDelegate(p) },
        { ESoftKeySettings, 4, MakeActionDelegate<&CAppServices::OpenSettingsView>(p) },
        { ESoftKeyBack, 5, MakeBackDelegate(p) },
        { ESoftKeyCancelSearch, 9, MakeBackDelegate(p) },
        { ESoftKeyDone, 6, MakeActionDelegate<&CAppServices::FinishRecording>(p) },
        { ESoftKeyOk, 7, MakeActionDelegate<&CAppServices::AcceptOrGoBack>(p) },
        { ESoftKeySelect, 8, MakeActionDelegate<&CAppServices::PostListAccept>(p) },
        { ESoftKeyCancel, 9, MakeBackDelegate(p) },
        { ESoftKeyLanguage, 10, MakeSearchLanguageDelegate(p) },
        { ESoftKeyPlay, 11, MakeActionDelegate<&CAppServices::TogglePreview>(p) },
        { ESoftKeyStop, 12, MakeActionDelegate<&CAppServices::TogglePreview>(p) },
        { ESoftKeyOpen, 13, MakeActionDelegate<&CAppServices::PostServerMessageAck>(p) },
        { ESoftKeyMenu, 15, MakeActionDelegate<&CAppServices::ToggleMainMenu>(p) },
        { ESoftKeyCancelRecording, 9, MakeActionDelegate<&CAppServices::PostRecordingCancel>(p) },
        { ESoftKeyGrab, 16, MakeActionDelegate<&CAppServices::SwitchToGrabMode>(p) },
        { ESoftKeySing, 17, MakeActionDelegate<&CAppServices::SwitchToSingMode>(p) },
    };
    for (const Row& row : rows)
        services.RegisterSoftKey(row.m_nId, SoftKeyDefinition { row.m_nLabelId, row.m_action });
}

void SetSoftKeys(int32_t nLeft, int32_t nRight)
{
    CAppServices* pServices = GetAppServices();
    if (!pServices)
        return;
    // Zero passes this test, so ESoftKeyNone is installed like any other definition and replaces
    // the key's old one.
    if (nLeft >= 0)
        pServices->SetLeftSoftKey(nLeft);
    if (nRight >= 0)
        pServices->SetRightSoftKey(nRight);
}
