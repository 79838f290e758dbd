#pragma once
// The application object started in the test's own thread on the program's resources and
// language modules, on a fresh headless device, without its message loop: started as Run
// starts it (placed, focused, its AppInit, the image orientation, view 2 shown), pumped
// with the platform's pump, shut down as the shell does. Every view id is a plain view,
// so that the navigation can be followed by the current view id. Tests link vireko_app.
//
// CTestVirekoApp records the steps of the start and of the shutdown, can make one of them
// fail, and puts preview player doubles in the players' place when asked. The framework's
// popup is replaced by the recording stand-in, or by a popup double that sets the shell's
// shown byte (UsePopupDouble) so that the main menu can be looked at.

#include "app/PlainView.h"
#include "app/VirekoAppUi.h"
#include "audio/SoundCore.h"
#include "controls/DeviceServices.h"
#include "platform/core/settings.h"
#include "platform/core/testing.h"
#include "platform/storage/resources.h"
#include "shell/FrameworkBridge.h"
#include "tests/support/TempDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vireko_testing {

// A preview player whose state the test sets; it tells when it goes, in the log and, as
// the real players do, with an "ended" event.
class CPlayerDouble : public CPreviewPlayer {
public:
    explicit CPlayerDouble(std::vector<std::string>* pLog, std::string name)
        : m_pLog(pLog)
        , m_name(std::move(name))
    {
        m_pLog->push_back("open " + m_name);
    }
    ~CPlayerDouble() override
    {
        m_pLog->push_back("close " + m_name);
        PostSoundEvent(ESoundEnded);
    }
    int32_t Pause() override
    {
        m_pLog->push_back("pause " + m_name);
        if (m_nState == EPreviewPlaying)
            m_nState = EPreviewPaused;
        return m_nState;
    }
    int32_t Resume() override
    {
        m_pLog->push_back("resume " + m_name);
        if (m_nState == EPreviewPaused)
            m_nState = EPreviewPlaying;
        return m_nState;
    }
    int32_t GetState() override { return m_nState; }
    int32_t GetPosition() override { return m_nPosition; }
    int32_t GetDuration() override { return m_nDuration; }
    bool IsDownloadComplete() override { return m_bComplete; }

    std::vector<std::string>* m_pLog;
    std::string m_name;
    int32_t m_nState { EPreviewPlaying };
    int32_t m_nPosition { 0 };
    int32_t m_nDuration { 0 };
    bool m_bComplete { false };
};

class CTestVirekoApp : public CVirekoAppUi {
public:
    void OnLifeStep(int32_t nStep) override
    {
        m_steps.push_back(nStep);
        if (m_onStep)
            m_onStep(nStep);
    }
    std::unique_ptr<CPreviewPlayer> OpenStreamedPlayer(const std::u16string& url) override
    {
        if (!m_bPlayerDoubles)
            return CVirekoAppUi::OpenStreamedPlayer(url);
        auto p = std::make_unique<CPlayerDouble>(&m_playerLog, "stream " + Narrow(url));
        m_pLastDouble = p.get();
        return p;
    }
    std::unique_ptr<CPreviewPlayer> OpenFilePlayer(const std::u16string& path) override
    {
        if (!m_bPlayerDoubles)
            return CVirekoAppUi::OpenFilePlayer(path);
        auto p = std::make_unique<CPlayerDouble>(&m_playerLog, "file " + Narrow(path));
        m_pLastDouble = p.get();
        return p;
    }
    void ShowMessage(int32_t nTextId, int32_t nIconId) override
    {
        m_messages.push_back(std::to_string(nTextId) + "/" + std::to_string(nIconId));
        CVirekoAppUi::ShowMessage(nTextId, nIconId);
    }
    // The double the last preview opened, while it is the current player.
    CPlayerDouble* CurrentDouble() const
    {
        return GetPreviewPlayer() == m_pLastDouble ? m_pLastDouble : nullptr;
    }
    static std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }
    // The loop ends (the queue then drains whole) or runs again.
    void SetRunningForTest(bool bRunning) { SetRunning(bRunning); }

    std::vector<int32_t> m_steps;
    std::function<void(int32_t)> m_onStep;
    bool m_bPlayerDoubles { false };
    std::vector<std::string> m_playerLog;
    CPlayerDouble* m_pLastDouble { nullptr };
    std::vector<std::string> m_messages;
};

