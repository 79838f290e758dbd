#include "controls/View.h"

#include "controls/AppUi.h"

// The deletion of a view, run from the queue. It is a heap message made for the one
// deletion, not a member of the view: a member would be destroyed while it runs.
class CViewDeleteMessage : public CEventMessage {
public:
    explicit CViewDeleteMessage(CAppView* pView)
        : CEventMessage(false)
        , m_pView(pView)
    {
    }
    void Execute() override
    {
        CAppView* pView = m_pView;
        m_pView = nullptr;
        if (pView) {
            pView->m_pDeleteMessage = nullptr;
            delete pView;
        }
    }

private:
    CAppView* m_pView;
};

void CViewFactory::CreateView(CControl* pParent, CLayoutNode* pElement)
{
    Assert(pParent != nullptr && pElement != nullptr, u"View", 120);
    m_pView = Create(pParent, pElement);
}

CAppView::~CAppView()
{
    BeginDestroy();
    if (CViewDeleteMessage* pMessage = m_pDeleteMessage) {
        m_pDeleteMessage = nullptr;
        pMessage->Cancel();
    }
}

void CAppView::OnShown(CLayoutNode*) { }

void CAppView::ScheduleDelete()
{
    if (m_pDeleteMessage)
        return;
    auto* pMessage = new CViewDeleteMessage(this);
    m_pDeleteMessage = pMessage;
    try {
        // Ahead of everything queued: what the view's controls asked for before the switch
        // (a panel's relayout after a turn, a paint) would run on a view no longer shown, at
        // shutdown after the root layout and the application's services are gone.
        CAppUi* pShell = GetAppUi();
        Assert(pShell != nullptr, u"Events", 59);
        pShell->PostAhead(pMessage);
    } catch (...) {
        m_pDeleteMessage = nullptr;
        delete pMessage;
        throw;
    }
}

bool CAppView::IsDeleteScheduled() const { return m_pDeleteMessage != nullptr; }

void BindViewLayout(CAppView* pView, CLayoutNode* pElement)
{
    pView->CControl::BindLayout(pElement);
    pView->BindLayout(pElement);
}
