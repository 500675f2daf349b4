// Two kordatad replicas behind nginx, as deploy/run-local starts them on loopback: the same
// results through the proxy as from a replica, documents and query results served from the
// proxy's cache, only clients with an enrolled certificate let in, and a replica lost under
// load without a failed call. Skipped when nginx is not installed.
#include "docs/docsource.h"
#include "engine/fixture.h"
#include "engine/kordata_lib.h"
#include "engine/server_process.h"
#include "engine/stepspec.h"
#include "engine/wire.h"
#include "plat/profile.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using engine_test::KordataLib;
using engine_test::ServerProcess;
namespace wire = kordata::wire;

// %5C is the encoded backslash, so this asks for the same document as the viewer's name
// :1:1:PAGES1\ABCDEFG.PDF in the certificate test.
const char* const DOCUMENT = "/v1/document?name=:1:1:PAGES1%5CABCDEFG.PDF";

// Returns the first of the usual places that holds an executable, or an empty string, which makes
// the whole suite skip.
std::string nginxPath() {
    for (const char* p : {"/usr/sbin/nginx", "/usr/bin/nginx", "/usr/local/sbin/nginx"})
        if (::access(p, X_OK) == 0)
            return p;
    return "";
}

// deploy/run-local in a directory of its own, stopped (SIGTERM) when the test ends.
class Deployment {
public:
    // The port reaches a replica without the proxy; the process id lets a test stop, resume or
    // kill it.
    struct Replica {
        int port = 0;
        pid_t pid = 0;
    };

    // Starts the script in a child process and waits until it reports its ports. A failed start is
    // recorded as a test failure and leaves up() false, since a constructor has no result to
    // return.
    explicit Deployment(const testing_support::TempDir& root) : m_dir(root.file("deploy")) {
        // Without the variable the script is looked for below the current directory.
        const char* source = std::getenv("TECORA_TEST_SOURCE_DIR");
        std::string script = std::string(source != nullptr ? source : ".") + "/deploy/run-local";
        std::vector<std::string> args = {"bash",
                                         script,
                                         "--disc",
                                         root.file("disc1"),
                                         "--disc",
                                         root.file("disc2"),
                                         "--client-certs",
                                         "--port",
                                         std::to_string(ServerProcess::freePort()),
                                         "--plain-port",
                                         std::to_string(ServerProcess::freePort()),
                                         "--kordatad",
                                         ServerProcess::binary(),
                                         "--dir",
                                         m_dir};
        // The script's output and errors both go here, and the file is quoted in the failure
        // message if it does not start.
        std::string log = root.file("run-local.log");
        m_pid = ::fork();
        // The child never leaves this block: either bash replaces it or it ends with 127, without
        // running the destructors or exit handlers it inherited from the test.
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM); // never outlives the test
            int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            // execvp needs writable pointers closed by a null one. They point into args, which
            // must stay unchanged until the call.
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execvp("bash", argv.data());
            ::_exit(127);
        }
        // The start is given 30 seconds, checked every 50 milliseconds, on a clock that does not
        // jump when the system time is set.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            // The ready file is the script's signal that it is up, and also carries the ports and
            // process ids.
            if (std::optional<std::string> ready = plat::readWholeFile(m_dir + "/ready")) {
                parse(*ready);
                return;
            }
            // WNOHANG makes this return 0 while the script runs and its process id once it has
            // ended, so an early exit is noticed without waiting for the timeout.
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                // The child has been collected by now and its number may be used again, so the
                // destructor must not signal it.
                m_pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Reached after an early exit or the timeout. In the second case m_pid is still set, and
        // the destructor stops the script.
        ADD_FAILURE() << "run-local did not start: " << plat::readWholeFile(log).value_or("");
    }
    // Waiting after the signal matters: when this returns the script is gone, so the directory it
    // was started on can be removed.
    ~Deployment() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    // A copy would signal and wait for the same process a second time.
    Deployment(const Deployment&) = delete;
    Deployment& operator=(const Deployment&) = delete;

    // Both the proxy's port and exactly two replicas must have been read from the ready file.
    bool up() const { return m_port > 0 && m_replicas.size() == 2; }
    int port() const { return m_port; }
    int plainPort() const { return m_plainPort; }
    const std::vector<Replica>& replicas() const { return m_replicas; }
    std::string cert(const char* name) const { return m_dir + "/certs/" + name; }

