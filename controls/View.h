#pragma once
// Views and their factories. Exactly one view (a full screen: the recorder, the results,
// the settings page...) exists at a time. Each view class is registered with the shell
// through a factory under a small view id; a switch hides the old view, schedules its
// deletion at the head of the deferred queue, so that nothing queued for it runs once it
// is hidden (a view is never deleted inside the switch, nor by itself or another view),
// builds a new root layout and creates the new view in its view area (element 6). UI
// thread only.

#include "controls/CtlPanel.h"

class CAppView;
class CViewDeleteMessage;

class CViewFactory : public CRefCounted {
public:
    explicit CViewFactory(int32_t nViewId)
        : m_nViewId(nViewId)
    {
    }
    // Does not delete the view.
    ~CViewFactory() override = default;

    // Builds the view under the parent and binds it to the element (BindViewLayout); when
    // binding fails the new view is deleted and the error passes on.
    virtual CAppView* Create(CControl* pParent, CLayoutNode* pElement) = 0;

    // Keeps what Create made as the factory's view; a none parent or element is an
    // assertion failure (View 120).
    void CreateView(CControl* pParent, CLayoutNode* pElement);

    int32_t GetViewId() const { return m_nViewId; }
    bool IsActive() const { return m_bActive != 0; }
    void SetActive(bool bActive) { m_bActive = bActive ? 1 : 0; }
    CAppView* GetView() const { return m_pView; }
    void ForgetView() { m_pView = nullptr; }

private:
    uint8_t m_bActive { 0 };
    int32_t m_nViewId { -1 };
    CAppView* m_pView { nullptr };
};

// The base of every view: a panel with its deferred deletion.
class CAppView : public CtlPanel {
public:
    CAppView() = default;
    // Takes a deletion still queued out of the queue.
    ~CAppView() override;

    // The view finds its own elements below its element and binds its controls. It hides
    // the control's own CControl::BindLayout; BindViewLayout runs both.
    virtual void BindLayout(CLayoutNode* pElement) = 0;
    // The view is shown in the element (after every switch to it and display change).
    virtual void OnShown(CLayoutNode* pElement);
    // The view is switched away from; it is deleted when the queue next runs.
    virtual void OnHidden() = 0;

    // Posts the view's deletion at the head of the queue unless it is queued already.
    void ScheduleDelete();
    bool IsDeleteScheduled() const;

private:
    friend class CViewDeleteMessage;
    CViewDeleteMessage* m_pDeleteMessage { nullptr };
};

// Binds the view's control to the element, then lets the view bind its own parts.
void BindViewLayout(CAppView* pView, CLayoutNode* pElement);

// The factory of a view class that has a static create operation, TView::Create(parent):
// allocate, construct, create its window under the parent.
template <class TView>
class TViewFactory : public CViewFactory {
public:
    explicit TViewFactory(int32_t nViewId)
        : CViewFactory(nViewId)
    {
    }
    CAppView* Create(CControl* pParent, CLayoutNode* pElement) override
    {
        CAppView* pView = TView::Create(pParent);
        try {
            BindViewLayout(pView, pElement);
        } catch (...) {
            delete pView;
            throw;
        }
        return pView;
    }
};
