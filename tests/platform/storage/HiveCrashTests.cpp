#include "platform/core/testing.h"
#include "platform/storage/hive.h"
#include "platform/storage/registry.h"
#include "tests/support/TempDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Checks that the hive file is whole and that its blob, when there is one yet, is the
// blob of a single round.
void ExpectWholeHive(const std::string& path, uint32_t& lastRound)
{
    std::string text = CTempDevice::ReadHostFile(path);
    platform::hive::Hive hive;
    std::string error;
    ASSERT_TRUE(platform::hive::Parse(text, hive, error)) << error;
    const auto* key = hive.Find(platform::hive::Root::CurrentUser, u"software\\brenvik\\vireko");
    ASSERT_NE(key, nullptr);
    auto it = key->values.find(u"blob");
    if (it == key->values.end())
        return; // killed before its first round: the seeded hive
    const auto& data = it->second.data;
    ASSERT_EQ(data.size(), 256u * 1024u);
    uint32_t round = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<uint32_t>(data[3]) << 24);
    for (size_t i = 4; i < data.size(); ++i)
        ASSERT_EQ(data[i], round % 251) << "round " << round << " byte " << i;
    EXPECT_GE(round, lastRound);
    lastRound = round;
}

TEST(HiveCrash, KillDuringWriteLeavesTheOldOrTheNewHive)
{
    CTempDevice device;
    std::string hive = device.ConfigRoot() + "/registry.hive";
    std::string variable = "VIREKO_CONFIG_ROOT=" + device.ConfigRoot();
    std::mt19937 random(12345);
    uint32_t lastRound = 0;
    for (int attempt = 0; attempt < 12; ++attempt) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            char* argv[] = { const_cast<char*>(HIVE_WRITER), nullptr };
            char* envp[] = { variable.data(), const_cast<char*>("VIREKO_LOG=off"), nullptr };
            execve(HIVE_WRITER, argv, envp);
            _exit(127);
        }
        // Let it write a while, then kill it wherever it is.
        for (int i = 0; i < 30000 && !std::filesystem::exists(hive); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 30000)(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;
        ExpectWholeHive(hive, lastRound);
    }
    // The program's next start finds the hive whole and clears the dead writer's leftovers.
    platform::testing::ReloadRegistry();
    platform::testing::DebugCapture capture;
    EXPECT_TRUE(platform::registry::GetDword(HKEY_LOCAL_MACHINE, u"System\\State\\Hardware", u"Wifi").has_value());
    EXPECT_FALSE(capture.Contains("damaged"));
    for (const auto& entry : std::filesystem::directory_iterator(device.ConfigRoot()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

} // namespace
