#pragma once
// The program's option menu in the handset framework's look: a screen of the framework
// (loaded into the main window and opened once, so it is the current screen for the life
// of the program) holding a list of entries {text, enabled, callback}. Showing it freezes
// a copy of the main window in the application's back buffer, hides the application's
// child windows and opens a basic menu of the entries that rises over the frozen picture;
// the menu reports the chosen entry with WM_APP+3 (its 1-based id in lParam) and its end
// with WM_APP+4, which the application hands back to RunItem and to hiding.
//
// There is one instance for the process (GetOptionsPopup). UI thread only.

#include "framework/CBaseGUI.h"
#include "framework/CIImage.h"
#include "shell/wrappers.h"

#include <string>
#include <vector>

class CBasicMenuEx;
class CKyPicture;
class COptionsPopupHost;

// One entry: its text, whether it can be chosen, and its callback, kept unlinked (its
// destruction disconnects it if it ever was linked).
struct OptionsPopupEntry {
    std::u16string text;
    uint8_t bEnabled { 1 };
    CDelegate callback;
};

class COptionsPopup : public CBaseGUI {
public:
    static constexpr UINT WM_OPTIONS_CHOSEN = 0x8003; // WM_APP+3
    static constexpr UINT WM_OPTIONS_CLOSED = 0x8004; // WM_APP+4

    // The menu's width, maximum width and item height from the shorter screen side d:
    // d x 352 / 480, d x 450 / 480 and d x 66 / 800 (the layout then sets its own height).
    struct MenuSize {
        int nWidth;
        int nMaxWidth;
        int nItemHeight;
    };
    static MenuSize GetMenuSize();

    COptionsPopup();
    ~COptionsPopup() override;

    void SetHost(COptionsPopupHost* pHost) { m_pHost = pHost; }
    COptionsPopupHost* GetHost() const { return m_pHost; }

    // Appends a copy of the text and an unlinked copy of the callback.
    OptionsPopupEntry& AddItem(const WCHAR* pszText, bool bEnabled, const CDelegate& callback);
    void ClearItems();
    // Nothing when the flag already says so. Showing freezes the screen (its errors pass
    // to the caller with the flag unchanged), hides the child windows and builds the menu;
    // hiding shows the child windows again and takes a menu that is still up off at once.
    void Show(bool bShow);
    // A new menu of the entries, rising from below over the frozen screen.
    void BuildMenu();
    // The menu's own closing, as a tap outside would close it: it slides out and then posts
    // its close message. Nothing once it has left.
    void Dismiss();
    // Runs the callback of entry id - 1 (1 <= id <= count), then hides the popup.
    void RunItem(int nCommandId);

    const std::vector<OptionsPopupEntry>& GetEntries() const { return m_entries; }
    CBasicMenuEx* GetMenu() const { return m_pMenu; }
    CKyPicture* GetBackgroundPicture() const { return m_pBackground; }

private:
    void TakeDownMenu();
    HBITMAP BackBuffer();

    CIImage m_imgBackground;
    CKyPicture* m_pBackground { nullptr };
    CBasicMenuEx* m_pMenu { nullptr };
    std::vector<OptionsPopupEntry> m_entries;
    COptionsPopupHost* m_pHost { nullptr };
};

// The one instance, made at its first use and destroyed at exit.
COptionsPopup& GetOptionsPopup();
void AddOptionsPopupItem(const WCHAR* pszText, bool bEnabled, const CDelegate& callback);
void ClearOptionsPopupItems();
void ShowOptionsPopup(bool bShow);
