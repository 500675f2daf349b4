// libkordata.so through dlopen, as the application uses it, on the sample set of fixture.h:
// every test runs in local mode and again in remote mode, against kordatad serving the same
// discs, with the same assertions; and remote mode while kordatad is away.
#include "engine/fixture.h"
#include "engine/kordata_lib.h"
#include "engine/server_process.h"
#include "plat/util.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <atomic>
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

// Stands where a step id is expected: the field reads then count records over the whole table
// named by the field id, and SA_SetStepFilter takes it as the request to drop the filter.
constexpr int16_t NONE = -1;

// Step ids are signed 16-bit values, so a failed one can be negative; the cast stops sign
// extension before the flag bit is tested.
bool failed(int16_t step) {
    return (static_cast<uint16_t>(step) & SA_STEP_FAILED) != 0;
}

// Builds a descriptor for one record: `recNo` counts within the step it is read through, or within
// the whole table when no step is given. Members not set here stay zero.
SA_FIELD field(int32_t id, int32_t length, int32_t recNo = 0) {
    SA_FIELD f{};
    f.fieldId = id;
    f.length = length;
    f.type = SA_TYPE_CHAR;
    f.recNo = recNo;
    return f;
}

enum class Mode { LOCAL, REMOTE };

// Each test gets a fresh handle and, in remote mode, a server of its own, but the discs on disk
// are shared by the whole suite. A test that changes files there has to undo whatever a later test
// or server could pick up.
class KordataApi : public ::testing::TestWithParam<Mode> {
protected:
    // Runs once before the suite's first test, so the sample set is written a single time and the
    // path stays the same for all tests that follow.
    static void SetUpTestSuite() {
        s_root = new testing_support::TempDir;
        engine_test::writeSampleSet(s_root->path());
    }
    static void TearDownTestSuite() {
        delete s_root;
        s_root = nullptr;
    }

    static std::string disc(const char* name) { return s_root->path() + "/" + name; }
    // The two readable discs are listed out of order, with unusable ones before, between and after
    // disc2. The listing test still expects disc1 as entry 0, which shows that numbering does not
    // follow this list.
    static std::string allDiscs() {
        return disc("damaged") + ":" + disc("disc2") + ":" + disc("foreign") + ":" +
               disc("noinfo") + ":" + disc("disc1");
    }

    // The configuration file the rescan test writes; the server reads it from the start.
    static std::string configFile() { return disc("config/config.ini"); }

    void SetUp() override {
        ::setenv("KORDATA_CONFIG", "", 1);
        ::setenv("KORDATA_DISCS", allDiscs().c_str(), 1);
        // The server has to be up before the handle is opened below, since the open needs its
        // port. It gets its own environment; the configuration file it is pointed at does not
        // exist until the rescan test writes it.
        if (GetParam() == Mode::REMOTE) {
            m_server = std::make_unique<engine_test::ServerProcess>(
                std::vector<std::string>{"--rescan-interval", "0"},
                engine_test::ServerProcess::Environment{{"KORDATA_DISCS", allDiscs()},
                                                        {"KORDATA_CONFIG", configFile()}});
            ASSERT_GT(m_server->port(), 0);
        }
        // The mode must be set before the open. A fatal failure in any of these checks skips the
        // test body but still runs TearDown, which is why that function tests `h` first.
        ASSERT_EQ(k.SetRemote(GetParam() == Mode::REMOTE), 0);
        ASSERT_EQ(open(&h), 0);
        ASSERT_GT(h, 0);
    }
    void TearDown() override {
        // Still 0 when SetUp stopped before or at the open. The server object outlives this
        // function, so a remote handle is closed while its server is still answering.
        if (h != 0) {
            EXPECT_EQ(k.SA_CloseApplication(&h), 0);
        }
        // The library object is shared with the other fixtures, so the mode goes back to local
        // rather than leaking into the next test.
        k.SetRemote(0);
    }

    // Another handle of the test's mode.
    int open(int* handle) {
        // Local mode leaves the connection strings empty; remote mode names the protocol, the
        // loopback address and the port this test's server reported.
        if (GetParam() == Mode::LOCAL)
            return k.SA_OpenApplication(handle, "", "", "", "KORA", "");
        return k.SA_OpenApplication(handle, "ncacn_ip_tcp", "127.0.0.1",
                                    m_server->portText().c_str(), "KORA", "");
    }
    // Points local discovery at the configuration file (the server was given it at start).
    void useConfigFile() { ::setenv("KORDATA_CONFIG", configFile().c_str(), 1); }

