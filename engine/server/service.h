// What kordatad answers, apart from HTTP: each request body of the wire form (wire.h) in, the
// reply body and its status out, over an engine core that serves the discs. The service holds
// no state per client: every request carries its step. Steps are evaluated under a time limit
// per request, memoised by the core (bounded LRU); a large read's data are read as the client
// takes them, from the core it was evaluated on. A rescan asked for by clients runs on a
// thread of its own, at most once per rescan interval, while requests are served by the discs
// before it. Thread-safe; the HTTP layer calls it from its workers.
#pragma once

#include "engine/localtransport.h"
#include "engine/server/bodysource.h"
#include "engine/transport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kordata::server {

struct ServiceOptions {
    std::chrono::milliseconds requestTime{10000}; // evaluation time of one request
    std::chrono::milliseconds rescanInterval{1000};
};

struct Reply {
    Reply() = default;
    Reply(int code, std::string bytes) : status(code), body(std::move(bytes)) {}

    int status = 200;
    std::string body;
    std::unique_ptr<BodySource> rest; // the rest of the body, made as it is sent (a large read)
    bool later = false;               // nothing now: a large reply when there was no memory for it
    // The same request on the same disc set gives this same reply: not an error, which may
    // come of the time limit or a read that failed.
    bool stable = false;
};

class DataService {
public:
    DataService(std::unique_ptr<LocalTransport> transport, ServiceOptions options);
    // Waits for a rescan under way.
    ~DataService();
    DataService(const DataService&) = delete;
    DataService& operator=(const DataService&) = delete;

    Reply catalogue();
    // Looks for the discs again. done gets the reply: at once on the calling thread when the
    // rescan interval has not passed since the last one ended (that one answers), else on the
    // rescan's thread once the new disc set serves. One rescan runs at a time; those asked for
    // while it runs wait for its end, then share the next (if the interval allows one).
    void rescan(std::function<void(Reply)> done);
    Reply count(std::string_view body);
    Reply position(std::string_view body);
    // A reply with more data than a little is sent as it is made: its lengths come first, its
    // data are read again, a piece at a time, as the client takes them. Unless mayBeLarge,
    // such a reply is not made now (Reply::later).
    Reply read(std::string_view body, bool mayBeLarge = true);
    // A full-text search (wire.h's text request), under the request's time limit.
    Reply findText(std::string_view body);
    // A small JSON object: status, discs, tables and the data requests answered so far.
    std::string health();

    DiscSummary discs();
    // The core that serves now (a rescan may replace it).
    std::shared_ptr<EngineCore> core();
    // Counts a data request (documents included).
    void counted() { ++m_requests; }
    const ServiceOptions& options() const { return m_options; }

private:
    using Clock = std::chrono::steady_clock;
    bool rescannedLately(Clock::time_point now) const;
    void rescanLoop();

    std::unique_ptr<LocalTransport> m_transport;
    const ServiceOptions m_options;
    std::atomic<std::uint64_t> m_requests{0};

    // The rescans. The mutex guards the waiting list and the thread, never a rescan itself.
    std::mutex m_rescanMutex;
    std::condition_variable m_rescanWake;
    std::vector<std::function<void(Reply)>> m_rescanWaiters;
    std::atomic<bool> m_rescanBusy{false}; // asked for or running
    std::atomic<Clock::rep> m_lastRescan;  // when the last one ended
    bool m_stopping = false;
    std::thread m_rescanThread; // made by the first rescan
};

} // namespace kordata::server
