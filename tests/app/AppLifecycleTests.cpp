// The application object's start and shutdown, run by the shell's own Run: the long-lived
// objects come in the order of the start's eighteen steps and go in the shutdown's, and a
// start that fails at any step shuts down what it made and nothing else, with exit code 1.

#include "audio/AudioBuffer.h"
#include "controls/CtlSoftKeyButton.h"
#include "net/ClientIdentity.h"
#include "platform/device/telephony.h"
#include "service/HTTPUserModel.h"
#include "service/Settings.h"
#include "shell/Resources.h"
#include "tests/support/VirekoAppTesting.h"

#include <gtest/gtest.h>

namespace pt = platform::testing;
using vireko_testing::CTestVirekoApp;

namespace {

// What exists of the application, one letter an object, in the order the start makes them.
std::string Snapshot(CVirekoAppUi& app)
{
    std::string s;
    std::u16string url;
    GetSettingString(u"url", url);
    if (app.GetSettings() && !url.empty())
        s += 'S';
    bool bStrings = false;
    try {
        // The texts stay in their sources; the language modules go with the strings' release.
        bStrings = !GetResourceString(3).empty() && app.HasSoftKeyDefinition(17) && pt::LoadedModuleCount() > 0;
    } catch (Env::TSysErrorCode) {
    }
    if (bStrings)
        s += 'T';
    if (app.GetAppModel() && GetUserModel())
        s += 'M';
    if (app.GetCallWatcher())
        s += 'C';
    if (GetClientIdentity())
        s += 'I';
    if (app.GetStorageFolder())
        s += 'F';
    if (app.GetResolver())
        s += 'R';
    if (app.GetHttpCore())
        s += 'H';
    if (app.GetHttpWrapper())
        s += 'W';
    if (app.GetUpdateChecker())
        s += 'U';
    if (app.GetAudioBuffer() && app.GetAudioBuffer()->GetData())
        s += 'A';
    if (app.GetSoftKeyButton(0) && app.GetSoftKeyButton(1) && app.GetPlainPanel(0) && app.GetPlainPanel(1))
        s += 'B';
    if (app.HasBusyLock())
        s += 'L';
    if (app.GetBusyAnimation())
        s += 'N';
    if (app.GetSoftKeyButton(0) && app.GetSoftKeyButton(0)->TakesAnyLayerInput() && app.GetSoftKeyButton(1)->TakesAnyLayerInput())
        s += 'Y';
    if (app.GetCurrentSoftKeyPair() && app.GetCurrentSoftKeyPair() == app.GetSoftKeyPair(0))
        s += 'P';
    // The first and the last channel subscribed to; the network state goes first at shutdown.
    if (GetAppStartChannel()->GetListenerCount() > 0 && GetIncomingCallChannel()->GetListenerCount() > 0)
        s += 'E';
    if (GetNetworkStateChannel()->GetListenerCount() > 0)
        s += 'e';
    if (app.GetMainMenu())
        s += 'O';
    if (app.GetStreamedPlayer())
        s += 'p';
    return s;
}

// Once started, a preview plays (a double), and the program quits.
class CWatchedApp : public CTestVirekoApp {
public:
    CWatchedApp()
        : m_started(this, GetAppStartChannel, &CWatchedApp::OnStarted)
    {
    }
    void OnLifeStep(int32_t nStep) override
    {
        m_snapshots.push_back({ nStep, Snapshot(*this) });
        CTestVirekoApp::OnLifeStep(nStep);
        if (nStep == EStepMainMenu)
            m_started.Subscribe();
        if (nStep == EShutdownBeginDestroy)
            m_started.Unsubscribe();
    }
    void OnStarted(void*)
    {
        m_bPlayerDoubles = true;
        GetUserModel()->SetPreviewKind(2);
        GetUserModel()->SetTrackPreviewUrl(u"http://127.0.0.1:9/p.mp3");
        StartPreview();
        ::QuitApplication();
    }

