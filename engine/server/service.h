// What kordatad answers, apart from HTTP: each request body of the wire form (wire.h) in, the
// reply body and its status out, over an engine core that serves the discs. The service holds
// no state per client: every request carries its step. Steps are evaluated under a time limit
// per request, memoised by the core (bounded LRU), and a rescan asked for by clients is done
// at most once per rescan interval. Thread-safe; the HTTP layer calls it from its workers.
#pragma once

#include "engine/localtransport.h"
#include "engine/transport.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace kordata::server {

struct ServiceOptions {
    std::chrono::milliseconds requestTime{10000}; // evaluation time of one request
    std::chrono::milliseconds rescanInterval{1000};
};

struct Reply {
    int status = 200;
    std::string body;
};

class DataService {
public:
    DataService(std::unique_ptr<LocalTransport> transport, ServiceOptions options);

    Reply catalogue();
    Reply rescan();
    Reply count(std::string_view body);
    Reply position(std::string_view body);
    Reply read(std::string_view body);
    // A small JSON object: status, discs, tables and the data requests answered so far.
    std::string health();

    DiscSummary discs();
    // Counts a data request (documents included).
    void counted() { ++m_requests; }

private:
    std::unique_ptr<LocalTransport> m_transport;
    const ServiceOptions m_options;
    std::mutex m_rescanMutex;
    std::chrono::steady_clock::time_point m_lastRescan;
    std::atomic<std::uint64_t> m_requests{0};
};

} // namespace kordata::server
