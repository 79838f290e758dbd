/*
 * Carries out the commands that move between views, keeping the history and the user model in step
 * with the view shown. The menu openings share one path, which reads the current view once, before
 * anything changes, and shows the new view last. The way to the results goes forward, back or
 * home, depending on what the history and the result list hold.
 */
#include "app/Navigation.h"

#include "controls/AppUi.h"
#include "controls/History.h"
#include "service/AppModel.h"
#include "service/HTTPUserModel.h"
#include "service/ReplyReader.h"
#include "service/ServiceHost.h"

namespace {

CAppUi* Shell()
{
    CAppUi* pShell = GetAppUi();
    Assert(pShell != nullptr, u"AppUi", 1552);
    return pShell;
}

void OpenFromMenu(int32_t nViewId)
{
    CAppUi* pShell = Shell();
    int32_t const nCurrent = pShell->GetCurrentViewId();
    // Opening help from the settings pushes nothing, for example, so going back from help leads to
    // the view from which the settings were opened.
    if (nCurrent != EViewSettings && nCurrent != EViewHelp && nCurrent != EViewAppLanguage)
        PushHistory(nCurrent);
    if (nCurrent == EViewUserRecordings || nCurrent == EViewUserPlaylist)
        if (CUserModel* pUsers = GetUserModel())
            pUsers->PopItem();
    pShell->ShowView(nViewId);
}

} // namespace

void OpenSettingsView() { OpenFromMenu(EViewSettings); }
void OpenNetworkView() { OpenFromMenu(EViewNetwork); }
void OpenTermsView() { OpenFromMenu(EViewTerms); }
void OpenHelpView() { OpenFromMenu(EViewHelp); }

void OpenSearchLanguageView()
{
    CAppUi* pShell = Shell();
    PushHistory(pShell->GetCurrentViewId());
    pShell->ShowView(EViewSearchLanguage);
}

void GoToResults()
{
    CAppUi* pShell = Shell();
    if (pShell->GetCurrentViewId() == EViewResults)
        return;
    CReplyReader* pResults = GetResultsList();
    if (pResults && pResults->HasPage()) {
        if (CountHistoryEntries(EViewResults) == 0) {
            PushHistory(pShell->GetCurrentViewId());
            pShell->ShowView(EViewResults);
        } else {
            GoBackTo(EViewResults);
        }
        return;
    }
    GoBackTo(EViewRecorder);
}
