// kordatad's replies as a cache in front of it sees them: which carry an entity tag and a
// lifetime and which are "no-store", tags that tell requests and disc sets apart and agree
// between replicas, and If-None-Match answered 304 (a query without being evaluated).
#include "engine/fixture.h"
#include "engine/rawconnection.h"
#include "engine/server/caching.h"
#include "engine/server_process.h"
#include "engine/wire.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using engine_test::ServerProcess;
namespace wire = kordata::wire;

// %5C is the backslash of the document's name, escaped for the URL.
const char* const DOCUMENT = "/v1/document?name=:1:1:PAGES1%5CABCDEFG.PDF";

// Equal bounds make the key range a single key, so different keys give different request bodies.
std::string countBody(const char* key) {
    kordata::StepSpec step;
    step.table = "1";
    step.selection = kordata::StepSpec::Selection::KEYS;
    step.from = step.to = key;
    return wire::encodeCountRequest(step);
}

// The request itself is well formed, so it passes decoding and fails in the engine: the reply is
// status 200 with an error inside.
std::string missingTableBody() {
    kordata::StepSpec step;
    step.table = "no such table";
    return wire::encodeCountRequest(step);
}

// The tests share one server and one set of discs, because starting a process for each test would
// be slow. A test that changes the discs must work on a server of its own and put the files back.
class Caching : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The directory must exist and be filled before start(), which takes the disc paths from
        // s_root.
        s_root = new testing_support::TempDir;
        engine_test::writeSampleSet(s_root->path());
        s_server = start({"--cache-max-age", "600"});
    }
    static void TearDownTestSuite() {
        // The server goes first, as it serves files from the directory removed next.
        delete s_server;
        s_server = nullptr;
        delete s_root;
        s_root = nullptr;
    }
    // The caller owns the process returned. The extra arguments come last, after the two discs and
    // the rescan interval.
    static ServerProcess* start(std::vector<std::string> more) {
        std::vector<std::string> args = {
            "--disc", s_root->file("disc1"), "--disc", s_root->file("disc2"), "--rescan-interval",
            "0"};
        args.insert(args.end(), more.begin(), more.end());
        return new ServerProcess(args);
    }

    // Opens a new connection per call. The result is false when no reply came at all, so tests
    // check it before they use the status.
    static httplib::Result get(const ServerProcess& server, const std::string& target,
                               httplib::Headers headers = {}) {
        httplib::Client c("127.0.0.1", server.port());
        return c.Get(target, headers);
    }
    static httplib::Result post(const ServerProcess& server, const char* path,
                                const std::string& body, httplib::Headers headers = {}) {
        httplib::Client c("127.0.0.1", server.port());
        return c.Post(path, headers, body, wire::CONTENT_TYPE);
    }
    // Reads the server's own counter of requests, or gives -1 when health does not answer. The
    // tests take differences of two readings, which works because reading health does not raise
    // the counter.
    static long requests(const ServerProcess& server) {
        auto r = get(server, wire::PATH_HEALTH);
        return r && r->status == 200 ? nlohmann::json::parse(r->body).at("requests").get<long>()
                                     : -1;
    }

    static testing_support::TempDir* s_root;
    static ServerProcess* s_server;
};

testing_support::TempDir* Caching::s_root = nullptr;
ServerProcess* Caching::s_server = nullptr;

TEST_F(Caching, OnlyRepliesOfTheDiscSetAloneCarryATagAndALifetime) {
    // Must outlive the cases below, which keep pointers to its characters.
    const std::string immutable = "public, max-age=600, immutable";
    // The requests are sent while the array is being filled, in the order written; the loop
    // afterwards just compares the replies.
    struct Case {
        const char* what;
        httplib::Result reply;
        int status;
        const char* cacheControl;
        bool tagged;
    } cases[] = {
        {"a document", get(*s_server, DOCUMENT), 200, immutable.c_str(), true},
        {"a range", get(*s_server, DOCUMENT, {{"Range", "bytes=1-3"}}), 206, immutable.c_str(),
         true},
        {"a count", post(*s_server, wire::PATH_COUNT, countBody("KV")), 200, immutable.c_str(),
         true},
        {"a count as GET", get(*s_server, "/v1/count?q=garbage"), 400, "no-store", false},
        {"the catalogue", get(*s_server, wire::PATH_CATALOGUE), 200, "no-cache", true},
        {"health", get(*s_server, wire::PATH_HEALTH), 200, "no-store", false},
        {"a missing document", get(*s_server, "/v1/document?name=:1:1:NONE.PDF"), 404, "no-store",
         false},
        {"a range beyond the end", get(*s_server, DOCUMENT, {{"Range", "bytes=99-"}}), 416,
         "no-store", false},
        {"a malformed body", post(*s_server, wire::PATH_COUNT, "xx"), 400, "no-store", false},
        // An error inside a good reply may come of the time limit: not for keeping.
        {"an engine error", post(*s_server, wire::PATH_COUNT, missingTableBody()), 200, "no-store",
         false},
        {"an unknown path", get(*s_server, "/v2/nothing"), 404, "no-store", false},
    };
    for (const Case& c : cases) {
        // Tells a lost connection from a wrong reply; without it the next line would use a result
        // that is not there.
        ASSERT_TRUE(c.reply) << c.what;
        EXPECT_EQ(c.reply->status, c.status) << c.what;
        EXPECT_EQ(c.reply->get_header_value("Cache-Control"), c.cacheControl) << c.what;
        EXPECT_EQ(c.reply->has_header("ETag"), c.tagged) << c.what;
    }
}

