#include "TestResolver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace larchwell::testing {

namespace {

constexpr std::size_t headerSize = 12;
constexpr std::uint16_t typeA = 1;

std::uint16_t read16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

void append16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value & 0xff);
}

} // namespace

TestResolver::TestResolver(std::string address) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(53);
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    in_addr answer{};
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || ::inet_pton(AF_INET, address.c_str(), &answer) != 1 ||
        ::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        return;
    }
    address_ = answer.s_addr;
    thread_ = std::thread([this] { serve(); });
}

TestResolver::~TestResolver() {
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    if (fd_ >= 0)
        ::close(fd_);
}

std::vector<std::string> TestResolver::asked() const {
    std::lock_guard lock(mutex_);
    return asked_;
}

void TestResolver::serve() {
    pollfd entry{fd_, POLLIN, 0};
    while (!stopping_) {
        if (::poll(&entry, 1, 20) <= 0)
            continue;
        unsigned char query[512];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got = ::recvfrom(fd_, query, sizeof query, 0,
                                       reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < static_cast<ssize_t>(headerSize) || read16(query + 4) != 1)
            continue;
        // The one question: labels up to the root, then its type and class.
        std::string name;
        std::size_t at = headerSize;
        while (at < static_cast<std::size_t>(got) && query[at] != 0 && query[at] < 64) {
            const std::size_t length = query[at];
            if (at + 1 + length > static_cast<std::size_t>(got))
                break;
            name.append(reinterpret_cast<const char*>(query + at + 1), length).append(".");
            at += 1 + length;
        }
        if (at + 5 > static_cast<std::size_t>(got) || query[at] != 0)
            continue;
        const std::size_t questionEnd = at + 5;
        const std::uint16_t type = read16(query + at + 1);
        {
            std::lock_guard lock(mutex_);
            asked_.push_back(name);
        }
        if (silent_)
            continue;

        std::string reply(reinterpret_cast<const char*>(query), questionEnd);
        reply[2] = static_cast<char>(0x80 | (query[2] & 0x79)); // a response; opcode, RD kept
        reply[3] = static_cast<char>(0x80);                     // recursion available, no error
        const bool answered = type == typeA;
        reply[6] = 0;
        reply[7] = answered ? 1 : 0;
        reply.replace(8, 4, 4, '\0'); // no authority, no additional records
        if (answered) {
            append16(reply, 0xc000 | headerSize); // the question's name
            append16(reply, typeA);
            append16(reply, 1);    // IN
            reply.append(4, '\0'); // TTL 0: nothing is cached
            append16(reply, 4);
            reply.append(reinterpret_cast<const char*>(&address_), 4);
        }
        ::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&from),
                 fromLength);
    }
}

} // namespace larchwell::testing
