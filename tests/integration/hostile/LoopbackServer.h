#pragma once
// A TCP server on a loopback address that misbehaves on purpose: every accepted connection runs a
// scripted behaviour on a thread of its own. It counts connections and keeps the request heads
// it read, so a test can tell what reached it.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace larchwell::testing {

class LoopbackServer {
  public:
    // One accepted connection, as a behaviour sees it. Every wait ends when the server stops or
    // cuts its connections.
    class Peer {
      public:
        // `cut`: the server's count of cuts when it accepted the connection.
        Peer(int fd, LoopbackServer& server, long cut);
        ~Peer();
        Peer(const Peer&) = delete;
        Peer& operator=(const Peer&) = delete;

        // Reads one request head, up to its blank line, and records it; none when the client
        // closed first.
        std::optional<std::string> readRequest();
        // False once the client has gone.
        bool send(std::string_view bytes);
        // Waits until the client closes, discarding what it sends.
        void waitForClose();
        // Closes with a reset (RST) in place of an orderly end.
        void reset();
        // Pumps bytes both ways between the client and 127.0.0.1:port until either side ends.
        void relayTo(int port);
        // The server stops, or has cut this connection.
        bool stopping() const;

      private:
        // Waits for `events` on `fd`; false when the server stops first.
        bool await(int fd, short events) const;

        int fd_;
        LoopbackServer& server_;
        const long cut_;
    };
    using Behaviour = std::function<void(Peer&)>;

    // Listens on `address` (any port) and serves every connection with `behaviour`.
    explicit LoopbackServer(Behaviour behaviour, std::string address = "127.0.0.1");
    // Stops accepting, ends every connection and waits for their threads.
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool listening() const { return listener_ >= 0; }
    int port() const { return port_; }
    // "scheme://address:port", the service URL setting that reaches this server.
    std::string base(std::string_view scheme = "http") const;
    // For connections accepted from now on.
    void setBehaviour(Behaviour behaviour);
    // Ends the connections open now (a kept-alive one included), as a restarted server would.
    void cutConnections() { ++cuts_; }

    long connections() const { return accepted_; }
    // Connections whose behaviour has ended (the client went away, or the script was done).
    long finished() const { return finished_; }
    std::vector<std::string> requests() const;

    // An answer with a Content-Length, then the connection closes.
    static Behaviour respond(int status, std::string body);
    // Reads the request and answers nothing until the client gives up.
    static Behaviour silent();
    // Accepts, then waits without reading (a TLS client never gets its handshake).
    static Behaviour mute();
    // Reads the request, then closes without a word.
    static Behaviour hangUp();
    // Closes as soon as it has accepted, before the request.
    static Behaviour closeAtOnce();
    // A 200 without a length and a body that never ends: `chunk`, then `pause`, and again.
    static Behaviour endless(std::size_t chunk, std::chrono::milliseconds pause);
    // Reads the request, sends `head`, then `line` again and again until the client goes.
    static Behaviour repeating(std::string head, std::string line);
    // Half of a promised body, then a reset.
    static Behaviour resetMidBody();
    // Forwards the connection, bytes as they are (TLS included), to a server on 127.0.0.1.
    static Behaviour relay(int port);

  private:
    void acceptLoop();
    Behaviour behaviour() const;

    std::string address_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<long> accepted_{0};
    std::atomic<long> finished_{0};
    std::atomic<long> cuts_{0};
    mutable std::mutex mutex_; // guards what follows
    Behaviour behaviour_;
    std::vector<std::string> requests_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

} // namespace larchwell::testing
