// A reply body made as it is sent: kordatad's HTTP server asks for it a piece at a time as the
// client takes the reply, so that a connection holds one piece of a large reply, not all of
// it (a document file, a read of many or large slots). Called by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kordata::server {

class BodySource {
public:
    virtual ~BodySource() = default;
    // The bytes of the whole body.
    virtual std::uint64_t size() const = 0;
    // The bytes of the next piece; 0 once every piece was given.
    virtual std::size_t pieceBytes() = 0;
    // Writes the next piece (pieceBytes() bytes) to out; false when the body cannot be
    // completed (a file that shrank): the reply is then cut short.
    virtual bool next(char* out) = 0;
    // The memory the source holds for the pieces to come.
    virtual std::size_t heldBytes() const { return sizeof *this; }
};

// The bytes [offset, offset + length) of an open file; the source closes the descriptor.
std::unique_ptr<BodySource> fileBody(int fd, std::uint64_t offset, std::uint64_t length);

} // namespace kordata::server