    // Makes a step and applies only what is given: first the search mode, then the selection,
    // because the mode decides how the value is read. With `from` alone the range starts and ends
    // at the same text, so "KV" selects everything that begins with it. Failures are recorded but
    // the id is returned anyway.
    int16_t newStep(const char* name, const char* info = nullptr, const char* from = nullptr,
                    const char* to = nullptr) {
        int16_t step = k.SA_NewStep(h, -1, name);
        EXPECT_FALSE(failed(step)) << name;
        if (info != nullptr) {
            EXPECT_GE(k.SA_SetStepInfo(h, step, info), 0);
        }
        if (from != nullptr) {
            EXPECT_GE(k.SA_SelectItems(h, step, from, to != nullptr ? to : from), 0);
        }
        return step;
    }

    // Text field 0 of every record the step selects, read in one batch.
    std::vector<std::string> keys(int16_t step, int tableId, int size, int head) {
        // An empty selection returns here, before the batch read: a batch of zero descriptors is
        // refused by the library, as the bad argument test shows.
        int n = k.SA_GetStepCount(h, step);
        EXPECT_GE(n, 0);
        if (n <= 0)
            return {};
        std::vector<SA_FIELD> descs;
        for (int i = 0; i < n; ++i)
            descs.push_back(field(tableId, size, i));
        // Records land back to back, `size` bytes each, in descriptor order. With 137-byte records
        // and a 9-byte head, the text of record 2 starts at 2 * 137 + 9 = 283.
        std::vector<char> buffer(static_cast<std::size_t>(n * size));
        EXPECT_EQ(k.SA_GetFieldEx(h, step, descs.data(), n, buffer.data(), n * size), n * size);
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            // Construction stops at the terminator, so this relies on the text ending inside its
            // own record. Of "KV-1200\tTV\tdescription" only "KV-1200" is kept.
            std::string text(buffer.data() + i * size + head);
            out.emplace_back(plat::nthField(text.c_str(), '\t', 0));
        }
        return out;
    }
    // Also works for steps made on indexes 40 and 41, because these select records of the same
    // table that field 100 reads.
    std::vector<std::string> models(int16_t step) { return keys(step, 100, 137, 9); }

    KordataLib& k = KordataLib::get();
    int h = 0;
    std::unique_ptr<engine_test::ServerProcess> m_server;
    // Held by pointer so that the directory is made and removed by the suite hooks, not during
    // static initialization and destruction.
    static testing_support::TempDir* s_root;
};

testing_support::TempDir* KordataApi::s_root = nullptr;

TEST_P(KordataApi, ListsTheDiscsItCanReadAndRescansOnRequest) {
    uint8_t description[SA_CD_DESCRIPTION_SIZE];
    // A non-zero fill makes a field that the call leaves unwritten show up as a wrong value
    // instead of passing as zero.
    std::memset(description, 0xAA, sizeof description);
    ASSERT_EQ(k.SA_GetCDDescription(h, description), 0);
    int32_t entries = 0;
    std::memcpy(&entries, description + SA_CD_ENTRY_COUNT_OFFSET, 4);
    EXPECT_EQ(entries, 2) << "damaged, foreign and noinfo are skipped";
    EXPECT_STREQ(reinterpret_cast<char*>(description), "KORA");
    int32_t release = 0;
    std::memcpy(&release, description + 36, 4);
    EXPECT_EQ(release, 21);

    // An entry is a 4-byte disc number followed by the path as terminated text. The number is
    // copied out with memcpy because a byte array gives no alignment guarantee. Paths come back
    // with a slash at the end, which disc() does not add.
    uint8_t entry[SA_CD_LIST_ENTRY_SIZE];
    int32_t number = -1;
    ASSERT_EQ(k.SA_GetCDListEntry(h, 0, entry), 0);
    std::memcpy(&number, entry, 4);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(entry + 4)), disc("disc1") + "/");
    ASSERT_EQ(k.SA_GetCDListEntry(h, 1, entry), 0);
    std::memcpy(&number, entry, 4);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(entry + 4)), disc("disc2") + "/");
    // With two discs the valid indexes are 0 and 1, so 2 is the first one past the end.
    EXPECT_LT(k.SA_GetCDListEntry(h, 2, entry), 0);

    // config.ini names disc 3 (relative to itself); after a rescan it is served too.
    engine_test::writeSampleDisc(disc("config/disc3"), 2);
    ASSERT_TRUE(plat::writeFileAtomically(configFile(), "[CDInfo]\r\nDISK1=disc3\r\n"));
    // Deletes the file however the test ends, including an early return from a failed ASSERT. Left
    // behind, it would be found by the server of a later remote test, which would then serve table
    // 103 where that table is expected to be absent.
    struct Remove {
        ~Remove() { std::remove(configFile().c_str()); }
    } removeLater;
    // The file is already on disk, yet the table must stay unknown: nothing changes for an open
    // handle until it asks for a rescan.
    int16_t parts3 = k.SA_NewStep(h, -1, "103");
    EXPECT_TRUE(failed(parts3));
    // Matters for local mode only, since the server process has its own copy of the environment.
    // SetUp empties the variable again for the next test.
    useConfigFile();
    ASSERT_EQ(k.SA_NotifyAPICDConfigChange(h), 0);
    ASSERT_EQ(k.SA_GetCDDescription(h, description), 0);
    std::memcpy(&entries, description + SA_CD_ENTRY_COUNT_OFFSET, 4);
    EXPECT_EQ(entries, 3);
    // The handle opened before the rescan is used again, so new discs must become visible without
    // reopening.
    parts3 = newStep("103");
    EXPECT_EQ(k.SA_GetStepCount(h, parts3), 5);
}