private:
    // The text is a run of words separated by white space: a name, then its values. A replica has
    // two, so "replica1 5001 4242" gives port 5001 and process 4242; the other names have one.
    void parse(const std::string& text) {
        std::istringstream in(text);
        std::string name;
        while (in >> name) {
            if (name == "port") {
                in >> m_port;
            } else if (name == "plain-port") {
                in >> m_plainPort;
            } else if (name.rfind("replica", 0) == 0) {
                Replica r;
                in >> r.port >> r.pid;
                m_replicas.push_back(r);
            } else {
                // The value of an unknown name is read and dropped, or it would be taken for the
                // next name.
                std::string value;
                in >> value;
            }
        }
    }

    std::string m_dir;
    // -1 means there is no child to stop.
    pid_t m_pid = -1;
    int m_port = 0, m_plainPort = 0;
    std::vector<Replica> m_replicas;
};

// One deployment serves the whole suite, so the proxy's cache and the state of the replicas carry
// over from one test to the next.
class Deploy : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Returning here leaves s_deployment null, which SetUp turns into a skip for each test.
        if (nginxPath().empty())
            return;
        s_root = new testing_support::TempDir;
        // The discs are written before the deployment starts, because the script is given their
        // directories.
        engine_test::writeSampleSet(s_root->path());
        // A self-signed certificate made outside the deployment, so its CA has not signed it. The
        // key is left without a passphrase so that it can be loaded unattended.
        std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "
                              "/CN=stranger -keyout " +
                              s_root->file("stranger.key") + " -out " +
                              s_root->file("stranger.pem") + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        s_deployment = new Deployment(*s_root);
    }
    // The deployment goes first, since its processes work in the directory that s_root removes.
    // After a skipped suite both pointers are null and deleting them does nothing.
    static void TearDownTestSuite() {
        delete s_deployment;
        s_deployment = nullptr;
        delete s_root;
        s_root = nullptr;
    }
    // A skip or a failed assertion here keeps the test body from running, so the tests may use
    // s_deployment without checking it.
    void SetUp() override {
        if (s_deployment == nullptr)
            GTEST_SKIP() << "nginx is not installed (Debian: apt-get install nginx)";
        ASSERT_TRUE(s_deployment->up());
        ::setenv("KORDATA_CA_FILE", s_deployment->cert("ca.pem").c_str(), 1);
        // Each test begins as an enrolled workshop; a test that wants another identity calls
        // enroll itself, and TearDown clears it.
        enroll("workshop.pem", "workshop.key");
    }
    void TearDown() override {
        for (const char* name : {"KORDATA_CA_FILE", "KORDATA_CLIENT_CERT", "KORDATA_CLIENT_KEY"})
            ::unsetenv(name);
    }
    // The identity is passed through the environment of this process, where both the client
    // library and the document viewer pick it up.
    static void enroll(const char* cert, const char* key) {
        ::setenv("KORDATA_CLIENT_CERT", certFile(cert).c_str(), 1);
        ::setenv("KORDATA_CLIENT_KEY", certFile(key).c_str(), 1);
    }
    // The deployment's certificates, or the stranger's the test made itself.
    static std::string certFile(const char* name) {
        // The name's prefix decides: stranger.pem lies in the suite's own directory, all others
        // among the deployment's certificates.
        return std::string(name).rfind("stranger", 0) == 0 ? s_root->file(name)
                                                           : s_deployment->cert(name);
    }

    // A handle through nginx (HTTPS, or its plain port) or straight to a replica.
    int open(int* h, const char* protocol, int port) {
        // Remote mode is switched on just for the open and switched off again whether or not it
        // succeeded.
        k.SetRemote(1);
        std::string p = std::to_string(port);
        int rc = k.SA_OpenApplication(h, protocol, "127.0.0.1", p.c_str(), "KORA", "");
        k.SetRemote(0);
        return rc;
    }
    // The data requests the replicas have answered, all together.
    static long replicaRequests() {
        long sum = 0;
        // The replicas are asked directly, so the proxy's cache cannot answer for them. If either
        // fails to reply the result is -1 instead of a sum that is too low.
        for (const Deployment::Replica& r : s_deployment->replicas()) {
            httplib::Client c("127.0.0.1", r.port);
            auto reply = c.Get(wire::PATH_HEALTH);
            if (!reply || reply->status != 200)
                return -1;
            sum += nlohmann::json::parse(reply->body).at("requests").get<long>();
        }
        return sum;
    }

    // A reference to the one library object of the process, also used by the threads of the load
    // test.
    KordataLib& k = KordataLib::get();
    static testing_support::TempDir* s_root;
    static Deployment* s_deployment;
};

