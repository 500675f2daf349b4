/*
 * Serves a stretch of an open file as a reply body, in pieces of bounded size. pieceBytes() tells
 * how much room next() needs, and next() reads at an offset kept here, not at the descriptor's own
 * position.
 */
#include "engine/server/bodysource.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace kordata::server {
namespace {

constexpr std::size_t FILE_PIECE = 262144;

class FileBody final : public BodySource {
public:
    FileBody(int fd, std::uint64_t offset, std::uint64_t length)
        : m_fd(fd), m_offset(offset), m_left(length), m_size(length) {}
    ~FileBody() override { ::close(m_fd); }
    // The descriptor has one owner; a copy would close it a second time.
    FileBody(const FileBody&) = delete;
    FileBody& operator=(const FileBody&) = delete;

    std::uint64_t size() const override { return m_size; }
    std::size_t pieceBytes() override {
        return static_cast<std::size_t>(std::min<std::uint64_t>(FILE_PIECE, m_left));
    }
    bool next(char* out) override {
        // Taken once, since m_left falls as the loop reads: 300000 bytes go out as 262144, then
        // 37856.
        std::size_t n = pieceBytes();
        for (std::size_t done = 0; done < n;) {
            ssize_t r = ::pread(m_fd, out + done, n - done, static_cast<off_t>(m_offset));
            // An interrupted read moved nothing and is repeated; a short one only advances the
            // loop.
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return false; // the file shrank
            done += static_cast<std::size_t>(r);
            m_offset += static_cast<std::uint64_t>(r);
            m_left -= static_cast<std::uint64_t>(r);
        }
        return true;
    }

private:
    const int m_fd;
    std::uint64_t m_offset, m_left;
    const std::uint64_t m_size;
};

} // namespace

std::unique_ptr<BodySource> fileBody(int fd, std::uint64_t offset, std::uint64_t length) {
    return std::make_unique<FileBody>(fd, offset, length);
}

} // namespace kordata::server