TEST_P(KordataApi, PerDiscTablesComeFromTheirDiscAndGlobalOnesFromTheFirst) {
    EXPECT_EQ(k.SA_GetStepCount(h, newStep("101")), 3);
    EXPECT_EQ(k.SA_GetStepCount(h, newStep("102")), 4);
    // disc2's product table has one more record; the lowest disc serves the table.
    int16_t products = newStep("1");
    // The count is what the step selects and the range is the size of its table; they agree here
    // because a new table step selects everything. A count of 7 would mean that disc2 had served
    // the table.
    EXPECT_EQ(k.SA_GetStepCount(h, products), 6);
    EXPECT_EQ(k.SA_GetStepRange(h, products), 6);
    EXPECT_TRUE(failed(k.SA_NewStep(h, -1, "103")));
}

TEST_P(KordataApi, SelectsKeyRangesAndPrefixesWithoutRegardToCase) {
    // Both bounds act as prefixes: a key is compared only up to the length of the bound, ignoring
    // case. For "A" to "KV-1", "KV-1200" cut to four characters equals the upper bound and is in,
    // while "KV-2100" cut to "KV-2" is above it and out. A bound may run on past the tab into the
    // rest of the text, and two empty bounds select the whole table.
    struct Case {
        const char* from;
        const char* to;
        std::vector<std::string> models;
    } cases[] = {
        {"KV-12", "KV-12", {"KV-1200", "kv-1250"}},
        {"kv-", "KV-", {"KV-1200", "kv-1250", "KV-2100"}},
        {"KV-1200\t", "KV-1200\t", {"KV-1200"}},
        {"KV-1200\tTV\tdescription", "KV-1200\tTV\tdescription", {"KV-1200"}},
        {"A", "KV-1", {"AB-100", "CCD-TR12", "KV-1200", "kv-1250"}},
        {"B", "C", {"CCD-TR12"}},
        {"KV-1251", "SLV", {"KV-2100", "SLV-E12"}},
        {"Z", "Z", {}},
        {"", "", {"AB-100", "CCD-TR12", "KV-1200", "kv-1250", "KV-2100", "SLV-E12"}},
    };
    int16_t step = newStep("1");
    EXPECT_EQ(models(step).size(), 6u) << "a new step on a table reads the whole table";
    for (const Case& c : cases) {
        // One step reused, as a cursor does: cleared, then selected again.
        EXPECT_EQ(k.SA_ClearStep(h, step), 0);
        // Clearing does not bring back the state of a new step: a new table step holds all six
        // records, a cleared one holds none.
        EXPECT_EQ(k.SA_GetStepCount(h, step), 0);
        EXPECT_GE(k.SA_SelectItems(h, step, c.from, c.to), 0);
        EXPECT_EQ(models(step), c.models) << c.from << " .. " << c.to;
        // The range stays at the table size even when the selection is empty, as for "Z".
        EXPECT_EQ(k.SA_GetStepRange(h, step), 6);
    }
}