TEST_F(Caching, TagsTellRequestsApartAndAgreeBetweenReplicas) {
    // A failed request gives "(none)" and a reply without a tag gives an empty string, so neither
    // has the length checked below.
    auto tag = [](const httplib::Result& r) { return r ? r->get_header_value("ETag") : "(none)"; };
    std::string kv = tag(post(*s_server, wire::PATH_COUNT, countBody("KV")));
    std::string doc = tag(get(*s_server, DOCUMENT));
    // 32 characters and the two quotes, which belong to the tag.
    EXPECT_EQ(kv.size(), 34u) << kv;
    EXPECT_EQ(kv.front(), '"');
    EXPECT_EQ(tag(post(*s_server, wire::PATH_COUNT, countBody("KV"))), kv);
    EXPECT_NE(tag(post(*s_server, wire::PATH_COUNT, countBody("AB"))), kv);
    // The same body sent to another path: the path has to be part of what the tag is made from.
    EXPECT_NE(tag(post(*s_server, wire::PATH_POSITION, countBody("KV"))), kv);
    // A range has its own tag, since a cache must not take three bytes for the whole document.
    EXPECT_NE(tag(get(*s_server, DOCUMENT, {{"Range", "bytes=1-3"}})), doc);
    EXPECT_NE(tag(get(*s_server, DOCUMENT, {{"Range", "bytes=1-4"}})),
              tag(get(*s_server, DOCUMENT, {{"Range", "bytes=1-3"}})));
    httplib::Client c("127.0.0.1", s_server->port());
    EXPECT_EQ(tag(c.Head(DOCUMENT)), doc) << "HEAD is tagged as GET";

    // Another replica of the same discs, and one of a single disc.
    std::unique_ptr<ServerProcess> replica(start({}));
    // This replica runs without --cache-max-age, so equal tags also show that the lifetime does
    // not enter into them. Caches in front of several replicas rely on that.
    EXPECT_EQ(tag(post(*replica, wire::PATH_COUNT, countBody("KV"))), kv);
    EXPECT_EQ(tag(get(*replica, DOCUMENT)), doc);
    EXPECT_EQ(post(*replica, wire::PATH_COUNT, countBody("KV"))->get_header_value("Cache-Control"),
              "no-cache")
        << "without a lifetime a cache asks each time";
    // The tag covers the whole disc set, so leaving out the second disc changes it even for a
    // request about the first.
    std::unique_ptr<ServerProcess> fewer(new ServerProcess({"--disc", s_root->file("disc1")}));
    EXPECT_NE(tag(post(*fewer, wire::PATH_COUNT, countBody("KV"))), kv);
}

TEST_F(Caching, IfNoneMatchIsAnswered304AndAQueryIsNotEvaluated) {
    httplib::Result first = post(*s_server, wire::PATH_COUNT, countBody("KV"));
    ASSERT_TRUE(first);
    std::string tag = first->get_header_value("ETag");
    // The flag evaluated says whether the server's request counter must rise. The last case cuts
    // one character from inside the quotes, 34 down to 33, to show that the beginning of a tag is
    // no match.
    struct Case {
        std::string field;
        int status;
        bool evaluated;
    } cases[] = {
        {tag, 304, false},
        {"W/" + tag, 304, false},
        {"\"other\", " + tag, 304, false},
        // Whether there is a reply at all only the evaluation tells.
        {"*", 304, true},
        {"\"other\"", 200, true},
        {tag.substr(0, tag.size() - 2) + "\"", 200, true},
    };
    for (const Case& c : cases) {
        long before = requests(*s_server);
        httplib::Result r =
            post(*s_server, wire::PATH_COUNT, countBody("KV"), {{"If-None-Match", c.field}});
        ASSERT_TRUE(r) << c.field;
        EXPECT_EQ(r->status, c.status) << c.field;
        // A listed tag is compared before any work is done, so the counter stays put; "*" costs
        // one evaluation although it also ends in 304.
        EXPECT_EQ(requests(*s_server) - before, c.evaluated ? 1 : 0) << c.field;
        if (c.status == 304) {
            EXPECT_TRUE(r->body.empty());
            // A 304 repeats the tag and lifetime, from which a cache renews the copy it holds.
            EXPECT_EQ(r->get_header_value("ETag"), tag);
            EXPECT_EQ(r->get_header_value("Cache-Control"), "public, max-age=600, immutable");
        } else {
            EXPECT_EQ(r->body, first->body);
        }
    }
    // "*" on a query that has no reply to keep is no 304.
    httplib::Result bad =
        post(*s_server, wire::PATH_COUNT, missingTableBody(), {{"If-None-Match", "*"}});
    // The evaluation gives an error, which carries no tag, so the full reply is sent in place of a
    // 304.
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 200);
    // A document, a range of it, and the catalogue.
    for (httplib::Headers extra : {httplib::Headers{}, httplib::Headers{{"Range", "bytes=2-"}}}) {
        httplib::Result doc = get(*s_server, DOCUMENT, extra);
        ASSERT_TRUE(doc);
        // The tag comes from the first reply to the same request, and the Range field stays in
        // place: a range is compared with the tag of that range, not of the document.
        extra.emplace("If-None-Match", doc->get_header_value("ETag"));
        httplib::Result again = get(*s_server, DOCUMENT, extra);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->status, 304);
        EXPECT_TRUE(again->body.empty());
    }
    httplib::Result catalogue = get(*s_server, wire::PATH_CATALOGUE);
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(get(*s_server, wire::PATH_CATALOGUE,
                  {{"If-None-Match", catalogue->get_header_value("ETag")}})
                  ->status,
              304);

    // The connection stays usable after a 304, which has no body and states no length.
    engine_test::RawConnection raw(s_server->port());
    // Both requests go out in one write. If the 304 were followed by stray body bytes, the second
    // reply could not be read from its start. The blank after "*" must be ignored.
    ASSERT_TRUE(raw.send("GET " + std::string(DOCUMENT) +
                         " HTTP/1.1\r\nHost: x\r\nIf-None-Match: * \r\n\r\n"
                         "GET /v1/health HTTP/1.1\r\nHost: x\r\n\r\n"));
    engine_test::RawConnection::Reply notModified = raw.next();
    EXPECT_EQ(notModified.status, 304);
    EXPECT_EQ(notModified.head.find("Content-Length"), std::string::npos) << notModified.head;
    EXPECT_EQ(raw.next().status, 200);
}

