#pragma once
// For the tests of the search's views (recorder 2, searching 12, results 4) and the track
// list: the application object started on the program's resources with those three views
// registered (plain views elsewhere), a recorder whose progress the test sets under its
// lock, the soft-key definitions the views put on the keys, the log lines, and search
// replies read into the model.

#include "audio/Recorder.h"
#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "screens/OptionMenuDialog.h"
#include "screens/RecorderView.h"
#include "screens/ResultsView.h"
#include "screens/SearchingView.h"
#include "service/AppModel.h"
#include "service/HTTPUserModel.h"
#include "tests/screens/SearchReplies.h"
#include "tests/support/VirekoAppTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace searchtest {

namespace pt = platform::testing;

// A recorder that records nothing: its progress is what the test sets (read under its own
// lock, as the view reads the real one's), its stops are counted.
class CFakeRecorder : public CRecorder {
public:
    CFakeRecorder(CHTTPCore& core, CAudioBuffer& buffer, CRecorderHost& host)
        : CRecorder(core, buffer, host)
    {
    }
    DWORD GetProgress() override
    {
        CScopedLock lock(&m_lock);
        return m_nProgress;
    }
    void SetProgress(DWORD nHundredths)
    {
        CScopedLock lock(&m_lock);
        m_nProgress = nHundredths;
    }
    void StopRecording() override { ++m_nStops; }
    // A state as the recorder posts it, to the recorder-status channel through the queue.
    static void Post(int32_t nState) { CRecorderStatusMessage::PostNew(nState); }

    int m_nStops { 0 };

private:
    CLock m_lock;
    DWORD m_nProgress { 0 };
};

// The application with a fake recorder in the real one's place (unless told otherwise),
// and the soft-key definitions of layer 0 as the views chose them.
class CSearchApp : public vireko_testing::CTestVirekoApp {
public:
    void StartSearchUpload() override
    {
        ++m_nUploads;
        if (!m_bFakeRecorder) {
            CTestVirekoApp::StartSearchUpload();
            return;
        }
        m_pFake.reset();
        if (!m_bFailStart)
            m_pFake = std::make_unique<CFakeRecorder>(*GetHttpCore(), *GetAudioBuffer(), *GetAppModel());
    }
    CRecorder* GetRecorder() override { return m_bFakeRecorder ? m_pFake.get() : CTestVirekoApp::GetRecorder(); }
    void StopRecorder() override
    {
        m_pFake.reset();
        CTestVirekoApp::StopRecorder();
    }
    void SetLeftSoftKey(int32_t nId) override
    {
        m_nLeftKey = nId;
        CTestVirekoApp::SetLeftSoftKey(nId);
    }
    void SetRightSoftKey(int32_t nId) override
    {
        m_nRightKey = nId;
        CTestVirekoApp::SetRightSoftKey(nId);
    }
    std::pair<int32_t, int32_t> SoftKeys() const { return { m_nLeftKey, m_nRightKey }; }

    bool m_bFakeRecorder { true };
    bool m_bFailStart { false };
    int m_nUploads { 0 };
    std::unique_ptr<CFakeRecorder> m_pFake;
    int32_t m_nLeftKey { -1 };
    int32_t m_nRightKey { -1 };
};

class SearchScreensTest : public vireko_testing::VirekoAppTest {
protected:
    void SetUp() override
    {
        VirekoAppTest::SetUp();
        m_capture = std::make_unique<pt::DebugCapture>();
    }
    void TearDown() override
    {
        VirekoAppTest::TearDown();
        m_capture.reset();
    }
    vireko_testing::CTestVirekoApp* MakeApp() override { return new CSearchApp; }
    void RegisterViews(CAppUi* pApp) override
    {
        pApp->RegisterViewFactory(new TViewFactory<CRecorderView>(EViewRecorder));
        pApp->RegisterViewFactory(new TViewFactory<CResultsView>(EViewResults));
        pApp->RegisterViewFactory(new TViewFactory<CSearchingView>(EViewSearching));
    }

    CSearchApp& Search() { return static_cast<CSearchApp&>(App()); }
    template <class TView>
    TView* Current()
    {
        return dynamic_cast<TView*>(App().GetCurrentView());
    }
    int32_t ViewId() { return App().GetCurrentViewId(); }

    // The texts written to the log since the last call, each as written ("...\n").
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> lines;
        for (const std::u16string& line : m_capture->Lines())
            lines.push_back(platform::Utf16ToUtf8(line));
        m_capture->Clear();
        return lines;
    }
    static bool Contains(const std::vector<std::string>& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // n ticks of 100 ms as the shell posts them.
    void Tick(int nCount = 1)
    {
        for (int i = 0; i < nCount; ++i) {
            CTickMessage::PostNew();
            Pump();
        }
    }
    // A tap in the middle of the control, through the platform's pen.
    void TapOn(CControl* pControl)
    {
        RECT const rc = pControl->GetScreenRect();
        pt::Tap((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
        Pump();
    }

    // The reply read into the model's results, as after a search of the mode.
    void LoadResults(const std::string& xml, int32_t nLastMode)
    {
        GetResultsList()->Reparse(xml.c_str());
        *GetLastSearchMode() = nLastMode;
    }
    bool MenuItemVisible(int32_t nId)
    {
        COptionMenuItem* pItem = FindMenuItem(App().GetMainMenu(), nId);
        return pItem && pItem->m_bVisible;
    }
    bool MenuItemEnabled(int32_t nId)
    {
        COptionMenuItem* pItem = FindMenuItem(App().GetMainMenu(), nId);
        return pItem && pItem->m_bEnabled;
    }

    std::unique_ptr<pt::DebugCapture> m_capture;
};

} // namespace searchtest
