#pragma once
// For the tests of the detail views (13, 14 and 15) and the user lists (10 and 11): the
// shell started on the program's root layout with those views and dummy views for the
// rest, standing in for the application object below the views (its services write each
// call to a log, the preview's state, position and duration are the test's) and for the
// service host (an application model of the test's own). There is no
// request-handle layer, so every request the user model would send fails at once and
// posts ok 0 in the order the requests were made; the tests then post the results the
// user model would post.
//
// Strings: id 0 empty, every other id n the text "S<n>". Pictures: image 0 empty, every
// other id a 16 by 16 picture of its own colour (ColourOf). The test font measures.

#include "screens/RecordingDetailsView.h"
#include "screens/TrackDetailsView.h"
#include "screens/UserInfoView.h"
#include "screens/UserListView.h"
#include "catalogue/VirekoImages.h"
#include "catalogue/VirekoStrings.h"
#include "platform/core/text.h"
#include "service/AppModel.h"
#include "service/HTTPUserModel.h"
#include "service/ServiceHost.h"
#include "service/Settings.h"
#include "shell/AppServices.h"
#include "controls/History.h"
#include "controls/ThemeColours.h"
#include "tests/screens/ScreensTesting.h"
#include "tests/controls/AppShellTesting.h"

#include <functional>
#include <string>
#include <vector>

namespace detailstest {

using namespace screenstest;
using appshell::CDummyFactory;
using appshell::Log;

inline std::string Narrow(const std::u16string& text) { return platform::Utf16ToUtf8(text); }

// A string whose text the test may change.
class CSettableText : public CStringSource {
public:
    explicit CSettableText(std::u16string text)
        : m_text(std::move(text))
    {
    }
    void GetText(std::u16string& text) override { text = m_text; }
    std::u16string m_text;
};

// The shell with the application's services and the service host.
class CDetailsShell : public appshell::CTestShellApp, public CAppServices, public CServiceHost {
public:
    explicit CDetailsShell(Log* pLog)
        : CTestShellApp(pLog)
    {
    }

    // --- CAppServices: what the views call is written to the service log.
    void RegisterSoftKey(int32_t, const SoftKeyDefinition&) override { }
    void SetLeftSoftKey(int32_t nId) override { m_nLeftSoftKey = nId; }
    void SetRightSoftKey(int32_t nId) override { m_nRightSoftKey = nId; }
    void OpenDialogLayer(CModalDialog*, int32_t) override { }
    void UpdateDialogSoftKeys(CModalDialog*) override { }
    void CloseDialogLayer(int32_t) override { }
    void RaiseDialogBlock() override { }
    void LowerDialogBlock() override { }
    COptionMenuDialog* GetMainMenu() override { return nullptr; }
    void ShowPreviewMenuItem(int32_t bShow) override { m_nPreviewMenuItem = bShow; }
    void ShowSearchLanguageMenuItem(int32_t) override { }
    void ShowNetworkMenuItem(int32_t) override { }
    void ShowTermsMenuItem(int32_t) override { }
    void EnableResultsMenuItem(int32_t bEnable) override { m_nResultsMenuItem = bEnable; }
    void SetPreviewMenuItem(int32_t) override { }
    void StartPreview() override { Write("start"); }
    void StopPreview() override
    {
        Write("stop");
        m_nPreviewState = EPreviewNone;
    }
    void PausePreview() override { Write("pause"); }
    void ResumePreview() override { Write("resume"); }
    int32_t GetPreviewState() override { return m_nPreviewState; }
    int32_t GetPreviewPosition() override { return m_nPreviewPosition; }
    int32_t GetPreviewDuration() override { return m_nPreviewDuration; }
    void TogglePreview() override { Write("toggle"); }
    void TogglePreviewOfKind(int32_t nKind) override { Write("toggle " + std::to_string(nKind)); }
    CRecorder* GetRecorder() override { return nullptr; }
    void StopRecorder() override { }
    void StartSearchUpload() override { }
    void ShowMessage(int32_t nTextId, int32_t nIconId) override
    {
        Write("message " + std::to_string(nTextId) + "/" + std::to_string(nIconId));
    }
    bool OpenUrl(const std::u16string& url) override
    {
        Write("open " + Narrow(url));
        return true;
    }
    void StartUpdateCheck(int32_t) override { }
    void CancelUpdateCheck() override { }
    void ExitApplication() override { }
    void FinishRecording() override { }
    void ToggleMainMenu() override { }
    void PostListAccept() override { }
    void PostServerMessageAck() override { }
    void PostRecordingCancel() override { }
    void SwitchToSingMode() override { }
    void SwitchToGrabMode() override { }
    void GoHome() override { }
    void GoBackOrCancelSearch() override { ::GoBack(); }
    void AcceptOrGoBack() override { }
    void OpenSettingsView() override { }
    void OpenNetworkView() override { }
    void OpenTermsView() override { }
    void OpenHelpView() override { }
    void OpenSearchLanguageView() override { }
    void GoToResults() override { }
    void TogglePreviewFromMenu(int32_t) override { }
    CSettings* GetSettings() override { return &m_settings; }
    CStorageFolder* GetStorageFolder() override { return nullptr; }
    // No request-handle layer: every request fails as it is opened.
    CHTTPCore* GetHttpCore() override { return nullptr; }
    CHTTPWrapper* GetHttpWrapper() override { return nullptr; }
    CAudioBuffer* GetAudioBuffer() override { return nullptr; }

