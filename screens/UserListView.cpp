/*
 * Hosts a track list over a reply that the user model holds, with one Build for both kinds of
 * list. The mode picks the reply and is passed on to the list, which also gets the caption binder
 * to write its title. The caption must therefore exist before the list is created and is released
 * after it. Main-menu item 0 is hidden both on building and on hiding.
 */
#include "screens/UserListView.h"

#include "screens/BuildOrDelete.h"
#include "screens/SoftKeyDefinitions.h"
#include "service/AppModel.h"
#include "service/HTTPUserModel.h"
#include "service/ServiceHost.h"
#include "shell/AppServices.h"

CUserListView::CUserListView() { InitEnabled(); }

CUserListView::~CUserListView()
{
    BeginDestroy();
    delete m_pList;
    m_pList = nullptr;
    m_caption = nullptr;
}

CUserListView* CUserListView::CreateRecordings(CControl* pParent)
{
    return BuildOrDelete(new CUserListView,
                         [&](CUserListView& view) { view.Build(pParent, CTrackListPanel::EModeRecordings); });
}

CUserListView* CUserListView::CreatePlaylist(CControl* pParent)
{
    return BuildOrDelete(new CUserListView,
                         [&](CUserListView& view) { view.Build(pParent, CTrackListPanel::EModePlaylist); });
}

void CUserListView::Build(CControl* pParent, int32_t nMode)
{
    CControl::Create(pParent, nullptr, nullptr);
    // The list writes the title at once.
    m_caption = new CCaptionBinder;
    BuildTitleBar(m_caption.Get(), this, 0);
    CAppServices* pServices = GetAppServices();
    if (pServices)
        pServices->ShowPreviewMenuItem(0);

    CUserModel* pUsers = GetUserModel();
    CReplyReader* pReply = nullptr;
    // Without a user model the list is created with a null reply.
    if (pUsers)
        pReply = nMode == CTrackListPanel::EModeRecordings ? pUsers->GetRecordingsReply() : pUsers->GetPlaylistReply();
    m_pList = CTrackListPanel::Create(this, pReply, nMode, m_caption.Get());

    SetSoftKeys(ESoftKeyNone, ESoftKeyNone);
    ClearBackground();
    if (pServices) {
        CReplyReader* pResults = GetResultsList();
        // The menu item for the results is usable only while the last search's reply has a page to
        // go back to.
        pServices->EnableResultsMenuItem(pResults && pResults->HasPage() ? 1 : 0);
    }
}

// The results view's binding.
void CUserListView::BindLayout(CLayoutNode* pElement) { BindTrackListFrame(pElement, m_caption.Get(), m_pList); }

void CUserListView::OnHidden()
{
    // The list is told before the menu changes, while its selection is still there to be kept.
    if (m_pList)
        m_pList->OnViewHidden();
    if (CAppServices* pServices = GetAppServices())
        pServices->ShowPreviewMenuItem(0);
}

CAppView* CUserListViewFactory::Create(CControl* pParent, CLayoutNode* pElement)
{
    // Any id other than EViewUserPlaylist gives the recordings. The view is already built here;
    // the second BuildOrDelete covers a failure while its layout is bound.
    CUserListView* pView = GetViewId() == EViewUserPlaylist ? CUserListView::CreatePlaylist(pParent)
                                                            : CUserListView::CreateRecordings(pParent);
    return BuildOrDelete(pView, [&](CUserListView& view) { BindViewLayout(&view, pElement); });
}
