#pragma once
// The application object with the program's detail pages against the local search service
// (started once a suite): the pages' requests go through the real request layer, and the
// replies and pictures are the service's.

#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "platform/net/sockets.h"
#include "screens/RecordingDetailsView.h"
#include "screens/TrackDetailsView.h"
#include "screens/UserInfoView.h"
#include "service/AppModel.h"
#include "service/HTTPUserModel.h"
#include "tests/support/SearchService.h"
#include "tests/support/VirekoAppTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace vireko_testing {

class DetailsOnApp : public VirekoAppTest {
protected:
    static void SetUpTestSuite() { s_pService = new testsupport::CSearchServicePeer; }
    static void TearDownTestSuite()
    {
        delete s_pService;
        s_pService = nullptr;
    }
    void SetUp() override
    {
        VirekoAppTest::SetUp();
        ChooseScreen();
        s_pService->Reset();
        platform::testing::SetOfflineResolver(true);
        // The settings' service addresses, seeded with the fresh device.
        platform::testing::SetDeviceSetting("SERVICE_URL", s_pService->BaseUrl());
        Start();
    }
    void TearDown() override
    {
        VirekoAppTest::TearDown();
        platform::testing::SetOfflineResolver(false);
    }
    // Before the program starts: a suite that runs it on another screen sets it here.
    virtual void ChooseScreen() { }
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
        int const x = rc.left + std::min<int>(30, RectWidth(rc) / 2);
        platform::testing::PenDown(x, (rc.top + rc.bottom) / 2);
        platform::testing::PenUp(x, (rc.top + rc.bottom) / 2);
        Pump();
    }

    static inline testsupport::CSearchServicePeer* s_pService = nullptr;
};

} // namespace vireko_testing
