/*
 * Starts a program with fork and exec, joined to the test by two pipes. The parent writes the
 * input, closes that end, reads the output to its end and then collects the exit status.
 */
#include "RunProgram.h"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace larchwell::testing {

ProgramResult runProgram(const std::vector<std::string>& arguments, std::string_view input) {
    ProgramResult result;
    int toChild[2];
    int fromChild[2];
    if (arguments.empty() || pipe(toChild) != 0)
        return result;
    if (pipe(fromChild) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return result;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // execvp finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        close(toChild[0]);
        close(toChild[1]);
        close(fromChild[0]);
        close(fromChild[1]);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails. _exit skips the exit handlers and buffered output
        // inherited from the test process; the parent then sees exit code 127.
        _exit(127);
    }
    close(toChild[0]);
    // The parent's own copy of the write end would keep the read loop from ever seeing end of
    // file.
    close(fromChild[1]);
    if (pid > 0) {
        // A child that stops reading early must not kill the test with SIGPIPE.
        const auto previous = signal(SIGPIPE, SIG_IGN);
        for (std::size_t written = 0; written < input.size();) {
            const ssize_t n = write(toChild[1], input.data() + written, input.size() - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            written += static_cast<std::size_t>(n);
        }
        signal(SIGPIPE, previous);
    }
    // Tells the child that its input is complete.
    close(toChild[1]);
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fromChild[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        result.output.append(buffer, static_cast<std::size_t>(n));
    }
    close(fromChild[0]);
    if (pid < 0)
        return result;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal leaves exitCode at -1.
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

} // namespace larchwell::testing
