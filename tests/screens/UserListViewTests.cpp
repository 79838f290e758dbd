// Views 10 and 11, a user's recordings and playlist, from replies the user model holds: the
// title with the reply's total, the empty list, and the way from the recording details to a
// track's page and back again through both history entries.

#include "tests/screens/DetailsTesting.h"
#include "tests/support/PlaylistReply.h"

#include <string>
#include <vector>

using namespace detailstest;

namespace {

using View = CUserListView;

// A page of the user's recordings or playlist: the total (none below 0), then one row per
// track name, each track of as many artists as given.
std::string ListReply(int nTotal, const std::vector<std::string>& names, int nArtists = 1)
{
    std::string reply = nTotal < 0 ? "<brenvik><tracks>" : "<brenvik total_records=\"" + std::to_string(nTotal) + "\"><tracks>";
    int n = 0;
    for (const std::string& name : names) {
        std::string const id = std::to_string(++n);
        reply += "<track track_id=\"lt" + id + "\" track_name=\"" + name + "\" album_name=\"Album " + id + "\"><artists>";
        for (int i = 0; i < nArtists; ++i)
            reply += "<artist artist_id=\"ar" + id + "-" + std::to_string(i) + "\" artist_name=\"Artist " + id
                + "\" artist_primary_image=\"http://svc/pictures/artist/ar" + id + "-" + std::to_string(i) + ".jpg\"/>";
        reply += "</artists><recordings><recording recording_id=\"lr" + id + "\" full_url=\"http://svc/f/lr" + id
            + ".mp3\"><users><user username=\"alice\"/></users></recording></recordings></track>";
    }
    return reply + "</tracks></brenvik>";
}

class UserLists : public DetailsTest {
protected:
    void Tap(CControl* pControl)
    {
        RECT const rc = pControl->GetScreenRect();
        pt::PenDown(rc.left + 40, (rc.top + rc.bottom) / 2);
        pt::PenUp(rc.left + 40, (rc.top + rc.bottom) / 2);
        Pump();
    }
};

TEST_F(UserLists, AnEmptyReplyShowsTheEmptyTextWithTheTotalInTheTitle)
{
    struct Case {
        int32_t nViewId;
        const char* pszTitle;
    } const cases[] = {
        { EViewUserRecordings, "alice's recordings (5)" },
        { EViewUserPlaylist, "alice's playlist (5)" },
    };
    // A reply that counts five records on a page without rows.
    ASSERT_EQ(Users()->GetRecordingsReply()->Reparse("<brenvik total_records=\"5\"><tracks/></brenvik>"), 1);
    ASSERT_EQ(Users()->GetPlaylistReply()->Reparse("<brenvik total_records=\"5\"><tracks/></brenvik>"), 1);
    for (const Case& c : cases) {
        View* pView = Show<View>(c.nViewId);
        ASSERT_NE(pView, nullptr) << c.nViewId;
        EXPECT_EQ(pView->GetList()->GetMode(), c.nViewId == EViewUserRecordings ? 1 : 2);
        EXPECT_EQ(Narrow(pView->GetCaption()->GetTitle()->GetText()), c.pszTitle);
        EXPECT_EQ(pView->GetList()->GetRowCount(), 0);
        EXPECT_TRUE(pView->GetList()->GetEmptyLabel()->IsSelfVisible());
        EXPECT_EQ(pView->GetList()->GetEmptyLabel()->GetText(), u"S60");
        // No keys, no play item; back to the results only with a result page.
        EXPECT_EQ(App().m_nLeftSoftKey, 0);
        EXPECT_EQ(App().m_nRightSoftKey, 0);
        EXPECT_EQ(App().m_nPreviewMenuItem, 0);
        EXPECT_EQ(App().m_nResultsMenuItem, 0);
        App().ShowView(2);
        Pump();
        // What the view's build saved goes again, as its history entry would.
        Users()->PopItem();
    }
}

// A playlist longer than a page, without a total of its own: the page shows its first
// thousand tracks as rows, and the title counts the whole list, so that the user sees that
// it goes on beyond the rows; so does a list of tracks so large that the page holds fewer
// of them. Where the rows of either end, a line says that there are more; a list shown
// whole ends with its last row.
TEST_F(UserLists, AListLongerThanItsRowsSaysSoInItsTitleAndWhereItsRowsEnd)
{
    auto names = [](int nCount) {
        std::vector<std::string> list;
        for (int i = 1; i <= nCount; ++i)
            list.push_back("Song " + std::to_string(i));
        return list;
    };
    // Rows 0: some, fewer than a page.
    const struct {
        const char* m_pszName;
        std::string m_reply;
        const char* m_pszTitle;
        int32_t m_nRows;
        bool m_bCutShort;
    } cases[] = {
        { "longer than a page", ListReply(-1, names(1500)), "alice's playlist (1500)", 1000, true },
        { "of tracks of twenty artists", ListReply(-1, names(1000), 20), "alice's playlist (1000)", 0, true },
        { "shown whole", ListReply(-1, names(3)), "alice's playlist (3)", 3, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszName);
        ASSERT_EQ(Users()->GetPlaylistReply()->Reparse(c.m_reply.c_str()), 1);
        View* pView = Show<View>(EViewUserPlaylist);
        ASSERT_NE(pView, nullptr);
        EXPECT_EQ(Narrow(pView->GetCaption()->GetTitle()->GetText()), c.m_pszTitle);
        CTrackListPanel* pList = pView->GetList();
        int32_t const nRows = pList->GetRowCount();
        if (c.m_nRows) {
            EXPECT_EQ(nRows, c.m_nRows);
        } else {
            EXPECT_GT(nRows, 0);
            EXPECT_LT(nRows, 1000);
        }
        CtlLabel* pEnd = pList->GetListEndLabel();
        EXPECT_EQ(pEnd != nullptr, c.m_bCutShort);
        if (pEnd && nRows > 0) {
            EXPECT_EQ(pEnd->GetText(), u"S400");
            EXPECT_TRUE(pEnd->IsSelfVisible());
            RECT const last = pList->GetRow(nRows - 1)->GetButton()->GetScreenRect();
            RECT const end = pEnd->GetScreenRect();
            EXPECT_EQ(end.top, last.bottom);
            EXPECT_EQ(end.bottom - end.top, last.bottom - last.top);
            EXPECT_GT(end.left, last.left);
            EXPECT_LT(end.right, last.right);
        }
        App().ShowView(2);
        Pump();
        Users()->PopItem();
    }
}

// The wheel over a playlist of a thousand rows, its notches faster than the list is drawn:
// a notch comes after every message the program takes. They add up to moves of whole turns,
// three rows a notch, and the screen shows the list between the moves, never inside one;
// at the end the focus has moved by every press.
TEST_F(UserLists, NotchesFasterThanTheListIsDrawnAddUpToMovesThatTheScreenShowsInTurn)
{
    ASSERT_EQ(Users()->GetPlaylistReply()->Reparse(testsupport::PlaylistReply({ 1000 }).c_str()), 1);
    View* pView = Show<View>(EViewUserPlaylist);
    ASSERT_NE(pView, nullptr);
    CTrackListPanel* pList = pView->GetList();
    ASSERT_EQ(pList->GetFocusedRow(), 0);
    namespace pt = platform::testing;
    int const nNotches = 20;
    int nTurned = 1;
    pt::TurnWheel(-1);
    // The focused row of each frame the screen was given while the notches came.
    std::vector<int> shown;
    MSG msg;
    for (;;) {
        int const nRow = pList->GetFocusedRow(), nPresents = pt::PresentCount();
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            break;
        if (pt::PresentCount() != nPresents)
            shown.push_back(nRow);
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (nTurned < nNotches) {
            pt::TurnWheel(-1);
            ++nTurned;
        }
    }
    Pump();
    EXPECT_EQ(pList->GetFocusedRow(), 3 * nNotches);
    bool bBetween = false;
    for (int nRow : shown) {
        EXPECT_EQ(nRow % 3, 0) << "a frame inside a move, at row " << nRow;
        bBetween = bBetween || (nRow > 0 && nRow < 3 * nNotches);
    }
    EXPECT_TRUE(bBetween) << "no frame between the first notch and the last: " << ::testing::PrintToString(shown);
    // Fewer moves than notches: those that came during a move were taken as one.
    EXPECT_LT(shown.size(), static_cast<size_t>(nNotches)) << ::testing::PrintToString(shown);
    App().ShowView(2);
    Pump();
    Users()->PopItem();
}

TEST_F(UserLists, FromTheRecordingDetailsToATrackAndBackThroughBothEntries)
{
    *GetDetailsExpandedFlag() = 1;
    auto* pDetails = Show<CRecordingDetailsView>(EViewRecordingDetails);
    ASSERT_NE(pDetails, nullptr);
    CReplyReader* pReply = Users()->GetRecordingsReply();
    ASSERT_EQ(pReply->Reparse(ListReply(2, { "Moon River", "Fly Me" }).c_str()), 1);
    Users()->PostUserRecordings(1);
    Pump();
    ASSERT_TRUE(pDetails->GetRecordingsButton()->IsEnabled());
    InputEvent enterDown { 1, 13, 0, 0 }, enterUp { 0, 13, 0, 0 };
    pDetails->GetRecordingsButton()->SetFocus();
    Pump();
    pDetails->GetRecordingsButton()->OnInput(&enterDown);
    pDetails->GetRecordingsButton()->OnInput(&enterUp);
    Pump();

    // View 10 lists the reply; the item of the page was saved.
    View* pList = Current<View>();
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(Narrow(pList->GetCaption()->GetTitle()->GetText()), "alice's recordings (2)");
    ASSERT_EQ(pList->GetList()->GetRowCount(), 2);
    EXPECT_EQ(Users()->GetHistoryDepth(), 1);

    // A row opens the track's page.
    Tap(pList->GetList()->GetRow(1)->GetControl());
    auto* pTrack = Current<CTrackDetailsView>();
    ASSERT_NE(pTrack, nullptr);
    EXPECT_EQ(pTrack->GetCaption()->GetTitle()->GetText(), u"alice");
    EXPECT_EQ(pTrack->GetTrackBlock().GetTrackName()->GetText(), u"Fly Me");
    EXPECT_EQ(HistoryViews(), (std::list<int32_t> { EViewRecordingDetails, EViewUserRecordings }));

    // Back: the item comes off the history and the list is built again from the same reply,
    // its row focused.
    ::GoBack();
    Pump();
    pList = Current<View>();
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(Users()->GetRecordingsReply(), pReply);
    EXPECT_EQ(pList->GetList()->GetRowCount(), 2);
    EXPECT_EQ(pList->GetList()->GetFocusedRow(), 1);
    EXPECT_EQ(Users()->GetHistoryDepth(), 1);
    EXPECT_EQ(HistoryViews(), (std::list<int32_t> { EViewRecordingDetails }));

    // Back again: the recording details of the first item, its matched part the kind.
    ::GoBack();
    Pump();
    pDetails = Current<CRecordingDetailsView>();
    ASSERT_NE(pDetails, nullptr);
    EXPECT_EQ(Users()->GetTrackName(), u"Blue Moon");
    EXPECT_EQ(pDetails->GetCaption()->GetTitle()->GetText(), u"Blue Moon");
    EXPECT_EQ(Users()->GetHistoryDepth(), 0);
    EXPECT_TRUE(HistoryViews().empty());
}

} // namespace
