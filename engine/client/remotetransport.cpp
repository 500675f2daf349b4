/*
 * Turns each query into one HTTP request and decodes the reply, or answers from memory where an
 * earlier reply holds the result. Requests pass through call(), which takes an idle connection or
 * opens one, and offers it back to the pool after a complete reply. The catalogue snapshot is
 * fetched on first need and shared as an unchanging object, so a caller may go on using one that a
 * rescan has dropped. One mutex guards the pool and the caches and is not held during a request,
 * so two threads may ask for the same thing at once and both store it.
 */
#include "engine/client/remotetransport.h"

#include "engine/client/httpconnection.h"

#include "engine/keyorder.h"
#include "engine/kordata.h"
#include "engine/wire.h"
#include "plat/util.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace kordata {
namespace {

constexpr int DEFAULT_PORT = 1017;
constexpr std::size_t COUNT_CACHE = 256;
constexpr std::size_t PREFETCH_KEPT = 16;
constexpr std::size_t MAX_HOST = 255;

// The whole text must be the number: "80x" leaves p short of the end and is refused, and so are
// empty text, a leading space or plus sign, and a value too large for long long.
bool numberText(const char* text, long long& out) {
    std::size_t n = std::strlen(text);
    auto [p, ec] = std::from_chars(text, text + n, out);
    return ec == std::errc() && p == text + n;
}

} // namespace

// Not changed once it is published in m_snapshot, so readers need no lock. byName holds places in
// tables, which must therefore keep its order after the names are entered.
struct RemoteTransport::Snapshot {
    std::vector<TableInfo> tables;
    DiscSummary discs;
    std::map<std::string, std::size_t> byName; // folded

    const TableInfo* find(std::string_view name) const {
        auto it = byName.find(foldKey(name));
        return it == byName.end() ? nullptr : &tables[it->second];
    }
};

// Null pointers count as empty text. The fields of out are set one after the other as each part
// passes, so after SA_ERR_ARGUMENT some of them may already be changed.
int parseRemoteAddress(const char* protocol, const char* host, const char* port,
                       RemoteAddress& out) {
    std::string p = protocol != nullptr ? std::string(protocol, ::strnlen(protocol, 64)) : "";
    if (p.empty() || plat::equalsNoCase(p, "ncacn_ip_tcp") || plat::equalsNoCase(p, "http"))
        out.tls = false;
    else if (plat::equalsNoCase(p, "https"))
        out.tls = true;
    else
        return SA_ERR_ARGUMENT;

    // One character more than the limit is read, so that an overlong host shows: 300 characters
    // give a string of 256, which is refused instead of being cut to another name.
    std::string h = host != nullptr ? std::string(host, ::strnlen(host, MAX_HOST + 1)) : "";
    if (h.size() > MAX_HOST)
        return SA_ERR_ARGUMENT;
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']')
        h = h.substr(1, h.size() - 2); // an IPv6 literal as URLs write it
    // Blanks, control characters and the characters that would end or split the host part of a URL
    // are refused. Without the unsigned cast, bytes from 0x80 on would be negative where char is
    // signed, and refused as well.
    for (char c : h)
        if (static_cast<unsigned char>(c) <= ' ' || c == '/' || c == '?' || c == '#' || c == '@')
            return SA_ERR_ARGUMENT;
    out.host = h.empty() ? "127.0.0.1" : h;

    std::string n = port != nullptr ? std::string(port, ::strnlen(port, 16)) : "";
    if (n.empty()) {
        out.port = DEFAULT_PORT;
    } else {
        long long value = 0;
        if (!numberText(n.c_str(), value) || value < 1 || value > 65535)
            return SA_ERR_ARGUMENT;
        out.port = static_cast<int>(value);
    }
    return 0;
}