TEST_F(Caching, ANewReleaseOfADiscChangesEveryTag) {
    // A separate server, so that the shared one keeps the disc set it was started with.
    std::unique_ptr<ServerProcess> server(start({}));
    httplib::Result count = post(*server, wire::PATH_COUNT, countBody("KV"));
    httplib::Result doc = get(*server, DOCUMENT);
    httplib::Result catalogue = get(*server, wire::PATH_CATALOGUE);
    ASSERT_TRUE(count && doc && catalogue);
    std::string countTag = count->get_header_value("ETag");
    std::string docTag = doc->get_header_value("ETag");

    // Rewrites the second disc with one product more; the server takes notice at the rescan
    // requested next.
    engine_test::writeSampleDisc(s_root->file("disc2"), 1, {"ZZ-9", "ZZ-10"});
    ASSERT_EQ(post(*server, wire::PATH_RESCAN, "")->status, 200);

    // The count is the same (the products come from the first disc): its tag is not.
    httplib::Result after =
        post(*server, wire::PATH_COUNT, countBody("KV"), {{"If-None-Match", countTag}});
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200) << "the old tag is not the new disc set's";
    // Equal bodies with different tags: the tag is made from the request and the disc set, not
    // from the reply's content.
    EXPECT_EQ(after->body, count->body);
    EXPECT_NE(after->get_header_value("ETag"), countTag);
    httplib::Result catalogueAfter = get(*server, wire::PATH_CATALOGUE);
    ASSERT_TRUE(catalogueAfter);
    EXPECT_EQ(catalogueAfter->body, catalogue->body) << "what changed is not in the catalogue";
    EXPECT_NE(catalogueAfter->get_header_value("ETag"), catalogue->get_header_value("ETag"));
    // A document of the disc that did not change is of the new set all the same.
    httplib::Result docAfter = get(*server, DOCUMENT, {{"If-None-Match", docTag}});
    ASSERT_TRUE(docAfter);
    EXPECT_EQ(docAfter->status, 200);
    // Puts the second disc back to its single extra product for tests that run later.
    engine_test::writeSampleDisc(s_root->file("disc2"), 1, {"ZZ-9"});
}

TEST(CacheValidators, IfNoneMatchLists) {
    using kordata::server::noneMatchHolds;
    // The comparison ignores a W/ prefix and blanks around a tag, but the quotes are required and
    // the whole tag must agree.
    struct Case {
        const char* field;
        bool holds;
    } cases[] = {
        {"\"abc\"", true},       {" \"abc\" ", true}, {"W/\"abc\"", true},
        {"\"x\",\"abc\"", true}, {"*", true},         {"\"abcd\"", false},
        {"abc", false},          {"", false},         {"\"x\", W/\"y\"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(noneMatchHolds(c.field, "\"abc\""), c.holds) << c.field;
    // With false as third argument "*" alone does not hold, as it is not yet known whether there
    // is a reply; a tag listed beside it still counts.
    EXPECT_FALSE(noneMatchHolds("*", "\"abc\"", false));
    EXPECT_TRUE(noneMatchHolds("*, \"abc\"", "\"abc\"", false));
}

} // namespace