TEST_P(KordataApi, SearchesIndexesExactlyAndWithWildcards) {
    // A pattern has to cover the whole indexed value, and values of index 40 are enclosed in "$"
    // and have no hyphen. So "$KV12*$" finds KV-1200 and kv-1250, while "KV*" misses the leading
    // "$" and "$KV1200" the closing one. "*" matches any run, even an empty one, but only under
    // USEWILDCARD; in the exact mode it is an ordinary character. "?" is no wildcard in either
    // mode. Case is ignored, and results come in table order.
    struct Case {
        const char* index;
        const char* info;
        const char* value;
        std::vector<std::string> models;
    } cases[] = {
        {"40", "USEEXACTWILDCARD", "$KV1200$", {"KV-1200"}},
        {"40", "USEEXACTWILDCARD", "$kv1250$", {"kv-1250"}},
        {"40", "USEEXACTWILDCARD", "$KV12*$", {}},
        {"40", "USEEXACTWILDCARD", "$KV12", {}},
        {"40", "USEWILDCARD", "$KV12*$", {"KV-1200", "kv-1250"}},
        {"40", "USEWILDCARD", "$KV*", {"KV-1200", "kv-1250", "KV-2100"}},
        {"40", "USEWILDCARD", "*12*$", {"CCD-TR12", "KV-1200", "kv-1250", "SLV-E12"}},
        {"40", "USEWILDCARD", "**12**", {"CCD-TR12", "KV-1200", "kv-1250", "SLV-E12"}},
        {"40", "USEWILDCARD", "*E12$", {"SLV-E12"}},
        {"40", "USEWILDCARD", "*1*0*$", {"AB-100", "KV-1200", "kv-1250", "KV-2100"}},
        {"40",
         "USEWILDCARD",
         "$*$",
         {"AB-100", "CCD-TR12", "KV-1200", "kv-1250", "KV-2100", "SLV-E12"}},
        {"40",
         "USEWILDCARD",
         "*",
         {"AB-100", "CCD-TR12", "KV-1200", "kv-1250", "KV-2100", "SLV-E12"}},
        {"40", "USEWILDCARD", "$KV1200$", {"KV-1200"}},
        {"40", "USEWILDCARD", "$KV1200", {}},
        {"40", "USEWILDCARD", "KV*", {}},
        {"41", "USEEXACTWILDCARD", "TV", {"KV-1200", "kv-1250", "KV-2100"}},
        {"41", "USEEXACTWILDCARD", "T", {}},
        {"41", "USEWILDCARD", "?V", {}},
        {"41", "USEWILDCARD", "*A*", {"AB-100", "CCD-TR12"}},
    };
    for (const Case& c : cases) {
        int16_t step = newStep(c.index, c.info, c.value);
        EXPECT_EQ(models(step), c.models) << c.index << " " << c.info << " " << c.value;
        EXPECT_EQ(k.SA_GetStepRange(h, step), 6);
        EXPECT_EQ(k.SA_DeleteStep(h, step), 0);
    }
    // A new step on an index selects nothing until it is given a value.
    int16_t empty = newStep("40");
    EXPECT_EQ(k.SA_GetStepCount(h, empty), 0);
}

TEST_P(KordataApi, IntersectsFiltersAndPositions) {
    int16_t tv = newStep("41", "USEEXACTWILDCARD", "TV");
    int16_t twelve = newStep("40", "USEWILDCARD", "*12*$");
    // "TV" gives three records and "*12*$" four; they share KV-1200 and kv-1250, hence the count
    // of 2 below.
    int16_t both[2] = {tv, twelve};
    int32_t result[2] = {0, 0};
    // The new step's id comes back twice, as the return value and in result[0], with its record
    // count in result[1].
    int16_t anded = k.SA_ExecuteAnd(h, -1, both, result, 2);
    ASSERT_FALSE(failed(anded));
    EXPECT_EQ(result[0], anded);
    EXPECT_EQ(result[1], 2);
    EXPECT_EQ(models(anded), (std::vector<std::string>{"KV-1200", "kv-1250"}));
    EXPECT_EQ(models(tv).size(), 3u) << "the parts are unchanged";

    // An intersection with a key selection of the table itself, and of an intersection.
    int16_t prefix = newStep("1", nullptr, "KV-2", "SLV");
    int16_t three[2] = {anded, prefix};
    // The first step holds KV-1200 and kv-1250, the second KV-2100 and SLV-E12. Having nothing in
    // common is a valid result: a usable step with count 0, not a failure.
    int16_t none = k.SA_ExecuteAnd(h, -1, three, result, 2);
    ASSERT_FALSE(failed(none));
    EXPECT_EQ(result[1], 0);

    int16_t pictures = newStep("15");
    // These steps select records of different tables, so their record numbers cannot be matched
    // and the call has to fail.
    int16_t mixed[2] = {tv, pictures};
    EXPECT_TRUE(failed(k.SA_ExecuteAnd(h, -1, mixed, result, 2)));

    // A position step over the whole table, limited to a selection, as cursors make it.
    int16_t whole = newStep("1");
    // A position is the number of records whose key sorts before the given one, so a key past the
    // end gives the count itself. The selection is CCD-TR12, KV-1200, kv-1250, SLV-E12: "KV-2100"
    // has four records before it in the table but three in the selection. "KV-1250\tZ" sorts after
    // the kv-1250 record, whose text goes on with "TV", and so lands one further than "kv-1250".
    struct Case {
        const char* key;
        int wholeTable;
        int inSelection;
    } cases[] = {{"", 0, 0},           {"A", 0, 0},       {"KV", 2, 1},      {"kv-1250", 3, 2},
                 {"KV-1250\tZ", 4, 3}, {"KV-2100", 4, 3}, {"SLV-E12", 5, 3}, {"ZZ", 6, 4}};
    int16_t positions = newStep("1");
    // Unlike a selection, the filter keeps the step on its table and limits what is counted and
    // positioned to the records of the other step.
    ASSERT_EQ(k.SA_SetStepFilter(h, positions, twelve, 0), 0);
    EXPECT_EQ(k.SA_GetStepCount(h, positions), 4);
    for (const Case& c : cases) {
        EXPECT_EQ(k.SA_SetStepItemPosition(h, whole, c.key), c.wholeTable) << c.key;
        EXPECT_EQ(k.SA_SetStepItemPosition(h, positions, c.key), c.inSelection) << c.key;
    }
    // Removing the filter restores the full six records; the step itself was not cut down by it.
    EXPECT_EQ(k.SA_SetStepFilter(h, positions, NONE, 0), 0);
    EXPECT_EQ(k.SA_GetStepCount(h, positions), 6);
    EXPECT_LT(k.SA_SetStepFilter(h, positions, pictures, 0), 0) << "another table";
    EXPECT_LT(k.SA_SetStepFilter(h, positions, tv, 1), 0) << "unknown flags";
}