RemoteOptions RemoteOptions::fromEnvironment() {
    RemoteOptions o;
    if (const char* text = std::getenv("KORDATA_REMOTE_TIMEOUT_MS")) {
        long long ms = 0;
        // A value that is no number or lies outside 1 to 600000 leaves both defaults. With 1000
        // both timeouts become 1000 ms; with 60000 the connect timeout stays at 3000 ms.
        if (numberText(text, ms) && ms > 0 && ms <= 600000) {
            o.callTimeout = std::chrono::milliseconds(ms);
            o.connectTimeout = std::min(o.connectTimeout, o.callTimeout);
        }
    }
    if (const char* ca = std::getenv("KORDATA_CA_FILE"))
        o.caFile = ca;
    if (const char* cert = std::getenv("KORDATA_CLIENT_CERT"))
        o.clientCert = cert;
    if (const char* key = std::getenv("KORDATA_CLIENT_KEY"))
        o.clientKey = key;
    if (const char* memo = std::getenv("KORDATA_MEMO_BYTES"))
        o.keepCounts = std::strcmp(memo, "0") != 0;
    return o;
}

RemoteTransport::RemoteTransport(RemoteAddress address, RemoteOptions options)
    : m_address(std::move(address)), m_options(std::move(options)) {
    // The certificates are loaded once and shared by the connections. For plain HTTP m_tls stays
    // null, which tells open() to make no TLS handshake.
    if (m_address.tls)
        m_tls = std::make_unique<TlsContext>(m_options.caFile, m_options.clientCert,
                                             m_options.clientKey);
}

RemoteTransport::~RemoteTransport() = default;

std::uint64_t RemoteTransport::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

// The request is counted before a connection is there, so a failed connect and the second try of
// call() count too. The idle connection taken is the one put back last.
std::unique_ptr<HttpConnection> RemoteTransport::acquire(bool kept, bool& reused) {
    {
        std::lock_guard lock(m_mutex);
        ++m_requests;
        if (kept && !m_idle.empty()) {
            std::unique_ptr<HttpConnection> c = std::move(m_idle.back());
            m_idle.pop_back();
            reused = true;
            return c;
        }
    }
    reused = false;
    // Connecting may take as long as its timeouts allow, so it happens after the lock is gone and
    // other threads can use the pool meanwhile.
    return HttpConnection::open(m_address.host, m_address.port, m_tls.get(),
                                m_options.connectTimeout, m_options.callTimeout);
}

// A connection that may not be used again, or that finds the pool full, is dropped with the
// parameter.
void RemoteTransport::release(std::unique_ptr<HttpConnection> connection) {
    if (!connection->reusable())
        return;
    std::lock_guard lock(m_mutex);
    if (m_idle.size() < m_options.idleConnections)
        m_idle.push_back(std::move(connection));
}

int RemoteTransport::call(const char* path, const std::string* body, std::string& reply,
                          bool idempotent) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool reused = false;
        // The second try is on a new connection: the other kept ones may be as dead as the
        // first (a server that was restarted closed them all).
        std::unique_ptr<HttpConnection> c = acquire(attempt == 0, reused);
        if (!c)
            return SA_ERR_CONNECT;
        int status = 0;
        // Each attempt gets the full call timeout, counted from when its connection is ready: time
        // spent connecting comes on top of it.
        auto deadline = HttpConnection::Clock::now() + m_options.callTimeout;
        HttpConnection::Outcome outcome = c->exchange(path, body, deadline, status, reply);
        if (outcome == HttpConnection::Outcome::OK) {
            release(std::move(c));
            return status == 200 ? 0 : SA_ERR_REMOTE;
        }
        // A kept-alive connection the server closed meanwhile (a replica restarted) fails at
        // once, before any reply: a read is tried once more on a new connection, where a
        // request that changes something may have been acted on and is not. Anything else,
        // a reply cut short included, is the server's failure or silence.
        if (outcome == HttpConnection::Outcome::BAD_REPLY)
            return SA_ERR_REMOTE;
        // The second attempt never has a reused connection, so it always ends here if it was
        // closed as well.
        if (!reused || !idempotent || outcome != HttpConnection::Outcome::CLOSED)
            break;
    }
    return SA_ERR_CONNECT;
}