testing_support::TempDir* Deploy::s_root = nullptr;
Deployment* Deploy::s_deployment = nullptr;

// What a few calls of each kind give on a handle: counts, positions and records.
std::vector<std::string> answers(KordataLib& k, int h) {
    std::vector<std::string> out;
    int16_t products = k.SA_NewStep(h, -1, "1");
    // A wildcard search needs a step on index 40 with USEWILDCARD set before the selection is
    // made; the product step takes plain keys.
    int16_t models = k.SA_NewStep(h, -1, "40");
    k.SA_SetStepInfo(h, models, "USEWILDCARD");
    k.SA_SelectItems(h, models, "$KV*", "$KV*");
    out.push_back("models " + std::to_string(k.SA_GetStepCount(h, models)));
    for (const char* key : {"KV", "AB", "CCD", "ZZ", "kv-12"}) {
        k.SA_SelectItems(h, products, key, key);
        out.push_back(std::string(key) + " " + std::to_string(k.SA_GetStepCount(h, products)) +
                      " at " + std::to_string(k.SA_SetStepItemPosition(h, products, key)));
        // The step is reused, so it is cleared to keep one key's selection out of the next.
        k.SA_ClearStep(h, products);
    }
    // Nothing is selected on this step, so the record numbers count through the whole table.
    int16_t all = k.SA_NewStep(h, -1, "1");
    for (int rec = 0; rec < 7; ++rec) {
        SA_FIELD f{};
        f.fieldId = 100;
        f.length = 137;
        f.type = SA_TYPE_CHAR;
        // Starting from zeros, a failed read adds an empty text after its return code, not
        // leftover bytes. The text compared begins at byte 9 of the record.
        char record[137] = {};
        int rc = k.SA_GetField(h, all, rec, &f, 1, record, sizeof record);
        out.push_back(std::to_string(rc) + " " + std::string(record + 9));
    }
    return out;
}

// The answers of one replica are the standard; the same calls are then made through HTTPS and
// through the proxy's plain port.
TEST_F(Deploy, TheProxyGivesWhatAReplicaGives) {
    int direct = 0, tls = 0, plain = 0;
    ASSERT_EQ(open(&direct, "ncacn_ip_tcp", s_deployment->replicas()[0].port), 0);
    ASSERT_EQ(open(&tls, "https", s_deployment->port()), 0);
    ASSERT_EQ(open(&plain, "ncacn_ip_tcp", s_deployment->plainPort()), 0);
    std::vector<std::string> expected = answers(k, direct);
    // Guards the comparisons below, which would also hold if every side found nothing.
    EXPECT_NE(expected[0], "models 0");
    EXPECT_EQ(answers(k, tls), expected);
    EXPECT_EQ(answers(k, plain), expected);
    EXPECT_EQ(answers(k, plain), expected) << "again, from the cache";
    for (int* h : {&direct, &tls, &plain})
        EXPECT_EQ(k.SA_CloseApplication(h), 0);
}

