// kordatad under hostile or heavy load: rescans beside the requests, connections that hold
// their slot without a request, clients that do not read their replies or read them slowly.
// Well-behaved clients must be served throughout; memory is checked as the kernel reports it.
#include "engine/core.h"
#include "engine/fixture.h"
#include "engine/infofile.h"
#include "engine/localtransport.h"
#include "engine/rawconnection.h"
#include "engine/server/httpserver.h"
#include "engine/server/routes.h"
#include "engine/server/service.h"
#include "engine/server_process.h"
#include "engine/wire.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using engine_test::RawConnection;

std::string post(const char* path, const std::string& body) {
    return "POST " + std::string(path) +
           " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

std::string countOfKv() {
    kordata::StepSpec kv;
    kv.table = "1";
    kv.selection = kordata::StepSpec::Selection::KEYS;
    kv.from = kv.to = "KV";
    return post(kordata::wire::PATH_COUNT, kordata::wire::encodeCountRequest(kv));
}

// The discs a health reply counts; -1 when there is no such reply.
int discsOf(const RawConnection::Reply& reply) {
    if (reply.status != 200)
        return -1;
    return nlohmann::json::parse(reply.body).at("discs").get<int>();
}

// kordatad's routes served in this process, over discs that the test's opener gives.
class InProcessServer {
public:
    InProcessServer(kordata::LocalTransport::Opener opener, kordata::server::ServiceOptions service,
                    kordata::server::HttpServerOptions http)
        : m_service(std::make_unique<kordata::LocalTransport>(std::move(opener)), service),
          m_http(http, [this](const kordata::server::HttpRequest& req,
                              kordata::server::HttpResponse& res) { route(m_service, req, res); }) {
        m_port = m_http.listen("127.0.0.1", 0);
        m_thread = std::thread([this] { m_http.run(); });
    }
    ~InProcessServer() {
        m_http.stop();
        m_thread.join();
    }
    int port() const { return m_port; }

private:
    kordata::server::DataService m_service;
    kordata::server::HttpServer m_http;
    int m_port = -1;
    std::thread m_thread;
};

TEST(ServerRescan, RunsBesideTheRequestsAndOneAtATime) {
    testing_support::TempDir dir;
    engine_test::writeSampleSet(dir.path());
    std::vector<kordata::FoundDirectory> discs;
    for (const char* name : {"disc1", "disc2"}) {
        std::string root = dir.file(name) + "/";
        discs.push_back({root, *kordata::readInfoFile(root)});
    }
    // The first open finds disc 1; a rescan finds both, once the test lets it go on.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    struct Release {
        std::promise<void>& p;
        bool done = false;
        void now() {
            if (!done)
                p.set_value();
            done = true;
        }
        ~Release() { now(); }
    } letGo{release};
    std::atomic<int> opens{0}, opening{0}, mostAtOnce{0};
    auto opener = [&] {
        int running = ++opening;
        mostAtOnce = std::max(mostAtOnce.load(), running);
        bool rescan = opens++ > 0;
        if (rescan)
            released.wait();
        auto core = std::make_shared<kordata::EngineCore>(
            rescan ? discs : std::vector<kordata::FoundDirectory>{discs[0]});
        --opening;
        return core;
    };
    kordata::server::HttpServerOptions http;
    http.threads = 2;
    InProcessServer server(opener, {10s, 0ms}, http);

    std::vector<std::unique_ptr<RawConnection>> rescans;
    for (int i = 0; i < 10; ++i) {
        rescans.push_back(std::make_unique<RawConnection>(server.port()));
        ASSERT_TRUE(rescans.back()->send(post(kordata::wire::PATH_RESCAN, "")));
    }
    // While the rescan is held up, every other request is answered from the discs before it.
    RawConnection other(server.port());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(other.send("GET /v1/health HTTP/1.1\r\n\r\n" + countOfKv()));
        EXPECT_EQ(discsOf(other.next()), 1);
        EXPECT_EQ(other.next().status, 200);
    }
    for (auto& c : rescans)
        EXPECT_FALSE(c->readable(20)) << "a rescan is answered once it is done";

    letGo.now();
    for (auto& c : rescans) {
        RawConnection::Reply r = c->next();
        std::int64_t result = -1;
        EXPECT_EQ(r.status, 200);
        EXPECT_TRUE(kordata::wire::decodeNumber(r.body, result));
        EXPECT_EQ(result, 0);
    }
    ASSERT_TRUE(other.send("GET /v1/health HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(discsOf(other.next()), 2);
    EXPECT_EQ(mostAtOnce, 1) << "one rescan at a time";
    EXPECT_LE(opens, 3) << "the rescans asked for meanwhile share a run";
}

} // namespace
