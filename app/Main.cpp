// The Linux edge of the program: the process's entry hands over to WinMain with the
// program's own resources as its instance, ends the platform's threads after it, and
// makes sure that none still runs.

#include "app/VirekoAppUi.h"
#include "platform/core/text.h"
#include "platform/device/lifetime.h"
#include "platform/device/simulation.h"
#include "platform/storage/resources.h"
#include "platform/windows/window.h"

#include <string>

int main(int argc, char** argv)
{
    platform::device::CloseWindowsOnTerminationSignals();
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    std::u16string wide = platform::Utf8ToUtf16(commandLine);
    int const code = WinMain(GetModuleHandleW(nullptr), nullptr, wide.data(), SW_SHOW);
    platform::EndPlatform();
    return platform::VerifyPlatformEnded(code);
}
