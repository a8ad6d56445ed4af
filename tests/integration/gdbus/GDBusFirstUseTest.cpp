// GLib registers a type once per process, on first use, so a deadlock in that registration
// shows only in fresh processes, and only when two threads meet in a narrow window (about one
// start in a hundred, before the adapters prepared the types). Hence many probe processes,
// a few at a time, each with the keychain thread starting at another moment of the monitor's
// start-up.

#include <array>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr int rounds = 400;
constexpr int atOnce = 8;

pid_t spawnProbe(int round) {
    const std::string delay = std::to_string(round % 40 * 50);
    std::array<char*, 3> argv = {const_cast<char*>(LARCHWELL_FIRST_USE_PROBE),
                                 const_cast<char*>(delay.c_str()), nullptr};
    pid_t child = -1;
    if (posix_spawn(&child, LARCHWELL_FIRST_USE_PROBE, nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return child;
}

// The probe's exit status, or none when it has not ended within a generous bound.
std::optional<int> waitFor(pid_t child, std::chrono::steady_clock::time_point end) {
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(5ms);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return std::nullopt;
}

TEST(GDBusFirstUse, KeyringAndNetworkMonitorThreadsNeverDeadlock) {
    int hung = 0;
    int failed = 0;
    for (int first = 0; first < rounds; first += atOnce) {
        std::vector<pid_t> probes;
        for (int round = first; round < first + atOnce; ++round) {
            const pid_t probe = spawnProbe(round);
            ASSERT_GT(probe, 0);
            probes.push_back(probe);
        }
        const auto end = std::chrono::steady_clock::now() + 30s;
        for (const pid_t probe : probes) {
            const std::optional<int> status = waitFor(probe, end);
            hung += !status;
            failed += status && *status != 0;
        }
    }
    EXPECT_EQ(hung, 0) << "of " << rounds << " starts";
    EXPECT_EQ(failed, 0) << "of " << rounds << " starts";
}

} // namespace
