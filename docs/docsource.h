// Where the bytes of a document come from: a local file, or a document that kordatad serves
// under a remote name ":1:<disc>:<relative path>", read in blocks with Range requests and kept in
// a bounded cache of blocks. A source is read at offsets from any thread (calls are serialized
// inside). TSourceDevice shows a source to the PDF library as a QIODevice; the source must
// outlive the device. A lost server fails a read within the request's time bound, and further
// reads fail at once for a short while, so that a dead server never holds the viewer.
#pragma once

#include <QIODevice>

#include <chrono>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace httplib {
class Client;
}

namespace docs {

class TByteSource {
public:
    virtual ~TByteSource() = default;
    virtual std::int64_t Size() const = 0;
    // Reads up to n bytes at offset into buffer: the count read (short only at the end), -1 when
    // the bytes cannot be had.
    virtual std::int64_t ReadAt(std::int64_t offset, char* buffer, std::int64_t n) = 0;
    // Whether each read may cost a trip to a server.
    virtual bool Remote() const { return false; }
};

// A local file; none when it cannot be opened as a regular file.
std::unique_ptr<TByteSource> OpenLocalFile(const std::string& path);

// A server as the plug-in's settings name it: protocol "ncacn_ip_tcp", "http" or empty is plain
// HTTP, "https" is TLS; an empty host is this computer, an empty port 1017.
struct TServerAddress {
    bool tls = false;
    std::string host;
    int port = 1017;
};
// None for a protocol or port that cannot be used.
std::optional<TServerAddress> ParseServerAddress(std::string_view protocol, std::string_view host,
                                                 std::string_view port);
// [Remote Access] PROTOCOL, HOST and PORT of the plug-in's settings file.
std::optional<TServerAddress> ReadServerSettings(const std::string& iniPath);

struct TRemoteOptions {
    std::int64_t blockSize = 64 * 1024;
    std::int64_t cacheBytes = 16 * 1024 * 1024; // the blocks kept, least recently used go first
    std::int64_t maxRun = 16;                   // blocks fetched by one request at most
    std::chrono::milliseconds connectTimeout{2000};
    std::chrono::milliseconds requestTimeout{5000}; // a whole request, however the bytes come
    std::chrono::milliseconds failurePause{3000};   // reads fail at once this long after a failure
};

class TRemoteDocument : public TByteSource {
public:
    enum class Failure { None, Refused, Unreachable };

    // Opens name on server: the first block is read, which gives the size. None on failure,
    // with why: Refused (the server answered that it has no such document or will not serve
    // it) or Unreachable (no answer within the time bounds).
    static std::unique_ptr<TRemoteDocument> Open(const TServerAddress& server,
                                                 const std::string& name,
                                                 const TRemoteOptions& options, Failure* why);
    ~TRemoteDocument() override;
    TRemoteDocument(const TRemoteDocument&) = delete;
    TRemoteDocument& operator=(const TRemoteDocument&) = delete;

    std::int64_t Size() const override { return m_size; }
    std::int64_t ReadAt(std::int64_t offset, char* buffer, std::int64_t n) override;
    bool Remote() const override { return true; }

    // Requests made so far, and the bytes the cache holds now.
    int Requests() const;
    std::int64_t CachedBytes() const;

private:
    TRemoteDocument(const TServerAddress& server, std::string name, const TRemoteOptions& options);

    // Fetches blocks [first, first + count) into the cache; false on failure. REQUIRES: m_mutex.
    bool fetch(std::int64_t first, std::int64_t count, Failure* why);
    void keep(std::int64_t block, std::string bytes);
    const std::string* cached(std::int64_t block);

    std::unique_ptr<httplib::Client> m_client;
    std::string m_name;
    TRemoteOptions m_options;
    std::int64_t m_size = -1;

    mutable std::mutex m_mutex;
    std::map<std::int64_t, std::pair<std::string, std::list<std::int64_t>::iterator>> m_blocks;
    std::list<std::int64_t> m_recent; // most recently used first
    std::int64_t m_cachedBytes = 0;
    int m_requests = 0;
    std::chrono::steady_clock::time_point m_failedAt{};
    bool m_failed = false;
};

// A read-only, random-access device over a source (not owned).
class TSourceDevice : public QIODevice {
    Q_OBJECT
public:
    explicit TSourceDevice(TByteSource& source, QObject* parent = nullptr);
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_source.Size(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    TByteSource& m_source;
};

} // namespace docs
