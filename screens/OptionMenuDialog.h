#pragma once
// The main menu: an ordered list of entries {id, text string id, visible, enabled,
// callback} that the application builds once and the views keep in step by id (play or
// pause the preview, back to the results, search language, network, terms...). It shows
// only through the handset framework's options popup (the shell's framework bridge): the
// dialog itself is made hidden and stays hidden, in the option-menu slot (53) of the band.
//
// Setters mark a rebuild pending and post the one rebuild message unless it is queued, so
// any number of changes in one pass of the loop cost one message. Show fills the popup
// with the visible entries (texts fetched again, disabled ones listed disabled) and opens
// it; a choice copies the entry's callback and runs it from the queue, after the popup's
// own work; Hide lets the popup's menu close as it does, Close ends it at once, as does a
// change of the screen size. UI thread only.

#include "screens/PopupDialog.h"
#include "shell/Events.h"

#include <map>
#include <vector>

class COptionMenuDialog;

class COptionMenuItem : public CRefCounted {
public:
    uint8_t m_bVisible { 1 };
    uint8_t m_bEnabled { 1 };
    uint8_t m_bSeparator { 0 };
    // Fetched again from the text id whenever the menu shows; id -1 keeps it.
    std::u16string m_strText;
    int32_t m_nTextId { -1 };
    CDelegate m_callback;
    COptionMenuItem* m_pPrevious { nullptr };
    COptionMenuItem* m_pNext { nullptr };
    COptionMenuDialog* m_pMenu { nullptr };
};

class COptionMenuDialog : public CPopupDialog {
public:
    static constexpr int32_t MENU_ROWS = 255;
    // The right soft key's label: "menu".
    static constexpr int32_t STRING_MENU = 15;

    COptionMenuDialog();
    ~COptionMenuDialog() override;

    // Built as a popup, then placed at element 53 with the 255-row menu tree, its right
    // soft key hiding it, listening for screen-size changes.
    static COptionMenuDialog* Create();

    // Nothing while the popup is open; otherwise fills it and opens it, and the application
    // refreshes its soft keys. A text id with no string: error 1, the popup stays closed.
    void Show();
    // While the popup is open: its menu is told it was closed.
    void Hide();
    // The popup closed at once; the soft keys refreshed.
    void Close();

    // The entries in the order of adding.
    const std::vector<CRefPtr<COptionMenuItem>>& GetItems() const { return m_items; }
    bool IsRebuildPending() const { return m_bRebuildPending != 0; }
    bool IsRebuildQueued() const { return m_rebuildMessage.IsQueued(); }
    bool IsChosen() const { return m_bChosen != 0; }

    // Marks the rebuild pending and posts the rebuild message unless queued.
    void RequestRebuild();
    // What the popup's entry runs: the entry chosen, its callback run from the queue.
    void Choose(COptionMenuItem* pItem);
    // The rebuild message's work.
    void RunRebuild();

private:
    friend COptionMenuItem* AddMenuItem(COptionMenuDialog* pMenu, int32_t nId, int32_t nTextId);
    friend COptionMenuItem* FindMenuItem(COptionMenuDialog* pMenu, int32_t nId);

    class CRebuildMessage : public CEventMessage {
    public:
        explicit CRebuildMessage(COptionMenuDialog* pMenu)
            : CEventMessage(true)
            , m_pMenu(pMenu)
        {
        }
        void Execute() override { m_pMenu->RunRebuild(); }

    private:
        COptionMenuDialog* m_pMenu;
    };

    static void ChooseThunk(CDelegate* pDelegate, void* pTarget);
    void OnScreenSize(void* pPayload);

    CRebuildMessage m_rebuildMessage { this };
    TChannelListener<COptionMenuDialog> m_screenSizeListener { this, GetScreenSizeChannel,
                                                              &COptionMenuDialog::OnScreenSize };
    std::vector<CRefPtr<COptionMenuItem>> m_items;
    std::map<int32_t, COptionMenuItem*> m_itemsById;
    COptionMenuItem* m_pLastItem { nullptr };
    uint8_t m_bRebuildPending { 0 };
    uint8_t m_bChosen { 0 };
    CDelegate m_chosenCallback;
};

// A new visible, enabled entry without callback after the last one, indexed by the id
// unless it is -1.
COptionMenuItem* AddMenuItem(COptionMenuDialog* pMenu, int32_t nId, int32_t nTextId);
// The entry of the id, or none.
COptionMenuItem* FindMenuItem(COptionMenuDialog* pMenu, int32_t nId);
// Each stores its value, marks the menu's rebuild pending and returns the entry, so that
// calls chain. None passes through.
COptionMenuItem* SetMenuItemText(COptionMenuItem* pItem, int32_t nTextId);
COptionMenuItem* SetMenuItemVisible(COptionMenuItem* pItem, uint8_t bVisible);
COptionMenuItem* SetMenuItemEnabled(COptionMenuItem* pItem, uint8_t bEnabled);
COptionMenuItem* SetMenuItemHandler(COptionMenuItem* pItem, const CDelegate& callback);
