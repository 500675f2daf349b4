#include "engine/server/service.h"

#include "engine/core.h"
#include "engine/deadline.h"
#include "engine/kordata.h"
#include "engine/server/iobuffer.h"
#include "engine/wire.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

namespace kordata::server {
namespace {

constexpr int BAD_REQUEST = 400;
// Slots are read from the core in batches of about this many bytes, so that a request for
// many large slots never needs one buffer of their whole size.
constexpr std::size_t BATCH_BYTES = 1u << 20;
// A read reply's data up to this size are sent with it; more are read again as they are sent,
// in pieces of slots of about PIECE_BYTES.
constexpr std::size_t INLINE_DATA = 65536;
constexpr std::size_t PIECE_BYTES = 262144;

// The end of the batch of slots from `first` on: about `bytes` of them, at least one.
std::size_t batchEnd(std::span<const FieldRead> slots, std::size_t first, std::size_t bytes) {
    std::size_t end = first, sum = 0;
    do {
        sum += static_cast<std::size_t>(slots[end].length);
        ++end;
    } while (end < slots.size() && sum + static_cast<std::size_t>(slots[end].length) <= bytes);
    return end;
}

// The data of a read reply, read again from the core a piece at a time: the slots are those
// of the first reading, of immutable discs, so each gives the bytes it gave then (which is
// checked; a reply that would differ is cut short).
class ReadData final : public BodySource {
public:
    ReadData(std::shared_ptr<EngineCore> core, EngineCore::Result result,
             std::vector<FieldRead> slots, std::vector<std::uint32_t> sizes, std::uint64_t total,
             std::chrono::milliseconds time)
        : m_core(std::move(core)), m_result(std::move(result)), m_slots(std::move(slots)),
          m_sizes(std::move(sizes)), m_total(total), m_time(time) {}

    std::uint64_t size() const override { return m_total; }
    std::size_t heldBytes() const override {
        return sizeof *this + m_slots.size() * (sizeof(FieldRead) + sizeof(std::uint32_t));
    }
    std::size_t pieceBytes() override {
        if (m_next == m_slots.size())
            return 0;
        m_end = batchEnd(m_slots, m_next, PIECE_BYTES);
        std::size_t bytes = 0;
        for (std::size_t k = m_next; k < m_end; ++k)
            bytes += m_sizes[k];
        return bytes;
    }
    bool next(char* out) override {
        std::span<const FieldRead> batch = std::span(m_slots).subspan(m_next, m_end - m_next);
        std::size_t bytes = 0;
        for (const FieldRead& f : batch)
            bytes += static_cast<std::size_t>(f.length);
        ScratchBytes slots(bytes);
        std::vector<std::int32_t> lengths(batch.size());
        WorkDeadline deadline(m_time);
        if (m_core->readFrom(m_result, batch, slots.data(), lengths.data()) < 0)
            return false;
        std::size_t offset = 0;
        for (std::size_t k = 0; k < batch.size(); ++k) {
            std::string_view kept =
                wire::trimZeros(slots.data() + offset, static_cast<std::size_t>(batch[k].length));
            offset += static_cast<std::size_t>(batch[k].length);
            if (kept.size() != m_sizes[m_next + k])
                return false;
            std::memcpy(out, kept.data(), kept.size());
            out += kept.size();
        }
        m_next = m_end;
        return true;
    }

private:
    std::shared_ptr<EngineCore> m_core; // keeps the result's table and discs
    EngineCore::Result m_result;
    std::vector<FieldRead> m_slots;
    std::vector<std::uint32_t> m_sizes;
    const std::uint64_t m_total;
    const std::chrono::milliseconds m_time;
    std::size_t m_next = 0, m_end = 0;
};

Reply badRequest() {
    return Reply{BAD_REQUEST, "malformed request\n"};
}

Reply number(std::int64_t value) {
    return Reply{200, wire::encodeNumber(value)};
}

// A successful reply of the disc set alone (stable), as caches may keep it.
Reply stable(Reply reply) {
    reply.stable = true;
    return reply;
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

std::shared_ptr<EngineCore> DataService::core() {
    return m_transport->core();
}

Reply DataService::catalogue() {
    ++m_requests;
    std::shared_ptr<EngineCore> core = m_transport->core();
    return stable(Reply{200, wire::encodeCatalogue(core->catalogue(), core->summary())});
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
    std::int64_t n = m_transport->core()->count(*step);
    Reply answer = number(n);
    answer.stable = n >= 0;
    return answer;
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
    bool fetch = request.fetch && reply.position >= 0 && r.error == 0 &&
                 reply.position < static_cast<std::int64_t>(r.set->count());
    if (fetch) {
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
    Reply answer{200, wire::encodePositionReply(reply)};
    // Without the record it was to bring, the reply tells of a read that failed this time.
    answer.stable = reply.position >= 0 && reply.hasRecord == fetch;
    return answer;
}

Reply DataService::findText(std::string_view body) {
    ++m_requests;
    TextQuery query;
    if (!wire::decodeTextRequest(body, query))
        return badRequest();
    WorkDeadline deadline(m_options.requestTime);
    std::vector<TextHit> hits;
    int rc = m_transport->core()->findText(query, hits);
    return Reply{200, wire::encodeTextReply(rc, hits)};
}

Reply DataService::read(std::string_view body, bool mayBeLarge) {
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
    if (work > INLINE_DATA && !mayBeLarge) {
        --m_requests; // counted when it is answered
        Reply later;
        later.later = true;
        return later;
    }

    // Each slot's length and size; the data too while they are few.
    std::size_t n = clamped.size();
    std::vector<std::int32_t> lengths(n);
    std::vector<std::uint32_t> sizes(n);
    std::string data;
    std::size_t total = 0;
    for (std::size_t i = 0; i < n;) {
        std::size_t j = batchEnd(clamped, i, BATCH_BYTES), bytes = 0;
        for (std::size_t k = i; k < j; ++k)
            bytes += static_cast<std::size_t>(clamped[k].length);
        ScratchBytes buffer(bytes);
        int rc = core->readFrom(r, std::span(clamped).subspan(i, j - i), buffer.data(),
                                lengths.data() + i);
        if (rc < 0)
            return Reply{200, wire::encodeReadFailure(rc)};
        std::size_t offset = 0;
        for (std::size_t k = i; k < j; ++k) {
            std::string_view kept = wire::trimZeros(buffer.data() + offset,
                                                    static_cast<std::size_t>(clamped[k].length));
            offset += static_cast<std::size_t>(clamped[k].length);
            total += kept.size();
            if (total > wire::MAX_READ_DATA)
                return Reply{200, wire::encodeReadFailure(SA_ERR_LIMIT)};
            if (total <= INLINE_DATA)
                data.append(kept);
            sizes[k] = static_cast<std::uint32_t>(kept.size());
            // A record slot is as long as it was asked for (the zeros past the record too).
            if (clamped[k].fieldId == table.id)
                lengths[k] = request.reads[k].length;
        }
        i = j;
    }
    if (total <= INLINE_DATA)
        return stable(Reply{200, wire::encodeReadReply(lengths, sizes, data)});
    Reply reply{200, wire::encodeReadReply(lengths, sizes, {})};
    reply.stable = true;
    reply.rest = std::make_unique<ReadData>(std::move(core), std::move(r), std::move(clamped),
                                            std::move(sizes), total, m_options.requestTime);
    return reply;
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