// Each identity is tried twice, by the client library and by the document viewer, and both must
// agree on who is let in.
TEST_F(Deploy, OnlyEnrolledWorkshopsGetIn) {
    struct Case {
        const char* what;
        const char* cert;
        const char* key;
        bool in;
    } cases[] = {
        {"no certificate", nullptr, nullptr, false},
        // The server's certificate is of the same CA but not a workshop's key pair for it.
        {"a certificate without its key", "workshop.pem", "server.key", false},
        {"a certificate the CA did not sign", "stranger.pem", "stranger.key", false},
        {"an enrolled workshop", "workshop.pem", "workshop.key", true},
    };
    // The variables are removed before each case, so one without a certificate does not inherit
    // the enrolled one from SetUp.
    for (const Case& c : cases) {
        ::unsetenv("KORDATA_CLIENT_CERT");
        ::unsetenv("KORDATA_CLIENT_KEY");
        if (c.cert != nullptr)
            enroll(c.cert, c.key);
        int h = 0;
        int rc = open(&h, "https", s_deployment->port());
        if (c.in) {
            EXPECT_EQ(rc, 0) << c.what;
            k.SA_CloseApplication(&h);
        } else {
            // Only the sign is checked, as the error may differ with the way the connection was
            // refused.
            EXPECT_LT(rc, 0) << c.what;
        }
        // The document viewer fetches its documents with the same certificate.
        docs::TServerAddress server{true, "127.0.0.1", s_deployment->port()};
        docs::TRemoteDocument::Failure why{};
        auto doc = docs::TRemoteDocument::Open(server, ":1:1:PAGES1\\ABCDEFG.PDF",
                                               docs::TRemoteOptions{}, &why);
        EXPECT_EQ(doc != nullptr, c.in) << "the viewer, " << c.what;
        if (doc != nullptr) {
            // The sample document is the text %PDF-1.4, which is 8 bytes.
            EXPECT_EQ(doc->Size(), 8) << c.what;
        }
    }
}

// Counts what reaches the replicas while the same three requests are repeated, then checks that
// the cache can answer on its own.
TEST_F(Deploy, RepeatedReadsComeFromTheCache) {
    httplib::Client proxy("127.0.0.1", s_deployment->plainPort());
    kordata::StepSpec step;
    step.table = "1";
    step.selection = kordata::StepSpec::Selection::KEYS;
    // Equal ends select a single key, and the sample has one product under it, hence the count of
    // 1 below.
    step.from = step.to = "SLV";
    std::string count = wire::encodeCountRequest(step);
    // Only the difference to this number is used, so requests from earlier tests do not matter.
    long before = replicaRequests();
    std::string document;
    for (int i = 0; i < 5; ++i) {
        auto doc = proxy.Get(DOCUMENT);
        // Both ends of a range are included: bytes 1 to 3 of %PDF-1.4 are PDF, sent with status
        // 206 for partial content.
        auto range = proxy.Get(DOCUMENT, {{"Range", "bytes=1-3"}});
        auto n = proxy.Post(wire::PATH_COUNT, count, wire::CONTENT_TYPE);
        // A request that got no reply converts to false and must not be dereferenced.
        ASSERT_TRUE(doc && range && n);
        EXPECT_EQ(doc->body, "%PDF-1.4");
        EXPECT_EQ(range->status, 206);
        EXPECT_EQ(range->body, "PDF");
        EXPECT_EQ(n->status, 200);
        // Starts at a value the check rejects, so a failed decoding cannot pass for a count.
        std::int64_t value = -1;
        EXPECT_TRUE(wire::decodeNumber(n->body, value));
        EXPECT_EQ(value, 1);
    }
    // The document once (its range is cut from it) and the count once.
    EXPECT_EQ(replicaRequests() - before, 2);

    // With both replicas stopped the cache still serves.
    for (const Deployment::Replica& r : s_deployment->replicas())
        ::kill(r.pid, SIGSTOP);
    // The stopped processes keep their ports open but answer nothing, so a reply can only come
    // from the proxy.
    auto doc = proxy.Get(DOCUMENT);
    auto n = proxy.Post(wire::PATH_COUNT, count, wire::CONTENT_TYPE);
    // The replicas are resumed before anything is asserted, because a failed assertion would
    // return and leave them stopped for the tests that follow.
    for (const Deployment::Replica& r : s_deployment->replicas())
        ::kill(r.pid, SIGCONT);
    ASSERT_TRUE(doc && n);
    EXPECT_EQ(doc->status, 200);
    EXPECT_EQ(doc->get_header_value("X-Cache-Status"), "HIT");
    EXPECT_EQ(n->get_header_value("X-Cache-Status"), "HIT");
}

