#pragma once
// A stand-in for the application's main menu until the application object has one: the
// entries it lists on the home view, in its order (ids 2, 3, 5, 6, 7, 9, 8, 10; results
// disabled there), shown through the options popup by the right soft key and dismissed by
// it again. Choosing settings shows view 5 and help view 18, as their actions do; the
// other entries are only recorded.

#include "framework/COptionsPopup.h"
#include "shell/AppUi.h"
#include "shell/FrameworkBridge.h"

#include <string>
#include <vector>

struct MainMenuDoubleEntry {
    int32_t nId;
    const char16_t* pszText;
    bool bEnabled;
};

inline constexpr MainMenuDoubleEntry kHomeMenuEntries[] = {
    { 2, u"Settings", true },
    { 3, u"Home", true },
    { 5, u"Back to results", false },
    { 6, u"Check for updates", true },
    { 7, u"Network", true },
    { 9, u"Help", true },
    { 8, u"Terms of use", true },
    { 10, u"Exit", true },
};

inline constexpr int32_t kSettingsViewId = 5;
inline constexpr int32_t kHelpViewId = 18;

class CMainMenuDouble {
public:
    explicit CMainMenuDouble(CAppUi* pApp)
        : m_pApp(pApp)
    {
    }

    // The right soft key: open the menu, or close it as the user would when it is open.
    void Toggle()
    {
        if (m_pApp->IsOptionsPopupShown()) {
            GetFrameworkBridge()->DismissOptionsPopup();
            return;
        }
        ClearOptionsPopupItems();
        for (const MainMenuDoubleEntry& entry : kHomeMenuEntries)
            AddOptionsPopupItem(entry.pszText, entry.bEnabled, CDelegate(this, entry.nId, &Choose));
        ShowOptionsPopup(true);
    }

    std::vector<int32_t> m_chosen;

private:
    static void Choose(CDelegate* pDelegate, void* pTarget)
    {
        auto* self = static_cast<CMainMenuDouble*>(pTarget);
        int32_t const nId = pDelegate->GetArg();
        self->m_chosen.push_back(nId);
        if (nId == 2)
            self->m_pApp->ShowView(kSettingsViewId);
        else if (nId == 9)
            self->m_pApp->ShowView(kHelpViewId);
    }

    CAppUi* m_pApp;
};