TEST_P(KordataApi, ReadsRecordBlocksAndBlobs) {
    // The whole table by its id: head, text, terminator, zeros up to the record size.
    std::vector<uint8_t> block(137, 0xEE);
    SA_FIELD products = field(100, 137);
    ASSERT_EQ(k.SA_GetField(h, NONE, 0, &products, 1, block.data(), 137), 137);
    std::string text = "AB-100\tAU\tdescription";
    EXPECT_EQ(block[0], 0x81);
    EXPECT_EQ(block[8], 0x07);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block.data() + 9)), text);
    // The text is 21 characters long, so the check starts at byte 30, the terminator, and runs to
    // the last byte of the record.
    for (std::size_t i = 9 + text.size(); i < block.size(); ++i)
        ASSERT_EQ(block[i], 0) << i;

    // Cut to the smaller of the two lengths; nothing written past it.
    std::vector<uint8_t> small(16, 0xEE);
    // The field asks for 137 bytes and the buffer takes 12, so 12 are written and returned, and
    // byte 12 keeps its fill. In the next read the field's 5 is the smaller number.
    EXPECT_EQ(k.SA_GetField(h, NONE, 0, &products, 1, small.data(), 12), 12);
    EXPECT_EQ(small[12], 0xEE);
    SA_FIELD shortField = field(100, 5);
    EXPECT_EQ(k.SA_GetField(h, NONE, 0, &shortField, 1, small.data(), 16), 5);

    // A window of a selection, in one call.
    int16_t kv = newStep("1", nullptr, "KV", "KV");
    // The selection is KV-1200, kv-1250, KV-2100. The descriptors ask for record 2 and then record
    // 0, so the output must follow descriptor order, not table order.
    SA_FIELD window[2] = {field(100, 137, 2), field(100, 137, 0)};
    // One byte more than the call is told about, to catch a write past the second record.
    std::vector<char> two(2 * 137 + 1, '#');
    ASSERT_EQ(k.SA_GetFieldEx(h, kv, window, 2, two.data(), 2 * 137), 2 * 137);
    EXPECT_STREQ(two.data() + 9, "KV-2100\tTV\tdescription");
    EXPECT_STREQ(two.data() + 137 + 9, "KV-1200\tTV\tdescription");
    EXPECT_EQ(two[2 * 137], '#');

    // Pictures: blob field 130, with and without a step; a record without one fails.
    uint8_t picture[8] = {};
    SA_FIELD blob = field(130, 8);
    // A blob returns its own length when that is less than the room offered: 5 of 8 here. With
    // room for 3 it is cut, as a record block is.
    EXPECT_EQ(k.SA_GetField(h, NONE, 0, &blob, 1, picture, 8), 5);
    EXPECT_EQ(std::memcmp(picture, "\x89PNG!", 5), 0);
    int16_t pins = newStep("15", nullptr, "PIN-A", "PIN-A");
    EXPECT_EQ(k.SA_GetField(h, pins, 0, &blob, 1, picture, 3), 3);
    EXPECT_EQ(k.SA_GetField(h, NONE, 1, &blob, 1, picture, 8), SA_ERR_NOBLOB);
    // A field read through a step must belong to the step's table; field 101 does not belong to
    // the pictures.
    SA_FIELD wrongTable = field(101, 65);
    EXPECT_EQ(k.SA_GetField(h, pins, 0, &wrongTable, 1, picture, 8), SA_ERR_TABLE);
}

