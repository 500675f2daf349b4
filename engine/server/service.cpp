#include "engine/server/service.h"

#include "engine/core.h"
#include "engine/deadline.h"
#include "engine/kordata.h"
#include "engine/wire.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace kordata::server {
namespace {

constexpr int BAD_REQUEST = 400;
// Slots are read from the core in batches of about this many bytes, so that a request for
// many large slots never needs one buffer of their whole size.
constexpr std::size_t BATCH_BYTES = 1u << 20;

Reply badRequest() {
    return Reply{BAD_REQUEST, "malformed request\n"};
}

Reply number(std::int64_t value) {
    return Reply{200, wire::encodeNumber(value)};
}

} // namespace

DataService::DataService(std::unique_ptr<LocalTransport> transport, ServiceOptions options)
    : m_transport(std::move(transport)), m_options(options),
      m_lastRescan(Clock::now().time_since_epoch().count()) {}

DataService::~DataService() {
    {
        std::lock_guard lock(m_rescanMutex);
        m_stopping = true;
    }
    m_rescanWake.notify_all();
    if (m_rescanThread.joinable())
        m_rescanThread.join();
}

DiscSummary DataService::discs() {
    return m_transport->core()->summary();
}

Reply DataService::catalogue() {
    ++m_requests;
    std::shared_ptr<EngineCore> core = m_transport->core();
    return Reply{200, wire::encodeCatalogue(core->catalogue(), core->summary())};
}

bool DataService::rescannedLately(Clock::time_point now) const {
    return now - Clock::time_point(Clock::duration(m_lastRescan.load())) < m_options.rescanInterval;
}

void DataService::rescan(std::function<void(Reply)> done) {
    ++m_requests;
    // Clients may ask as often as they like; the discs are looked for at most once per
    // interval, and a request meanwhile is answered by the last look. That is decided before
    // any lock, so that such requests never wait for a rescan.
    if (!m_rescanBusy && rescannedLately(Clock::now())) {
        done(number(0));
        return;
    }
    {
        std::lock_guard lock(m_rescanMutex);
        if (!m_stopping) {
            m_rescanWaiters.push_back(std::move(done));
            m_rescanBusy = true;
            if (!m_rescanThread.joinable())
                m_rescanThread = std::thread([this] { rescanLoop(); });
        }
    }
    m_rescanWake.notify_one();
}

void DataService::rescanLoop() {
    std::unique_lock lock(m_rescanMutex);
    for (;;) {
        m_rescanWake.wait(lock, [this] { return m_stopping || !m_rescanWaiters.empty(); });
        if (m_stopping)
            return; // the waiting requests' connections are closed by the server's end
        std::vector<std::function<void(Reply)>> waiters = std::move(m_rescanWaiters);
        m_rescanWaiters.clear();
        int rc = 0;
        bool run = !rescannedLately(Clock::now());
        lock.unlock();
        if (run) {
            rc = m_transport->rescan(); // the old disc set serves until this returns
            m_lastRescan = Clock::now().time_since_epoch().count();
        }
        for (auto& done : waiters)
            done(number(rc));
        lock.lock();
        m_rescanBusy = !m_rescanWaiters.empty();
    }
}

Reply DataService::count(std::string_view body) {
    ++m_requests;
    std::string encoding;
    if (!wire::decodeCountRequest(body, encoding))
        return badRequest();
    std::shared_ptr<const StepSpec> step = decodeStep(encoding);
    if (!step)
        return badRequest();
    WorkDeadline deadline(m_options.requestTime);
    return number(m_transport->core()->count(*step));
}

Reply DataService::position(std::string_view body) {
    ++m_requests;
    wire::PositionRequest request;
    if (!wire::decodePositionRequest(body, request))
        return badRequest();
    std::shared_ptr<const StepSpec> step = decodeStep(request.step);
    if (!step)
        return badRequest();
    WorkDeadline deadline(m_options.requestTime);
    std::shared_ptr<EngineCore> core = m_transport->core();
    EngineCore::Result r = core->evaluate(*step);
    wire::PositionReply reply;
    reply.position = core->positionIn(r, request.key);
    if (request.fetch && reply.position >= 0 && r.error == 0 &&
        reply.position < static_cast<std::int64_t>(r.set->count())) {
        // The record found, for the read that follows a seek.
        const TableInfo& table = *r.records;
        FieldRead block{static_cast<std::int32_t>(reply.position), table.id, table.recordSize};
        std::vector<std::uint8_t> out(static_cast<std::size_t>(table.recordSize));
        std::int32_t length = 0;
        if (core->readFrom(r, std::span(&block, 1), out.data(), &length) == 0) {
            reply.hasRecord = true;
            reply.fieldId = table.id;
            reply.blockSize = table.recordSize;
            reply.record = std::string(wire::trimZeros(out.data(), out.size()));
        }
    }
    return Reply{200, wire::encodePositionReply(reply)};
}

