#pragma once
// What the hostile-server, fault and secret tests share: the real quota client over a recording
// libcurl session, in-memory settings and keychain, and a main queue that the test runs.

#include "ClientUser.h"
#include "CurlHttpSession.h"
#include "HttpFixture.h"
#include "QuotaClient.h"

#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace larchwell::testing {

// The real session with a record of what went through it: how many tasks (each one a request
// the program meant to send) and the largest body an answer carried. It may also shorten every
// request's time limit, so that a test need not wait the program's minute.
class RecordingSession final : public HttpSession {
  public:
    explicit RecordingSession(std::shared_ptr<HttpSession> inner,
                              std::optional<double> timeoutCap = std::nullopt);

    std::shared_ptr<HttpTask> dataTask(HttpRequest request, Completion completion) override;
    void invalidateAndCancel() override;

    long tasks() const;
    std::size_t largestBody() const;

  private:
    struct Record {
        mutable std::mutex mutex;
        long tasks = 0;
        std::size_t largestBody = 0;
    };
    std::shared_ptr<HttpSession> inner_;
    std::optional<double> timeoutCap_;
    std::shared_ptr<Record> record_ = std::make_shared<Record>();
};

// Collects what the process writes to its standard error while it lives (a pipe in place of
// file descriptor 2), then puts the old one back and hands the text over.
class StderrCapture {
  public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Ends the capture (once) and returns everything written meanwhile.
    std::string finish();

  private:
    int saved_ = -1;
    std::string text_;
    std::thread reader_;
};

class ClientTest : public HttpTest, protected ClientUser {
  protected:
    // Distinctive, so that a search for them finds nothing by accident.
    static constexpr const char* password = "Zq7-hostile-pw";
    // "alice:" and the password in Base64, as a Basic header carries them.
    static constexpr const char* basicCredentials = "YWxpY2U6WnE3LWhvc3RpbGUtcHc=";
    static constexpr const char* fileServerUser = "bob";
    static constexpr const char* fileServerPassword = "Fs9-share-pw";
    static constexpr const char* fileServerCredentials = "Ym9iOkZzOS1zaGFyZS1wdw=="; // bob:...

    ClientTest() : ClientUser(password) {}

    static void SetUpTestSuite();
    // The reference service knowing alice (password above) and bob (the file server's account).
    static quotaservice::QuotaService::Options clientServiceOptions();

    void TearDown() override;

    // A fresh client for the service URL setting `base`, over a new session.
    void connect(const std::string& base, CurlHttpSession::Options options = {},
                 std::optional<double> timeoutCap = std::nullopt);
    // Runs one fetch to its completion, the test's thread standing in for the main thread.
    FetchResult fetch(bool userInitiated = false);

    static const QuotaError* failure(const FetchResult& result) {
        return std::get_if<QuotaError>(&result);
    }
    static std::string describe(const FetchResult& result);
    // /quota requests a service saw, whatever their credentials.
    static long served(const quotaservice::QuotaService& service);

    std::shared_ptr<RecordingSession> session;
    std::shared_ptr<QuotaClient> client;
};

} // namespace larchwell::testing