    // --- CServiceHost.
    CAppModel* GetAppModel() override { return m_pModel; }
    int32_t GetCurrentViewId() override { return CAppUi::GetCurrentViewId(); }
    void ShowView(int32_t nViewId) override { CAppUi::ShowView(nViewId); }
    void RebuildView(int32_t nViewId) override { CAppUi::RebuildView(nViewId); }
    void PushHistory(int32_t nViewId) override { ::PushHistory(nViewId); }
    void PopHistory() override { ::PopHistory(); }
    void GoBack() override { ::GoBack(); }
    bool IsAppForeground() override { return true; }
    CModalDialog* ShowMessageDialogText(int32_t, const CDelegate&, int32_t, const CDelegate&, const std::u16string&,
                                        int32_t) override
    {
        return nullptr;
    }
    CModalDialog* ShowProgressDialog(int32_t, const CDelegate&, int32_t, const CDelegate&, int32_t, int32_t) override
    {
        return nullptr;
    }
    void SetProgress(CModalDialog*, int32_t, int32_t) override { }
    void DeleteDialog(CModalDialog*) override { }
    void QuitApplication() override { }

    void Write(const std::string& line) { m_services.push_back(line); }

    CAppModel* m_pModel { nullptr };
    CSettings m_settings;
    Log m_services;
    int32_t m_nPreviewState { EPreviewNone };
    int32_t m_nPreviewPosition { 0 };
    int32_t m_nPreviewDuration { 0 };
    int32_t m_nLeftSoftKey { -1 };
    int32_t m_nRightSoftKey { -1 };
    int32_t m_nPreviewMenuItem { -1 };
    int32_t m_nResultsMenuItem { -1 };
};

// The order in which the user model's results reached the views' channels.
class CResultLog {
public:
    CResultLog()
    {
        for (size_t i = 0; i < std::size(m_listeners); ++i)
            m_listeners[i].Subscribe();
    }
    std::vector<std::string> m_order;

private:
    class CListener : public CEventListener {
    public:
        CListener(CResultLog* pLog, const char* pszName, CEventChannel* (*pfnChannel)())
            : m_pLog(pLog)
            , m_pszName(pszName)
            , m_pfnChannel(pfnChannel)
        {
        }
        ~CListener() override
        {
            if (IsSubscribed())
                m_pfnChannel()->Unsubscribe(this);
        }
        void Subscribe() { m_pfnChannel()->Subscribe(this); }
        void OnEvent(void* pPayload) override
        {
            // Every payload begins with its ok byte.
            m_pLog->m_order.push_back(std::string(m_pszName) + (*static_cast<uint8_t*>(pPayload) ? " 1" : " 0"));
        }

    private:
        CResultLog* m_pLog;
        const char* m_pszName;
        CEventChannel* (*m_pfnChannel)();
    };

