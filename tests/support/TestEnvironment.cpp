// Linked into every test program: tests never open the real window, and never find the
// windows of other test programs running at the same time. A variable already set wins.
// The platform keeps its journals of device calls for the tests to read.

#include "platform/core/testing.h"

#include <cstdlib>

namespace {

struct TestEnvironment {
    TestEnvironment()
    {
        setenv("VIREKO_DISPLAY", "headless", 0);
        setenv("VIREKO_INSTANCE_SCOPE", "process", 0);
        platform::testing::KeepJournals(true);
    }
};

TestEnvironment const g_environment;

} // namespace
