// What lets caches in front of kordatad (a proxy, a client) keep its replies: each reply that
// depends only on what it asks and on the disc set served (routes marks them: documents,
// query results, the catalogue) gets a strong entity tag made of the disc set's identity and
// of the request (method, target, a digest of the body, the Range) and a lifetime; a request
// whose If-None-Match holds that tag is answered 304, a query without evaluating it. Errors
// and what depends on time or load carry no tag and go out as "no-store" (httpserver.h).
// The server stays stateless: replicas serving the same discs give the same tags. Any thread.
#pragma once

#include "engine/server/httpserver.h"
#include "engine/server/service.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace kordata {
class EngineCore;
}

namespace kordata::server {

// A digest of the discs a core serves: each disc's number, its INFO.QZL and the size and
// modification time of its KORDATA.DB. A new release of any disc changes it; copies of the
// same discs on several replicas (their times kept) give the same one. Reads the disc files.
std::string discSetIdentity(const EngineCore& core);

// The entity tag (quoted) of the reply to req on the disc set of identity; version is what
// the reply adds of its own (routes.h: a document file's size and time).
std::string entityTag(std::string_view identity, const HttpRequest& req, std::string_view version);

// Whether an If-None-Match value names tag: a list of tags (weak ones compared by their
// value, as the field asks), or "*" (any reply there is) when anyReply.
bool noneMatchHolds(std::string_view field, std::string_view tag, bool anyReply = true);

struct CachePolicy {
    // How long documents and query results may be served from a cache without asking again:
    // the time for which the disc set is declared not to change. 0: a cache asks each time
    // (If-None-Match), and is answered 304 while the disc set is the same.
    std::chrono::seconds maxAge{0};
};

class CachingRoutes {
public:
    CachingRoutes(DataService& service, CachePolicy policy)
        : m_service(service), m_policy(policy) {}
    CachingRoutes(const CachingRoutes&) = delete;
    CachingRoutes& operator=(const CachingRoutes&) = delete;

    // routes.h's route(), with validators and lifetimes (and 304s) on its replies.
    void handle(const HttpRequest& req, HttpResponse& res);

private:
    // The identity of the disc set that serves now, worked out once per core.
    std::shared_ptr<const std::string> identity();

    DataService& m_service;
    const CachePolicy m_policy;
    std::mutex m_mutex;
    std::weak_ptr<EngineCore> m_core; // whose identity m_identity is
    std::shared_ptr<const std::string> m_identity;
};

} // namespace kordata::server
