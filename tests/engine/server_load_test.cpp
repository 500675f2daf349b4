// kordatad under hostile or heavy load: rescans beside the requests, connections that hold
// their slot without a request, clients that do not read their replies or read them slowly.
// Well-behaved clients must be served throughout; memory is checked as the kernel reports it.
#include "engine/core.h"
#include "engine/fixture.h"
#include "engine/infofile.h"
#include "engine/kordata_lib.h"
#include "engine/localtransport.h"
#include "engine/rawconnection.h"
#include "engine/server/httpserver.h"
#include "engine/server/routes.h"
#include "engine/server/service.h"
#include "engine/server_process.h"
#include "engine/wire.h"
#include "plat/profile.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <future>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using engine_test::KordataLib;
using engine_test::RawConnection;
using engine_test::ServerProcess;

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

// Connections that hold a place at the server and never make a request of it: silent, or with
// a request head (or a TLS hello) begun and never finished. They are made as an attacker
// makes them, without waiting for each, from `addresses` loopback addresses from 127.0.0.2 on
// (from 127.0.0.<first>, when given).
class Attack {
public:
    Attack(int port, int sockets, int addresses, const std::string& begun = "", int first = 2) {
        for (int i = 0; i < sockets; ++i) {
            int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (fd < 0)
                break;
            sockaddr_in from{};
            from.sin_family = AF_INET;
            from.sin_addr.s_addr =
                htonl(INADDR_LOOPBACK - 1 + static_cast<uint32_t>(first + i % addresses));
            ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(static_cast<uint16_t>(port));
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
            m_fds.push_back(fd);
        }
        if (begun.empty())
            return;
        // What connected within a moment gets its begun head.
        std::vector<pollfd> polls;
        for (int fd : m_fds)
            polls.push_back({fd, POLLOUT, 0});
        ::poll(polls.data(), polls.size(), 500);
        for (const pollfd& p : polls)
            if (p.revents & POLLOUT)
                ::send(p.fd, begun.data(), begun.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    ~Attack() {
        for (int fd : m_fds)
            ::close(fd);
    }
    Attack(const Attack&) = delete;
    Attack& operator=(const Attack&) = delete;

    int sockets() const { return static_cast<int>(m_fds.size()); }
    // The connections the server still keeps open (those it closed read as ended).
    int keptOpen() const {
        int kept = 0;
        for (int fd : m_fds) {
            pollfd p{fd, POLLIN, 0};
            char c;
            if (::poll(&p, 1, 0) == 0 || (::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) < 0 &&
                                          (errno == EAGAIN || errno == EWOULDBLOCK)))
                ++kept;
        }
        return kept;
    }

private:
    std::vector<int> m_fds;
};

// Lets this process open `descriptors` files if its hard limit allows; false when it does not.
bool allowDescriptors(rlim_t descriptors) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_max < descriptors)
        return false;
    limit.rlim_cur = std::max(limit.rlim_cur, descriptors);
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// A well-behaved client meanwhile: fresh connections that each ask for the server's health
// (over TLS when a certificate to trust is given), and a handle of the library (opened
// before) that counts. True when every call succeeded.
::testing::AssertionResult servedMeanwhile(int port, int handle, int calls,
                                           const std::string& trusted = "") {
    KordataLib& k = KordataLib::get();
    int16_t kv = k.SA_NewStep(handle, -1, "1");
    if (k.SA_SelectItems(handle, kv, "KV", "KV") != 0)
        return ::testing::AssertionFailure() << "the library's handle does not work";
    for (int i = 0; i < calls; ++i) {
        std::unique_ptr<httplib::ClientImpl> fresh;
        if (trusted.empty()) {
            fresh = std::make_unique<httplib::ClientImpl>("127.0.0.1", port);
        } else {
            auto tls = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
            tls->set_ca_cert_path(trusted.c_str());
            tls->enable_server_certificate_verification(true);
            fresh = std::move(tls);
        }
        fresh->set_connection_timeout(3, 0);
        fresh->set_read_timeout(3, 0);
        auto r = fresh->Get(kordata::wire::PATH_HEALTH);
        if (!r || r->status != 200)
            return ::testing::AssertionFailure() << "a new connection's request " << i << " failed";
        int n = k.SA_GetStepCount(handle, kv);
        if (n != 3)
            return ::testing::AssertionFailure() << "the library's count " << i << " gave " << n;
    }
    return ::testing::AssertionSuccess();
}

