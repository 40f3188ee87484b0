#pragma once

// A KISS server for tests: a listening socket on 127.0.0.1 with a port the system picks, that
// sends what a test gives it to each connection it accepts. POSIX only.

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <span>

namespace velmira::test {

class LoopbackServer {
  public:
    LoopbackServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 4);
        socklen_t length = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
    }
    ~LoopbackServer() {
        CloseClient();
        ::close(listener_);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::uint16_t Port() const { return port_; }
    // Waits for the next connection.
    void Accept() {
        CloseClient();
        client_ = ::accept(listener_, nullptr, nullptr);
    }
    // Sends bytes whole to the connection accepted last.
    void Send(std::span<const std::uint8_t> bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return;
            bytes = bytes.subspan(static_cast<std::size_t>(n));
        }
    }
    // Closes the connection accepted last, as a server that stops does.
    void CloseClient() {
        if (client_ >= 0) ::close(client_);
        client_ = -1;
    }
    // Stops listening, so that connections are refused.
    void StopListening() {
        ::close(listener_);
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    }

  private:
    int listener_ = -1;
    int client_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace velmira::test
#endif
