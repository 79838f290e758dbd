// The detail pages in the application object against the local search service: their
// requests go through the real request layer, the replies and pictures are the service's,
// and the preview row plays through the application's preview functions (with player
// doubles in the players' place).

#include "platform/sockets.h"
#include "platform/text.h"
#include "screens/RecordingDetailsView.h"
#include "screens/TrackDetailsView.h"
#include "screens/UserInfoView.h"
#include "service/HTTPUserModel.h"
#include "shell/Resources.h"
#include "tests/support/SearchService.h"
#include "tests/support/VirekoAppTesting.h"

#include <chrono>
#include <functional>
#include <thread>

using namespace vireko_testing;
using testsupport::CSearchServicePeer;

namespace {

namespace pt = platform::testing;

class DetailsOnApp : public VirekoAppTest {
protected:
    static void SetUpTestSuite() { s_pService = new CSearchServicePeer; }
    static void TearDownTestSuite()
    {
        delete s_pService;
        s_pService = nullptr;
    }
    void SetUp() override
    {
        VirekoAppTest::SetUp();
        s_pService->Reset();
        pt::SetOfflineResolver(true);
        // The settings' service addresses, seeded with the fresh device.
        pt::SetDeviceSetting("SERVICE_URL", s_pService->BaseUrl());
        Start();
    }
    void TearDown() override
    {
        VirekoAppTest::TearDown();
        pt::SetOfflineResolver(false);
    }
    void RegisterViews(CAppUi* pApp) override
    {
        pApp->RegisterViewFactory(new TViewFactory<CRecordingDetailsView>(EViewRecordingDetails));
        pApp->RegisterViewFactory(new TViewFactory<CTrackDetailsView>(EViewTrackDetails));
        pApp->RegisterViewFactory(new TViewFactory<CUserInfoView>(EViewUserInfo));
    }
    // Pumps the UI thread (in real time, for the service and the HTTP worker) until the
    // condition holds; false after the time-out.
    bool PumpUntil(const std::function<bool()>& condition, int nMilliseconds = 10000)
    {
        for (int i = 0; i < nMilliseconds / 5; ++i) {
            Pump();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        Pump();
        return condition();
    }
    std::u16string Base() const { return platform::Utf8ToUtf16(s_pService->BaseUrl()); }
    CUserModel* Users() { return GetUserModel(); }
    // Paper Boats and melodia's recording of it, as the results list copies them.
    void OpenPaperBoats(int32_t nKind)
    {
        CUserModel* pUsers = Users();
        pUsers->SelectUser(u"melodia");
        pUsers->SetUserImageUrl(Base() + u"pictures/user/u1.png");
        pUsers->SetAlbumImageUrl(Base() + u"pictures/album/al1.png");
        pUsers->SetTrackId(u"t1");
        pUsers->SetRecordingId(u"r1");
        pUsers->SetTrackName(u"Paper Boats");
        pUsers->SetArtistName(u"The Paper Lanterns");
        pUsers->SetAlbumName(u"Lanterns Over Water");
        pUsers->SetTrackPreviewUrl(Base() + u"previews/track-t1.mp3");
        pUsers->SetMatchedUrl(Base() + u"previews/rec-r1-matched.mp3");
        pUsers->SetFullUrl(Base() + u"previews/rec-r1-full.mp3");
        pUsers->SetVideoUrl(Base() + u"v2/?method=getTrackVideos&track_id=t1");
        pUsers->SetPreviewKind(nKind);
    }
    static bool ShowsPicture(CtlLabel* pLabel, int32_t nWidth, int32_t nHeight)
    {
        CBitmap* pPicture = pLabel->GetSourcePicture();
        if (pLabel->GetPictureId() != -1 || !pPicture)
            return false;
        RECT const rc = pPicture->GetRect();
        return RectWidth(rc) == nWidth && RectHeight(rc) == nHeight;
    }
    void Tap(CControl* pControl)
    {
        RECT const rc = pControl->GetScreenRect();
        pt::PenDown(rc.left + 30, (rc.top + rc.bottom) / 2);
        pt::PenUp(rc.left + 30, (rc.top + rc.bottom) / 2);
        Pump();
    }

    static CSearchServicePeer* s_pService;
};

CSearchServicePeer* DetailsOnApp::s_pService = nullptr;

TEST_F(DetailsOnApp, TheRecordingDetailsFillFromTheServicesRepliesWithPicturesAtTheirSizes)
{
    *GetDetailsExpandedFlag() = 1;
    OpenPaperBoats(EPreviewMatchedPart);
    App().ShowView(EViewRecordingDetails);
    auto* pView = dynamic_cast<CRecordingDetailsView*>(App().GetCurrentView());
    ASSERT_NE(pView, nullptr);
    const CDetailsLinks& links = pView->GetLinks();
    ASSERT_TRUE(PumpUntil([&] {
        return links.HasLink(CDetailsLinks::EVideo) && links.HasLink(CDetailsLinks::EBuy)
            && links.HasLink(CDetailsLinks::ELyrics) && pView->HasRecordings() && pView->HasPlaylist()
            && ShowsPicture(pView->GetUserPicture(), 93, 98)
            && ShowsPicture(pView->GetTrackBlock().GetAlbumPicture(), 125, 125);
    })) << s_pService->Output();
    // Each method was asked once, with the item's keys.
    for (const char* pszRoute : { "getTrackVideos", "getTrackBuyLinks", "getTrackLyricsLink", "getUserInformation",
                                  "getUserRecordings", "getUserPlaylist" })
        EXPECT_EQ(s_pService->RequestCount(pszRoute), 1) << pszRoute;
    EXPECT_EQ(s_pService->LastField("getUserRecordings", "params.username"), "melodia");
    EXPECT_EQ(s_pService->LastField("getTrackBuyLinks", "params.track_id"), "t1");
    EXPECT_EQ(s_pService->RequestCount("picture"), 2);
    // The buy row shown, the buttons enabled with the part open, the counts in the caption.
    EXPECT_EQ(RectHeight(links.GetRow(CDetailsLinks::EBuy)->GetButton()->GetRect()), 88);
    EXPECT_TRUE(pView->GetRecordingsButton()->IsEnabled());
    EXPECT_TRUE(pView->GetPlaylistButton()->IsEnabled());
    std::u16string const caption = pView->GetRecordingsButton()->GetFirstText()->GetText();
    EXPECT_EQ(caption.rfind(GetResourceString(71) + u"(", 0), 0u) << platform::Utf16ToUtf8(caption);
}

TEST_F(DetailsOnApp, TheTrackDetailsRowTogglesThePreviewAndATapWhileItOpensDoesNothing)
{
    App().m_bPlayerDoubles = true;
    OpenPaperBoats(EPreviewFullRecording);
    App().ShowView(EViewTrackDetails);
    auto* pView = dynamic_cast<CTrackDetailsView*>(App().GetCurrentView());
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(pView->GetCaption()->GetTitle()->GetText(), u"melodia");
    ASSERT_TRUE(PumpUntil([&] { return pView->GetLinks().HasLink(CDetailsLinks::EBuy); })) << s_pService->Output();
    CIconButton* pRow = pView->GetPreviewRow()->GetButton();
    std::string const stream = "stream " + CTestVirekoApp::Narrow(Base()) + "previews/rec-r1-full.mp3";

    Tap(pRow);
    ASSERT_EQ(App().m_playerLog, (std::vector<std::string> { "open " + stream }));
    ASSERT_NE(App().CurrentDouble(), nullptr);
    // While the player opens, a tap does nothing.
    App().CurrentDouble()->m_nState = EPreviewOpen;
    Tap(pRow);
    EXPECT_EQ(App().m_playerLog.size(), 1u);
    // While it plays, a tap stops it.
    App().CurrentDouble()->m_nState = EPreviewPlaying;
    CPlayerStateMessage::PostNew(1);
    Pump();
    EXPECT_TRUE(pView->GetPreviewRow()->GetProgressBar()->IsSelfVisible());
    Tap(pRow);
    EXPECT_EQ(App().m_playerLog.back(), "close " + stream);
    // While paused, a tap resumes it.
    Tap(pRow);
    ASSERT_NE(App().CurrentDouble(), nullptr);
    App().CurrentDouble()->m_nState = EPreviewPaused;
    Tap(pRow);
    EXPECT_EQ(App().m_playerLog.back(), "resume " + stream);
}

} // namespace
