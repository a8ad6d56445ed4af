/*
 * Gives client tests a real QuotaClient whose traffic can be counted and whose standard error can
 * be read. connect() builds a fresh client over a RecordingSession wrapped around libcurl, and
 * fetch() then drives one request to its end on the test's thread. The session's counters sit in a
 * shared record behind a mutex, since answers may arrive on another thread.
 */
#include "ClientFixture.h"

#include "OpenSslSecretCodec.h"
#include "PslPublicSuffixList.h"
#include "SerialQueue.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace larchwell::testing {

RecordingSession::RecordingSession(std::shared_ptr<HttpSession> inner,
                                   std::optional<double> timeoutCap)
    : inner_(std::move(inner)), timeoutCap_(timeoutCap) {}

// A task is counted before it is handed on, so one that fails or is cancelled counts too.
std::shared_ptr<HttpTask> RecordingSession::dataTask(HttpRequest request, Completion completion) {
    {
        std::lock_guard lock(record_->mutex);
        ++record_->tasks;
    }
    // The cap only shortens: with a cap of 2, a limit of 60 becomes 2 and a limit of 1 stays.
    if (timeoutCap_)
        request.timeoutSeconds = std::min(request.timeoutSeconds, *timeoutCap_);
    // The callback holds the record, not this, so a late answer can outlive the session. The lock
    // is released before completion runs, because completion may start another task, which takes
    // the same mutex.
    return inner_->dataTask(
        std::move(request),
        [record = record_, completion = std::move(completion)](TransportAnswer answer) {
            {
                std::lock_guard lock(record->mutex);
                if (answer.body)
                    record->largestBody = std::max(record->largestBody, answer.body->size());
            }
            completion(std::move(answer));
        });
}

void RecordingSession::invalidateAndCancel() {
    inner_->invalidateAndCancel();
}

long RecordingSession::tasks() const {
    std::lock_guard lock(record_->mutex);
    return record_->tasks;
}

std::size_t RecordingSession::largestBody() const {
    std::lock_guard lock(record_->mutex);
    return record_->largestBody;
}

StderrCapture::StderrCapture() {
    int ends[2];
    // Without a pipe saved_ stays -1, and finish() returns an empty text.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    std::fflush(stderr);
    saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    ::dup2(ends[1], STDERR_FILENO);
    ::close(ends[1]);
    // Drained as it comes, so that a writer never blocks on a full pipe.
    reader_ = std::thread([this, from = ends[0]] {
        char buffer[4096];
        for (ssize_t got; (got = ::read(from, buffer, sizeof buffer)) > 0;)
            text_.append(buffer, static_cast<std::size_t>(got));
        ::close(from);
    });
}

StderrCapture::~StderrCapture() {
    finish();
}

// The reader appends to text_ without a lock, so the text may be read only after the join. A
// second call, such as the destructor's, finds saved_ at -1 and skips the teardown.
std::string StderrCapture::finish() {
    if (saved_ >= 0) {
        std::fflush(stderr);
        // Closes the pipe's last writing end: the reader sees its end.
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
        reader_.join();
    }
    return text_;
}

void ClientTest::SetUpTestSuite() {
    HttpTest::SetUpTestSuite();
    write("client-users.json", std::string(R"({"alice": {"password": ")") + password +
                                   R"(", "report": "alice.json"}, "bob": {"password": ")" +
                                   fileServerPassword + R"(", "report": "bob.json"}})");
    write("bob.json", R"({"user": "bob", "space": {"used": 10, "soft": 100, "quota": 200}})");
}

quotaservice::QuotaService::Options ClientTest::clientServiceOptions() {
    auto options = serviceOptions();
    options.usersFile = dir() / "client-users.json";
    return options;
}

void ClientTest::TearDown() {
    // Closes its connections first, so that the servers stop at once.
    client.reset();
    session.reset();
}

void ClientTest::connect(const std::string& base, CurlHttpSession::Options options,
                         std::optional<double> timeoutCap) {
    Settings::setServerURL(base);
    // The old client lets go of its session before that is replaced.
    client.reset();
    session =
        std::make_shared<RecordingSession>(std::make_shared<CurlHttpSession>(options), timeoutCap);
    client = QuotaClient::create({mainQueue, std::make_shared<SerialQueue>("test.Keychain"),
                                  session, clock, keychain, std::make_shared<OpenSslSecretCodec>(),
                                  std::make_shared<PslPublicSuffixList>()});
}

FetchResult ClientTest::fetch(bool userInitiated) {
    return ClientUser::fetch(*client, userInitiated, patience);
}

std::string ClientTest::describe(const FetchResult& result) {
    if (const QuotaError* error = failure(result))
        return "failure " + std::to_string(static_cast<int>(error->kind)) + ": " +
               error->description();
    return "a report";
}

long ClientTest::served(const quotaservice::QuotaService& service) {
    long total = 0;
    // Sums the service's separate counters, one for each kind of credentials.
    for (const char* kind : {"basic", "bearer", "none", "bad"})
        total += counted(service, kind);
    return total;
}

} // namespace larchwell::testing