TEST_F(Deploy, LongQueriesAreNeverMistakenForEachOther) {
    // Bodies beyond what nginx keeps in memory pass its cache: one key for all would mix them.
    httplib::Client proxy("127.0.0.1", s_deployment->plainPort());
    kordata::StepSpec all;
    all.table = "1";
    std::string step = kordata::encodeStep(all);
    // The second pass repeats the same bodies, at a time when the proxy could answer them from its
    // cache.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::int32_t record : {0, 1, 2}) {
            // The 3000 identical reads only make the body long. Between two bodies nothing but the
            // record number differs.
            std::vector<kordata::FieldRead> reads(3000, kordata::FieldRead{record, 100, 137});
            std::string body = wire::encodeReadRequest(step, reads);
            // A shorter body would not reach the case under test, so the size is checked before
            // the request is sent.
            ASSERT_GT(body.size(), 32768u);
            auto r = proxy.Post(wire::PATH_READ, body, wire::CONTENT_TYPE);
            ASSERT_TRUE(r);
            ASSERT_EQ(r->status, 200);
            wire::ReadReply reply;
            ASSERT_TRUE(wire::decodeReadReply(r->body, reads, reply));
            const char* models[] = {"AB-100", "CCD-TR12", "KV-1200"};
            // The last read is checked, from byte 9 and only over the length of the model name, so
            // whatever follows it is ignored. If the bodies were mixed up, record 1 would show
            // AB-100 in place of CCD-TR12.
            EXPECT_EQ(reply.data.back().substr(9, std::strlen(models[record])), models[record])
                << "pass " << pass << ", record " << record;
        }
    }
}

// Last: it leaves one replica.
TEST_F(Deploy, AReplicaLostUnderLoadFailsNoCall) {
    constexpr int THREADS = 8, CALLS = 150;
    // Written by all the threads and read by the main one while they run, so both have to be
    // atomic.
    std::atomic<int> done{0}, failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        // The thread number is copied because the loop goes on changing it; everything else is
        // shared by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            int h = 0;
            if (open(&h, "https", s_deployment->port()) != 0) {
                failed += CALLS;
                return;
            }
            int16_t products = k.SA_NewStep(h, -1, "1");
            for (int i = 0; i < CALLS; ++i) {
                // A key of its own each time: every call reaches a replica.
                std::string key = "K" + std::to_string(t) + "-" + std::to_string(i);
                // Only a negative result is a failed call; a key that is not in the table is no
                // failure.
                if (k.SA_SetStepItemPosition(h, products, key.c_str()) < 0)
                    ++failed;
                // Failed calls count as done too, so this number measures progress and not
                // success.
                ++done;
            }
            k.SA_CloseApplication(&h);
        });
    }
    // The replica is killed after 400 of the 1200 calls, so that calls are under way at that
    // moment and many more follow. SIGKILL leaves it no chance to finish what it was answering.
    while (done < THREADS * CALLS / 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::kill(s_deployment->replicas()[0].pid, SIGKILL);
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(done, THREADS * CALLS);
    EXPECT_EQ(failed, 0);
}

} // namespace
