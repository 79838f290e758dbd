/*
 * Gives the shell host's CAppActions interface, or null without one.
 */
#include "shell/AppActions.h"

#include "shell/ShellHost.h"

CAppActions* GetAppActions() { return dynamic_cast<CAppActions*>(GetShellHost()); }
