#include "shell/AppActions.h"

#include "shell/AppUi.h"

CAppActions* GetAppActions() { return dynamic_cast<CAppActions*>(GetAppUi()); }
