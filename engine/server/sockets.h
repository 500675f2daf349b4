// What kordatad's HTTP server asks of the system about its sockets: how far a client has taken
// a reply. Plain functions of a descriptor; any thread.
#pragma once

#include <cstdint>
#include <optional>

namespace kordata::server {

// The bytes of the connection's output that the client has acknowledged so far (its kernel
// took them, whether or not the client has read them yet); none when the system cannot say.
std::optional<std::uint64_t> bytesAcknowledged(int fd);

} // namespace kordata::server
