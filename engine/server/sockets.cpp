#include "engine/server/sockets.h"

// The kernel's own tcp_info (the C library's lacks the byte counts); not to be mixed with
// <netinet/tcp.h>, hence this file.
#include <linux/tcp.h>

#include <cstddef>
#include <netinet/in.h>
#include <sys/socket.h>

namespace kordata::server {

std::optional<std::uint64_t> bytesAcknowledged(int fd) {
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
        size < offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked)
        return std::nullopt;
    return info.tcpi_bytes_acked;
}

} // namespace kordata::server
