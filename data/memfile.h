// A read-only file over a buffer it owns: the bytes of a blob read from a record (a picture, a
// bulletin text), handed to code that reads files. Its size is fixed at construction; the
// reader fills Data() once and then reads it through the file operations.
#pragma once

#include "fw/readfile.h"

#include <cstdint>
#include <memory>

class tMemFile : public fw::TReadFile {
public:
    explicit tMemFile(std::int64_t size);

    unsigned char* Data() { return m_data.get(); }
    const unsigned char* Data() const { return m_data.get(); }

    std::int64_t Size() override { return m_size; }
    std::int64_t Position() override { return m_position; }
    std::int64_t Seek(std::int64_t offset, int origin) override;
    std::int64_t Read(void* buffer, std::int64_t n) override;

private:
    std::unique_ptr<unsigned char[]> m_data;
    std::int64_t m_size;
    std::int64_t m_position = 0;
};
