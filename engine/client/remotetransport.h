// The transport of remote mode: the Transport calls sent to kordatad over HTTP/1.1 (TLS for
// protocol "https"), one request each, in the wire form of wire.h. Kept-alive connections are
// pooled, so several threads call at once; a connection that fails is dropped, and the next
// call connects anew. Every call ends within the timeouts (a lost server gives SA_ERR_CONNECT,
// never a hang). What the client can know without the server is answered here: the catalogue
// and disc set are fetched once per open (and again after a rescan), the count of a whole
// table comes from the catalogue, counts already asked are kept, and the record found by a
// position request comes back with it, so that a seek and the read of its record are one
// round trip. Thread-safe.
#pragma once

#include "engine/transport.h"

#include <chrono>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace kordata {

struct RemoteAddress {
    bool tls = false;
    std::string host;
    int port = 1017;
};

// The server of SA_OpenApplication's protocol, host and port: "ncacn_ip_tcp" (or empty, or
// "http") is plain HTTP, "https" is TLS; an empty host is this computer; an empty port 1017.
// 0, or SA_ERR_ARGUMENT for a protocol, host or port that cannot be used.
int parseRemoteAddress(const char* protocol, const char* host, const char* port,
                       RemoteAddress& out);

struct RemoteOptions {
    std::chrono::milliseconds connectTimeout{3000};
    std::chrono::milliseconds callTimeout{15000}; // reading or writing one request
    std::string caFile; // TLS: the certificates to trust; empty: the system's
    // TLS: the certificate (PEM) and key the client presents when the server asks for one.
    std::string clientCert, clientKey;
    std::size_t idleConnections = 8;
    bool keepCounts = true; // counts already asked are answered here

    // KORDATA_REMOTE_TIMEOUT_MS (the call timeout; the connect timeout is the smaller of it
    // and 3 s), KORDATA_CA_FILE, KORDATA_CLIENT_CERT and KORDATA_CLIENT_KEY, and
    // KORDATA_MEMO_BYTES=0 (nothing memoised: no counts kept either).
    static RemoteOptions fromEnvironment();
};

class HttpConnection;
class TlsContext;

class RemoteTransport : public Transport {
public:
    RemoteTransport(RemoteAddress address, RemoteOptions options);
    ~RemoteTransport() override;
    RemoteTransport(const RemoteTransport&) = delete;
    RemoteTransport& operator=(const RemoteTransport&) = delete;

    int catalogue(std::vector<TableInfo>& tables) override;
    int discs(DiscSummary& summary) override;
    int rescan() override;
    std::int64_t count(const StepSpec& step) override;
    std::int64_t position(const StepSpec& step, std::string_view key) override;
    int read(const StepSpec& step, std::span<const FieldRead> reads, std::uint8_t* out,
             std::int32_t* lengths) override;
    int findText(const TextQuery& query, std::vector<TextHit>& hits) override;

    // Requests sent so far (for the tests' round-trip counts).
    std::uint64_t requests() const;

private:
    struct Snapshot;
    struct Prefetched {
        std::string step; // normalised encoding
        std::int32_t recNo = 0;
        std::int32_t fieldId = 0;
        std::int32_t blockSize = 0;
        std::string record;
    };

    // Sends one request (POST when body is set, else GET); 0 with the reply body, or
    // SA_ERR_CONNECT / SA_ERR_REMOTE. An idempotent one (a read) is sent once more on a new
    // connection when a kept-alive one turns out closed before any byte of its reply came.
    int call(const char* path, const std::string* body, std::string& reply, bool idempotent = true);
    // A kept-alive connection when kept allows and one is idle (reused), else a new one.
    std::unique_ptr<HttpConnection> acquire(bool kept, bool& reused);
    void release(std::unique_ptr<HttpConnection> connection);

    std::shared_ptr<const Snapshot> snapshot();
    int fetchSnapshot(std::shared_ptr<const Snapshot>& out);
    // The count of step when it is known without asking; negative when it is not.
    std::int64_t knownCount(const StepSpec& step, const Snapshot& s) const;
    int readBatch(const std::string& step, std::span<const FieldRead> reads, std::uint8_t* out,
                  std::int32_t* lengths);
    bool takePrefetched(const std::string& step, const FieldRead& read, std::uint8_t* out,
                        std::int32_t* length);
    void forgetCaches();

    const RemoteAddress m_address;
    const RemoteOptions m_options;
    std::unique_ptr<TlsContext> m_tls; // for https

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<HttpConnection>> m_idle;
    std::shared_ptr<const Snapshot> m_snapshot;
    std::uint64_t m_requests = 0;

    // Counts by step encoding, least recently used dropped first.
    std::list<std::pair<std::string, std::int64_t>> m_countOrder;
    std::unordered_map<std::string, std::list<std::pair<std::string, std::int64_t>>::iterator>
        m_counts;
    std::list<Prefetched> m_prefetched; // newest first
};

} // namespace kordata
