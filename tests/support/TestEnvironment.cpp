// Linked into every test program: tests never open the real window, and never find the
// windows of other test programs running at the same time. A variable already set wins.

#include <cstdlib>

namespace {

struct TestEnvironment {
    TestEnvironment()
    {
        setenv("VIREKO_DISPLAY", "headless", 0);
        setenv("VIREKO_INSTANCE_SCOPE", "process", 0);
    }
};

TestEnvironment const g_environment;

} // namespace