int openRemote(const ServerProcess& server, const char* protocol = "ncacn_ip_tcp") {
    KordataLib& k = KordataLib::get();
    k.SetRemote(1);
    int h = 0;
    int rc = k.SA_OpenApplication(&h, protocol, "127.0.0.1", server.portText().c_str(), "KORA", "");
    k.SetRemote(0);
    return rc == 0 ? h : 0;
}

TEST(ServerDeadlines, AHeadIsDueSoonerThanAnIdleConnectionIsClosed) {
    testing_support::TempDir dir;
    engine_test::writeSampleSet(dir.path());
    ServerProcess server({"--disc", dir.file("disc1"), "--timeout", "10", "--head-timeout", "1"});
    RawConnection silent(server.port()), begun(server.port()), kept(server.port());
    ASSERT_TRUE(begun.send("GET /v1/health HTTP/1.1\r\nHost:"));
    ASSERT_TRUE(kept.send("GET /v1/health HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(kept.next().status, 200);
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(silent.drain(1500), 0) << "a new connection's first head is due in a second";
    EXPECT_EQ(begun.drain(1500), 0) << "so is a head begun";
    ASSERT_TRUE(kept.send("GET /v1/health HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(kept.next().status, 200) << "a connection idle after its request stays longer";
}

// A certificate for 127.0.0.1 and its key in dir; false when openssl cannot make one here.
bool makeCertificate(const testing_support::TempDir& dir, std::string& cert, std::string& key) {
    cert = dir.file("cert.pem");
    key = dir.file("key.pem");
    std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
                          "-nodes -days 2 -subj /CN=localhost -addext subjectAltName=IP:127.0.0.1 "
                          "-keyout " +
                          key + " -out " + cert + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Plain and over TLS, with small limits: connections that ask nothing (silent, with a head or
// a TLS hello begun) give way to those that ask, and one address holds no more than its share.
class ServerUnderAttackWithSmallLimits : public ::testing::TestWithParam<bool> {};

TEST_P(ServerUnderAttackWithSmallLimits, IdleConnectionsGiveWayAndOneAddressHoldsItsShare) {
    const bool tls = GetParam();
    testing_support::TempDir dir;
    engine_test::writeSampleSet(dir.path());
    std::vector<std::string> args = {"--disc", dir.file("disc1"),    "--connections",
                                     "64",     "--peer-connections", "8"};
    std::string cert, key;
    if (tls) {
        if (!makeCertificate(dir, cert, key))
            GTEST_SKIP() << "openssl cannot make a certificate here";
        args.insert(args.end(), {"--tls-cert", cert, "--tls-key", key});
        ::setenv("KORDATA_CA_FILE", cert.c_str(), 1);
    }
    ServerProcess server(args);
    int h = openRemote(server, tls ? "https" : "ncacn_ip_tcp");
    ::unsetenv("KORDATA_CA_FILE");
    ASSERT_NE(h, 0);

    Attack one(server.port(), 30, 1, "", 200);
    for (int waited = 0; waited < 2000 && one.keptOpen() > 8; waited += 20)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(one.keptOpen(), 8) << "the newest eight of one address are kept";

    // 200 from 25 addresses, more than there are places.
    const std::string begun = tls ? std::string("\x16\x03\x01\x00\xc8\x01\x00\x00\xc4\x03\x03", 11)
                                  : std::string("GET /v1/health HTTP/1.1\r\nHost:");
    Attack silent(server.port(), 100, 25);
    Attack slow(server.port(), 100, 25, begun);
    EXPECT_TRUE(servedMeanwhile(server.port(), h, 20, cert));
    KordataLib::get().SA_CloseApplication(&h);
}

// kordatad's memory as the kernel counts it: "VmRSS" (now) or "VmHWM" (its most), in MB.
long memoryMb(pid_t pid, const char* which) {
    std::string status =
        plat::readWholeFile("/proc/" + std::to_string(pid) + "/status").value_or("");
    std::size_t at = status.find(std::string(which) + ":");
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 6) / 1024;
}

TEST(ServerMemory, RepliesLeftUnreadTakeBoundedMemoryAndGiveItBack) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator keeps freed memory in quarantine and its shadow costs more:
    // resident sizes say nothing about the server's own bounds there.
    GTEST_SKIP() << "resident memory is not the server's under the address sanitizer";
#endif
    // One picture of 4 MB of noise (no zeros to leave out); a read of it four times
    // over is a reply of 16 MB, the most a read reply may carry.
    constexpr std::size_t PICTURE = 4u << 20;
    const std::string picture = engine_test::noiseBytes(PICTURE);
    testing_support::TempDir dir;
    kordata::DiscInfo info;
    info.disk = "0";
    kordata::DiscBuilder b(info);
    b.defineTable("15", 114, 72, 8, {130});
    b.addBlob(b.addRecord("15", "PIN-A"), 130, engine_test::bytes(picture));
    engine_test::writeDisc(b, dir.file("disc1"));
    kordata::StepSpec pictures;
    pictures.table = "15";
    std::vector<kordata::FieldRead> reads(4, kordata::FieldRead{0, 130, PICTURE});
    const std::string request =
        kordata::wire::encodeReadRequest(kordata::encodeStep(pictures), reads);

    // Two workers, as on a computer of two cores (each reads pictures with memory of its own).
    ServerProcess server({"--disc", dir.file("disc1"), "--timeout", "2", "--threads", "2"});
    long before = memoryMb(server.pid(), "VmRSS");
    ASSERT_GT(before, 0);
    {
        // Clients that ask for the reply and take none of it (their receive buffers small).
        std::vector<std::unique_ptr<RawConnection>> unread;
        for (int i = 0; i < 40; ++i) {
            unread.push_back(std::make_unique<RawConnection>(server.port(), 4096));
            ASSERT_TRUE(unread.back()->send(post(kordata::wire::PATH_READ, request)));
        }
        // Meanwhile one that reads gets all of it.
        httplib::Client reader("127.0.0.1", server.port());
        reader.set_read_timeout(15, 0);
        auto r = reader.Post(kordata::wire::PATH_READ, request, kordata::wire::CONTENT_TYPE);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200);
        kordata::wire::ReadReply reply;
        ASSERT_TRUE(kordata::wire::decodeReadReply(r->body, reads, reply));
        ASSERT_EQ(reply.result, 0);
        for (std::string_view data : reply.data)
            EXPECT_TRUE(data == picture);
        long most = memoryMb(server.pid(), "VmHWM");
        EXPECT_LT(most, before + 160) << "MB at most; " << before << " MB before";
    }
    // Once those clients are gone, so is the memory their replies took.
    long now = memoryMb(server.pid(), "VmRSS");
    for (int waited = 0; waited < 3000 && now >= before + 48; waited += 50) {
        std::this_thread::sleep_for(50ms);
        now = memoryMb(server.pid(), "VmRSS");
    }
    EXPECT_LT(now, before + 48) << "MB at rest; " << before << " MB before";
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, ServerUnderAttackWithSmallLimits, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Tls" : "Plain"; });

TEST(ServerUnderAttack, TwelveHundredConnectionsThatAskNothingLeaveOthersServed) {
    if (!allowDescriptors(2000))
        GTEST_SKIP() << "this process may not open 2000 files";
    testing_support::TempDir dir;
    engine_test::writeSampleSet(dir.path());
    ServerProcess server({"--disc", dir.file("disc1")}); // its defaults
    int h = openRemote(server);
    ASSERT_NE(h, 0);
    // Silent ones and ones with a head begun, from forty addresses.
    Attack silent(server.port(), 600, 40);
    Attack slow(server.port(), 600, 40, "GET /v1/health HTTP/1.1\r\nHost:");
    ASSERT_EQ(silent.sockets() + slow.sockets(), 1200);
    EXPECT_TRUE(servedMeanwhile(server.port(), h, 20));
    KordataLib::get().SA_CloseApplication(&h);
}

} // namespace
