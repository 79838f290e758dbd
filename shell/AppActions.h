#pragma once
// What the parts below the application object ask of it by name. The application object
// (CVirekoAppUi) derives from CAppUi and from CAppActions; GetAppActions finds it through
// the shell, so that the title bar's back button, the soft keys and the views need not
// know the application's class. Tests stand in a shell that implements it.
//
// The busy indicator's two counts are not here: they are CAppUi's own operations
// (RaiseBusy, LowerBusy, RaiseBusySuppress, LowerBusySuppress), which CBusyGuard moves and
// the application object overrides. UI thread only.

class CAppActions {
public:
    // The back key's action: while a search is pending it is cancelled (its request
    // closed) and the search-language view shown; otherwise the previous view comes back.
    virtual void GoBackOrCancelSearch() = 0;

protected:
    CAppActions() = default;
    CAppActions(const CAppActions&) = delete;
    CAppActions& operator=(const CAppActions&) = delete;
    ~CAppActions() = default;
};

// The application's actions; none while no application exists, or when the shell that
// exists offers none (the shell alone, in tests).
CAppActions* GetAppActions();