int RemoteTransport::fetchSnapshot(std::shared_ptr<const Snapshot>& out) {
    std::string reply;
    int rc = call(wire::PATH_CATALOGUE, nullptr, reply);
    if (rc < 0)
        return rc;
    auto s = std::make_shared<Snapshot>();
    if (!wire::decodeCatalogue(reply, s->tables, s->discs))
        return SA_ERR_REMOTE;
    // When two names fold to the same key, emplace keeps the first one.
    for (std::size_t i = 0; i < s->tables.size(); ++i)
        s->byName.emplace(foldKey(s->tables[i].name), i);
    // The snapshot is published only after the whole reply was decoded, so a bad reply leaves the
    // previous one in place.
    std::lock_guard lock(m_mutex);
    m_snapshot = s;
    out = std::move(s);
    return 0;
}

std::shared_ptr<const RemoteTransport::Snapshot> RemoteTransport::snapshot() {
    {
        std::lock_guard lock(m_mutex);
        if (m_snapshot)
            return m_snapshot;
    }
    std::shared_ptr<const Snapshot> s;
    fetchSnapshot(s);
    return s;
}

int RemoteTransport::catalogue(std::vector<TableInfo>& tables) {
    std::shared_ptr<const Snapshot> s;
    {
        std::lock_guard lock(m_mutex);
        // The snapshot is looked up here and not through snapshot(), which drops the error code:
        // this call can then return the exact reason of a failed fetch.
        s = m_snapshot;
    }
    if (!s) {
        int rc = fetchSnapshot(s);
        if (rc < 0)
            return rc;
    }
    tables = s->tables;
    return 0;
}

int RemoteTransport::discs(DiscSummary& summary) {
    std::shared_ptr<const Snapshot> s = snapshot();
    if (!s)
        return SA_ERR_CONNECT;
    summary = s->discs;
    return 0;
}

// Takes the mutex itself, so the caller must not hold it. m_counts holds iterators into
// m_countOrder, so the two are cleared under one lock.
void RemoteTransport::forgetCaches() {
    std::lock_guard lock(m_mutex);
    m_snapshot.reset();
    m_counts.clear();
    m_countOrder.clear();
    m_prefetched.clear();
}

int RemoteTransport::rescan() {
    std::string body, reply;
    // The body is empty but not null, which makes this a POST. The false keeps call() from sending
    // it twice, as a rescan changes the server's state.
    int rc = call(wire::PATH_RESCAN, &body, reply, false);
    if (rc < 0)
        return rc;
    std::int64_t result = 0;
    if (!wire::decodeNumber(reply, result))
        return SA_ERR_REMOTE;
    // Whatever was known of the old disc set is asked again.
    forgetCaches();
    // A negative result is the server's error and is passed on, but the caches are gone by then in
    // that case too.
    return result < 0 ? static_cast<int>(result) : 0;
}

std::int64_t RemoteTransport::knownCount(const StepSpec& step, const Snapshot& s) const {
    // A filter, a key selection or an AND needs the server. Otherwise a table of 500 records gives
    // 500 for ALL and 0 for NONE, where 0 is an answer and only -1 means unknown.
    if (step.filter ||
        (step.selection != StepSpec::Selection::ALL && step.selection != StepSpec::Selection::NONE))
        return -1;
    const TableInfo* t = s.find(step.table);
    if (t == nullptr)
        return -1;
    // A new step on a table selects all of it; one on an index, or a cleared one, nothing.
    if (step.selection == StepSpec::Selection::ALL && !t->isIndex)
        return t->records;
    return 0;
}

int RemoteTransport::findText(const TextQuery& query, std::vector<TextHit>& hits) {
    hits.clear();
    std::string body = wire::encodeTextRequest(query), reply;
    int rc = call(wire::PATH_TEXT, &body, reply);
    if (rc < 0)
        return rc;
    std::int32_t result = 0;
    if (!wire::decodeTextReply(reply, query.maxHits, result, hits))
        return SA_ERR_REMOTE;
    return result;
}

