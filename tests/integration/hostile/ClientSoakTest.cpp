// Many fetches through the real client and session against the reference service, run as a
// program of its own so that this process's memory, descriptors and threads are the client's.

#include "CurlHttpSession.h"
#include "FakeSecureItemStore.h"
#include "FakeUserDefaults.h"
#include "Keychain.h"
#include "OpenSslSecretCodec.h"
#include "PslPublicSuffixList.h"
#include "QuotaClient.h"
#include "ScopedSettingsStore.h"
#include "SerialQueue.h"
#include "ServiceProcess.h"
#include "TemporaryDirectory.h"
#include "VirtualClock.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>

namespace larchwell::testing {
namespace {

// Fetches made before the first footprint is taken, so that what the client sets up once and keeps
// is not counted as growth. Like fetches, it must stay a multiple of basicEvery: run counts from 0
// at each call, and the expected Basic total is a plain division.
constexpr int warmUp = 500;
constexpr int fetches = 10'000;
// Every so many fetches the session is reset, so that the Basic route and the keychain queue
// take part too.
constexpr int basicEvery = 500;
// Spread over 10,000 fetches this is about 105 bytes each (1,048,576 / 10,000), so a leak of a few
// hundred bytes per fetch goes past it, while ordinary allocator movement has some room.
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

    // Runs queued work on the calling thread until done holds. done is asked first, so a
    // completion delivered within fetch itself needs no waiting. One deadline covers the whole
    // call; false means that it passed with nothing queued. Work already there still runs after
    // the deadline, because wait_until then returns what its predicate says.
    bool runUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!done()) {
            std::function<void()> next;
            {
                std::unique_lock lock(mutex_);
                if (!arrived_.wait_until(lock, deadline, [&] { return !work_.empty(); }))
                    return false;
                // Taken out under the lock but run after its release: the work may call async
                // itself, which would deadlock on this non-recursive mutex.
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

struct Footprint {
    long rssKiB = 0;
    long fds = 0;
    long threads = 0;
};

long entries(const std::filesystem::path& directory) {
    return std::distance(std::filesystem::directory_iterator(directory),
                         std::filesystem::directory_iterator());
}

// Reads the figures from Linux's /proc. A line such as "VmRSS:   5120 kB" is cut after the colon,
// and stol skips the blanks and stops before the unit, giving 5120; without such a line the figure
// stays 0.
Footprint footprint() {
    Footprint now;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:"))
            now.rssKiB = std::stol(line.substr(line.find(':') + 1));
    // status is still open here, so its descriptor is counted as well; it is in both footprints
    // and cancels out when they are compared.
    now.fds = entries("/proc/self/fd") - 1; // the iterator's own descriptor
    now.threads = entries("/proc/self/task");
    return now;
}

// The service's request counters, asked over a session of their own.
nlohmann::json statsOf(int port) {
    // Declared before the session and so destroyed after it, since the callback holds a reference
    // to it. An answer that comes before get_future is called below is kept in the shared state.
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
    const ScopedSettingsStore settings(defaults);
    Settings::setServerURL("http://127.0.0.1:" + std::to_string(service.port()));
    Settings::setUsername("alice");
    auto keychain = std::make_shared<FakeSecureItemStore>();
    Keychain::savePassword(*keychain, "alice", "soak-pw");
    auto mainQueue = std::make_shared<WaitingQueue>();
    auto clock = std::make_shared<VirtualClock>(
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
    auto client = QuotaClient::create({mainQueue, std::make_shared<SerialQueue>("soak.Keychain"),
                                       std::make_shared<CurlHttpSession>(), clock, keychain,
                                       std::make_shared<OpenSslSecretCodec>(),
                                       std::make_shared<PslPublicSuffixList>()});

    int failures = 0;
    std::string firstFailure;
    // Makes fetches one at a time. Each call begins with a reset, because i starts at 0: that
    // makes one reset in the warm-up and twenty in the main run, at 0, 500 and so on up to 9,500.
    auto run = [&](int count) {
        for (int i = 0; i < count; ++i) {
            if (i % basicEvery == 0)
                client->resetSession();
            std::optional<FetchResult> result;
            client->fetch(false, [&](FetchResult r) { result = std::move(r); });
            // A timeout ends this run at once, whereas a fetch that completes with an error is
            // counted and the run goes on.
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
    // Taken before statsOf, whose own session could add descriptors, threads and memory to the
    // figures.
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
    // 10,500 / 500 gives 21 Basic requests, the 1 + 20 resets made in run, and leaves 10,479 for
    // Bearer. More Basic requests would mean that a token was not reused, even if the fetches
    // succeeded.
    EXPECT_EQ(basic, total / basicEvery);
    EXPECT_EQ(bearer, total - total / basicEvery);

    client.reset();
}

} // namespace
} // namespace larchwell::testing
