/*
 * Wraps a few Linux calls so that a failure gives a usable fallback: no value, the hardware's
 * thread count, or 1024 files. The functions share no state and need no order of calls.
 */
#include "engine/server/host.h"

// The kernel's own tcp_info (the C library's lacks the byte counts); not to be mixed with
// <netinet/tcp.h>, hence this file.
#include <linux/tcp.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>

namespace kordata::server {

std::optional<std::uint64_t> bytesAcknowledged(int fd) {
    tcp_info info{};
    socklen_t size = sizeof info;
    // A kernel with a shorter tcp_info fills in less and says so in size; the field counts only if
    // it lies wholly within that.
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
        size < offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked)
        return std::nullopt;
    return info.tcpi_bytes_acked;
}

PeerKey peerKey(const sockaddr_storage& address) {
    PeerKey key;
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        key.low = 1ull << 32 | ntohl(v4.sin_addr.s_addr);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        const std::uint8_t* b = v6.sin6_addr.s6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr)) {
            std::uint32_t v4 = 0;
            std::memcpy(&v4, b + 12, 4);
            key.low = 1ull << 32 | ntohl(v4);
        } else {
            // Only the first 8 bytes enter the key, so addresses within one /64 share it.
            std::memcpy(&key.high, b, 8);
            key.low = 2ull << 32;
        }
    }
    return key;
}

std::size_t usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<std::size_t>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

std::size_t raiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        // Raises the soft limit to the hard one, which needs no privilege.
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? SIZE_MAX : static_cast<std::size_t>(limit.rlim_cur);
}

} // namespace kordata::server
