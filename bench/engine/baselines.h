// The two baselines the engine's figures are set against, over the same data: the same
// queries written directly against SQLite (a plain schema built from the disc set), and the
// in-memory limit (sorted vectors, lower_bound and memcpy). Each returns what the engine
// call returns, so the work compared is the same.
#pragma once

#include "bench/engine/workload.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench {

constexpr int WINDOW = 200;

class SqliteBaseline {
public:
    explicit SqliteBaseline(const Workload& w);
    ~SqliteBaseline();

    // Opens the baseline database and runs one seek, as opening the engine does its first work.
    static bool openOnce(const Workload& w);
    std::int64_t seek(const std::string& key);
    int window(std::uint32_t first, std::uint8_t* out);
    int exactCount(const std::string& term);
    int wildcard(const std::string& pattern); // distinct target records of matching terms
    int intersection();

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

class MemoryBaseline {
public:
    explicit MemoryBaseline(const Workload& w);
    ~MemoryBaseline();

    std::int64_t seek(const std::string& key) const;
    int window(std::uint32_t first, std::uint8_t* out) const;
    int exactCount(const std::string& term) const;
    int wildcard(const std::string& pattern) const;
    int intersection() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace bench