TEST_P(KordataApi, RefusesBadArgumentsAndKeepsWorking) {
    int16_t step = newStep("1");
    int other = 0;
    ASSERT_EQ(open(&other), 0);
    // Valid on its own handle only. For the check below to hold, its id must not name a live step
    // of `h`, so the two handles cannot hand out the same ids side by side.
    int16_t foreign = k.SA_NewStep(other, -1, "1");
    ASSERT_FALSE(failed(foreign));
    int16_t deleted = newStep("1");
    ASSERT_EQ(k.SA_DeleteStep(h, deleted), 0);

    char buffer[64];
    std::memset(buffer, 0x5C, sizeof buffer);
    SA_FIELD f = field(100, 137);
    SA_FIELD negative = field(100, -1);
    SA_FIELD descs[2] = {field(100, 137, 0), field(100, 137, 1)};
    // Valid records are 0 to 5. The 10 bytes asked for would fit the buffer, so the record number
    // is the only thing wrong with this descriptor.
    SA_FIELD badRecord[1] = {field(100, 10, 6)};
    int16_t pair[2] = {step, deleted};
    int32_t result[2];
    // The calls run in list order while the array is being built; the results and the untouched
    // buffer are checked only afterwards.
    struct Case {
        const char* what;
        int result;
    } cases[] = {
        {"open without handle pointer", k.SA_OpenApplication(nullptr, "", "", "", "KORA", "")},
        {"close without pointer", k.SA_CloseApplication(nullptr)},
        {"unknown handle", k.SA_GetStepCount(h + 1000, step)},
        {"unknown table", k.SA_NewStep(h, -1, "999")},
        {"null name", k.SA_NewStep(h, -1, nullptr)},
        {"overlong name", k.SA_NewStep(h, -1, std::string(5000, '1').c_str())},
        {"deleted step", k.SA_GetStepCount(h, deleted)},
        {"deleted twice", k.SA_DeleteStep(h, deleted)},
        {"step of another handle", k.SA_GetStepCount(h, foreign)},
        {"negative step", k.SA_ClearStep(h, -7)},
        {"null from", k.SA_SelectItems(h, step, nullptr, "A")},
        {"null to", k.SA_SelectItems(h, step, "A", nullptr)},
        {"unknown mode", k.SA_SetStepInfo(h, step, "USESOMETHING")},
        {"null mode", k.SA_SetStepInfo(h, step, nullptr)},
        {"null key", k.SA_SetStepItemPosition(h, step, nullptr)},
        {"and of a deleted step", k.SA_ExecuteAnd(h, -1, pair, result, 2)},
        {"and without steps", k.SA_ExecuteAnd(h, -1, nullptr, result, 2)},
        {"and without result", k.SA_ExecuteAnd(h, -1, pair, nullptr, 2)},
        {"and of none", k.SA_ExecuteAnd(h, -1, pair, result, 0)},
        {"filter by deleted", k.SA_SetStepFilter(h, step, deleted, 0)},
        {"record past the end", k.SA_GetField(h, step, 6, &f, 1, buffer, 64)},
        {"negative record", k.SA_GetField(h, step, -1, &f, 1, buffer, 64)},
        {"huge record", k.SA_GetField(h, NONE, 0x7FFFFFFF, &f, 1, buffer, 64)},
        {"negative length", k.SA_GetField(h, step, 0, &f, 1, buffer, -5)},
        {"negative field length", k.SA_GetField(h, step, 0, &negative, 1, buffer, 64)},
        {"two descriptors", k.SA_GetField(h, step, 0, descs, 2, buffer, 64)},
        {"null descriptor", k.SA_GetField(h, step, 0, nullptr, 1, buffer, 64)},
        {"null buffer", k.SA_GetField(h, step, 0, &f, 1, nullptr, 64)},
        {"unknown field id",
         [&] {
             // A named descriptor is needed because the call takes a pointer to it, so this case
             // is wrapped in a lambda that is called on the spot.
             SA_FIELD unknown = field(4242, 10);
             return k.SA_GetField(h, NONE, 0, &unknown, 1, buffer, 64);
         }()},
        {"batch beyond total", k.SA_GetFieldEx(h, step, descs, 2, buffer, 64)},
        {"batch record past the end", k.SA_GetFieldEx(h, step, badRecord, 1, buffer, 64)},
        {"batch of none", k.SA_GetFieldEx(h, step, descs, 0, buffer, 64)},
        {"batch of too many", k.SA_GetFieldEx(h, step, descs, 1 << 30, buffer, 64)},
        {"null description", k.SA_GetCDDescription(h, nullptr)},
        {"null entry", k.SA_GetCDListEntry(h, 0, nullptr)},
        {"negative entry", k.SA_GetCDListEntry(h, -1, buffer)},
    };
    // Some calls return an error code and others a step id with the failure flag. Narrowed to 16
    // bits, both must come out negative, so one check covers them.
    for (const Case& c : cases)
        EXPECT_LT(static_cast<int16_t>(c.result), 0) << c.what;
    for (unsigned char byte : buffer)
        ASSERT_EQ(byte, 0x5C) << "nothing written by a refused call";

    EXPECT_EQ(k.SA_CloseApplication(&other), 0);
    // Closing sets the caller's handle to 0, so the second close passes a handle that is no longer
    // known and gets an error.
    EXPECT_EQ(other, 0);
    EXPECT_EQ(k.SA_CloseApplication(&other), SA_ERR_HANDLE);
    EXPECT_EQ(k.SA_GetStepCount(h, step), 6) << "the engine keeps working";
}

