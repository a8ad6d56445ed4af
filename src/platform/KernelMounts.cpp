#include "KernelMounts.h"

#include "ThreadName.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace larchwell {

namespace {

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

// The kernel writes a space, tab, newline or backslash in a field as "\ooo".
std::string unescaped(std::string_view field) {
    std::string text;
    text.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) &&
            isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            text.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                             (field[i + 3] - '0')));
            i += 3;
        } else {
            text.push_back(field[i]);
        }
    }
    return text;
}

// listmount(2) and statmount(2) (Linux 6.8; the source since 6.12), as <linux/mount.h> of
// later kernels declares them: older headers lack them.
constexpr long listMountCall = 458;
constexpr long statMountCall = 457;
constexpr std::uint64_t rootMount = ~std::uint64_t{0};
constexpr std::uint64_t wantSource = 0x200;

struct MountIdRequest {
    std::uint32_t size = sizeof(MountIdRequest);
    std::uint32_t spare = 0;
    std::uint64_t mountId = 0;
    std::uint64_t param = 0;
};

// The fixed part of struct statmount, up to the source's offset; the strings follow at 512.
struct StatMountHead {
    std::uint32_t size;
    std::uint32_t mountOptions;
    std::uint64_t mask;
    std::uint32_t unusedFields[27];
    std::uint32_t source;
};
static_assert(offsetof(StatMountHead, source) == 124);
constexpr std::size_t statMountStrings = 512;

} // namespace

KernelMountTable::KernelMountTable() {
    const char* table = std::getenv("LARCHWELL_MOUNT_TABLE");
    listing_ = !(table && std::string_view(table) == "proc");
}

std::vector<std::string> KernelMountTable::mountedFromNames() {
    if (listing_) {
        if (std::optional<std::vector<std::string>> names = listedNames())
            return std::move(*names);
        listing_ = false;
        sources_.clear();
    }
    return tableNames();
}

// Mount ids are never reused, so a mount's source is asked for once: a change in a table of
// a thousand mounts then costs one listing of their ids, not a thousand lines of text.
std::optional<std::vector<std::string>> KernelMountTable::listedNames() {
    ids_.resize(std::max<std::size_t>(ids_.size(), 256));
    std::size_t count = 0;
    for (MountIdRequest request{.mountId = rootMount};;) {
        const long got =
            syscall(listMountCall, &request, ids_.data() + count, ids_.size() - count, 0);
        if (got < 0)
            return std::nullopt;
        count += static_cast<std::size_t>(got);
        if (count < ids_.size())
            break;
        request.param = ids_[count - 1]; // the list goes on after the last id
        ids_.resize(ids_.size() * 2);
    }
    std::unordered_map<std::uint64_t, std::string> sources;
    std::vector<std::string> names;
    names.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t id = ids_[i];
        auto known = sources_.find(id);
        if (known == sources_.end()) {
            std::optional<std::string> source = sourceOf(id);
            if (!source)
                return std::nullopt;
            if (source->empty())
                continue; // gone meanwhile
            known = sources_.emplace(id, std::move(*source)).first;
        }
        names.push_back(known->second);
        sources.insert(sources_.extract(known));
    }
    sources_ = std::move(sources);
    return names;
}

// Empty if the mount is gone; none if the kernel cannot tell.
std::optional<std::string> KernelMountTable::sourceOf(std::uint64_t id) {
    buffer_.resize(std::max<std::size_t>(buffer_.size(), 4096));
    for (;;) {
        const MountIdRequest request{.mountId = id, .param = wantSource};
        if (syscall(statMountCall, &request, buffer_.data(), buffer_.size(), 0) == 0)
            break;
        if (errno == EOVERFLOW) {
            buffer_.resize(buffer_.size() * 2);
            continue;
        }
        if (errno == ENOENT)
            return std::string();
        return std::nullopt;
    }
    StatMountHead head;
    std::memcpy(&head, buffer_.data(), sizeof head);
    if (!(head.mask & wantSource) || head.size > buffer_.size() ||
        statMountStrings + head.source >= head.size)
        return std::nullopt;
    const char* text = buffer_.data() + statMountStrings + head.source;
    return std::string(text, strnlen(text, head.size - statMountStrings - head.source));
}

std::vector<std::string> KernelMountTable::tableNames() {
    std::vector<std::string> names;
    const int table = open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
    if (table < 0)
        return names;
    // Read whole and parsed by hand: only the source, the first field, is wanted. The buffer
    // stays for the next time.
    std::size_t length = 0;
    for (;;) {
        if (buffer_.size() - length < 4096)
            buffer_.resize(std::max<std::size_t>(64 * 1024, buffer_.size() * 2));
        const ssize_t got = read(table, buffer_.data() + length, buffer_.size() - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        length += static_cast<std::size_t>(got);
    }
    close(table);
    const std::string_view text(buffer_.data(), length);
    for (std::size_t line = 0; line < text.size();) {
        std::size_t end = text.find('\n', line);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view entry = text.substr(line, end - line);
        const std::string_view source = entry.substr(0, entry.find(' '));
        if (!source.empty())
            names.push_back(source.find('\\') == std::string_view::npos ? std::string(source)
                                                                        : unescaped(source));
        line = end + 1;
    }
    return names;
}

std::vector<Mount> KernelMountTable::mounts() {
    std::vector<Mount> found;
    const int table = open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
    if (table < 0)
        return found;
    std::string text;
    char chunk[16 * 1024];
    for (;;) {
        const ssize_t got = read(table, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    close(table);
    for (std::size_t line = 0; line < text.size();) {
        std::size_t end = text.find('\n', line);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view entry = std::string_view(text).substr(line, end - line);
        const std::size_t space = entry.find(' ');
        if (space != std::string_view::npos && space > 0) {
            const std::string_view rest = entry.substr(space + 1);
            found.push_back({unescaped(entry.substr(0, space)),
                             unescaped(rest.substr(0, rest.find(' '))), Mount::Kind::kernel});
        }
        line = end + 1;
    }
    return found;
}

namespace {

void watch(int mountInfo, int wake, CoalescedNotice* notice) {
    nameThisThread("MountEvents");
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
