// larchwell-bench-poll: what polls cost, through the program's own quota client, HTTP session,
// keyring store and settings store, as the status controller drives them.
//
//   larchwell-bench-poll --url URL --user NAME [--ca CA.pem] [--polls N] [--pause-ms MS]
//
// Writes the settings (to $XDG_CONFIG_HOME: run it with a private one), fetches once to obtain
// the service's session token (Basic, with the password from the keyring), then fetches N times
// with that token, waiting MS milliseconds between two fetches (a gap longer than the service's
// keep-alive makes every poll a new connection, as polls minutes apart are). Prints one JSON
// object: wall time of each fetch, the process's CPU time and resident set over the loop,
// keyring calls, and how the fetches ended. Never prints a password or token. Without --ca the
// session trusts the system's certificates, as the program does.

#include "Clock.h"
#include "CurlHttpSession.h"
#include "OpenSslSecretCodec.h"
#include "PslPublicSuffixList.h"
#include "QtMainQueue.h"
#include "QtUserDefaults.h"
#include "QuotaClient.h"
#include "SecretServiceStore.h"
#include "SerialQueue.h"
#include "Settings.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <string_view>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace larchwell;
using Steady = std::chrono::steady_clock;

// The keyring, counting the calls that reach it.
class CountingStore final : public SecureItemStore {
  public:
    OSStatus update(const GenericPasswordKey& key, const std::string& data) override {
        ++calls;
        return store_.update(key, data);
    }
    OSStatus add(const GenericPasswordKey& key, const std::string& data) override {
        ++calls;
        return store_.add(key, data);
    }
    DataResult copyData(const GenericPasswordKey& key) override {
        ++calls;
        return store_.copyData(key);
    }
    OSStatus remove(const GenericPasswordKey& key) override {
        ++calls;
        return store_.remove(key);
    }
    InternetPasswordResult copyInternetPassword(const InternetPasswordQuery& query) override {
        ++calls;
        return store_.copyInternetPassword(query);
    }
    void cancel() override { store_.cancel(); }

    std::atomic<long> calls = 0;

  private:
    SecretServiceStore store_;
};

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The process's resident set, in KiB, as /proc/self/status gives it.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:"))
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

struct Arguments {
    std::string url;
    std::string caFile;
    std::string user;
    long polls = 1000;
    long pauseMs = 0;
};

bool parse(int argc, char** argv, Arguments& arguments) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view flag = argv[i];
        const std::string_view value = argv[i + 1];
        const auto number = [&value](long& into) {
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), into);
            return error == std::errc() && end == value.data() + value.size() && into >= 0;
        };
        if (flag == "--url")
            arguments.url = value;
        else if (flag == "--ca")
            arguments.caFile = value;
        else if (flag == "--user")
            arguments.user = value;
        else if (!((flag == "--polls" && number(arguments.polls)) ||
                   (flag == "--pause-ms" && number(arguments.pauseMs))))
            return false;
    }
    return argc % 2 == 1 && !arguments.url.empty() && !arguments.user.empty();
}

std::string outcome(const FetchResult& result) {
    const auto* error = std::get_if<QuotaError>(&result);
    if (!error)
        return "report";
    return "error " + std::to_string(static_cast<int>(error->kind)) + " " +
           std::to_string(error->statusCode) + " " + error->detail;
}

// The polls and what they cost: the first one (Basic, with the password), then `polls` more
// with the session token, each `pauseMs` after the last; ends the event loop when done.
class PollLoop {
  public:
    PollLoop(const Arguments& arguments, std::shared_ptr<QuotaClient> client,
             std::shared_ptr<CountingStore> keychain)
        : arguments_(arguments), client_(std::move(client)), keychain_(std::move(keychain)) {}

    void start() {
        const auto started = Steady::now();
        client_->fetch(false, [this, started](FetchResult result) {
            out["first_wall_s"] = std::chrono::duration<double>(Steady::now() - started).count();
            out["first_outcome"] = outcome(result);
            out["first_keychain_calls"] = keychain_->calls.load();
            if (std::holds_alternative<QuotaError>(result)) {
                QCoreApplication::quit();
                return;
            }
            QTimer::singleShot(std::chrono::milliseconds(arguments_.pauseMs), [this] {
                cpuBefore_ = cpuSeconds();
                keychainBefore_ = keychain_->calls;
                rssBefore_ = residentKiB();
                loopStart_ = Steady::now();
                next();
            });
        });
    }

    bool allReports() const {
        const auto found = outcomes_.find("report");
        return out.value("first_outcome", "") == "report" && found != outcomes_.end() &&
               found->second == arguments_.polls;
    }

    nlohmann::json out;

  private:
    void next() {
        if (static_cast<long>(wall_.size()) == arguments_.polls) {
            finish();
            return;
        }
        const auto started = Steady::now();
        client_->fetch(false, [this, started](FetchResult result) {
            wall_.push_back(std::chrono::duration<double>(Steady::now() - started).count());
            ++outcomes_[outcome(result)];
            QTimer::singleShot(std::chrono::milliseconds(arguments_.pauseMs), [this] { next(); });
        });
    }

    void finish() {
        out["loop_wall_s"] = std::chrono::duration<double>(Steady::now() - loopStart_).count();
        out["loop_cpu_s"] = cpuSeconds() - cpuBefore_;
        out["loop_keychain_calls"] = keychain_->calls - keychainBefore_;
        out["loop_rss_kib"] = {rssBefore_, residentKiB()};
        out["wall_s"] = wall_;
        out["outcomes"] = outcomes_;
        QCoreApplication::quit();
    }

    const Arguments& arguments_;
    std::shared_ptr<QuotaClient> client_;
    std::shared_ptr<CountingStore> keychain_;
    std::vector<double> wall_;
    std::map<std::string, long> outcomes_;
    double cpuBefore_ = 0;
    long keychainBefore_ = 0;
    long rssBefore_ = 0;
    Steady::time_point loopStart_;
};

} // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    if (!parse(argc, argv, arguments)) {
        std::cerr << "usage: larchwell-bench-poll --url URL --user NAME [--ca CA.pem] [--polls N] "
                     "[--pause-ms MS]\n";
        return 2;
    }
    QCoreApplication application(argc, argv);
    Settings::useStore(std::make_shared<QtUserDefaults>());
    if (!Settings::setServerURL(arguments.url) || !Settings::setUsername(arguments.user) ||
        !Settings::setShareHost("")) {
        std::cerr << "cannot write the settings\n";
        return 1;
    }

    auto keychain = std::make_shared<CountingStore>();
    auto client = QuotaClient::create({
        std::make_shared<QtMainQueue>(),
        std::make_shared<SerialQueue>("bench.Keychain"),
        std::make_shared<CurlHttpSession>(CurlHttpSession::Options{.caFile = arguments.caFile}),
        std::make_shared<SystemClock>(),
        keychain,
        std::make_shared<OpenSslSecretCodec>(),
        std::make_shared<PslPublicSuffixList>(),
    });
    PollLoop loop(arguments, client, keychain);
    loop.start();
    QCoreApplication::exec();
    client->invalidate();

    loop.out["polls"] = arguments.polls;
    loop.out["pause_ms"] = arguments.pauseMs;
    std::cout << loop.out.dump() << std::endl;
    return loop.allReports() ? 0 : 1;
}
