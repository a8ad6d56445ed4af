#include "KernelMounts.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <mntent.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace larchwell {

std::vector<std::string> KernelMountTable::mountedFromNames() {
    std::vector<std::string> names;
    FILE* table = setmntent("/proc/self/mounts", "r");
    if (!table)
        return names;
    // The source comes first on a line, so an overlong options field that the reader cuts
    // off costs nothing here.
    std::vector<char> line(16 * 1024);
    mntent entry{};
    while (getmntent_r(table, &entry, line.data(), static_cast<int>(line.size())))
        names.emplace_back(entry.mnt_fsname);
    endmntent(table);
    return names;
}

namespace {

void watch(int mountInfo, int wake, CoalescedNotice* notice) {
    pthread_setname_np(pthread_self(), "MountEvents");
    for (;;) {
        pollfd fds[] = {{mountInfo, POLLPRI, 0}, {wake, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        // The kernel clears the mark as poll() reports it: no need to read the file.
        if (fds[0].revents & POLLPRI)
            notice->post();
        else if (fds[0].revents != 0)
            return; // the file is unusable for good
    }
}

} // namespace

KernelMountEvents::KernelMountEvents(std::shared_ptr<Queue> mainQueue)
    : notice_(std::move(mainQueue)) {}

KernelMountEvents::~KernelMountEvents() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        // An eventfd's counter cannot overflow from one write: this never fails.
        [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof one);
        thread_.join();
    }
    if (mountInfo_ >= 0)
        close(mountInfo_);
    if (wake_ >= 0)
        close(wake_);
}

void KernelMountEvents::start(std::function<void()> handler) {
    notice_.setHandler(std::move(handler));
    mountInfo_ = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    wake_ = eventfd(0, EFD_CLOEXEC);
    if (mountInfo_ < 0 || wake_ < 0)
        return;
    thread_ = std::thread(watch, mountInfo_, wake_, &notice_);
}

} // namespace larchwell
