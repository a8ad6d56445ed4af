// The real libcurl session when curl itself fails: its loop ends the tasks with a failure and
// sleeps, instead of spinning on a failure that persists.

#include "HttpFixture.h"
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace larchwell::testing {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

// The session thread's /proc stat file, opened now: it can be read again while no new
// descriptor may be opened.
class SessionThreadStat {
  public:
    SessionThreadStat() {
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream comm(task.path() / "comm");
            std::string name;
            std::getline(comm, name);
            if (name == "larchwell-http")
                fd_ = ::open((task.path() / "stat").c_str(), O_RDONLY | O_CLOEXEC);
        }
    }
    ~SessionThreadStat() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    SessionThreadStat(const SessionThreadStat&) = delete;
    SessionThreadStat& operator=(const SessionThreadStat&) = delete;

    bool found() const { return fd_ >= 0; }

    // User and system time the thread has used, in clock ticks.
    long cpuTicks() const {
        char buffer[1024];
        const ssize_t got = ::pread(fd_, buffer, sizeof buffer - 1, 0);
        if (got <= 0)
            return -1;
        buffer[got] = '\0';
        // Fields after the parenthesised name: state is the 3rd, utime the 14th, stime the 15th.
        const char* rest = std::strrchr(buffer, ')');
        long ticks = 0;
        int field = 2;
        for (const char* p = rest + 1; *p && field < 15; ++p) {
            if (*p != ' ')
                continue;
            if (++field >= 14)
                ticks += std::strtol(p + 1, nullptr, 10);
        }
        return ticks;
    }

  private:
    int fd_ = -1;
};

// Takes one connection and holds it without a word, with no thread of its own that could
// notice the fault and close it.
class QuietListener {
  public:
    QuietListener() {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof local;
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(listener_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0 &&
            ::listen(listener_, 1) == 0 &&
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &length) == 0)
            port_ = ntohs(local.sin_port);
    }
    ~QuietListener() {
        for (int fd : {peer_, listener_})
            if (fd >= 0)
                ::close(fd);
    }
    QuietListener(const QuietListener&) = delete;
    QuietListener& operator=(const QuietListener&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/quota"; }

    // Accepts the connection and waits until the request has arrived; it stays unread.
    bool awaitRequest() {
        pollfd entry{listener_, POLLIN, 0};
        if (port_ == 0 || ::poll(&entry, 1, 30'000) != 1)
            return false;
        peer_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        entry = {peer_, POLLIN, 0};
        return peer_ >= 0 && ::poll(&entry, 1, 30'000) == 1;
    }

  private:
    int listener_ = -1;
    int peer_ = -1;
    int port_ = 0;
};

class SessionFaultTest : public HttpTest {};

// poll() refuses more descriptors than RLIMIT_NOFILE allows: with the limit at 0 every
// curl_multi_poll fails, busy or idle, for as long as the limit stays.
TEST_F(SessionFaultTest, AFailingPollEndsTheTasksAndTheLoopSleepsUntilTheNextCommand) {
    QuietListener server;
    CurlHttpSession session;
    Answers answers;
    session.dataTask(request(server.url()), answers.completion())->resume();
    ASSERT_TRUE(server.awaitRequest());
    const SessionThreadStat thread;
    ASSERT_TRUE(thread.found());

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const rlimit none{0, saved.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    const bool answered = answers.waitFor(1);
    std::this_thread::sleep_for(200ms);
    const long ticksBefore = thread.cpuTicks();
    std::this_thread::sleep_for(1s);
    const long ticksAfter = thread.cpuTicks();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);

    ASSERT_TRUE(answered) << "the task never ended";
    const TransportAnswer answer = answers.all().front();
    ASSERT_TRUE(answer.error);
    EXPECT_FALSE(answer.error->cancelled);
    EXPECT_THAT(answer.error->description, HasSubstr("poll"));
    ASSERT_GE(ticksBefore, 0);
    EXPECT_LE(ticksAfter - ticksBefore, sysconf(_SC_CLK_TCK) / 10) << "the loop spins";

    // The fault gone, the next task works.
    LoopbackServer good{LoopbackServer::respond(200, R"({"user": "alice"})")};
    EXPECT_EQ(fetch(session, request(good.base() + "/quota")).httpStatus, 200);
}

} // namespace
} // namespace larchwell::testing
