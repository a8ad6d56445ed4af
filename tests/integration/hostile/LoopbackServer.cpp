/*
 * Runs a scripted conversation on each TCP connection it accepts. One thread polls the listener
 * and starts a further thread per connection, which runs its own copy of the current behaviour
 * against a Peer that owns the socket. Peer's waits are polls of one tick, each followed by a look
 * at the stop flag and the cut count, so threads blocked there end soon after either changes. The
 * mutex covers the behaviour, the recorded requests and the list of threads; the counters are
 * atomic.
 */
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace larchwell::testing {

namespace {

// Every wait wakes this often to notice that the server stops.
constexpr int tick = 20; // milliseconds

// Accepts a negative descriptor, so error paths and a Peer already reset can call it without a
// check.
void closeQuietly(int fd) {
    if (fd >= 0)
        ::close(fd);
}

std::string statusLine(int status) {
    return "HTTP/1.1 " + std::to_string(status) + " Scripted\r\n";
}

} // namespace

LoopbackServer::Peer::Peer(int fd, LoopbackServer& server, long cut)
    : fd_(fd), server_(server), cut_(cut) {}

LoopbackServer::Peer::~Peer() {
    closeQuietly(fd_);
}

// A connection accepted at count 0 stops once a cut makes it 1, while one accepted after that
// carries 1 and goes on.
bool LoopbackServer::Peer::stopping() const {
    return server_.stopping_ || server_.cuts_ != cut_;
}

// A timeout or an interrupted poll goes round again and rechecks stopping(). A hang-up or socket
// error also gives true; the caller's recv or send then reports it.
bool LoopbackServer::Peer::await(int fd, short events) const {
    pollfd entry{fd, events, 0};
    while (!stopping()) {
        const int ready = ::poll(&entry, 1, tick);
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
    return false;
}

std::optional<std::string> LoopbackServer::Peer::readRequest() {
    std::string head;
    // Searches all the text so far, since the blank line may be split between two reads.
    while (head.find("\r\n\r\n") == std::string::npos) {
        if (!await(fd_, POLLIN))
            return std::nullopt;
        char buffer[4096];
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        if (got <= 0)
            return std::nullopt;
        head.append(buffer, static_cast<std::size_t>(got));
    }
    // Drops the blank line and any body bytes that came with it.
    head.resize(head.find("\r\n\r\n"));
    std::lock_guard lock(server_.mutex_);
    server_.requests_.push_back(head);
    return head;
}

bool LoopbackServer::Peer::send(std::string_view bytes) {
    while (!bytes.empty()) {
        if (!await(fd_, POLLOUT))
            return false;
        // Without MSG_NOSIGNAL, writing to a client that has gone would raise SIGPIPE and by
        // default end the test process.
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        // The kernel may take only part: if 600 of 1000 bytes went out, the next round sends the
        // other 400.
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

void LoopbackServer::Peer::waitForClose() {
    char buffer[4096];
    while (await(fd_, POLLIN) && ::recv(fd_, buffer, sizeof buffer, 0) > 0) {
    }
}

void LoopbackServer::Peer::reset() {
    // Lingering for zero seconds makes close drop unsent data and send an RST.
    const linger abort{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    closeQuietly(fd_);
    // Keeps the destructor from closing the number again, which by then may belong to another
    // connection.
    fd_ = -1;
}

void LoopbackServer::Peer::relayTo(int port) {
    const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<std::uint16_t>(port));
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (upstream < 0 ||
        ::connect(upstream, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        closeQuietly(upstream);
        return;
    }
    pollfd ends[2] = {{fd_, POLLIN, 0}, {upstream, POLLIN, 0}};
    char buffer[16384];
    while (!stopping()) {
        const int ready = ::poll(ends, 2, tick);
        if (ready < 0 && errno != EINTR)
            break;
        bool open = true;
        for (int from = 0; from < 2 && open; ++from) {
            // After a quiet tick both revents are zero, so neither side is read and recv cannot
            // block the other direction.
            if (ends[from].revents == 0)
                continue;
            const ssize_t got = ::recv(ends[from].fd, buffer, sizeof buffer, 0);
            // The other end is 1 - from. An end of stream, an error or a short send in either
            // direction ends the whole relay.
            open = got > 0 && ::send(ends[1 - from].fd, buffer, static_cast<std::size_t>(got),
                                     MSG_NOSIGNAL) == got;
        }
        if (!open)
            break;
    }
    // Only the upstream socket is closed here; the client's stays with the Peer until it is
    // destroyed.
    closeQuietly(upstream);
}

// The port stays zero in the bind, so the system picks a free one and getsockname reads it back.
// On failure listener_ returns to -1, no thread starts, and listening() tells the caller.
LoopbackServer::LoopbackServer(Behaviour behaviour, std::string address)
    : address_(std::move(address)), behaviour_(std::move(behaviour)) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    socklen_t length = sizeof local;
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0 || ::inet_pton(AF_INET, address_.c_str(), &local.sin_addr) != 1 ||
        ::bind(listener_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        closeQuietly(listener_);
        listener_ = -1;
        return;
    }
    port_ = ntohs(local.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

// The acceptor is joined first because it appends to connections_; after that the list no longer
// changes. mutex_ must not be held during the joins, since a connection thread may need it to
// record its request. The listener closes last, when nothing polls it.
LoopbackServer::~LoopbackServer() {
    stopping_ = true;
    if (acceptor_.joinable())
        acceptor_.join();
    for (std::thread& connection : connections_)
        connection.join();
    closeQuietly(listener_);
}

std::string LoopbackServer::base(std::string_view scheme) const {
    return std::string(scheme) + "://" + address_ + ":" + std::to_string(port_);
}

void LoopbackServer::setBehaviour(Behaviour behaviour) {
    std::lock_guard lock(mutex_);
    behaviour_ = std::move(behaviour);
}

LoopbackServer::Behaviour LoopbackServer::behaviour() const {
    std::lock_guard lock(mutex_);
    return behaviour_;
}

std::vector<std::string> LoopbackServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void LoopbackServer::acceptLoop() {
    pollfd entry{listener_, POLLIN, 0};
    while (!stopping_) {
        if (::poll(&entry, 1, tick) <= 0)
            continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++accepted_;
        std::lock_guard lock(mutex_);
        // The captures are made here, under the lock, not in the new thread: a later setBehaviour
        // leaves this connection's script alone, and a later cut still reaches it.
        connections_.emplace_back([this, fd, cut = cuts_.load(), script = behaviour_] {
            {
                Peer peer(fd, *this, cut);
                script(peer);
            }
            // Counted after the inner block has destroyed the Peer, so a finished connection's
            // socket is already closed.
            ++finished_;
        });
    }
}

LoopbackServer::Behaviour LoopbackServer::respond(int status, std::string body) {
    return [status, body = std::move(body)](Peer& peer) {
        if (!peer.readRequest())
            return;
        peer.send(statusLine(status) + "Content-Type: application/json\r\nContent-Length: " +
                  std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    };
}

LoopbackServer::Behaviour LoopbackServer::silent() {
    return [](Peer& peer) {
        if (peer.readRequest())
            peer.waitForClose();
    };
}

LoopbackServer::Behaviour LoopbackServer::mute() {
    return [](Peer& peer) { peer.waitForClose(); };
}

// Returning is what hangs up: the Peer's destructor closes the socket.
LoopbackServer::Behaviour LoopbackServer::hangUp() {
    return [](Peer& peer) { peer.readRequest(); };
}

LoopbackServer::Behaviour LoopbackServer::closeAtOnce() {
    return [](Peer&) {};
}

LoopbackServer::Behaviour LoopbackServer::endless(std::size_t chunk,
                                                  std::chrono::milliseconds pause) {
    return [chunk, pause](Peer& peer) {
        if (!peer.readRequest() ||
            !peer.send(statusLine(200) +
                       "Content-Type: application/json\r\nConnection: close\r\n\r\n"))
            return;
        const std::string blanks(chunk, ' ');
        while (peer.send(blanks)) {
            // Sleeps in steps of at most one tick, so a stop or cut ends a long pause early; a
            // pause of 50 ms takes steps of about 20, 20 and 10.
            const auto until = std::chrono::steady_clock::now() + pause;
            while (!peer.stopping() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                    until - std::chrono::steady_clock::now(), std::chrono::milliseconds(tick)));
        }
    };
}

LoopbackServer::Behaviour LoopbackServer::repeating(std::string head, std::string line) {
    return [head = std::move(head), line = std::move(line)](Peer& peer) {
        if (!peer.readRequest() || !peer.send(head))
            return;
        // Has no pause; the pace is set by the client, as send waits until the socket has room.
        while (peer.send(line)) {
        }
    };
}

LoopbackServer::Behaviour LoopbackServer::resetMidBody() {
    return [](Peer& peer) {
        if (!peer.readRequest())
            return;
        // With the opening brace this makes 501 of the 1000 promised bytes.
        const std::string half(500, ' ');
        if (peer.send(statusLine(200) +
                      "Content-Type: application/json\r\nContent-Length: 1000\r\n\r\n{" + half)) {
            // Lets the half arrive first, so the reset cuts a body being read.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            peer.reset();
        }
    };
}

// Never calls readRequest, so relayed requests are counted as connections but do not appear in
// requests().
LoopbackServer::Behaviour LoopbackServer::relay(int port) {
    return [port](Peer& peer) { peer.relayTo(port); };
}

} // namespace larchwell::testing
