#include "engine/server/caching.h"

#include "engine/core.h"
#include "engine/server/routes.h"
#include "engine/wire.h"
#include "plat/paths.h"
#include "plat/profile.h"

#include <openssl/evp.h>

#include <sys/stat.h>

namespace kordata::server {
namespace {

// SHA-256 over parts, each preceded by its length, so that no two lists of parts run together
// into the same bytes.
class Digest {
public:
    Digest() : m_ctx(EVP_MD_CTX_new()) { EVP_DigestInit_ex(m_ctx, EVP_sha256(), nullptr); }
    ~Digest() { EVP_MD_CTX_free(m_ctx); }
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    Digest& add(std::string_view part) {
        std::string length = std::to_string(part.size()) + ":";
        EVP_DigestUpdate(m_ctx, length.data(), length.size());
        EVP_DigestUpdate(m_ctx, part.data(), part.size());
        return *this;
    }
    // The first `bytes` bytes of the digest as hexadecimal digits.
    std::string hex(std::size_t bytes = 32) {
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        EVP_DigestFinal_ex(m_ctx, md, &n);
        static const char digits[] = "0123456789abcdef";
        std::string out;
        for (unsigned int i = 0; i < n && i < bytes; ++i) {
            out += digits[md[i] >> 4];
            out += digits[md[i] & 15];
        }
        return out;
    }

private:
    EVP_MD_CTX* m_ctx;
};

bool isQuery(std::string_view path) {
    return path == wire::PATH_COUNT || path == wire::PATH_POSITION || path == wire::PATH_READ;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

void notModified(HttpResponse& res, std::string tag, std::string lifetime) {
    res = HttpResponse();
    res.status = 304;
    res.fields.emplace_back("ETag", std::move(tag));
    res.fields.emplace_back("Cache-Control", std::move(lifetime));
}

} // namespace

std::string discSetIdentity(const EngineCore& core) {
    Digest d;
    for (const DiscEntry& disc : core.summary().entries) {
        d.add(std::to_string(disc.number));
        std::optional<std::string> info = plat::findFile(disc.root, "INFO.QZL");
        d.add(info ? plat::readWholeFile(*info).value_or("") : "");
        std::optional<std::string> db = plat::findFile(disc.root, "KORDATA.DB");
        struct stat st {};
        if (db && ::stat(db->c_str(), &st) == 0)
            d.add(std::to_string(st.st_size))
                .add(std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec));
        else
            d.add("").add("");
    }
    return d.hex();
}

std::string entityTag(std::string_view identity, const HttpRequest& req, std::string_view version) {
    Digest body;
    body.add(req.body);
    Digest d;
    d.add(identity).add(req.method).add(req.path).add(req.query).add(body.hex());
    d.add(req.head != nullptr ? req.field("Range") : "").add(version);
    return "\"" + d.hex(16) + "\"";
}

bool noneMatchHolds(std::string_view field, std::string_view tag, bool anyReply) {
    while (!field.empty()) {
        std::size_t comma = field.find(',');
        std::string_view item = trimmed(field.substr(0, comma));
        field = comma == std::string_view::npos ? std::string_view() : field.substr(comma + 1);
        if (item == "*" && anyReply)
            return true;
        if (item.size() > 2 && item.substr(0, 2) == "W/")
            item.remove_prefix(2);
        if (item == tag)
            return true;
    }
    return false;
}

std::shared_ptr<const std::string> CachingRoutes::identity() {
    std::shared_ptr<EngineCore> core = m_service.core();
    std::lock_guard lock(m_mutex);
    if (m_identity == nullptr || m_core.lock() != core) {
        m_identity = std::make_shared<const std::string>(discSetIdentity(*core));
        m_core = core;
    }
    return m_identity;
}

void CachingRoutes::handle(const HttpRequest& req, HttpResponse& res) {
    const bool catalogue = req.path == wire::PATH_CATALOGUE;
    const bool cached = catalogue || isQuery(req.path) || req.path == wire::PATH_DOCUMENT;
    if (!cached) {
        route(m_service, req, res);
        return;
    }
    // The catalogue tells what the disc set is: a cache asks again each time. Documents and
    // query results of one disc set never change while it serves.
    std::string lifetime =
        !catalogue && m_policy.maxAge.count() > 0
            ? "public, max-age=" + std::to_string(m_policy.maxAge.count()) + ", immutable"
            : "no-cache";
    std::shared_ptr<const std::string> before = identity();
    std::string_view noneMatch = req.head != nullptr ? req.field("If-None-Match") : "";
    // A query's tag needs no evaluation: it was only given to a reply of the same disc set,
    // which the query gives again. The queries sent as POST are reads too (their step in the
    // body), so a match is answered 304 as it is for GET, not refused as a write's would be.
    // "*" asks whether there is a reply at all, which only the evaluation tells.
    if (!noneMatch.empty() && isQuery(req.path)) {
        std::string tag = entityTag(*before, req, "");
        if (noneMatchHolds(noneMatch, tag, false)) {
            notModified(res, std::move(tag), std::move(lifetime));
            return;
        }
    }
    route(m_service, req, res);
    if (!res.cacheable || (res.status != 200 && res.status != 206) || res.callAgain)
        return;
    // A rescan may have replaced the disc set while the request was answered: which one
    // answered is not known, so the reply is not for keeping.
    if (*identity() != *before)
        return;
    std::string tag = entityTag(*before, req, res.version);
    if (!noneMatch.empty() && noneMatchHolds(noneMatch, tag)) {
        notModified(res, std::move(tag), std::move(lifetime));
        return;
    }
    res.fields.emplace_back("ETag", std::move(tag));
    res.fields.emplace_back("Cache-Control", std::move(lifetime));
}

} // namespace kordata::server
