// What kordatad's HTTP server asks of the system it runs on: how far a client has taken a
// reply, a peer's address as the key its connections are counted by, the cores it may run on,
// the files it may open. Plain functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <sys/socket.h>

namespace kordata::server {

// The bytes of the connection's output that the client has acknowledged so far (its kernel
// took them, whether or not the client has read them yet); none when the system cannot say.
std::optional<std::uint64_t> bytesAcknowledged(int fd);

// Who a connection comes from, for counting connections per peer: an IPv4 address (an IPv4
// address in IPv6 form too), or an IPv6 network of 64 bits, which one computer may fill.
struct PeerKey {
    std::uint64_t high = 0, low = 0;
    bool operator==(const PeerKey&) const = default;
};
struct PeerKeyHash {
    std::size_t operator()(const PeerKey& k) const {
        return std::hash<std::uint64_t>()(k.high ^ (k.low * 0x9E3779B97F4A7C15ull));
    }
};
PeerKey peerKey(const sockaddr_storage& address);

// The cores this process may run on (at least 1).
std::size_t usableCores();

// Raises the limit of open files to the most the system allows this process; the limit then.
std::size_t raiseOpenFileLimit();

} // namespace kordata::server
