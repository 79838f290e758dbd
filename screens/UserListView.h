#pragma once
// Views 10 and 11: another user's recordings and playlist, one class for both. Each lists
// a reply the user model has already loaded (the recording details asked for both) in a
// track list: view 10 the recordings in mode 1, view 11 the playlist in mode 2; the list
// writes the title ("<user>'s recordings (<total>)") and opens a tapped entry in the track
// details (view 14). The views ask for nothing themselves. UI thread only.

#include "controls/View.h"
#include "screens/CaptionBinder.h"
#include "screens/TrackListPanel.h"

class CUserListView : public CAppView {
public:
    CUserListView();
    ~CUserListView() override;

    // View 10 and view 11; a failure deletes the half-built view and passes on.
    static CUserListView* CreateRecordings(CControl* pParent);
    static CUserListView* CreatePlaylist(CControl* pParent);

    // The frame: the title bar on #114, the list on #69.
    void BindLayout(CLayoutNode* pElement) override;
    // The list keeps its row as the user model's selection; main-menu item 0 hidden.
    void OnHidden() override;

    CCaptionBinder* GetCaption() const { return m_caption.Get(); }
    CTrackListPanel* GetList() const { return m_pList; }

private:
    void Build(CControl* pParent, int32_t nMode);

    CRefPtr<CCaptionBinder> m_caption;
    CTrackListPanel* m_pList { nullptr };
};

// The factory of view 10 or 11.
class CUserListViewFactory : public CViewFactory {
public:
    using CViewFactory::CViewFactory;
    CAppView* Create(CControl* pParent, CLayoutNode* pElement) override;
};
