/*
 * Supplies document bytes by offset, from a local file or from a server through HTTP range
 * requests. For a remote document, Open fetches the first block, which also tells the total size.
 * ReadAt then fetches missing blocks in runs and copies from a block cache that drops the least
 * recently used blocks once it exceeds its byte budget. fetch, keep and cached work on that shared
 * cache without locking, so their callers must hold m_mutex. TSourceDevice presents a byte source
 * as a QIODevice.
 */
#include "docs/docsource.h"

#include "plat/profile.h"

#include <httplib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace docs {
namespace {

// Owns the descriptor and closes it on destruction; copying is deleted because two owners would
// close it twice. The size is the one found at opening.
class TLocalFile : public TByteSource {
public:
    TLocalFile(int fd, std::int64_t size) : m_fd(fd), m_size(size) {}
    ~TLocalFile() override { ::close(m_fd); }
    TLocalFile(const TLocalFile&) = delete;
    TLocalFile& operator=(const TLocalFile&) = delete;

    std::int64_t Size() const override { return m_size; }
    std::int64_t ReadAt(std::int64_t offset, char* buffer, std::int64_t n) override {
        if (offset < 0 || n < 0)
            return -1;
        std::int64_t done = 0;
        // pread may deliver less than asked, so it is repeated until n bytes are there or the file
        // ends. It takes an explicit offset and leaves the descriptor's own position alone. An
        // error after some bytes still returns -1.
        while (done < n) {
            ssize_t got = ::pread(m_fd, buffer + done, static_cast<std::size_t>(n - done),
                                  static_cast<off_t>(offset + done));
            if (got < 0)
                return -1;
            if (got == 0)
                break;
            done += got;
        }
        return done;
    }

private:
    int m_fd;
    std::int64_t m_size;
};

// "bytes a-b/size" of a Content-Range field: the size, or -1.
std::int64_t totalOfContentRange(const std::string& field) {
    const std::size_t slash = field.rfind('/');
    if (slash == std::string::npos || slash + 1 >= field.size())
        return -1;
    char* end = nullptr;
    const long long total = std::strtoll(field.c_str() + slash + 1, &end, 10);
    return (*end == '\0' && total >= 0) ? total : -1;
}

} // namespace

std::unique_ptr<TByteSource> OpenLocalFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    // A directory can also be opened for reading, so the type is checked. No TLocalFile owns the
    // descriptor yet, hence the explicit close.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<TLocalFile>(fd, static_cast<std::int64_t>(st.st_size));
}

// An empty protocol, "http" and "ncacn_ip_tcp" all mean plain HTTP; other names except "https" are
// refused. An empty host means this machine, and an empty port keeps the default of
// TServerAddress.
std::optional<TServerAddress> ParseServerAddress(std::string_view protocol, std::string_view host,
                                                 std::string_view port) {
    TServerAddress address;
    if (protocol == "https")
        address.tls = true;
    else if (!protocol.empty() && protocol != "ncacn_ip_tcp" && protocol != "http")
        return std::nullopt;
    address.host = host.empty() ? "127.0.0.1" : std::string(host);
    if (!port.empty()) {
        int value = 0;
        for (char c : port) {
            // Testing value before the multiplication keeps it at 655359 or less, so int cannot
            // overflow. "70000" passes the loop and fails the range check after it.
            if (c < '0' || c > '9' || value > 65535)
                return std::nullopt;
            value = value * 10 + (c - '0');
        }
        if (value < 1 || value > 65535)
            return std::nullopt;
        address.port = value;
    }
    return address;
}

std::optional<TServerAddress> ReadServerSettings(const std::string& iniPath) {
    plat::ProfileFile ini(iniPath);
    return ParseServerAddress(ini.readString("Remote Access", "PROTOCOL"),
                              ini.readString("Remote Access", "HOST"),
                              ini.readString("Remote Access", "PORT"));
}

