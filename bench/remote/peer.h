// The peer a user might pick instead of kordatad: PostgreSQL, started by the benchmark on a
// directory of its own and a loopback port, holding the same parts master (position, folded
// key, record block) loaded from the engine benchmark's SQLite baseline, and answering the
// same key seek and 200-row window. Run as the postgres user when the benchmark runs as root.
#pragma once

#include "bench/engine/workload.h"

#include <memory>
#include <string>

namespace bench {

class PostgresPeer {
public:
    // Starts the server (making and loading its cluster under cache once); none with a
    // message when PostgreSQL cannot be had here.
    static std::unique_ptr<PostgresPeer> start(const Workload& w, const std::string& cache,
                                               int cores, std::string& why);
    ~PostgresPeer();

    // A connection of its own, for one client thread.
    class Client {
    public:
        explicit Client(const PostgresPeer& peer);
        ~Client();
        bool ok() const;
        std::int64_t seek(const std::string& key);
        int window(std::uint32_t first, std::uint8_t* out, int recordSize);

    private:
        struct Impl;
        std::unique_ptr<Impl> m;
    };

    const std::string& conninfo() const { return m_conninfo; }

private:
    PostgresPeer() = default;
    std::string m_dataDir, m_socketDir, m_conninfo, m_runAs;
    std::string m_bin;
    bool m_running = false;
};

} // namespace bench
