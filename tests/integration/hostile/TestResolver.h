#pragma once
// A DNS server on UDP 127.0.0.1:53, for a test in a network namespace of its own: it answers
// every A query with one address (other types with no record), or swallows every query. It keeps
// the names it was asked for.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace larchwell::testing {

class TestResolver {
  public:
    explicit TestResolver(std::string address);
    ~TestResolver();
    TestResolver(const TestResolver&) = delete;
    TestResolver& operator=(const TestResolver&) = delete;

    bool listening() const { return fd_ >= 0; }
    // From now on, queries are read and never answered.
    void silence() { silent_ = true; }
    std::vector<std::string> asked() const;

  private:
    void serve();

    std::uint32_t address_ = 0; // network byte order
    int fd_ = -1;
    std::atomic<bool> silent_{false};
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> asked_;
    std::thread thread_;
};

} // namespace larchwell::testing