    CListener m_listeners[8] {
        { this, "user picture", GetUserImageChannel },
        { this, "album picture", GetAlbumImageChannel },
        { this, "user information", GetUserInformationChannel },
        { this, "recordings", GetUserRecordingsChannel },
        { this, "playlist", GetUserPlaylistChannel },
        { this, "videos", GetVideosChannel },
        { this, "buy links", GetBuyLinksChannel },
        { this, "lyrics", GetLyricsLinkChannel },
    };
};

// A view switch that waits in the queue behind what was posted before it, as a switch by
// a tap or a reply does.
class CShowViewMessage : public CEventMessage {
public:
    static void PostNew(CAppUi* pApp, int32_t nViewId) { (new CShowViewMessage(pApp, nViewId))->Post(); }
    void Execute() override { m_pApp->ShowView(m_nViewId); }

private:
    CShowViewMessage(CAppUi* pApp, int32_t nViewId)
        : CEventMessage(false)
        , m_pApp(pApp)
        , m_nViewId(nViewId)
    {
    }
    CAppUi* m_pApp;
    int32_t m_nViewId;
};

// The fixture: the shell with views 10, 11, 13, 14 and 15 of their own classes and dummies
// for 2, 4 and 16, on a screen of the given size, the settings key open, a model whose
// current item is a user's recording with both preview URLs.
class DetailsTest : public ::testing::Test {
protected:
    // bProgramResources: the program's own pictures, strings and fonts instead of the
    // tests' (for pages a person looks at).
    explicit DetailsTest(const char* pszScreenSize = "480x800", bool bProgramResources = false)
        : m_pszScreenSize(pszScreenSize)
        , m_bProgramResources(bProgramResources)
    {
    }
    void SetUp() override
    {
        namespace pt = platform::testing;
        pt::SetDeviceSetting("DISPLAY", std::string("headless"));
        pt::SetDeviceSetting("INSTANCE_SCOPE", std::string("process"));
        pt::SetDeviceSetting("SCREEN_SIZE", std::string(m_pszScreenSize));
        pt::ResetWindowManager();
        pt::ClearMessageBoxes();
        pt::ResetFeedback();
        pt::SetTestFont(!m_bProgramResources);
        m_device = std::make_unique<CTempDevice>();
        pt::SetDeviceSetting("PROGRAM_DIR", std::string(VIREKO_PROGRAM_OUTPUT_DIR));
        m_app = std::make_unique<CDetailsShell>(&m_log);
        m_app->Init(GetModuleHandleW(nullptr), SW_SHOW);
        SetServiceHost(m_app.get());
        OpenSettingsKey();
        if (m_bProgramResources) {
            SetLanguageHost(GetModelLanguageHost());
            RegisterStrings();
            RegisterImages();
        } else {
            RegisterResources();
        }
        m_app->m_pModel = new CAppModel;
        InitModelLists(m_app->m_pModel);
        m_app->m_pModel->AddRef();

        m_app->RegisterViewFactory(new TViewFactory<CRecordingDetailsView>(EViewRecordingDetails));
        m_app->RegisterViewFactory(new TViewFactory<CTrackDetailsView>(EViewTrackDetails));
        m_app->RegisterViewFactory(new TViewFactory<CUserInfoView>(EViewUserInfo));
        m_app->RegisterViewFactory(new CUserListViewFactory(EViewUserRecordings));
        m_app->RegisterViewFactory(new CUserListViewFactory(EViewUserPlaylist));
        for (int32_t nId : { 2, 4, 16 })
            m_app->RegisterViewFactory(new CDummyFactory(nId, &m_log));
        m_app->SetFirstViewId(2);
        m_app->PlaceMainWindow();
        m_app->SetFocus();
        m_app->ShowView(2);
        Pump();
        FillItem();
    }
    void TearDown() override
    {
        namespace pt = platform::testing;
        if (m_app) {
            m_app->Shutdown();
            // The model goes with the object that kept it.
            CAppModel* pModel = m_app->m_pModel;
            m_app.reset();
            pModel->Release();
        }
        SetServiceHost(nullptr);
        if (m_bProgramResources) {
            ReleaseStrings();
            SetLanguageHost(nullptr);
        }
        CloseSettingsKey();
        m_device.reset();
        pt::SetTestFont(false);
        pt::ResetWindowManager();
        pt::DisableFakeClock();
        pt::ClearDeviceSettings();
    }

    void RegisterResources()
    {
        RegisterColouredImages();
        auto add = [this](int32_t nId) {
            m_strings[nId] = new CSettableText(nId ? u"S" + platform::Utf8ToUtf16(std::to_string(nId)) : u"");
            RegisterStringSource(nId, m_strings[nId]);
        };
        for (int32_t nId = 0; nId <= 230; ++nId)
            add(nId);
        for (int32_t nId = FIRST_OWN_STRING_ID; nId <= LAST_OWN_STRING_ID; ++nId)
            add(nId);
    }
    // The text string nId shows from now on.
    void SetString(int32_t nId, const std::u16string& text) { m_strings[nId]->m_text = text; }

