// The remote client when kordatad goes away and comes back on the same port: what the client
// knows by itself is still answered, every other call fails within its time, and once the
// server is back the same calls give the right answers on the same handle (nothing that
// failed was kept as an answer, and no connection of the old server is taken for a new one).
#include "engine/fixture.h"
#include "engine/kordata_lib.h"
#include "engine/server_process.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using engine_test::KordataLib;
using engine_test::ServerProcess;

SA_FIELD field(int32_t id, int32_t length, int32_t recNo = 0) {
    SA_FIELD f{};
    f.fieldId = id;
    f.length = length;
    f.type = SA_TYPE_CHAR;
    f.recNo = recNo;
    return f;
}

bool failed(int16_t step) {
    return (static_cast<uint16_t>(step) & SA_STEP_FAILED) != 0;
}

class RemoteOutage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_root = new testing_support::TempDir;
        engine_test::writeSampleSet(s_root->path());
    }
    static void TearDownTestSuite() {
        delete s_root;
        s_root = nullptr;
    }

    void SetUp() override {
        m_server = std::make_unique<ServerProcess>(
            std::vector<std::string>{"--disc", s_root->file("disc1")});
        ASSERT_GT(m_server->port(), 0);
        ::setenv("KORDATA_REMOTE_TIMEOUT_MS", "2000", 1);
        k.SetRemote(1);
        int rc = k.SA_OpenApplication(&h, "ncacn_ip_tcp", "127.0.0.1", m_server->portText().c_str(),
                                      "KORA", "");
        k.SetRemote(0);
        ::unsetenv("KORDATA_REMOTE_TIMEOUT_MS");
        ASSERT_EQ(rc, 0);
    }
    void TearDown() override {
        if (h != 0) {
            EXPECT_EQ(k.SA_CloseApplication(&h), 0);
        }
    }

    int16_t step(const char* name, const char* info = nullptr, const char* key = nullptr) {
        int16_t s = k.SA_NewStep(h, -1, name);
        EXPECT_FALSE(failed(s)) << name;
        if (info != nullptr) {
            EXPECT_EQ(k.SA_SetStepInfo(h, s, info), 0);
        }
        if (key != nullptr) {
            EXPECT_EQ(k.SA_SelectItems(h, s, key, key), 0);
        }
        return s;
    }

    KordataLib& k = KordataLib::get();
    int h = 0;
    std::unique_ptr<ServerProcess> m_server;
    static testing_support::TempDir* s_root;
};

testing_support::TempDir* RemoteOutage::s_root = nullptr;

TEST_F(RemoteOutage, CallsMadeWhileTheServerIsAwayAnswerRightOnceItIsBack) {
    int16_t whole = step("1");
    int16_t kv = step("1", nullptr, "KV");
    int16_t tv = step("41", "USEEXACTWILDCARD", "TV");
    int16_t twelve = step("40", "USEWILDCARD", "*12*$");
    int16_t positions = step("1");
    ASSERT_EQ(k.SA_SetStepFilter(h, positions, twelve, 0), 0);
    int16_t pair[2] = {tv, twelve};

    // Each call with the answer it gives while the server is up; asked first during the
    // outage, so that nothing of it can be known from before.
    auto text = [](const char* block) { return std::string(block + 9, ::strnlen(block + 9, 20)); };
    struct Call {
        const char* what;
        std::function<std::string()> run;
        std::string answer;
    };
    const std::vector<Call> calls = {
        {"count of a key selection", [&] { return std::to_string(k.SA_GetStepCount(h, kv)); }, "3"},
        {"count of an index search", [&] { return std::to_string(k.SA_GetStepCount(h, twelve)); },
         "4"},
        {"intersection",
         [&] {
             int32_t result[2] = {0, 0};
             int16_t anded = k.SA_ExecuteAnd(h, -1, pair, result, 2);
             if (failed(anded))
                 return std::to_string(result[1]) + " failed " + std::to_string(anded);
             k.SA_DeleteStep(h, anded);
             return std::to_string(result[1]);
         },
         "2"},
        {"position in the whole table",
         [&] { return std::to_string(k.SA_SetStepItemPosition(h, whole, "KV-2")); }, "4"},
        {"position in a selection",
         [&] { return std::to_string(k.SA_SetStepItemPosition(h, positions, "KV-125")); }, "2"},
        {"record of a selection",
         [&] {
             char block[137] = {};
             SA_FIELD f = field(100, 137);
             int rc = k.SA_GetField(h, kv, 1, &f, 1, block, 137);
             return rc < 0 ? std::to_string(rc) : text(block);
         },
         "kv-1250\tTV\tdescripti"},
        {"records of the whole table",
         [&] {
             SA_FIELD window[2] = {field(100, 137, 2), field(100, 137, 5)};
             char rows[2 * 137] = {};
             int rc = k.SA_GetFieldEx(h, -1, window, 2, rows, sizeof rows);
             return rc < 0 ? std::to_string(rc) : text(rows) + "|" + text(rows + 137);
         },
         "KV-1200\tTV\tdescripti|SLV-E12\tVC\tdescripti"},
    };

    m_server->stop();
    for (const Call& c : calls) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::string got = c.run();
            EXPECT_TRUE(got == std::to_string(SA_ERR_CONNECT) ||
                        got == "0 failed " + std::to_string(int16_t(SA_STEP_FAILED | 6)))
                << c.what << ": " << got;
        }
    }
    // What the client knows by itself does not need the server.
    EXPECT_EQ(k.SA_GetStepCount(h, whole), 6);
    EXPECT_EQ(k.SA_GetStepRange(h, kv), 6);
    uint8_t description[SA_CD_DESCRIPTION_SIZE];
    EXPECT_EQ(k.SA_GetCDDescription(h, description), 0);

    m_server->restart();
    for (const Call& c : calls)
        EXPECT_EQ(c.run(), c.answer) << c.what;
}

TEST_F(RemoteOutage, TheFirstCallToTheServerBackOnItsPortNeedsNoConnectionOfTheOldOne) {
    // Several requests at once leave several kept-alive connections behind: the server is
    // held still while four threads ask, so that each needs a connection of its own.
    int16_t kv = step("1", nullptr, "KV");
    m_server->pause();
    std::vector<std::thread> threads;
    std::vector<int> answers(4, 0);
    const char* keys[] = {"A", "C", "K", "S"};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            int16_t s = k.SA_NewStep(h, -1, "1");
            answers[t] = k.SA_SetStepItemPosition(h, s, keys[t]);
            k.SA_DeleteStep(h, s);
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    m_server->resume();
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(answers, (std::vector<int>{0, 1, 2, 5}));

    // Every one of them died with the old server.
    m_server->restart();
    char block[137];
    SA_FIELD f = field(100, 137);
    ASSERT_EQ(k.SA_GetField(h, kv, 0, &f, 1, block, 137), 137);
    EXPECT_STREQ(block + 9, "KV-1200\tTV\tdescription");
}

} // namespace
