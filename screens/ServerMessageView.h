#pragma once
// View 16, the message page: the title and text that the application stored in the model
// for a server command, an update notice or a failed request, under an icon, with the
// message's link kept for the left soft key. A forced message leaves only ways out of the
// program: its left key (only when there is a link) opens the link and quits, its right
// key exits; an ordinary one offers back and the main menu. The page's content panel lies
// beside the view, under the view's parent, and goes with the view. While the page is
// shown the busy animation stays hidden. UI thread only.

#include "controls/View.h"
#include "screens/CaptionBinder.h"
#include "shell/BusyGuard.h"
#include "shell/Events.h"

#include <string>

class CServerMessageView : public CAppView {
public:
    // The page's icon.
    static constexpr int32_t MESSAGE_ICON = 5;

    ~CServerMessageView() override;

    static CServerMessageView* Create(CControl* pParent);

    // The page's tree on the element: title bar #209, panel #210, title #211, text #212,
    // icon #214.
    void BindLayout(CLayoutNode* pElement) override;
    // The acknowledgement is no longer heard and the busy animation may show again.
    void OnHidden() override;
    // A change of size: the title and the text take the root's text size 2, the title bold.
    void OnResize(const RECT& rcNew, const RECT& rcOld) override;

    CCaptionBinder& GetTitleBar() { return m_titleBar; }
    CtlPanel* GetPanel() const { return m_pPanel; }
    CtlLabel* GetTitle() const { return m_pTitle; }
    CtlLabel* GetText() const { return m_pText; }
    CtlLabel* GetIcon() const { return m_pIcon; }
    const std::u16string& GetLink() const { return m_link; }
    bool IsMessageMode() const { return m_bMessageMode != 0; }
    bool IsBlockingBusy() const { return m_busyGuard.IsBlocking(); }
    bool IsListening() const { return m_ackListener.IsSubscribed(); }

private:
    CServerMessageView() = default;
    void Build(CControl* pParent);
    // The acknowledgement (payload: a byte): the link opened, then the program quits when
    // the byte is not 0, else the previous view comes back.
    void OnAcknowledged(void* pPayload);

    TChannelListener<CServerMessageView> m_ackListener { this, &GetServerMessageAckChannel,
        &CServerMessageView::OnAcknowledged };
    CtlPanel* m_pPanel { nullptr };
    CCaptionBinder m_titleBar;
    CtlLabel* m_pTitle { nullptr };
    CtlLabel* m_pText { nullptr };
    CtlLabel* m_pIcon { nullptr };
    CBusyGuard m_busyGuard;
    uint8_t m_bMessageMode { 0 };
    std::u16string m_link;
};
