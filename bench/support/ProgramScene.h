#pragma once
// What the benchmarks of the program's own views share: the application started as the
// program starts it, headless, its home view shown; and a main that runs the benchmarks on
// a device of their own with the program's pictures, strings and fonts (the target defines
// VIREKO_PROGRAM_OUTPUT_DIR).

#include "app/VirekoAppUi.h"
#include "bench/support/FrameTiming.h"
#include "controls/DeviceServices.h"
#include "platform/core/testing.h"
#include "platform/storage/resources.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace bench {

class CProgramScene {
public:
    CProgramScene()
    {
        m_pApp = new CVirekoAppUi;
        m_pApp->Init(GetModuleHandleW(nullptr), SW_SHOW);
        RegisterViewFactories(m_pApp);
        m_pApp->SetFirstViewId(HOME_VIEW_ID);
        m_pApp->PlaceMainWindow();
        m_pApp->SetFocus();
        m_pApp->AppInit();
        UpdateImageOrientation();
        m_pApp->ShowView(HOME_VIEW_ID);
        platform::testing::PumpUntilIdle();
    }
    ~CProgramScene()
    {
        m_pApp->Shutdown();
        delete m_pApp;
    }
    CProgramScene(const CProgramScene&) = delete;
    CProgramScene& operator=(const CProgramScene&) = delete;

    // Shows the view and lets the queue run until it rests.
    CAppView* Show(int32_t nViewId)
    {
        m_pApp->ShowView(nViewId);
        platform::testing::PumpUntilIdle();
        return m_pApp->GetCurrentView();
    }

private:
    CVirekoAppUi* m_pApp { nullptr };
};

// The benchmarks' main, on a device under a temporary folder named after the benchmark.
inline int RunOnOwnDevice(int argc, char** argv, const char* pszName)
{
    std::string const root = (std::filesystem::temp_directory_path() / (std::string(pszName) + "-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(root + "/device");
    std::filesystem::create_directories(root + "/config");
    setenv("VIREKO_PROGRAM_DIR", VIREKO_PROGRAM_OUTPUT_DIR, 0);
    setenv("VIREKO_INSTANCE_SCOPE", "process", 1);
    setenv("VIREKO_DEVICE_ROOT", (root + "/device").c_str(), 1);
    setenv("VIREKO_CONFIG_ROOT", (root + "/config").c_str(), 1);
    setenv("VIREKO_MIC", "none", 0);
    setenv("VIREKO_SPEAKER", "null", 0);
    int const nResult = RunHeadless(argc, argv);
    std::filesystem::remove_all(root);
    return nResult;
}

} // namespace bench