std::int64_t RemoteTransport::count(const StepSpec& step) {
    std::shared_ptr<const Snapshot> s = snapshot();
    if (!s)
        return SA_ERR_CONNECT;
    std::int64_t known = knownCount(step, *s);
    if (known >= 0)
        return known;
    std::string encoding = encodeStep(step);
    {
        std::lock_guard lock(m_mutex);
        auto it = m_counts.find(encoding);
        if (it != m_counts.end()) {
            // Splicing moves the entry to the front without copying it, and the iterator kept in
            // the map stays valid.
            m_countOrder.splice(m_countOrder.begin(), m_countOrder, it->second);
            return it->second->second;
        }
    }
    std::string body, reply;
    wire::Writer(body).text(encoding);
    int rc = call(wire::PATH_COUNT, &body, reply);
    if (rc < 0)
        return rc;
    std::int64_t n = 0;
    if (!wire::decodeNumber(reply, n))
        return SA_ERR_REMOTE;
    // Errors are not kept, so the next call asks again. Another thread may have stored this count
    // during the request; a second list entry for it would later, when dropped, erase the map
    // entry that belongs to the first.
    if (n >= 0 && m_options.keepCounts) {
        std::lock_guard lock(m_mutex);
        if (m_counts.count(encoding) == 0) {
            m_countOrder.emplace_front(encoding, n);
            m_counts.emplace(std::move(encoding), m_countOrder.begin());
            if (m_countOrder.size() > COUNT_CACHE) {
                m_counts.erase(m_countOrder.back().first);
                m_countOrder.pop_back();
            }
        }
    }
    return n;
}

namespace {

// A step over the whole of a table limited by a filter selects, and numbers, exactly what the
// filter does (cursors make such steps for position look-ups): both name one selection.
const StepSpec& selectionOf(const StepSpec& step,
                            const std::function<const TableInfo*(std::string_view)>& find) {
    // Goes down through filters as long as the step is a whole table, so a table filtered by a key
    // selection gives that key selection. An index stops the walk, since ALL on an index selects
    // nothing. The result refers into step and must not outlive it.
    const StepSpec* s = &step;
    while (s->selection == StepSpec::Selection::ALL && s->filter) {
        const TableInfo* t = find(s->table);
        if (t == nullptr || t->isIndex)
            break;
        s = s->filter.get();
    }
    return *s;
}

} // namespace

std::int64_t RemoteTransport::position(const StepSpec& step, std::string_view key) {
    std::shared_ptr<const Snapshot> s = snapshot();
    if (!s)
        return SA_ERR_CONNECT;
    wire::PositionRequest request;
    request.step = encodeStep(step);
    request.key = std::string(key);
    request.fetch = true;
    std::string body = wire::encodePositionRequest(request), reply;
    int rc = call(wire::PATH_POSITION, &body, reply);
    if (rc < 0)
        return rc;
    wire::PositionReply answer;
    if (!wire::decodePositionReply(reply, answer))
        return SA_ERR_REMOTE;
    // Only a position that fits the 32-bit recNo of a later read is worth keeping. It is filed
    // under the reduced selection, so a read finds it whether it names the filtered table or the
    // filter itself.
    if (answer.hasRecord && answer.position >= 0 && answer.position <= 0x7FFFFFFF) {
        auto find = [&s](std::string_view name) { return s->find(name); };
        Prefetched p;
        p.step = encodeStep(selectionOf(step, find));
        p.recNo = static_cast<std::int32_t>(answer.position);
        p.fieldId = answer.fieldId;
        p.blockSize = answer.blockSize;
        p.record = std::move(answer.record);
        std::lock_guard lock(m_mutex);
        m_prefetched.push_front(std::move(p));
        if (m_prefetched.size() > PREFETCH_KEPT)
            m_prefetched.pop_back();
    }
    return answer.position;
}

