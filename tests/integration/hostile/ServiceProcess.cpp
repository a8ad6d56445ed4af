/*
 * Runs the service as a child process with its standard output on a pipe, and learns the port from
 * the first line written there. Construction blocks until that line, the pipe's end or the
 * deadline; destruction terminates the child and reaps it.
 */
#include "ServiceProcess.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace larchwell::testing {

namespace {

constexpr std::chrono::seconds patience{30};

} // namespace

ServiceProcess::ServiceProcess(const std::filesystem::path& users,
                               const std::vector<std::string>& options) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return;
    std::vector<std::string> arguments = {
        std::string(LARCHWELL_BIN_DIR) + "/larchwell-quota-service", "--users", users.string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    // Built before the fork, since the child of a threaded process must not allocate; the pointers
    // refer into `arguments`.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        // Ends with the test, also when the test is killed and its destructors never run.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A parent that died before the prctl sends no signal, but the child's parent has changed
        // by then.
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(out[1], STDOUT_FILENO);
        ::execve(argv[0], argv.data(), environ);
        ::_exit(127);
    }
    ::close(out[1]);
    output_ = out[0];
    port_ = readPort();
}

ServiceProcess::~ServiceProcess() {
    // After a failed fork pid_ is -1, and kill(-1) would signal every process it may.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0)
        ::close(output_);
}

int ServiceProcess::readPort() const {
    if (pid_ <= 0)
        return 0;
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd entry{output_, POLLIN, 0};
        if (::poll(&entry, 1, 100) <= 0)
            continue;
        char buffer[64];
        const ssize_t got = ::read(output_, buffer, sizeof buffer);
        // A service that exits early ends the pipe, so this returns without waiting out the
        // deadline.
        if (got <= 0)
            return 0;
        line.append(buffer, static_cast<std::size_t>(got));
    }
    const std::string prefix = "listening on ";
    if (!line.starts_with(prefix))
        return 0;
    // "listening on 8080\n" gives 8080, as atoi stops at the newline.
    return std::atoi(line.c_str() + prefix.size());
}

} // namespace larchwell::testing
