// Many fetches through the real client and session against the reference service, run as a
// program of its own so that this process's memory, descriptors and threads are the client's.

#include "CurlHttpSession.h"
#include "FakeSecureItemStore.h"
#include "FakeUserDefaults.h"
#include "Keychain.h"
#include "QuotaClient.h"
#include "SerialQueue.h"
#include "TemporaryDirectory.h"
#include "VirtualClock.h"

#include <condition_variable>
#include <csignal>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace larchwell::testing {
namespace {

constexpr int warmUp = 500;
constexpr int fetches = 10'000;
// Every so many fetches the session is reset, so that the Basic route and the keychain queue
// take part too.
constexpr int basicEvery = 500;
constexpr long allowedGrowthKiB = 1024;
constexpr std::chrono::seconds patience{30};

// The main queue, run by the test: it sleeps until work arrives instead of polling, so that a
// fetch costs what the client costs.
class WaitingQueue final : public Queue {
  public:
    void async(std::function<void()> work) override {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
        arrived_.notify_one();
    }

    bool runUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!done()) {
            std::function<void()> next;
            {
                std::unique_lock lock(mutex_);
                if (!arrived_.wait_until(lock, deadline, [&] { return !work_.empty(); }))
                    return false;
                next = std::move(work_.front());
                work_.pop_front();
            }
            next();
        }
        return true;
    }

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> work_;
};

// The reference service as a program of its own, stopped when this goes.
class ServiceProcess {
  public:
    explicit ServiceProcess(const std::filesystem::path& users) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const std::string program = std::string(LARCHWELL_BIN_DIR) + "/larchwell-quota-service";
        const std::string usersArgument = users.string();
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--users"),
                        const_cast<char*>(usersArgument.c_str()), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        output_ = out[0];
        port_ = readPort();
    }

    ~ServiceProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0)
            ::close(output_);
    }

    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // 0 when the service did not come up.
    int port() const { return port_; }

  private:
    // The service says "listening on <port>" once it accepts connections.
    int readPort() const {
        if (pid_ <= 0)
            return 0;
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (line.find('\n') == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd entry{output_, POLLIN, 0};
            if (::poll(&entry, 1, 100) <= 0)
                continue;
            char buffer[64];
            const ssize_t got = ::read(output_, buffer, sizeof buffer);
            if (got <= 0)
                return 0;
            line.append(buffer, static_cast<std::size_t>(got));
        }
        const std::string prefix = "listening on ";
        if (!line.starts_with(prefix))
            return 0;
        return std::atoi(line.c_str() + prefix.size());
    }

    pid_t pid_ = -1;
    int output_ = -1;
    int port_ = 0;
};

struct Footprint {
    long rssKiB = 0;
    long fds = 0;
    long threads = 0;
};

long entries(const std::filesystem::path& directory) {
    return std::distance(std::filesystem::directory_iterator(directory),
                         std::filesystem::directory_iterator());
}

Footprint footprint() {
    Footprint now;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:"))
            now.rssKiB = std::stol(line.substr(line.find(':') + 1));
    now.fds = entries("/proc/self/fd") - 1; // the iterator's own descriptor
    now.threads = entries("/proc/self/task");
    return now;
}

// The service's request counters, asked over a session of their own.
nlohmann::json statsOf(int port) {
    std::promise<TransportAnswer> answer;
    CurlHttpSession session;
    session
        .dataTask({"http://127.0.0.1:" + std::to_string(port) + "/_stats", {}},
                  [&](TransportAnswer a) { answer.set_value(std::move(a)); })
        ->resume();
    auto arriving = answer.get_future();
    if (arriving.wait_for(patience) != std::future_status::ready)
        return {};
    return nlohmann::json::parse(arriving.get().body.value_or(""), nullptr, false);
}

TEST(ClientSoakTest, TenThousandFetchesLeaveMemoryDescriptorsAndThreadsAsTheyWere) {
    TemporaryDirectory files;
    files.write("users.json", R"({"alice": {"password": "soak-pw", "report": "alice.json"}})");
    files.write("alice.json",
                R"({"user": "alice", "space": {"used": 50, "soft": 100, "quota": 200},)"
                R"( "objects": {"used": 5, "soft": 10, "quota": 20}})");
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);
    ServiceProcess service(files.path() / "users.json");
    ASSERT_GT(service.port(), 0) << "the reference service did not start";

    auto defaults = std::make_shared<FakeUserDefaults>();
    Settings::useStore(defaults);
    Settings::setServerURL("http://127.0.0.1:" + std::to_string(service.port()));
    Settings::setUsername("alice");
    auto keychain = std::make_shared<FakeSecureItemStore>();
    Keychain::savePassword(*keychain, "alice", "soak-pw");
    auto mainQueue = std::make_shared<WaitingQueue>();
    auto clock = std::make_shared<VirtualClock>(
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
    auto client = QuotaClient::create({mainQueue, std::make_shared<SerialQueue>("soak.Keychain"),
                                       std::make_shared<CurlHttpSession>(), clock, keychain});

    int failures = 0;
    std::string firstFailure;
    auto run = [&](int count) {
        for (int i = 0; i < count; ++i) {
            if (i % basicEvery == 0)
                client->resetSession();
            std::optional<FetchResult> result;
            client->fetch(false, [&](FetchResult r) { result = std::move(r); });
            if (!mainQueue->runUntil([&] { return result.has_value(); })) {
                ++failures;
                firstFailure = "no completion";
                return;
            }
            if (const auto* error = std::get_if<QuotaError>(&*result)) {
                if (failures++ == 0)
                    firstFailure = error->description();
            }
        }
    };

    run(warmUp);
    const Footprint before = footprint();
    const auto started = std::chrono::steady_clock::now();
    run(fetches);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const Footprint after = footprint();

    const nlohmann::json requests = statsOf(service.port())["requests"]["/quota"];
    const long basic = requests.value("basic", -1L);
    const long bearer = requests.value("bearer", -1L);

    std::cout << "soak: " << fetches << " fetches after " << warmUp << " to warm up, in " << seconds
              << " s (one Basic fetch every " << basicEvery << ", Bearer otherwise)\n"
              << "soak: VmRSS " << before.rssKiB << " KiB -> " << after.rssKiB << " KiB ("
              << after.rssKiB - before.rssKiB << " KiB)\n"
              << "soak: open descriptors " << before.fds << " -> " << after.fds << "\n"
              << "soak: threads " << before.threads << " -> " << after.threads << "\n"
              << "soak: the service saw " << basic << " Basic and " << bearer << " Bearer requests"
              << std::endl;

    EXPECT_EQ(failures, 0) << firstFailure;
    EXPECT_LE(after.rssKiB - before.rssKiB, allowedGrowthKiB);
    EXPECT_EQ(after.fds, before.fds);
    EXPECT_EQ(after.threads, before.threads);
    constexpr long total = warmUp + fetches;
    EXPECT_EQ(basic, total / basicEvery);
    EXPECT_EQ(bearer, total - total / basicEvery);

    client.reset();
    Settings::useStore(nullptr);
}

} // namespace
} // namespace larchwell::testing
