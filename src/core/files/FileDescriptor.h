#pragma once
// An open file descriptor that is closed when it goes, for code that works with open(2) and its
// relatives directly.

#include <unistd.h>
#include <utility>

namespace larchwell {

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    // Hands the descriptor over; this one then closes nothing.
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

} // namespace larchwell
