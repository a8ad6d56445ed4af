#pragma once
// What the HTTP tests share: a users file with one user, test certificates, the reference
// quota service in-process, and a collector of completions.

#include "CurlHttpSession.h"
#include "QuotaService.h"
#include "TemporaryDirectory.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace larchwell::testing {

// Bound of every wait: generous, so that a slow machine passes too.
inline constexpr std::chrono::seconds patience{30};

// Collects what completions deliver, and the threads they ran on.
class Answers {
  public:
    // Safe to call after the collector is gone: the completions share its record.
    HttpSession::Completion completion();
    // Waits until at least `count` answers have arrived.
    bool waitFor(std::size_t count);
    std::vector<TransportAnswer> all() const;
    std::vector<std::thread::id> threads() const;

  private:
    struct Record {
        std::mutex mutex;
        std::condition_variable arrived;
        std::vector<TransportAnswer> answers;
        std::vector<std::thread::id> threads;
    };
    std::shared_ptr<Record> record_ = std::make_shared<Record>();
};

// Polls `condition` until it holds or `patience` runs out.
template <typename Condition> bool eventually(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class HttpTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    static const std::filesystem::path& dir() { return files->path(); }
    static void write(const std::filesystem::path& relative, std::string_view contents) {
        files->write(relative, contents);
    }
    // Certificate for localhost and 127.0.0.1, and one for another name; each its own CA.
    static std::string localCert() { return (dir() / "local.pem").string(); }
    static std::string localKey() { return (dir() / "local.key").string(); }
    static std::string otherCert() { return (dir() / "other.pem").string(); }
    static std::string otherKey() { return (dir() / "other.key").string(); }

    static constexpr const char* basicAlice = "Basic YWxpY2U6czNjcmV0"; // alice:s3cret

    static quotaservice::QuotaService::Options serviceOptions();
    // A started service; the test fails when it cannot start.
    static std::unique_ptr<quotaservice::QuotaService>
    startService(quotaservice::QuotaService::Options options = serviceOptions());
    static std::string urlOf(const quotaservice::QuotaService& service, bool https = false);
    // Requests of one route and credential kind the service has counted.
    static long counted(const quotaservice::QuotaService& service, const std::string& kind,
                        const std::string& route = "/quota");

    static HttpRequest request(std::string url, std::string authorization = basicAlice);
    // Runs one task to its end.
    static TransportAnswer fetch(HttpSession& session, HttpRequest request);

  private:
    static std::unique_ptr<TemporaryDirectory> files;
};

} // namespace larchwell::testing