// A popup of the test's own: it keeps the entries as the stand-in does, and opening and
// closing set and clear the shell's shown byte; each call is written to a log.
class CPopupDouble : public CRecordingFrameworkBridge {
public:
    void ClearOptionsPopupItems() override
    {
        m_log.push_back("clear");
        CRecordingFrameworkBridge::ClearOptionsPopupItems();
    }
    void AddOptionsPopupItem(const std::u16string& text, uint8_t bEnabled, const CDelegate& callback) override
    {
        m_log.push_back("add");
        CRecordingFrameworkBridge::AddOptionsPopupItem(text, bEnabled, callback);
    }
    void ShowOptionsPopup(bool bShow) override
    {
        CAppUi* pShell = GetAppUi();
        if (!pShell || pShell->IsOptionsPopupShown() == bShow)
            return;
        m_log.push_back(bShow ? "open" : "close");
        pShell->SetOptionsPopupShown(bShow);
    }
    void DismissOptionsPopup() override
    {
        // The menu closes as the framework's does: the closing message follows.
        m_log.push_back("dismiss");
        if (CAppUi* pShell = GetAppUi())
            PostMessageW(pShell->GetWindow(), WM_APP_POPUP_CLOSED, 0, 0);
    }
    std::vector<std::u16string> Texts() const
    {
        std::vector<std::u16string> texts;
        for (const PopupItemRecord& item : GetItems())
            texts.push_back(item.m_strText);
        return texts;
    }

    std::vector<std::string> m_log;
};

// The handset the program runs on in process: a display in memory, an instance scope of
// this process alone, the device's own screen size and a fresh device with the program's
// resources and language modules. The device, the windows, the fake clock and the device
// settings go with it.
class CHeadlessHandset {
public:
    CHeadlessHandset()
    {
        namespace pt = platform::testing;
        pt::SetDeviceSetting("DISPLAY", std::string("headless"));
        pt::SetDeviceSetting("INSTANCE_SCOPE", std::string("process"));
        pt::SetDeviceSetting("SCREEN_SIZE", std::nullopt);
        pt::ResetWindowManager();
        pt::ClearMessageBoxes();
        pt::ResetFeedback();
        m_device = std::make_unique<CTempDevice>();
        pt::SetDeviceSetting("PROGRAM_DIR", std::string(VIREKO_PROGRAM_OUTPUT_DIR));
    }
    ~CHeadlessHandset()
    {
        m_device.reset();
        platform::testing::ResetWindowManager();
        platform::testing::DisableFakeClock();
        platform::testing::ClearDeviceSettings();
    }
    CHeadlessHandset(const CHeadlessHandset&) = delete;
    CHeadlessHandset& operator=(const CHeadlessHandset&) = delete;
    CTempDevice& Device() { return *m_device; }

private:
    std::unique_ptr<CTempDevice> m_device;
};

class VirekoAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_handset = std::make_unique<CHeadlessHandset>();
        m_device = &m_handset->Device();
    }
    void TearDown() override
    {
        Stop();
        SetFrameworkBridge(nullptr);
        m_device = nullptr;
        m_handset.reset();
    }

    // The application object Start makes, and the views it registers before the plain
    // views of every id still free (tests of real views register theirs here).
    virtual CTestVirekoApp* MakeApp() { return new CTestVirekoApp; }
    virtual void RegisterViews(CAppUi* pApp) { (void)pApp; }

    // Makes, starts and shows the home view, as Run does before its loop.
    void Start()
    {
        m_app.reset(MakeApp());
        // The framework's own popup is the program's (and its tests'); here a stand-in.
        SetFrameworkBridge(&m_standIn);
        m_app->Init(GetModuleHandleW(nullptr), SW_SHOW);
        RegisterViews(m_app.get());
        for (int32_t nId : { 2, 4, 5, 6, 8, 10, 11, 12, 13, 14, 15, 16, 18, 19, 21, 22 })
            if (!m_app->FindViewFactory(nId))
                m_app->RegisterViewFactory(new TViewFactory<CPlainView>(nId));
        m_app->SetFirstViewId(HOME_VIEW_ID);
        m_app->PlaceMainWindow();
        m_app->SetFocus();
        m_app->AppInit();
        UpdateImageOrientation();
        m_app->ShowView(HOME_VIEW_ID);
        Pump();
    }
    // The shell's shutdown, then the object goes.
    void Stop()
    {
        if (!m_app)
            return;
        m_app->Shutdown();
        m_app.reset();
    }
    static int Pump() { return platform::testing::PumpUntilIdle(); }
    // The popup double becomes the framework bridge.
    void UsePopupDouble() { SetFrameworkBridge(&m_popup); }
    CTestVirekoApp& App() { return *m_app; }
    // Sends a key release to the application as the shell's input queue would.
    void Release(int32_t nCode)
    {
        InputEvent const event { 0, nCode, 0, 0 };
        m_app->OnInput(&event);
    }

    std::unique_ptr<CHeadlessHandset> m_handset;
    CTempDevice* m_device { nullptr };
    std::unique_ptr<CTestVirekoApp> m_app;
    CRecordingFrameworkBridge m_standIn;
    CPopupDouble m_popup;
};

} // namespace vireko_testing
