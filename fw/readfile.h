// The read-file base: a read-only file with a size, a position, seeking and reading. Pictures
// and texts reach the code that reads files through it, whether they come from a file on disc
// (this class) or from a record of the data set (the memory file of the data layer, which
// overrides the four operations). One object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace fw {

class TReadFile {
public:
    // Seek origins.
    enum Origin : int { FROM_START = 0, FROM_CURRENT = 1, FROM_END = 2 };

    // No file: Size() is 0 and Read() reads nothing until Open succeeds.
    TReadFile() = default;
    // Opens path for reading; IsOpen() tells whether that worked.
    explicit TReadFile(const std::string& path);
    virtual ~TReadFile();
    TReadFile(const TReadFile&) = delete;
    TReadFile& operator=(const TReadFile&) = delete;

    // Closes any file first. False when the file cannot be opened (then no file is open).
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }

    virtual std::int64_t Size();
    virtual std::int64_t Position();
    // Moves to offset from origin; the new position is clamped to 0 ... Size() and returned.
    virtual std::int64_t Seek(std::int64_t offset, int origin);
    // Reads at most n bytes at the position and advances; returns the bytes read.
    virtual std::int64_t Read(void* buffer, std::int64_t n);

protected:
    // The clamped position for a seek in a file of size bytes at position now.
    static std::int64_t SeekTarget(std::int64_t now, std::int64_t size, std::int64_t offset,
                                   int origin);

private:
    std::FILE* m_file = nullptr;
    std::int64_t m_size = 0;
    std::int64_t m_position = 0;
};

} // namespace fw