bool RemoteTransport::takePrefetched(const std::string& step, const FieldRead& read,
                                     std::uint8_t* out, std::int32_t* length) {
    std::lock_guard lock(m_mutex);
    for (auto it = m_prefetched.begin(); it != m_prefetched.end(); ++it) {
        if (it->recNo != read.recNo || it->fieldId != read.fieldId || it->step != step)
            continue;
        // The block is recordSize bytes; a longer slot is zeros past it, a shorter one cut.
        if (read.length > it->blockSize)
            return false;
        // With 80 bytes held of a block of 100 and a read of 90, 80 bytes are copied, 10 are
        // zeroed and the length is given as 90.
        std::size_t n = std::min(it->record.size(), static_cast<std::size_t>(read.length));
        std::memcpy(out, it->record.data(), n);
        std::memset(out + n, 0, static_cast<std::size_t>(read.length) - n);
        *length = read.length;
        // A kept record serves one read; a repeat of that read goes to the server.
        m_prefetched.erase(it);
        return true;
    }
    return false;
}

int RemoteTransport::readBatch(const std::string& step, std::span<const FieldRead> reads,
                               std::uint8_t* out, std::int32_t* lengths) {
    std::string body = wire::encodeReadRequest(step, reads), reply;
    int rc = call(wire::PATH_READ, &body, reply);
    if (rc < 0)
        return rc;
    wire::ReadReply answer;
    if (!wire::decodeReadReply(reply, reads, answer))
        return SA_ERR_REMOTE;
    // The halving ends at a single read, whose SA_ERR_LIMIT goes to the caller. Five reads become
    // two and three, and the second group writes behind the summed lengths of the first two. If it
    // fails, the first group's data is already in out.
    if (answer.result == SA_ERR_LIMIT && reads.size() > 1) {
        // More data than one reply may carry: each half on its own.
        std::size_t half = reads.size() / 2;
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < half; ++i)
            bytes += static_cast<std::size_t>(reads[i].length);
        rc = readBatch(step, reads.first(half), out, lengths);
        if (rc < 0)
            return rc;
        return readBatch(step, reads.subspan(half), out + bytes, lengths + half);
    }
    if (answer.result != 0)
        return answer.result;
    std::size_t offset = 0;
    // The slots lie back to back and are as long as was asked, not as long as the data: reads of
    // 100 and 20 bytes start at 0 and 100 even when the first brings only 60.
    for (std::size_t i = 0; i < reads.size(); ++i) {
        std::size_t slot = static_cast<std::size_t>(reads[i].length);
        std::string_view data = answer.data[i];
        std::memcpy(out + offset, data.data(), data.size());
        std::memset(out + offset + data.size(), 0, slot - data.size());
        lengths[i] = answer.lengths[i];
        offset += slot;
    }
    return 0;
}

int RemoteTransport::read(const StepSpec& step, std::span<const FieldRead> reads, std::uint8_t* out,
                          std::int32_t* lengths) {
    if (reads.empty())
        return 0;
    if (reads.size() > wire::MAX_READS)
        return SA_ERR_LIMIT;
    std::string encoding = encodeStep(step);
    if (reads.size() == 1) {
        // Only a single read looks among the records that came with a position. Without a snapshot
        // the read is not refused but simply goes to the server.
        std::shared_ptr<const Snapshot> s = snapshot();
        if (s) {
            auto find = [&s](std::string_view name) { return s->find(name); };
            const StepSpec& selection = selectionOf(step, find);
            // Equal addresses mean selectionOf stayed at step itself, whose encoding is already
            // there.
            std::string key = &selection == &step ? encoding : encodeStep(selection);
            if (takePrefetched(key, reads[0], out, lengths))
                return 0;
        }
    }
    return readBatch(encoding, reads, out, lengths);
}

} // namespace kordata
