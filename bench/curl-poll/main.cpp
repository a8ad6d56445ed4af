// larchwell-bench-curl-poll: the floor for the client's poll cost. The least a libcurl program
// can do for the same poll: one easy handle, the same GET with the same bearer token, the
// body kept in memory, nothing else.
//
//   larchwell-bench-curl-poll --url URL --token-file FILE [--polls N] [--pause-ms MS] [--fresh]
//                             [--handoff]
//
// With --fresh every request goes on a new connection (as polls minutes apart do), which
// resumes the TLS session of the one before, as the program's new connections do; otherwise
// the handle keeps its connection. MS milliseconds pass between two requests, as between the
// program's (a request after a pause costs more than one back to back). With --handoff the
// requests run on a thread of their own, which the main thread wakes for each and which wakes
// it with the answer, both waiting in poll(2): the two hand-offs of a client that keeps its
// main thread free, with nothing else of one. Prints one JSON object: CPU
// seconds of the process over the loop (the first request, which connects and loads the trust
// store, left out) and the wall time of each request. Never prints the token.

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <curl/curl.h>
#include <fstream>
#include <iostream>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

size_t keep(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

struct Arguments {
    std::string url;
    std::string token;
    long polls = 1000;
    long pauseMs = 0;
    bool fresh = false;
    bool handoff = false;
};

// Waits until `fd` is readable, then empties it.
void await(int fd) {
    pollfd readable{fd, POLLIN, 0};
    std::uint64_t count = 0;
    while (poll(&readable, 1, -1) < 0 || read(fd, &count, sizeof count) != sizeof count) {
    }
}

void wake(int fd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
}

// The command line, with the token read from its file; none (after saying why) when unusable.
std::optional<Arguments> parse(int argc, char** argv) {
    Arguments arguments;
    std::string tokenFile;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (flag == "--fresh" || flag == "--handoff") {
            (flag == "--fresh" ? arguments.fresh : arguments.handoff) = true;
            continue;
        }
        if (i + 1 == argc) {
            std::cerr << "usage: larchwell-bench-curl-poll --url URL --token-file FILE "
                         "[--polls N] [--pause-ms MS] [--fresh] [--handoff]\n";
            return std::nullopt;
        }
        const std::string_view value = argv[++i];
        if (flag == "--url")
            arguments.url = value;
        else if (flag == "--token-file")
            tokenFile = value;
        else if (flag == "--polls")
            std::from_chars(value.data(), value.data() + value.size(), arguments.polls);
        else if (flag == "--pause-ms")
            std::from_chars(value.data(), value.data() + value.size(), arguments.pauseMs);
        else {
            std::cerr << "larchwell-bench-curl-poll: unknown option " << flag << "\n";
            return std::nullopt;
        }
    }
    std::getline(std::ifstream(tokenFile), arguments.token);
    if (arguments.url.empty() || arguments.token.empty() || arguments.polls < 1) {
        std::cerr << "larchwell-bench-curl-poll: needs --url and a token in --token-file\n";
        return std::nullopt;
    }
    return arguments;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<Arguments> parsed = parse(argc, argv);
    if (!parsed)
        return 2;
    const auto& [url, token, polls, pauseMs, fresh, handoff] = *parsed;

    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL* handle = curl_easy_init();
    const std::string authorization = "Authorization: Bearer " + token;
    curl_slist* headers = curl_slist_append(nullptr, authorization.c_str());
    headers = curl_slist_append(headers, "Accept: application/json");
    std::string body;
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, keep);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // Trust from the bundle alone, which curl then parses once and keeps for new connections:
    // what a careful minimal client does.
    curl_easy_setopt(handle, CURLOPT_CAPATH, static_cast<char*>(nullptr));
    if (fresh) {
        curl_easy_setopt(handle, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
    }

    const auto get = [&] {
        body.clear();
        long status = 0;
        const CURLcode code = curl_easy_perform(handle);
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        return code == CURLE_OK && status == 200;
    };
    if (!get()) {
        std::cerr << "larchwell-bench-curl-poll: the first request failed\n";
        return 1;
    }
    // The request thread and the two descriptors that wake it and the main thread.
    const int asked = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const int answered = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::atomic<bool> answer = false;
    std::thread requests;
    if (handoff)
        requests = std::thread([&] {
            for (long i = 0; i < polls; ++i) {
                await(asked);
                answer = get();
                wake(answered);
            }
        });
    const auto request = [&] {
        if (!handoff)
            return get();
        wake(asked);
        await(answered);
        return answer.load();
    };
    std::vector<double> wall;
    const double cpuBefore = cpuSeconds();
    for (long i = 0; i < polls; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        const auto started = std::chrono::steady_clock::now();
        if (!request()) {
            std::cerr << "larchwell-bench-curl-poll: a request failed\n";
            std::_Exit(1);
        }
        wall.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
    const double cpu = cpuSeconds() - cpuBefore;
    if (requests.joinable())
        requests.join();
    close(asked);
    close(answered);
    std::cout << "{\"polls\": " << polls << ", \"loop_cpu_s\": " << cpu << ", \"wall_s\": [";
    for (std::size_t i = 0; i < wall.size(); ++i)
        std::cout << (i ? ", " : "") << wall[i];
    std::cout << "]}\n";
    curl_slist_free_all(headers);
    curl_easy_cleanup(handle);
    curl_global_cleanup();
    return 0;
}
