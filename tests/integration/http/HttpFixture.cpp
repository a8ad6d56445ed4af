/*
 * Implements the support the HTTP tests share: a temporary directory for the whole suite with
 * users, a report and certificates, services started from it, and requests run to completion.
 * SetUpTestSuite has to come first, because dir(), serviceOptions() and the certificate paths go
 * through the files pointer, which is null before it and again after TearDownTestSuite. fetch
 * makes the asynchronous session blocking: the completion from Answers stores the answer under a
 * mutex, and waitFor sleeps on the same record until it is there.
 */
#include "HttpFixture.h"

#include "SampleReports.h"

#include <csignal>
#include <cstdlib>

namespace larchwell::testing {

std::unique_ptr<TemporaryDirectory> HttpTest::files;

HttpSession::Completion Answers::completion() {
    return [record = record_](TransportAnswer answer) {
        std::lock_guard lock(record->mutex);
        record->answers.push_back(std::move(answer));
        // Pushed under the same lock as the answer, so index i in threads() belongs to index i in
        // all().
        record->threads.push_back(std::this_thread::get_id());
        record->arrived.notify_all();
    };
}

bool Answers::waitFor(std::size_t count) {
    std::unique_lock lock(record_->mutex);
    // The predicate is tested before sleeping, so answers that came earlier count too; false means
    // the time ran out with fewer than count.
    return record_->arrived.wait_for(lock, patience,
                                     [&] { return record_->answers.size() >= count; });
}

std::vector<TransportAnswer> Answers::all() const {
    std::lock_guard lock(record_->mutex);
    return record_->answers;
}

std::vector<std::thread::id> Answers::threads() const {
    std::lock_guard lock(record_->mutex);
    return record_->threads;
}

void HttpTest::SetUpTestSuite() {
    // Loopback only, whatever the machine's proxy settings; no real home directory.
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"})
        unsetenv(name);
    // The in-process server writes to clients that may already be gone.
    std::signal(SIGPIPE, SIG_IGN);

    files = std::make_unique<TemporaryDirectory>();
    // Needs files to be set already, since dir() dereferences it.
    setenv("HOME", dir().c_str(), 1);
    // Would let curl log in by itself if it read .netrc.
    files->write(".netrc", "machine 127.0.0.1 login alice password s3cret\n");
    files->write("users.json", R"({"alice": {"password": "s3cret", "report": "alice.json"}})");
    files->write("alice.json", sampleReportJson());

    struct Certificate {
        const char* file;
        const char* commonName;
        const char* altNames;
    };
    // The first entry yields local.key and local.pem, the names localKey() and localCert() return.
    // Its IP entry is needed because urlOf addresses the service by number, not as localhost.
    for (const Certificate& cert : {Certificate{"local", "localhost", "DNS:localhost,IP:127.0.0.1"},
                                    Certificate{"other", "other.test", "DNS:other.test"}}) {
        const std::string base = (dir() / cert.file).string();
        const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -keyout " +
                                    base + ".key -out " + base +
                                    ".pem -subj /CN=" + cert.commonName +
                                    " -addext subjectAltName=" + cert.altNames + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
}

void HttpTest::TearDownTestSuite() {
    files.reset();
}

quotaservice::QuotaService::Options HttpTest::serviceOptions() {
    quotaservice::QuotaService::Options options;
    options.usersFile = dir() / "users.json";
    return options;
}

std::unique_ptr<quotaservice::QuotaService>
HttpTest::startService(quotaservice::QuotaService::Options options) {
    auto service = std::make_unique<quotaservice::QuotaService>(std::move(options));
    // EXPECT, because ASSERT can only be used in functions returning void; the service is returned
    // even if the start failed.
    EXPECT_TRUE(service->start());
    return service;
}

std::string HttpTest::urlOf(const quotaservice::QuotaService& service, bool https) {
    return std::string(https ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(service.port()) + "/quota";
}

long HttpTest::counted(const quotaservice::QuotaService& service, const std::string& kind,
                       const std::string& route) {
    return service.stats()["requests"][route][kind].get<long>();
}

HttpRequest HttpTest::request(std::string url, std::string authorization) {
    HttpRequest request;
    request.url = std::move(url);
    request.headers = {{"Accept", "application/json"}};
    // An empty string leaves the header out altogether instead of sending it blank.
    if (!authorization.empty())
        request.headers.emplace_back("Authorization", std::move(authorization));
    return request;
}

TransportAnswer HttpTest::fetch(HttpSession& session, HttpRequest request) {
    Answers answers;
    session.dataTask(std::move(request), answers.completion())->resume();
    EXPECT_TRUE(answers.waitFor(1));
    auto all = answers.all();
    // After a timeout the failure is already recorded; the empty answer avoids calling front() on
    // an empty vector.
    return all.empty() ? TransportAnswer{} : all.front();
}

} // namespace larchwell::testing