    TChannelListener<CWatchedApp> m_started;
    std::vector<std::pair<int32_t, std::string>> m_snapshots;
};

class AppLifecycle : public ::testing::Test {
protected:
    vireko_testing::CHeadlessHandset m_handset;
};

std::vector<std::pair<int32_t, std::string>> s_snapshots;

// Keeps its record beyond the object's life.
class CRecordedApp : public CWatchedApp {
public:
    ~CRecordedApp() override { s_snapshots = m_snapshots; }
};

TEST_F(AppLifecycle, EachStepLeavesExactlyWhatTheStepsBeforeItMade)
{
    s_snapshots.clear();
    int const nCode = VirekoMain(GetModuleHandleW(nullptr), SW_SHOW, [] { return static_cast<CVirekoAppUi*>(new CRecordedApp); });
    EXPECT_EQ(nCode, 0);
    // The start: step k adds the k-th object.
    std::string const made = "STMCIFRHWUABLNYPEO";
    std::vector<std::pair<int32_t, std::string>> expected;
    for (int32_t k = 1; k <= INIT_STEP_COUNT; ++k) {
        std::string s = made.substr(0, static_cast<size_t>(k));
        // The network-state listener is one of the eight.
        if (k >= EStepListeners)
            s.insert(s.find('E') + 1, "e");
        expected.push_back({ k, s });
    }
    // The shutdown, the preview's player playing when it begins. The players go before the
    // busy animation and its lock (they touch the busy count from the sound core's thread).
    expected.push_back({ EShutdownBeginDestroy, "STMCIFRHWUABLNYPEeOp" });
    expected.push_back({ EShutdownFirstListeners, "STMCIFRHWUABLNYPEOp" });
    expected.push_back({ EShutdownMenuAndChecker, "STMCIFRHWABLNYPEp" });
    expected.push_back({ EShutdownPlayers, "STMCIFRHWABLNYPE" });
    expected.push_back({ EShutdownBusy, "STMCIFRHWABYPE" });
    expected.push_back({ EShutdownRecorder, "STMCIFRHWABYPE" });
    expected.push_back({ EShutdownNetwork, "STMFRHWABYPE" });
    expected.push_back({ EShutdownFreed, "STMBYPE" });
    expected.push_back({ EShutdownSoftKeyControls, "STMPE" });
    expected.push_back({ EShutdownSettings, "TMPE" });
    expected.push_back({ EShutdownLastListeners, "TMP" });
    expected.push_back({ EShutdownStrings, "MP" });
    EXPECT_EQ(s_snapshots, expected);
}

// Makes the start fail right after one of its steps.
int s_nFailingStep = 0;
std::vector<int32_t> s_steps;

class CFailingApp : public CTestVirekoApp {
public:
    void OnLifeStep(int32_t nStep) override
    {
        CTestVirekoApp::OnLifeStep(nStep);
        if (nStep == s_nFailingStep)
            RaiseError(Env::ESysFailure);
    }
    ~CFailingApp() override { s_steps = m_steps; }
};

TEST_F(AppLifecycle, AStartThatFailsAtAnyStepShutsDownWhatItMadeAndEndsWithOne)
{
    for (s_nFailingStep = EStepSettings; s_nFailingStep <= INIT_STEP_COUNT; ++s_nFailingStep) {
        SCOPED_TRACE(s_nFailingStep);
        s_steps.clear();
        int const nCode = VirekoMain(GetModuleHandleW(nullptr), SW_SHOW, [] { return static_cast<CVirekoAppUi*>(new CFailingApp); });
        EXPECT_EQ(nCode, 1);
        EXPECT_EQ(GetAppUi(), nullptr);
        EXPECT_EQ(GetServiceHost(), nullptr);
        // The steps up to the failing one, then the whole shutdown.
        std::vector<int32_t> expected;
        for (int32_t k = EStepSettings; k <= s_nFailingStep; ++k)
            expected.push_back(k);
        for (int32_t k = EShutdownBeginDestroy; k <= EShutdownStrings; ++k)
            expected.push_back(k);
        EXPECT_EQ(s_steps, expected);
        // Nothing is left held: the identity, the telephony lines and the settings key.
        EXPECT_EQ(GetClientIdentity(), nullptr);
        EXPECT_EQ(pt::OpenLineCount(), 0);
        EXPECT_EQ(pt::TelephonySessionCount(), 0);
        std::u16string url;
        GetSettingString(u"url", url);
        EXPECT_TRUE(url.empty());
        pt::ResetWindowManager();
    }
}

} // namespace
