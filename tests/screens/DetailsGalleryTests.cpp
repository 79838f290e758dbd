// The detail pages (13 with its extended part closed and open, 14 and 15) drawn with the
// program's own pictures, strings and fonts, filled with replies and pictures, upright and
// turned and in both skins, for a person to look at: set VIREKO_SCREENSHOT_DIR and each
// page is saved there as a PNG. The checks only make sure that the pictures arrived where
// the page shows them.

#include "controls/DeviceServices.h"
#include "tests/screens/DetailsTesting.h"
#include "tests/support/PlaylistReply.h"

using namespace detailstest;

namespace {

struct Scene {
    const char* pszScreen;
    int32_t nSkin;
};

std::string NameOf(const Scene& scene) { return std::string(scene.pszScreen) + "-skin" + std::to_string(scene.nSkin); }

// A picture of four bands in the colours from the top, as a reply's PNG would decode (the
// DIB's rows run bottom-up).
CRefPtr<CBitmap> MakePicture(int32_t nWidth, int32_t nHeight, uint32_t nTop, uint32_t nBottom)
{
    uint8_t* pBits = nullptr;
    HBITMAP hBitmap = Create32BitDib(nWidth, nHeight, BI_RGB, pBits);
    for (int32_t y = 0; y < nHeight; ++y) {
        for (int32_t x = 0; x < nWidth; ++x) {
            uint32_t const c = (y * 4 / nHeight) % 2 == 0 ? nTop : nBottom;
            uint8_t* p = pBits + (static_cast<size_t>(nHeight - 1 - y) * nWidth + x) * 4;
            p[0] = static_cast<uint8_t>(c);
            p[1] = static_cast<uint8_t>(c >> 8);
            p[2] = static_cast<uint8_t>(c >> 16);
            p[3] = 0xFF;
        }
    }
    CRefPtr<CBitmap> bitmap = new CBitmap;
    bitmap->SetHandle(hBitmap);
    return bitmap;
}

// The picture result the user model posts: the picture scaled into the target.
template <class TMessage>
void PostPicture(const RECT& rcTarget, uint32_t nTop, uint32_t nBottom)
{
    SPictureResult result;
    result.m_bOk = 1;
    result.m_picture = MakePicture(200, 200, nTop, nBottom);
    result.m_scaled = ScaleImage(result.m_picture.Get(), rcTarget, SCALE_FIT);
    TMessage::PostNew(result);
}

constexpr uint32_t kAlbumTop = 0xff2060c0;
constexpr uint32_t kAlbumBottom = 0xffe0a020;
constexpr uint32_t kUserTop = 0xff30a040;
constexpr uint32_t kUserBottom = 0xffc03050;

class DetailsGallery : public DetailsTest, public ::testing::WithParamInterface<Scene> {
protected:
    DetailsGallery()
        : DetailsTest(GetParam().pszScreen, true)
    {
    }
    void SetUp() override
    {
        DetailsTest::SetUp();
        App().m_nSkinVariant = GetParam().nSkin;
        UpdateImageOrientation();
        App().ShowView(2);
        Pump();
    }
    // The user's lists as their replies were read.
    void PostLists()
    {
        char const* pszReply = "<brenvik total_records=\"7\"><tracks><track track_id=\"t1\" track_name=\"One\">"
                               "<artists><artist artist_name=\"A\"/></artists><recordings><recording recording_id=\"r1\">"
                               "<users><user username=\"alice\"/></users></recording></recordings></track></tracks>"
                               "</brenvik>";
        Users()->GetRecordingsReply()->Reparse(pszReply);
        Users()->GetPlaylistReply()->Reparse(pszReply);
        Users()->PostUserRecordings(1);
        Users()->PostUserPlaylist(1);
    }
    void PostLinks()
    {
        Users()->PostVideos(1, u"http://videos.example/t17");
        Users()->PostBuyLinks(1, u"Shop", u"http://shop.example/t17");
        Users()->PostLyricsLink(1, u"http://lyrics.example/t17");
    }
    // The album picture where the page shows it.
    void PostAlbumPicture(const CTrackBlock& block)
    {
        PostPicture<CAlbumImageMessage>(block.GetAlbumPicture()->GetClientRect(), kAlbumTop, kAlbumBottom);
    }
    // The label shows the posted picture, and where the page shows it on the screen, the
    // picture's first band is there.
    static bool ShowsPicture(CtlLabel* pLabel, uint32_t nColour)
    {
        if (pLabel->GetPictureId() != -1 || !pLabel->GetSourcePicture())
            return false;
        RECT const rc = pLabel->GetVisibleRect(pLabel->GetClientRect());
        if (RectHeight(rc) == 0)
            return true;
        RECT const screen = pLabel->GetScreenRect();
        for (int32_t y = rc.top; y < rc.bottom; ++y)
            if (pt::ScreenPixel(screen.left + RectWidth(screen) / 2, screen.top + y) == Rgb565(nColour))
                return true;
        return false;
    }
};

TEST_P(DetailsGallery, RecordingDetails)
{
    for (uint8_t bOpen : { 0, 1 }) {
        *GetDetailsExpandedFlag() = bOpen;
        auto* pView = Show<CRecordingDetailsView>(EViewRecordingDetails);
        ASSERT_NE(pView, nullptr);
        PostLists();
        PostLinks();
        Users()->PostUserInformation(1);
        PostAlbumPicture(pView->GetTrackBlock());
        RECT const target = Users()->GetPictureTarget(CUserModel::EUserImage);
        PostPicture<CUserImageMessage>({ 0, 0, target.right - target.left, target.bottom - target.top }, kUserTop,
                                       kUserBottom);
        Pump();
        EXPECT_TRUE(ShowsPicture(pView->GetTrackBlock().GetAlbumPicture(), kAlbumTop));
        if (bOpen) {
            EXPECT_TRUE(ShowsPicture(pView->GetUserPicture(), kUserTop));
        }
        SaveScreen("details-13-" + std::string(bOpen ? "open-" : "closed-") + NameOf(GetParam()));
        // Further down the page.
        pView->GetScrollPanel()->ScrollBy(1000);
        Pump();
        SaveScreen("details-13-" + std::string(bOpen ? "open-" : "closed-") + NameOf(GetParam()) + "-end");
        App().ShowView(2);
        Pump();
    }
}

TEST_P(DetailsGallery, TrackDetails)
{
    auto* pView = Show<CTrackDetailsView>(EViewTrackDetails);
    ASSERT_NE(pView, nullptr);
    PostLinks();
    PostAlbumPicture(pView->GetTrackBlock());
    Pump();
    EXPECT_TRUE(ShowsPicture(pView->GetTrackBlock().GetAlbumPicture(), kAlbumTop));
    SaveScreen("details-14-" + NameOf(GetParam()));
    pView->GetScrollPanel()->ScrollBy(1000);
    Pump();
    SaveScreen("details-14-" + NameOf(GetParam()) + "-end");
}

TEST_P(DetailsGallery, UserProfile)
{
    auto* pView = Show<CUserInfoView>(EViewUserInfo);
    ASSERT_NE(pView, nullptr);
    Users()->GetCurrentUser()->m_strPictureUrl = u"http://svc.example/pictures/user/alice.png";
    Users()->PostUserInformation(1);
    Pump();
    CtlLabel* pPicture = pView->GetLabel(CUserInfoView::EPicture);
    PostPicture<CUserImageMessage>(pPicture->GetClientRect(), kUserTop, kUserBottom);
    Pump();
    EXPECT_TRUE(ShowsPicture(pPicture, kUserTop));
    SaveScreen("details-15-" + NameOf(GetParam()));
}

// A playlist longer than a page: its title counts the whole list above the first rows of
// its page, and where the rows end a line says that the list has more.
TEST_P(DetailsGallery, PlaylistLongerThanAPage)
{
    std::string const reply = testsupport::PlaylistReply({ 1500, false, "http://svc.example/full/r" });
    ASSERT_EQ(Users()->GetPlaylistReply()->Reparse(reply.c_str()), 1);
    auto* pView = Show<CUserListView>(EViewUserPlaylist);
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(pView->GetList()->GetRowCount(), 1000);
    SaveScreen("details-11-long-" + NameOf(GetParam()));
    CtlScrollPanel* pPanel = pView->GetList()->GetScrollPanel();
    pPanel->ScrollBy(RectHeight(pPanel->GetContentExtent()));
    Pump();
    CtlLabel* pEnd = pView->GetList()->GetListEndLabel();
    ASSERT_NE(pEnd, nullptr);
    RECT const rcEnd = pEnd->GetScreenRect();
    RECT const rcPanel = pPanel->GetScreenRect();
    EXPECT_TRUE(rcEnd.top >= rcPanel.top && rcEnd.bottom <= rcPanel.bottom);
    SaveScreen("details-11-long-end-" + NameOf(GetParam()));
    App().ShowView(2);
    Pump();
    Users()->PopItem();
}

INSTANTIATE_TEST_SUITE_P(Scenes, DetailsGallery,
                         ::testing::Values(Scene { "480x800", 0 }, Scene { "800x480", 0 }, Scene { "480x800", 1 },
                                           Scene { "800x480", 1 }),
                         [](const ::testing::TestParamInfo<Scene>& info) {
                             return std::string(info.param.pszScreen[0] == '4' ? "Upright" : "Turned") + "Skin"
                                 + std::to_string(info.param.nSkin);
                         });

} // namespace