    // The current item: alice's recording of a track with both preview URLs.
    void FillItem()
    {
        CUserModel* pUsers = Users();
        pUsers->SelectUser(u"alice");
        pUsers->SetTrackName(u"Blue Moon");
        pUsers->SetArtistName(u"The Marcels");
        pUsers->SetAlbumName(u"Doo-Wop Hits");
        pUsers->SetTrackId(u"t17");
        pUsers->SetRecordingId(u"r5");
        pUsers->SetMatchedUrl(u"http://svc.example/matched/r5.mp3");
        pUsers->SetFullUrl(u"http://svc.example/full/r5.mp3");
        pUsers->SetTrackPreviewUrl(u"http://svc.example/preview/t17.mp3");
        pUsers->SetVideoUrl(u"http://svc.example/videos/t17");
    }

    static int Pump() { return platform::testing::PumpUntilIdle(); }
    // The screen as a PNG under VIREKO_SCREENSHOT_DIR, when that is set.
    static void SaveScreen(const std::string& name)
    {
        const char* pszDir = std::getenv("VIREKO_SCREENSHOT_DIR");
        if (pszDir && *pszDir) {
            EXPECT_TRUE(platform::testing::SaveScreenPng(std::string(pszDir) + "/" + name + ".png"));
        }
    }
    CUserModel* Users() const { return m_app->m_pModel->m_pUserModel; }
    CDetailsShell& App() { return *m_app; }
    template <class TView>
    TView* Current() const
    {
        return dynamic_cast<TView*>(m_app->GetCurrentView());
    }
    // Shows the view and lets the queue run: its requests fail, its layouts settle.
    template <class TView>
    TView* Show(int32_t nViewId)
    {
        m_app->ShowView(nViewId);
        Pump();
        return Current<TView>();
    }
    static void SetFlags(DWORD dwAmg, DWORD dwVideo, DWORD dwLyrics, DWORD dwPreview)
    {
        SetIsAMG(dwAmg);
        SetIsVideo(dwVideo);
        SetIsLyrics(dwLyrics);
        SetIsPreview(dwPreview);
    }
    std::list<int32_t> HistoryViews() const { return m_app->GetHistory().ViewIds(); }
    // An element of the page's scroll content.
    template <class TView>
    static CLayoutNode* Element(TView* pView, int32_t nId)
    {
        return FindLayoutElement(pView->GetScrollPanel()->GetContentLayout(), nId, -1);
    }
    // The icon set of theme 0.
    static SIconSet Set(TDetailsIconSet nSet)
    {
        SIconSet set;
        GetDetailsIconSet(nSet, 0, set);
        return set;
    }
    // A half turn binds the shown page again and asks for the footer's layout; before that
    // layout runs, another view comes (a server message, say). No result may reach the
    // channels from then on.
    void LeaveDuringAHalfTurn()
    {
        CResultLog results;
        SetScreenAngle(180);
        m_app->ShowView(2);
        Pump();
        EXPECT_TRUE(results.m_order.empty());
        SetScreenAngle(0);
        Pump();
    }

    const char* m_pszScreenSize;
    bool m_bProgramResources;
    Log m_log;
    std::unique_ptr<CTempDevice> m_device;
    std::unique_ptr<CDetailsShell> m_app;
    CSettableText* m_strings[LAST_OWN_STRING_ID + 1] {};
};

} // namespace detailstest

// The ids the row shows as its icon set.
namespace detailstest {
inline SIconSet IconsOf(const CIconRowHolder* pRow)
{
    return { pRow->GetNormalIcon(), pRow->GetPressedIcon(), pRow->GetDisabledIcon() };
}
} // namespace detailstest
inline bool operator==(const SIconSet& a, const SIconSet& b)
{
    return a.m_nNormal == b.m_nNormal && a.m_nPressed == b.m_nPressed && a.m_nDisabled == b.m_nDisabled;
}
inline std::ostream& operator<<(std::ostream& out, const SIconSet& s)
{
    return out << "{" << s.m_nNormal << ", " << s.m_nPressed << ", " << s.m_nDisabled << "}";
}


