// A connection of the tests' own to kordatad on loopback, for what a library client would not
// send or do: several requests in one write, half a request, a reply left unread or read
// slowly, a connection from another loopback address.
#pragma once

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace engine_test {

inline int statusOf(const std::string& reply) {
    return reply.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(reply.c_str() + 9) : -1;
}

class RawConnection {
public:
    // Connects to the loopback port; a receive buffer of bufferBytes when set, and from the
    // loopback address `from` (another 127.x.y.z, as another computer would) when given.
    explicit RawConnection(int port, int bufferBytes = 0, const char* from = nullptr) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (bufferBytes > 0)
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
        if (from != nullptr) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            ::inet_pton(AF_INET, from, &local.sin_addr);
            ::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RawConnection() { close(); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return m_fd >= 0; }
    void close() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    bool send(const std::string& bytes) {
        std::size_t sent = 0;
        while (m_fd >= 0 && sent < bytes.size()) {
            ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return sent == bytes.size();
    }
    // Whether bytes arrive (or the server closes) within ms.
    bool readable(int ms) {
        if (!m_pending.empty())
            return true;
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }
    // Everything until the server closes or stays silent for `ms`; -1 bytes on a reset.
    long drain(int ms) {
        long total = static_cast<long>(m_pending.size());
        m_pending.clear();
        char buffer[65536];
        while (readable(ms)) {
            ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n == 0)
                return total;
            if (n < 0)
                return errno == ECONNRESET ? total : -1;
            total += n;
        }
        return -1; // still open
    }

    // A reply's body read as a client on a slow link reads it: at once up to byte `slowFrom`,
    // then `slowBytes` bytes at `bytesPerSecond`, then the rest at once, until `total` bytes
    // have come or the server closes or stays silent for three seconds; the body bytes read.
    std::size_t readBodySlowly(std::size_t total, std::size_t slowFrom, std::size_t slowBytes,
                               double bytesPerSecond) {
        std::size_t got = 0;
        bool inBody = false;
        auto slowStart = std::chrono::steady_clock::now();
        char buffer[16384];
        while (got < total && readable(3000)) {
            std::size_t want = sizeof buffer;
            if (inBody && got >= slowFrom && got < slowFrom + slowBytes)
                want = std::min(want, slowFrom + slowBytes - got);
            ssize_t n = ::recv(m_fd, buffer, want, 0);
            if (n <= 0)
                break;
            if (!inBody) {
                m_pending.append(buffer, static_cast<std::size_t>(n));
                std::size_t end = m_pending.find("\r\n\r\n");
                if (end == std::string::npos)
                    continue;
                got = m_pending.size() - end - 4;
                m_pending.clear();
                inBody = true;
            } else {
                got += static_cast<std::size_t>(n);
            }
            if (got <= slowFrom)
                slowStart = std::chrono::steady_clock::now();
            else if (got <= slowFrom + slowBytes)
                std::this_thread::sleep_until(
                    slowStart + std::chrono::duration<double>((got - slowFrom) / bytesPerSecond));
        }
        return got;
    }

    struct Reply {
        int status = -1;
        std::string head, body;
    };
    // The next reply (a HEAD reply has no body whatever its Content-Length says).
    Reply next(bool headRequest = false) {
        Reply r;
        std::size_t end;
        while ((end = m_pending.find("\r\n\r\n")) == std::string::npos)
            if (!more())
                return r;
        r.head = m_pending.substr(0, end + 4);
        m_pending.erase(0, end + 4);
        r.status = statusOf(r.head);
        std::size_t at = r.head.find("\r\nContent-Length: ");
        std::size_t length =
            at == std::string::npos || headRequest ? 0 : std::stoul(r.head.substr(at + 18));
        while (m_pending.size() < length)
            if (!more())
                return Reply{};
        r.body = m_pending.substr(0, length);
        m_pending.erase(0, length);
        return r;
    }

private:
    bool more() {
        char buffer[65536];
        if (!readable(3000))
            return false;
        ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        m_pending.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    int m_fd = -1;
    std::string m_pending;
};

} // namespace engine_test