TRemoteDocument::TRemoteDocument(const TServerAddress& server, std::string name,
                                 const TRemoteOptions& options)
    : m_name(std::move(name)), m_options(options) {
    const std::string origin = std::string(server.tls ? "https://" : "http://") + server.host +
                               ":" + std::to_string(server.port);
    // The workshop's certificate, as the engine presents it, where the server asks for one.
    const char* cert = server.tls ? std::getenv("KORDATA_CLIENT_CERT") : nullptr;
    const char* key = server.tls ? std::getenv("KORDATA_CLIENT_KEY") : nullptr;
    // The client certificate is used only when both the certificate and its key are named.
    m_client = cert != nullptr && key != nullptr
                   ? std::make_unique<httplib::Client>(origin, cert, key)
                   : std::make_unique<httplib::Client>(origin);
    m_client->set_keep_alive(true);
    m_client->set_connection_timeout(m_options.connectTimeout);
    m_client->set_read_timeout(m_options.requestTimeout);
    m_client->set_write_timeout(m_options.requestTimeout);
    if (server.tls) {
        m_client->enable_server_certificate_verification(true);
        if (const char* ca = std::getenv("KORDATA_CA_FILE"))
            m_client->set_ca_cert_path(ca);
    }
}

TRemoteDocument::~TRemoteDocument() = default;

std::unique_ptr<TRemoteDocument> TRemoteDocument::Open(const TServerAddress& server,
                                                       const std::string& name,
                                                       const TRemoteOptions& options,
                                                       Failure* why) {
    std::unique_ptr<TRemoteDocument> doc(new TRemoteDocument(server, name, options));
    // fetch needs the lock held. Declared after doc, the lock is released before a failed
    // document, and the mutex in it, is destroyed.
    std::lock_guard lock(doc->m_mutex);
    Failure failure = Failure::None;
    if (!doc->fetch(0, 1, &failure)) {
        if (why != nullptr)
            *why = failure;
        return nullptr;
    }
    return doc;
}

bool TRemoteDocument::fetch(std::int64_t first, std::int64_t count, Failure* why) {
    const auto now = std::chrono::steady_clock::now();
    // After a failed connection, calls within failurePause fail at once without a request, so a
    // run of reads does not wait for a timeout each time.
    if (m_failed && now - m_failedAt < m_options.failurePause) {
        if (why != nullptr)
            *why = Failure::Unreachable;
        return false;
    }
    const std::int64_t block = m_options.blockSize;
    const std::int64_t from = first * block;
    // Range ends are inclusive. With blocks of 1000 bytes, first 2 and count 2 ask for 2000-3999;
    // a known size of 3500 lowers the end to 3499.
    std::int64_t to = (first + count) * block - 1;
    if (m_size >= 0)
        to = std::min(to, m_size - 1);
    const std::string path = "/v1/document?name=" + httplib::detail::encode_query_param(m_name);
    httplib::Headers headers = {
        {"Range", "bytes=" + std::to_string(from) + "-" + std::to_string(to)}};
    // The read timeout limits each wait for data, whereas this deadline limits the whole transfer:
    // the callback returns false once it has passed, which cancels the request.
    const auto deadline = now + m_options.requestTimeout;
    ++m_requests;
    httplib::Result result = m_client->Get(path, headers, [deadline](std::uint64_t, std::uint64_t) {
        return std::chrono::steady_clock::now() < deadline;
    });
    if (!result) {
        m_failed = true;
        m_failedAt = std::chrono::steady_clock::now();
        if (why != nullptr)
            *why = Failure::Unreachable;
        return false;
    }
    // Any HTTP answer ends the pause, even one that is refused below; only a missing answer starts
    // it.
    m_failed = false;
    std::string& body = result->body;
    std::int64_t total = -1;
    std::int64_t at = from;
    if (result->status == 206) {
        total = totalOfContentRange(result->get_header_value("Content-Range"));
    } else if (result->status == 200) {
        // A server that ignores ranges sends the whole file: taken when the cache can hold it.
        total = static_cast<std::int64_t>(body.size());
        if (total > m_options.cacheBytes)
            total = -1;
        at = 0;
    }
    // A total that differs from the known size means the document has changed on the server.
    // Refusing it keeps blocks of two different contents out of one cache.
    if (total < 0 || (m_size >= 0 && total != m_size)) {
        if (why != nullptr)
            *why = Failure::Refused;
        return false;
    }
    m_size = total;
    // The body is cut into blocks, the last of which may be short: 1500 bytes from offset 2000
    // become block 2 with 1000 bytes and block 3 with 500.
    for (std::int64_t offset = 0; offset < static_cast<std::int64_t>(body.size());
         offset += block) {
        const std::int64_t index = (at + offset) / block;
        const std::int64_t length =
            std::min<std::int64_t>(block, static_cast<std::int64_t>(body.size()) - offset);
        keep(index,
             body.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)));
    }
    return true;
}

