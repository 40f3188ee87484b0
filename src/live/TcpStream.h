#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "state/Error.h"

namespace velmira {

// A source of bytes that arrive in pieces of any size: a network connection, or what a test
// feeds.
class ByteStream {
  public:
    struct ReadResult {
        std::size_t bytes = 0;  // 0 with neither closed nor error: nothing came in time
        bool closed = false;    // the other end closed the stream
        Status error;           // the stream failed; it is then closed too
    };
    virtual ~ByteStream() = default;
    // Waits up to timeoutMs for bytes and reads what is there into buffer.
    virtual ReadResult Read(std::span<std::uint8_t> buffer, int timeoutMs) = 0;
};

// A TCP connection to a KISS server (direwolf, gr-satellites), through the system's sockets.
class TcpStream final : public ByteStream {
  public:
    // Connects to host:port (a name or an address); nullptr and error set with the reason
    // (refused, unknown host...) when that fails.
    static std::unique_ptr<TcpStream> Connect(const std::string& host, std::uint16_t port,
                                              Status& error);
    ~TcpStream() override;
    TcpStream(const TcpStream&) = delete;
    TcpStream& operator=(const TcpStream&) = delete;

    ReadResult Read(std::span<std::uint8_t> buffer, int timeoutMs) override;

    // Takes the socket of a connection made; use Connect.
    explicit TcpStream(std::intptr_t socket, std::string name)
        : socket_(socket), name_(std::move(name)) {}

  private:
    std::intptr_t socket_;
    std::string name_;  // "host:port", for messages
};

// Splits "host:port" (or "[v6 address]:port"); false when the text is not of that form or
// the port is not 1..65535.
bool ParseHostPort(std::string_view text, std::string& host, std::uint16_t& port);

}  // namespace velmira
