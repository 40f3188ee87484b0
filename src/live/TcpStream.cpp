/*
 * Connects to a KISS server over TCP and reads from it with a timeout, through Winsock or POSIX
 * sockets. Small helpers hide the platform differences: socket startup, error text, closing and
 * polling one socket. Connect resolves host and port and tries each address in turn, keeping the
 * last reason for failure. Read polls the socket once and then receives once, turning the result
 * into a ReadResult: bytes read, nothing in time, the peer closing, or an error.
 */
#include "live/TcpStream.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace velmira {

namespace {

#ifdef _WIN32
using NativeSocket = SOCKET;
constexpr NativeSocket kNoSocket = INVALID_SOCKET;

// Winsock must be started once before the first socket; it stays up for the process.
void StartSockets() {
    // The lambda runs once, on the first call; its result is not checked.
    static const bool started = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

std::string LastSocketError() {
    return "socket error " + std::to_string(::WSAGetLastError());
}

void CloseSocket(NativeSocket s) {
    ::closesocket(s);
}

int PollOne(NativeSocket s, int timeoutMs) {
    WSAPOLLFD p{};
    p.fd = s;
    p.events = POLLRDNORM;
    return ::WSAPoll(&p, 1, timeoutMs);
}
#else
using NativeSocket = int;
constexpr NativeSocket kNoSocket = -1;

void StartSockets() {}

std::string LastSocketError() {
    return std::strerror(errno);
}

void CloseSocket(NativeSocket s) {
    ::close(s);
}

int PollOne(NativeSocket s, int timeoutMs) {
    pollfd p{};
    p.fd = s;
    p.events = POLLIN;
    int r = 0;
    // poll is retried when a signal interrupts it, each time with the full timeout again.
    do {
        r = ::poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    return r;
}
#endif

}  // namespace

bool ParseHostPort(std::string_view text, std::string& host, std::uint16_t& port) {
    // Splitting at the last colon lets an IPv6 address in brackets keep its own colons:
    // "[::1]:8001" gives host "::1" and port 8001. A colon at index 0 means an empty host.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string_view h = text.substr(0, colon);
    const std::string_view p = text.substr(colon + 1);
    if (h.front() == '[') {
        // "[]" is rejected, so a host in brackets is never empty.
        if (h.size() < 3 || h.back() != ']') return false;
        h = h.substr(1, h.size() - 2);
    }
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), value);
    // The port text must be consumed whole: "80x" and "" fail, and so do 0 and 70000.
    if (ec != std::errc() || end != p.data() + p.size() || value == 0 || value > 65535)
        return false;
    host.assign(h);
    port = static_cast<std::uint16_t>(value);
    return true;
}

std::unique_ptr<TcpStream> TcpStream::Connect(const std::string& host, std::uint16_t port,
                                              Status& error) {
    StartSockets();
    const std::string name = host + ":" + std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // AF_UNSPEC lets both IPv4 and IPv6 addresses through; the port is passed as a decimal service
    // string.
    const int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (rc != 0) {
#ifdef _WIN32
        // On Windows the failure of getaddrinfo is reported through the last Winsock error rather
        // than through gai_strerror.
        error = Error{name, "cannot connect", LastSocketError()};
#else
        error = Error{name, "cannot connect", ::gai_strerror(rc)};
#endif
        return nullptr;
    }
    // reason holds the last failure; "no address" is left only when the lookup gave no entries.
    std::string reason = "no address";
    NativeSocket s = kNoSocket;
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        s = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s == kNoSocket) {
            reason = LastSocketError();
            continue;
        }
        // The first address that connects ends the loop with s still open; a failed one is closed
        // before the next is tried.
        if (::connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0) break;
        reason = LastSocketError();
        CloseSocket(s);
        s = kNoSocket;
    }
    ::freeaddrinfo(found);
    if (s == kNoSocket) {
        error = Error{name, "cannot connect", reason};
        return nullptr;
    }
    // The socket is held as intptr_t, wide enough for a Winsock SOCKET or a POSIX descriptor, and
    // is cast back in Read and in the destructor.
    return std::make_unique<TcpStream>(static_cast<std::intptr_t>(s), name);
}

TcpStream::~TcpStream() {
    CloseSocket(static_cast<NativeSocket>(socket_));
}

ByteStream::ReadResult TcpStream::Read(std::span<std::uint8_t> buffer, int timeoutMs) {
    ReadResult result;
    const auto s = static_cast<NativeSocket>(socket_);
    const int ready = PollOne(s, timeoutMs);
    // A timeout returns zero bytes with neither closed nor error set.
    if (ready == 0) return result;
    if (ready < 0) {
        result.error = Error{name_, "connection lost", LastSocketError()};
        result.closed = true;
        return result;
    }
#ifdef _WIN32
    const int n =
        ::recv(s, reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0);
#else
    ssize_t n = 0;
    do {
        n = ::recv(s, buffer.data(), buffer.size(), 0);
    } while (n < 0 && errno == EINTR);
#endif
    // A recv of 0 is an orderly close by the peer, so closed is set without an error.
    if (n > 0) {
        result.bytes = static_cast<std::size_t>(n);
    } else if (n == 0) {
        result.closed = true;
    } else {
        result.closed = true;
        result.error = Error{name_, "connection lost", LastSocketError()};
    }
    return result;
}

}  // namespace velmira