Reply DataService::read(std::string_view body) {
    ++m_requests;
    wire::ReadRequest request;
    if (!wire::decodeReadRequest(body, request))
        return badRequest();
    std::shared_ptr<const StepSpec> step = decodeStep(request.step);
    if (!step)
        return badRequest();
    WorkDeadline deadline(m_options.requestTime);
    std::shared_ptr<EngineCore> core = m_transport->core();
    EngineCore::Result r = core->evaluate(*step);
    if (r.error != 0)
        return Reply{200, wire::encodeReadFailure(r.error)};
    const TableInfo& table = *r.records;

    // Every slot is checked before any is read, as the core does, so that a batch read later
    // cannot turn an argument error into another.
    std::vector<FieldRead> clamped = request.reads;
    for (FieldRead& f : clamped) {
        if (static_cast<std::uint32_t>(f.recNo) >= r.set->count())
            return Reply{200, wire::encodeReadFailure(SA_ERR_ARGUMENT)};
        bool record = f.fieldId == table.id;
        if (!record && std::find(table.blobFields.begin(), table.blobFields.end(), f.fieldId) ==
                           table.blobFields.end())
            return Reply{200, wire::encodeReadFailure(SA_ERR_TABLE)};
        // A record's data are shorter than its table's record size: past it a slot is zeros.
        f.length = std::min(f.length, record ? table.recordSize : wire::MAX_BLOB_SLOT);
    }

    // What a request may make the server fill (the reply carries far less, zeros being left
    // out); beyond it the client asks in parts.
    std::size_t work = 0;
    for (const FieldRead& f : clamped)
        work += static_cast<std::size_t>(f.length);
    if (work > wire::MAX_READ_WORK)
        return Reply{200, wire::encodeReadFailure(SA_ERR_LIMIT)};

    std::size_t n = clamped.size();
    std::vector<std::int32_t> lengths(n);
    std::vector<std::uint32_t> sizes(n);
    std::string data;
    std::vector<std::uint8_t> buffer;
    std::size_t i = 0;
    while (i < n) {
        std::size_t j = i, bytes = 0;
        do {
            bytes += static_cast<std::size_t>(clamped[j].length);
            ++j;
        } while (j < n && bytes + static_cast<std::size_t>(clamped[j].length) <= BATCH_BYTES);
        buffer.assign(bytes, 0);
        int rc = core->readFrom(r, std::span(clamped).subspan(i, j - i), buffer.data(),
                                lengths.data() + i);
        if (rc < 0)
            return Reply{200, wire::encodeReadFailure(rc)};
        std::size_t offset = 0;
        for (std::size_t k = i; k < j; ++k) {
            std::string_view kept = wire::trimZeros(buffer.data() + offset,
                                                    static_cast<std::size_t>(clamped[k].length));
            offset += static_cast<std::size_t>(clamped[k].length);
            if (data.size() + kept.size() > wire::MAX_READ_DATA)
                return Reply{200, wire::encodeReadFailure(SA_ERR_LIMIT)};
            data.append(kept);
            sizes[k] = static_cast<std::uint32_t>(kept.size());
            // A record slot is as long as it was asked for (the zeros past the record too).
            if (clamped[k].fieldId == table.id)
                lengths[k] = request.reads[k].length;
        }
        i = j;
    }
    return Reply{200, wire::encodeReadReply(lengths, sizes, data)};
}

std::string DataService::health() {
    std::shared_ptr<EngineCore> core = m_transport->core();
    nlohmann::json j = {{"status", "ok"},
                        {"discs", core->summary().entries.size()},
                        {"tables", core->catalogue().size()},
                        {"requests", m_requests.load()}};
    return j.dump() + "\n";
}

} // namespace kordata::server