TEST_P(KordataApi, RunsOutOfStepIdsCleanlyAndRecovers) {
    std::vector<int16_t> steps;
    int16_t id = 0;
    // The size limit ends the loop even if ids never run out; it would then stop with a valid id,
    // and the check after it fails.
    while (steps.size() <= 0x8000 && !failed(id = k.SA_NewStep(h, -1, "1")))
        steps.push_back(id);
    EXPECT_TRUE(failed(id));
    EXPECT_LE(steps.size(), 0x8000u);
    // The lower bound is a little under 0x8000 because other steps may already hold some ids.
    EXPECT_GT(steps.size(), 0x7F00u);
    EXPECT_EQ(k.SA_DeleteStep(h, steps.back()), 0);
    // The id just freed may be given out again as `again`, so it must not stay in the list that is
    // deleted at the end.
    steps.pop_back();
    int16_t again = k.SA_NewStep(h, -1, "1");
    EXPECT_FALSE(failed(again));
    EXPECT_EQ(k.SA_GetStepCount(h, again), 6);
    for (int16_t s : steps)
        k.SA_DeleteStep(h, s);
}

TEST_P(KordataApi, ServesSeveralThreadsAndHandlesAtOnce) {
    int second = 0;
    ASSERT_EQ(open(&second), 0);
    std::atomic<int> wrong{0};
    // Each round makes, uses and deletes a step, alternating between an index search and a table
    // range. Mismatches are only added up here, each comparison counting 0 or 1; the main thread
    // checks the sum after the joins.
    auto work = [&](int handle, int seed) {
        for (int i = 0; i < 300; ++i) {
            int16_t s = k.SA_NewStep(handle, -1, (i + seed) % 2 ? "40" : "1");
            if ((i + seed) % 2) {
                k.SA_SetStepInfo(handle, s, "USEWILDCARD");
                k.SA_SelectItems(handle, s, "*12*", "*12*");
                wrong += k.SA_GetStepCount(handle, s) != 4;
            } else {
                k.SA_SelectItems(handle, s, "KV", "KV");
                char block[137];
                SA_FIELD f = field(100, 137);
                // Record 1 of the "KV" selection is kv-1250. Comparing its text also catches a
                // block mixed up with another thread's answer.
                wrong += k.SA_GetField(handle, s, 1, &f, 1, block, 137) != 137 ||
                         std::strncmp(block + 9, "kv-1250\t", 8) != 0;
            }
            wrong += k.SA_DeleteStep(handle, s) != 0;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back(work, t % 2 ? h : second, t);
    // Rescans of the same discs meanwhile: readers finish on the engine they started with.
    threads.emplace_back([&] {
        // The rescans go through `h` while three of the workers use that handle and three use the
        // other.
        for (int i = 0; i < 5; ++i)
            wrong += k.SA_NotifyAPICDConfigChange(h) != 0;
    });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    // Comes after the joins because half of the workers use this handle until they finish.
    EXPECT_EQ(k.SA_CloseApplication(&second), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, KordataApi, ::testing::Values(Mode::LOCAL, Mode::REMOTE),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                             // Becomes the last part of each test's name, so a failure shows its
                             // mode.
                             return info.param == Mode::LOCAL ? "Local" : "Remote";
                         });

// The remote client when kordatad goes away and comes back on the same port: what the client
// knows by itself is still answered, every other call fails within its time, and once the
// server is back the same calls give the right answers on the same handle (nothing that
// failed was kept as an answer, and no connection of the old server is taken for a new one).
class RemoteOutage : public ::testing::Test {
protected:
    void SetUp() override {
        engine_test::writeSampleDisc(m_disc.path(), 0);
        m_server =
            std::make_unique<ServerProcess>(std::vector<std::string>{"--disc", m_disc.path()});
        ASSERT_GT(m_server->port(), 0);
        ::setenv("KORDATA_REMOTE_TIMEOUT_MS", "2000", 1);
        // The mode and the timeout are set just for this open and put back before its result is
        // checked, so a failed open cannot leave either behind for later tests.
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

    // The key is both ends of the selection, so it acts as a prefix on a table and as the search
    // value on an index.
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
    // Declared before the server so that it is destroyed after it: the process is gone before its
    // disc directory is removed.
    testing_support::TempDir m_disc;
    std::unique_ptr<ServerProcess> m_server;
};

TEST_F(RemoteOutage, CallsMadeWhileTheServerIsAwayAnswerRightOnceItIsBack) {
    // The steps are prepared while the server is up, but no count, position or record is asked of
    // them yet.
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
    // Answers are turned into text so that counts, error codes and record contents can be compared
    // in the same way.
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
             // Starts at zero so that a failed intersection reports "0 failed" and the step id; a
             // count left in result[1] despite the failure would show in the text.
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
             // Records 2 and 5 of the whole table, KV-1200 and SLV-E12. Each text is cut to 20
             // characters, which is why the expected answer ends in "descripti".
             SA_FIELD window[2] = {field(100, 137, 2), field(100, 137, 5)};
             char rows[2 * 137] = {};
             int rc = k.SA_GetFieldEx(h, -1, window, 2, rows, sizeof rows);
             return rc < 0 ? std::to_string(rc) : text(rows) + "|" + text(rows + 137);
         },
         "KV-1200\tTV\tdescripti|SLV-E12\tVC\tdescripti"},
    };

    m_server->stop();
    for (const Call& c : calls) {
        // The second attempt must fail like the first: a failure remembered as an answer would
        // show up here as a count or a position.
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::string got = c.run();
            // Most calls return the connection error itself; the intersection returns a step id,
            // so its error sits in the low bits beside the failure flag.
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

    // The calls below use the step ids made before the stop, so these must still stand for the
    // same selections when the server is back.
    m_server->restart();
    for (const Call& c : calls)
        EXPECT_EQ(c.run(), c.answer) << c.what;
}

TEST_F(RemoteOutage, TheFirstCallToTheServerBackOnItsPortNeedsNoConnectionOfTheOldOne) {
    // Several requests at once leave several kept-alive connections behind: the server is
    // held still while four threads ask, so that each needs a connection of its own.
    int16_t kv = step("1", nullptr, "KV");
    // Held before the threads start, so no request can finish and free its connection for the next
    // one.
    m_server->pause();
    std::vector<std::thread> threads;
    // Sized in advance: each thread writes its own element and the vector never reallocates under
    // them.
    std::vector<int> answers(4, 0);
    const char* keys[] = {"A", "C", "K", "S"};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            int16_t s = k.SA_NewStep(h, -1, "1");
            answers[t] = k.SA_SetStepItemPosition(h, s, keys[t]);
            k.SA_DeleteStep(h, s);
        });
    // Gives all four requests time to be sent while the server is held, and is well below the 2000
    // ms timeout set for the open.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    m_server->resume();
    for (std::thread& t : threads)
        t.join();
    // Positions in the six-record table: nothing sorts before "A", AB-100 before "C", two records
    // before "K" and five before "S".
    EXPECT_EQ(answers, (std::vector<int>{0, 1, 2, 5}));

    // Every one of them died with the old server.
    m_server->restart();
    char block[137];
    SA_FIELD f = field(100, 137);
    // Asked once, with no retry in the test: the client must get past the dead connections within
    // this single call. The step dates from before the restart.
    ASSERT_EQ(k.SA_GetField(h, kv, 0, &f, 1, block, 137), 137);
    EXPECT_STREQ(block + 9, "KV-1200\tTV\tdescription");
}

} // namespace