// Each map entry holds its bytes and its iterator in m_recent, so a block is found in the list
// without a search. An existing copy is removed first, or its bytes would be counted twice.
void TRemoteDocument::keep(std::int64_t block, std::string bytes) {
    auto it = m_blocks.find(block);
    if (it != m_blocks.end()) {
        m_cachedBytes -= static_cast<std::int64_t>(it->second.first.size());
        m_recent.erase(it->second.second);
        m_blocks.erase(it);
    }
    m_cachedBytes += static_cast<std::int64_t>(bytes.size());
    m_recent.push_front(block);
    m_blocks.emplace(block, std::make_pair(std::move(bytes), m_recent.begin()));
    // The block just kept stays even when it alone is over the budget.
    while (m_cachedBytes > m_options.cacheBytes && m_recent.size() > 1) {
        const std::int64_t oldest = m_recent.back();
        auto old = m_blocks.find(oldest);
        m_cachedBytes -= static_cast<std::int64_t>(old->second.first.size());
        m_blocks.erase(old);
        m_recent.pop_back();
    }
}

// Marks the block as most recently used. The pointer is valid only until keep drops or replaces
// that block.
const std::string* TRemoteDocument::cached(std::int64_t block) {
    auto it = m_blocks.find(block);
    if (it == m_blocks.end())
        return nullptr;
    // splice moves the list node itself, so the iterator stored in the map stays valid.
    m_recent.splice(m_recent.begin(), m_recent, it->second.second);
    return &it->second.first;
}

std::int64_t TRemoteDocument::ReadAt(std::int64_t offset, char* buffer, std::int64_t n) {
    if (offset < 0 || n < 0)
        return -1;
    // Held through the network requests too, so concurrent readers of one document wait for each
    // other.
    std::lock_guard lock(m_mutex);
    if (offset >= m_size)
        return 0;
    n = std::min(n, m_size - offset);
    const std::int64_t block = m_options.blockSize;
    // With blocks of 1000 bytes, offset 1500 and n 2000 cover blocks 1 to 3.
    const std::int64_t first = offset / block;
    const std::int64_t last = (offset + n - 1) / block;
    // Missing blocks are fetched in runs, one request for each run.
    for (std::int64_t b = first; b <= last;) {
        if (m_blocks.count(b) != 0) {
            ++b;
            continue;
        }
        std::int64_t run = 1;
        // A run ends at a cached block or at maxRun: if 1 and 3 are missing and 2 is cached, two
        // requests are made.
        while (b + run <= last && run < m_options.maxRun && m_blocks.count(b + run) == 0)
            ++run;
        if (!fetch(b, run, nullptr))
            return -1;
        b += run;
    }
    std::int64_t done = 0;
    for (std::int64_t b = first; b <= last; ++b) {
        const std::string* bytes = cached(b);
        if (bytes == nullptr) // pushed out by a run longer than the budget
            return done > 0 ? done : -1;
        // Only the first block starts partway in. In the example above it starts at 500, and the
        // copies are 500, 1000 and 500 bytes.
        const std::int64_t start = b == first ? offset - b * block : 0;
        const std::int64_t length =
            std::min<std::int64_t>(static_cast<std::int64_t>(bytes->size()) - start, n - done);
        // A block shorter than expected ends the read with the bytes copied so far.
        if (length <= 0)
            break;
        std::memcpy(buffer + done, bytes->data() + start, static_cast<std::size_t>(length));
        done += length;
    }
    return done;
}

// Counts requests sent, including failed ones, but not calls turned away during the failure pause.
int TRemoteDocument::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::int64_t TRemoteDocument::CachedBytes() const {
    std::lock_guard lock(m_mutex);
    return m_cachedBytes;
}

TSourceDevice::TSourceDevice(TByteSource& source, QObject* parent)
    : QIODevice(parent), m_source(source) {
    // Unbuffered keeps QIODevice from reading ahead into a buffer of its own; the block cache
    // already does that work for remote documents.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 TSourceDevice::readData(char* data, qint64 maxSize) {
    const std::int64_t got = m_source.ReadAt(pos(), data, maxSize);
    return got < 0 ? -1 : got;
}

} // namespace docs
