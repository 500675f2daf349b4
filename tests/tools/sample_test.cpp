// The sample catalogue as the program will see it: tecora-sample is run on a small scale,
// its discs are opened through libkordata.so (loaded as the application loads it), and the
// tables, index terms, document files and PDF texts are checked against each other.
#include "engine/kordata.h"
#include "plat/dynlib.h"
#include "plat/profile.h"
#include "support/qtapp.h"
#include "support/tempdir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Without TECORA_TEST_BINARY_DIR the path is relative to the working directory,
// ./bin/tecora-sample.
std::string sourceBinary() {
    const char* dir = std::getenv("TECORA_TEST_BINARY_DIR");
    return std::string(dir ? dir : ".") + "/bin/tecora-sample";
}

// Runs the generator into the directory out and waits up to two minutes. The scale is fixed, so
// two calls with the same seed differ only in where they write. Its standard error goes straight
// to the test's own, which leaves the reason for a failure visible in the log.
bool generate(const std::string& out, const char* seed) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QString::fromStdString(sourceBinary()),
                  {"--out", QString::fromStdString(out), "--scale", "0.08", "--seed", seed});
    // This is also false when the program could not be started at all.
    if (!process.waitForFinished(120000))
        return false;
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Cuts text at tabs and keeps empty fields, because callers address fields by position: "a\t\tb"
// gives three fields with the middle one empty. Starting with one element means that empty text
// gives one empty field, and that back() is valid for the first character.
std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == '\t')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// One engine record: a binary head of a length fixed by its table, then the tab-separated text
// fields. The head has no type of its own, so each test has to know which of flag, u16 or a plain
// byte suits the table it reads.
struct Record {
    std::vector<std::uint8_t> head;
    std::vector<std::string> f;
    // A field past the end reads as empty, so a record with fewer fields fails a comparison
    // instead of reading out of range. The static string gives the returned reference something
    // lasting to point at.
    const std::string& at(std::size_t i) const {
        static const std::string empty;
        return i < f.size() ? f[i] : empty;
    }
    // Flags 0 to 7 are the bits of the first head byte, and from 8 on each flag has a whole byte:
    // flag 8 is head[1] and flag 15 is head[8]. Flag 15 therefore needs the nine-byte head of
    // table 1, while tables with a one-byte head can be asked for flags 0 to 7 only.
    bool flag(int n) const {
        return n < 8 ? (head[0] >> n) & 1 : head[static_cast<std::size_t>(n - 7)] != 0;
    }
    // The low byte comes first: 0x05 0x01 gives 0x0105, or 261. The head must have at least two
    // bytes.
    unsigned u16() const { return head[0] | (head[1] << 8); }
};

// size is the whole record as requested from the engine, and head is how many of its leading bytes
// are binary. A wrong head would shift the start of the first text field.
struct TableInfo {
    const char* name;
    int id, size, head;
};

// Every table of the data set with its id, record size and head size.
const TableInfo TABLES[] = {
    {"1", 100, 137, 9},   {"2", 101, 65, 1},   {"3", 102, 64, 0},     {"4", 103, 1024, 0},
    {"5", 104, 255, 0},   {"6", 105, 65, 1},   {"7", 106, 65, 1},     {"8", 107, 129, 1},
    {"9", 108, 256, 1},   {"10", 109, 255, 0}, {"11", 110, 129, 1},   {"12", 111, 256, 1},
    {"13", 112, 128, 0},  {"14", 113, 129, 1}, {"15", 114, 72, 8},    {"17", 115, 513, 1},
    {"18", 116, 255, 0},  {"19", 117, 64, 0},  {"20", 118, 512, 0},   {"21", 119, 1501, 1},
    {"22", 120, 1000, 0}, {"23", 121, 64, 0},  {"24", 122, 66, 2},    {"25", 123, 66, 2},
    {"26", 128, 72, 8},   {"27", 124, 255, 0}, {"28", 125, 512, 0},   {"30", 127, 255, 0},
    {"43", 131, 128, 0},  {"301", 201, 66, 2}, {"501", 300, 545, 33},
};

// The engine over a set of disc directories.
class Engine {
public:
    // Loads the library, resolves its functions, points the environment at the given discs and
    // opens the application, in that order. The variables are set for the whole process, and each
    // new Engine replaces the disc list. If the library does not load, the failure is recorded and
    // m_open stays false.
    explicit Engine(const std::vector<std::string>& discs) {
        std::string error;
        m_lib = plat::DynamicLibrary::load("kordata.dll", error);
        if (!m_lib) {
            ADD_FAILURE() << error;
            return;
        }
// The member on the left has the same name as the library function. The global name is used inside
// decltype only, which takes its type without linking to it.
#define RESOLVE(name) name = m_lib->resolveAs<decltype(&::name)>(#name)
        RESOLVE(SA_OpenApplication);
        RESOLVE(SA_CloseApplication);
        RESOLVE(SA_NewStep);
        RESOLVE(SA_DeleteStep);
        RESOLVE(SA_SelectItems);
        RESOLVE(SA_SetStepInfo);
        RESOLVE(SA_GetStepCount);
        RESOLVE(SA_GetStepRange);
        RESOLVE(SA_GetField);
        RESOLVE(SA_GetCDDescription);
        RESOLVE(SA_GetCDListEntry);
#undef RESOLVE
        std::string list;
        for (const std::string& d : discs)
            list += (list.empty() ? "" : ":") + d;
        ::setenv("KORDATA_CONFIG", "", 1);
        ::setenv("KORDATA_DISCS", list.c_str(), 1);
        // A negative result is a failure, and the handle is then never passed to the close call.
        m_open = SA_OpenApplication(&m_h, "", "", "", "KORA", "") >= 0;
        EXPECT_TRUE(m_open);
    }
    // Closing has to happen in the destructor's body: m_lib is destroyed after it, so the function
    // pointer is still valid here.
    ~Engine() {
        if (m_open)
            SA_CloseApplication(&m_h);
    }
    // Tests assert this before anything else, since the function pointers are still null when the
    // library could not be loaded.
    bool ok() const {
        return m_open;
    }

    // Tells whether the engine can serve a table on the open discs. A step may be created for a
    // name and still have no valid range, so both results are tested. Unlike records(), which is
    // empty in either case, this tells a missing table from one without records.
    bool hasTable(const char* name) {
        const std::int16_t step = SA_NewStep(m_h, -1, name);
        // The failure is a bit within the returned number, so it is masked out rather than
        // compared with a value.
        if (step & SA_STEP_FAILED)
            return false;
        const int n = SA_GetStepRange(m_h, step);
        SA_DeleteStep(m_h, step);
        return n >= 0;
    }

    // The records of a table (all of them, or those whose key starts with prefix), or of
    // an index search.
    std::vector<Record> records(const std::string& table, const std::string& prefix = {}) {
        // A null mode makes this a plain table read, and an empty prefix then leaves out the
        // selection, so that all records come back.
        return run(table, prefix, nullptr);
    }
    // The index only finds the records. What comes back has the layout of the table the index
    // refers to, as targetOf gives it. A value of "*" matches any term.
    std::vector<Record> search(const std::string& index, const std::string& value, bool exact) {
        return run(index, value, exact ? "USEEXACTWILDCARD" : "USEWILDCARD");
    }

    // Pairs each disc's number with the text that follows it in its list entry. Entries the engine
    // refuses are skipped, so the result can be shorter than the count in the description.
    std::vector<std::pair<int, std::string>> discList() {
        std::vector<std::pair<int, std::string>> out;
        char description[SA_CD_DESCRIPTION_SIZE] = {};
        if (SA_GetCDDescription(m_h, description) < 0)
            return out;
        // The count lies at an offset in a character buffer, so it is copied out rather than read
        // through a cast pointer, which need not be aligned.
        std::int32_t n = 0;
        std::memcpy(&n, description + SA_CD_ENTRY_COUNT_OFFSET, 4);
        for (int i = 0; i < n; ++i) {
            char entry[SA_CD_LIST_ENTRY_SIZE] = {};
            if (SA_GetCDListEntry(m_h, i, entry) < 0)
                continue;
            std::int32_t disc = 0;
            std::memcpy(&disc, entry, 4);
            out.emplace_back(disc, std::string(entry + 4));
        }
        return out;
    }

private:
    // Takes one step through its whole life: create, set the mode, select, count, fetch each row,
    // delete. The mode is set before the selection it governs. A failed creation returns early
    // because there is no step to delete. An empty result can mean no step, no match or an unknown
    // layout.
    std::vector<Record> run(const std::string& name, const std::string& key, const char* mode) {
        std::vector<Record> out;
        const std::int16_t step = SA_NewStep(m_h, -1, name.c_str());
        if (step & SA_STEP_FAILED)
            return out;
        if (mode)
            SA_SetStepInfo(m_h, step, mode);
        // An index search always selects, even with an empty key. A plain read selects only when
        // there is a prefix.
        if (mode || !key.empty())
            SA_SelectItems(m_h, step, key.c_str(), key.c_str());
        const int count = SA_GetStepCount(m_h, step);
        // The target table decides the record layout.
        const TableInfo* info = nullptr;
        const std::string target = targetOf(name);
        for (const TableInfo& t : TABLES)
            if (target == t.name)
                info = &t;
        int id = info ? info->id : 0, size = info ? info->size : 0, head = info ? info->head : 0;
        // Per-disc tables are not in TABLES, so their layout is worked out from the name. "103" is
        // disc 3 with id 503, size 256 and a one-byte head; "202" is disc 2 with id 402, size 74
        // and a ten-byte head. One digit is read, so this covers disc numbers up to 9.
        if (target.size() == 3 && (target[0] == '1' || target[0] == '2') && target[1] == '0') {
            const int disc = target[2] - '0';
            id = target[0] == '1' ? 500 + disc : 400 + disc;
            size = target[0] == '1' ? 256 : 74;
            head = target[0] == '1' ? 1 : 10;
        }
        // At least one byte is allocated even when the layout is unknown and size is 0.
        std::vector<char> buffer(static_cast<std::size_t>(std::max(size, 1)));
        // An id of 0 marks a table whose layout was not found, and no row is fetched for it.
        for (int r = 0; r < count && id; ++r) {
            SA_FIELD field{};
            field.fieldId = id;
            field.length = size;
            field.type = SA_TYPE_CHAR;
            // A row that cannot be read is left out, so the result may hold fewer records than
            // count.
            if (SA_GetField(m_h, step, r, &field, 1, buffer.data(), size) < 0)
                continue;
            Record rec;
            rec.head.assign(buffer.begin(), buffer.begin() + head);
            // The text runs from the end of the head to the first NUL, so whatever the buffer
            // holds beyond it, such as bytes of an earlier row, stays out of the last field.
            rec.f = split(std::string(buffer.data() + head));
            out.push_back(std::move(rec));
        }
        SA_DeleteStep(m_h, step);
        return out;
    }

    // Maps an index to the table its hits are read from: "31" yields records of table 14, hence
    // 129 bytes with a one-byte head. A name that is not an index stands for itself.
    static std::string targetOf(const std::string& name) {
        static const std::map<std::string, std::string> indexes = {
            {"31", "14"}, {"32", "501"}, {"33", "501"},  {"34", "501"}, {"35", "501"},
            {"36", "12"}, {"37", "12"},  {"38", "12"},   {"39", "11"},  {"40", "1"},
            {"41", "1"},  {"42", "1"},   {"401", "501"}, {"403", "501"}};
        auto it = indexes.find(name);
        return it == indexes.end() ? name : it->second;
    }

    // Owns the loaded library; the function pointers below are valid only as long as it lives.
    std::unique_ptr<plat::DynamicLibrary> m_lib;
    int m_h = 0;
    bool m_open = false;
    decltype(&::SA_OpenApplication) SA_OpenApplication = nullptr;
    decltype(&::SA_CloseApplication) SA_CloseApplication = nullptr;
    decltype(&::SA_NewStep) SA_NewStep = nullptr;
    decltype(&::SA_DeleteStep) SA_DeleteStep = nullptr;
    decltype(&::SA_SelectItems) SA_SelectItems = nullptr;
    decltype(&::SA_SetStepInfo) SA_SetStepInfo = nullptr;
    decltype(&::SA_GetStepCount) SA_GetStepCount = nullptr;
    decltype(&::SA_GetStepRange) SA_GetStepRange = nullptr;
    decltype(&::SA_GetField) SA_GetField = nullptr;
    decltype(&::SA_GetCDDescription) SA_GetCDDescription = nullptr;
    decltype(&::SA_GetCDListEntry) SA_GetCDListEntry = nullptr;
};

// The discs are generated once for the whole suite, into "a" under a shared temporary directory,
// and the tests only read them. A test that changed them would affect those after it.
class SampleCatalogue : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testing_support::qtApp();
        s_dir = new testing_support::TempDir;
        // A failure is only remembered here; SetUp then reports it in each test and keeps the body
        // from running.
        s_made = generate(s_dir->file("a"), "7");
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_made) << "tecora-sample failed: " << sourceBinary(); }

    // Directories count from 1, while the disc numbers stored in the data and reported by the
    // engine count from 0.
    static std::string disc(int d) { return s_dir->file("a") + "/disc" + std::to_string(d); }
    static std::vector<std::string> allDiscs() { return {disc(1), disc(2), disc(3)}; }

    static testing_support::TempDir* s_dir;
    static bool s_made;
};

testing_support::TempDir* SampleCatalogue::s_dir = nullptr;
bool SampleCatalogue::s_made = false;

TEST_F(SampleCatalogue, ThreeDiscsNumberedFromTheirDescriptions) {
    for (int d = 1; d <= 3; ++d) {
        plat::ProfileFile info(disc(d) + "/INFO.QZL");
        EXPECT_EQ(info.readString("Info32", "Name", "", 31), "KORA");
        // The directory disc1 carries disk number 0.
        EXPECT_EQ(info.readString("Info", "Disk", "", 31), std::to_string(d - 1));
        EXPECT_EQ(info.readString("Info", "Release", "", 31), "2.1");
        EXPECT_FALSE(info.readString("Info32", "Version", "", 31).empty());
    }
    Engine engine(allDiscs());
    ASSERT_TRUE(engine.ok());
    const auto list = engine.discList();
    ASSERT_EQ(list.size(), 3u);
    // A set ignores the order in which the engine lists the discs. Together with the size of 3
    // checked above, it also rules out a number given twice.
    std::set<int> numbers;
    for (const auto& [number, root] : list)
        numbers.insert(number);
    EXPECT_EQ(numbers, (std::set<int>{0, 1, 2}));
}

TEST_F(SampleCatalogue, EveryTableHasRecordsAndPerDiscTablesStayOnTheirDisc) {
    Engine engine(allDiscs());
    ASSERT_TRUE(engine.ok());
    for (const TableInfo& t : TABLES)
        EXPECT_FALSE(engine.records(t.name).empty()) << "table " << t.name;
    for (const char* index :
         {"31", "32", "33", "34", "35", "36", "37", "38", "39", "40", "42", "401"})
        EXPECT_FALSE(engine.search(index, "*", false).empty()) << "index " << index;
    // Index 41 is asked for one exact term instead of the wildcard.
    EXPECT_FALSE(engine.search("41", "TV", true).empty());

    for (int d = 1; d <= 3; ++d) {
        // With a single disc open, only the parts and photo tables of that disc may be found: disc
        // 2 has 102 and 202, but not 101, 103, 201 or 203.
        Engine one({disc(d)});
        ASSERT_TRUE(one.ok());
        for (int other = 1; other <= 3; ++other) {
            const std::string parts = std::to_string(100 + other),
                              photos = std::to_string(200 + other);
            EXPECT_EQ(one.hasTable(parts.c_str()), other == d)
                << "disc " << d << " table " << parts;
            EXPECT_EQ(one.hasTable(photos.c_str()), other == d)
                << "disc " << d << " table " << photos;
        }
        // The shared tables have to be usable from any one disc.
        EXPECT_TRUE(one.hasTable("1") && one.hasTable("12") && one.hasTable("501"));
        EXPECT_FALSE(one.records(std::to_string(100 + d)).empty());
        EXPECT_FALSE(one.records(std::to_string(200 + d)).empty());
    }
}

TEST_F(SampleCatalogue, ProductsAgreeWithTheirCategoriesFlagsAndPerDiscData) {
    Engine engine(allDiscs());
    ASSERT_TRUE(engine.ok());
    // Maps a category key to the disc number in its record's head, counted from 1. Exactly one
    // category has 0, which means that it names no disc.
    std::map<std::string, int> categoryDisc;
    std::map<std::string, int> descriptions;
    for (const Record& c : engine.records("2")) {
        categoryDisc[c.at(0)] = c.head[0];
        ++descriptions[c.at(1)];
    }
    EXPECT_EQ(std::count_if(categoryDisc.begin(), categoryDisc.end(),
                            [](auto& e) { return e.second == 0; }),
              1);
    EXPECT_TRUE(std::any_of(descriptions.begin(), descriptions.end(), [](auto& e) {
        return e.second > 1;
    })) << "two categories share a description";

    // Only the rows marked as service manuals are kept, so other kinds of manual cannot satisfy
    // flag 11 below.
    std::map<std::string, std::string> manualOf; // manuals list: key -> service manual
    for (const Record& m : engine.records("8"))
        if (m.at(3) == "SERVICE MANUAL")
            manualOf[m.at(0)] = m.at(2);
    // Leads from a model to the one whose manual it shares, the second place to look when a model
    // has no manual of its own.
    std::map<std::string, std::string> familyOf;
    for (const Record& f : engine.records("19"))
        familyOf[f.at(0)] = f.at(1);
    std::set<std::string> specModels, accModels, waveModels, chartModels;
    for (const Record& r : engine.records("4"))
        specModels.insert(r.at(0));
    for (const Record& r : engine.records("6"))
        accModels.insert(r.at(0));
    for (const Record& r : engine.records("28"))
        waveModels.insert(r.at(0));
    for (const Record& r : engine.records("20"))
        chartModels.insert(r.at(0));

    std::map<int, int> withFlag;
    int checkedParts = 0;
    for (const Record& p : engine.records("1")) {
        // The category key is stored in two fields of the product, which have to be joined before
        // the lookup.
        const std::string cat = p.at(1) + p.at(2);
        ASSERT_TRUE(categoryDisc.count(cat)) << p.at(0) << " names category " << cat;
        std::string key;
        // The other tables key models without hyphens, blanks or slashes and in capitals:
        // "ab-12/c" becomes "AB12C". The cast to unsigned char is needed because toupper is
        // undefined for negative values.
        for (char c : p.at(0))
            if (c != '-' && c != ' ' && c != '/')
                key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (int n = 0; n < 16; ++n)
            withFlag[n] += p.flag(n);
        // Each flag is compared for equality, so a flag set without data fails just as data
        // without its flag does.
        EXPECT_EQ(p.flag(6), specModels.count(key) == 1) << p.at(0);
        // The accessory table is the exception: it is matched on the model name as written, not on
        // the reduced key.
        EXPECT_EQ(p.flag(8), accModels.count(p.at(0)) == 1) << p.at(0);
        EXPECT_EQ(p.flag(14), waveModels.count(key) == 1) << p.at(0);
        EXPECT_EQ(p.flag(15), chartModels.count(key) == 1) << p.at(0);
        // The model's own manual wins, then that of its family; otherwise the name is empty and
        // flag 11 has to be clear.
        const std::string sm = manualOf.count(key) ? manualOf[key]
                               : familyOf.count(key) && manualOf.count(familyOf[key])
                                   ? manualOf[familyOf[key]]
                                   : "";
        EXPECT_EQ(p.flag(11), !sm.empty()) << p.at(0);
        // The full parts list is on the disc of the product's category.
        if (p.flag(12) && checkedParts < 12) {
            // Each of these products opens an engine of its own, so the costly check stops after
            // twelve. Category disc 0 would name no directory, hence the assertion before disc(d).
            const int d = categoryDisc[cat];
            ASSERT_GE(d, 1);
            Engine one({disc(d)});
            // The parts table is searched by the first seven characters of the manual's name.
            EXPECT_FALSE(one.records(std::to_string(100 + d), sm.substr(0, 7)).empty()) << p.at(0);
            ++checkedParts;
        }
    }
    // Flags 2 to 5 are not required to occur.
    for (int n : {0, 1, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})
        EXPECT_GT(withFlag[n], 0) << "a product with flag " << n;
    EXPECT_GT(checkedParts, 0);
}

TEST_F(SampleCatalogue, PartReferencesResolveInThePartsMaster) {
    Engine engine(allDiscs());
    ASSERT_TRUE(engine.ok());
    // Groups the records by part number in the order the engine returns them, which matters
    // because the first of each group is taken as the part's own record.
    std::map<std::string, std::vector<Record>> master;
    const auto all = engine.records("12");
    for (const Record& r : all)
        master[r.at(0)].push_back(r);
    auto isPart = [&](const std::string& n) { return master.count(n) == 1; };

    // Replacement records follow the part's own record and name parts of their own.
    int replacements = 0, chains = 0;
    std::set<std::string> stock, prices;
    for (const auto& [number, recs] : master) {
        // Only the first record has flag 0 clear; any later one has it set and names a replacement
        // in field 1.
        EXPECT_FALSE(recs.front().flag(0)) << number;
        EXPECT_EQ(recs.front().at(1), number);
        for (std::size_t i = 1; i < recs.size(); ++i) {
            EXPECT_TRUE(recs[i].flag(0)) << number;
            EXPECT_TRUE(isPart(recs[i].at(1))) << number << " replaced by " << recs[i].at(1);
            ++replacements;
            // Counts A replaced by B where B has replacement records too. The count test comes
            // first because operator[] would add an empty group for an unknown number, and front()
            // on that group would be undefined once the loop reached it.
            chains += master.count(recs[i].at(1)) && master[recs[i].at(1)].size() > 1;
        }
        stock.insert(recs.front().at(3));
        prices.insert(recs.front().at(4));
    }
    EXPECT_GT(replacements, 0);
    EXPECT_GT(chains, 0) << "a replacement that is itself replaced";
    EXPECT_GE(stock.size(), 3u);
    EXPECT_GE(prices.size(), 5u);

    // The records are returned by value, so the loop does not depend on the temporary Engine
    // staying open.
    for (int d = 1; d <= 3; ++d)
        for (const Record& r : Engine({disc(d)}).records(std::to_string(100 + d)))
            EXPECT_TRUE(isPart(r.at(4))) << "model parts list names " << r.at(4);
    for (const Record& r : engine.records("11"))
        EXPECT_TRUE(isPart(r.at(1))) << "key component " << r.at(1);
    // Holds the types with flag 0 clear. If a type occurs twice, emplace keeps the first record.
    std::map<std::string, Record> semis;
    for (const Record& s : engine.records("14"))
        if (!s.flag(0))
            semis.emplace(s.at(0), s);
    int orderable = 0, notOrderable = 0, replacedTypes = 0;
    for (const Record& s : engine.records("14")) {
        replacedTypes += s.flag(0);
        // Flag 2 says that the type can be ordered, and field 4 must then be a known part number.
        if (s.flag(2)) {
            EXPECT_TRUE(isPart(s.at(4))) << s.at(0);
            ++orderable;
        } else {
            ++notOrderable;
        }
    }
    EXPECT_GT(orderable, 0);
    EXPECT_GT(notOrderable, 0);
    EXPECT_GT(replacedTypes, 0);
    // Every semiconductor code of a part names a type; a type's pin layout is a picture.
    std::set<std::string> pictures;
    for (const Record& p : engine.records("15"))
        pictures.insert(p.at(0));
    for (const auto& [number, recs] : master) {
        if (!recs.front().at(6).empty()) {
            EXPECT_TRUE(semis.count(recs.front().at(6)))
                << number << " names " << recs.front().at(6);
        }
    }
    // The layout check covers the types kept in semis, so records with flag 0 set are not tested
    // for a picture.
    for (const auto& [type, s] : semis)
        EXPECT_TRUE(pictures.count(s.at(2))) << type << " pin layout " << s.at(2);
}

TEST_F(SampleCatalogue, ServiceDataHangsTogether) {
    Engine engine(allDiscs());
    ASSERT_TRUE(engine.ok());
    std::map<std::string, int> levels;
    // Adding 127 and keeping four bits subtracts one and drops the high bits: a head byte of 1
    // gives 128 and so level 0, 2 gives level 1, and 129 gives level 0 again.
    for (const Record& s : engine.records("17"))
        levels[s.at(0)] = (s.head[0] + 127) & 0x0F;
    EXPECT_EQ(std::set<int>({levels["100"], levels["120"], levels["121"]}),
              (std::set<int>{0, 1, 2}));

    int withDocument = 0, textOnly = 0, german = 0;
    std::set<std::string> sb;
    for (const Record& r : engine.records("301"))
        sb.insert(r.at(0));
    for (const Record& b : engine.records("501")) {
        EXPECT_TRUE(levels.count(b.at(1))) << b.at(0) << " symptom " << b.at(1);
        // The size is in head bytes 7 and 8, low byte first: 0x2C 0x01 is 300. A size of 0 or 1
        // counts as having no English text.
        const unsigned englishSize = b.head[7] | (b.head[8] << 8);
        EXPECT_GT(englishSize, 1u) << b.at(0);
        // The document's name is in field 9, or, when that is empty, the bulletin's number without
        // blanks: "SB 12 3" becomes "SB123".
        std::string name = b.at(9);
        if (name.empty())
            for (char c : b.at(0))
                if (c != ' ')
                    name += c;
        // A document counts only if its disc mask is not zero and table 301 has a record of that
        // name. A zero mask means the bulletin is text alone.
        withDocument += b.u16() != 0 && sb.count(name) == 1;
        textOnly += b.u16() == 0;
        german += !b.at(5).empty();
    }
    EXPECT_GT(withDocument, 0);
    EXPECT_GT(textOnly, 0);
    EXPECT_GT(german, 0);
    // The general bulletin concerns 250 models: more than the text sheet lists.
    EXPECT_GE(engine.search("42", "$SBGN00001$", true).size(), 40u);

    // Flow charts: every step an option leads to exists; steps of every kind are there.
    std::set<std::string> steps;
    int finals = 0, waits = 0;
    for (const Record& s : engine.records("21")) {
        // A step number is unique only within its chart, so the chart's key is part of the entry.
        steps.insert(s.at(0) + "\t" + s.at(1));
        finals += s.flag(0);
        waits += s.flag(1);
    }
    EXPECT_GT(finals, 0);
    EXPECT_GT(waits, 0);
    for (const Record& o : engine.records("22")) {
        // Options may give the next step without leading zeros, while steps are looked up with
        // four digits: "7" has to become "0007" to match.
        char next[8];
        std::snprintf(next, sizeof next, "%04d", std::atoi(o.at(13).c_str()));
        EXPECT_TRUE(steps.count(o.at(0) + "\t" + next))
            << o.at(0) << " step " << o.at(1) << " -> " << o.at(13);
    }
    std::set<std::string> kinds;
    for (const Record& d : engine.records("23"))
        kinds.insert(d.at(5));
    // Comparing whole sets also fails on a kind that is not expected, not just on a missing one.
    EXPECT_EQ(kinds, (std::set<std::string>{"B", "M", "O", "W"}));
}

// The disc mask of each document record says on which discs the file is.
TEST_F(SampleCatalogue, DocumentsAreOnTheDiscsTheirMasksName) {
    Engine engine(allDiscs());
    ASSERT_TRUE(engine.ok());
    struct Kind {
        const char* table;
        const char* folder;
        bool pages; // name = 7 characters, '.', the rest
    };
    int files = 0;
    for (const Kind& k :
         {Kind{"24", "PAGES", true}, Kind{"25", "SECONN", true}, Kind{"301", "SBE", false}}) {
        const auto recs = engine.records(k.table);
        EXPECT_FALSE(recs.empty()) << k.table;
        for (const Record& r : recs) {
            const std::string key = r.at(0);
            // "S100001A1" becomes "S100001.A1". Page keys need at least seven characters, since
            // substr throws when it starts beyond the end.
            const std::string name =
                k.pages ? key.substr(0, 7) + "." + key.substr(7) : key + ".PDF";
            // A document in these tables must be on at least one disc.
            EXPECT_NE(r.u16(), 0u) << key;
            for (int d = 1; d <= 3; ++d) {
                // The folder name ends in the disc's number too, as in disc2/PAGES2.
                const std::string path = disc(d) + "/" + k.folder + std::to_string(d) + "/" + name;
                // Bit d - 1 stands for disc d, so a mask of 5 means discs 1 and 3. The comparison
                // works both ways: on disc 2 the file must then be absent.
                EXPECT_EQ(QFile::exists(QString::fromStdString(path)),
                          ((r.u16() >> (d - 1)) & 1) != 0)
                    << path;
                // Counts the paths looked at, whether the file is there or not, to show that the
                // loops did some work.
                ++files;
            }
        }
    }
    EXPECT_GT(files, 0);
    // Waveform pictures have no mask and are expected on all three discs.
    for (const Record& w : engine.records("28"))
        for (int d = 1; d <= 3; ++d)
            EXPECT_TRUE(
                QFile::exists(QString::fromStdString(disc(d) + "/WAVEPICT/" + w.at(10) + ".PDF")))
                << w.at(10);
    for (int d = 1; d <= 3; ++d)
        for (const char* help : {"/HELP/tecoraE.PDF", "/HELP/miscinfE.PDF"}) {
            QPdfDocument doc;
            EXPECT_EQ(doc.load(QString::fromStdString(disc(d) + help)), QPdfDocument::Error::None)
                << help;
            EXPECT_GT(doc.pageCount(), 0);
        }
}

// Where a service manual's drawings carry the references the parts lists and the component
// location table name, and the table of contents points at those pages.
TEST_F(SampleCatalogue, ManualDrawingsCarryTheirReferencesWhereTheTablesSay) {
    Engine engine(allDiscs());
    ASSERT_TRUE(engine.ok());
    const auto toc = engine.records("9", "S100001A1");
    ASSERT_FALSE(toc.empty());
    // As the entries are in page order, lastPage ends up as the highest page named, which is
    // compared with the PDF's page count further down.
    int lastPage = 0, views = 0, opeEntries = 0;
    for (const Record& e : toc) {
        const int page = std::atoi(e.at(1).c_str());
        EXPECT_GE(page, lastPage) << "entries in page order";
        lastPage = page;
        views += e.head[0] == 2 && e.at(3) == "EXP";
        opeEntries += e.head[0] == 2 && e.at(3) == "OPE";
    }
    EXPECT_GT(views, 0);
    EXPECT_GT(opeEntries, 0);

    QPdfDocument doc;
    ASSERT_EQ(doc.load(QString::fromStdString(disc(1) + "/PAGES1/S100001.A1")),
              QPdfDocument::Error::None);
    EXPECT_EQ(doc.pageCount(), lastPage);

    // Exploded views: each part of the view's list is printed on its page.
    Engine one({disc(1)});
    for (const Record& e : toc) {
        if (e.head[0] != 2 || e.at(3) != "EXP")
            continue;
        // The tables count pages from 1 and QPdfDocument from 0, hence page - 1 in the next call.
        const int page = std::atoi(e.at(1).c_str());
        const QString text = doc.getAllText(page - 1).text();
        // The page is passed as the text stored in the entry, not as the parsed number, so that
        // any leading zeros still match the key.
        const auto parts = one.records("101", "S100001A1\t" + e.at(1));
        EXPECT_FALSE(parts.empty()) << e.at(4);
        for (const Record& p : parts)
            EXPECT_TRUE(text.contains(QString::fromStdString(p.at(3))))
                << e.at(4) << " ref " << p.at(3);
    }

    // Component locations: the reference stands on that page, inside the given box.
    const auto locations = engine.records("43", "S100001A1\t");
    // The tab that ends the prefix keeps out manuals whose names merely begin with the same
    // characters.
    ASSERT_FALSE(locations.empty());
    std::set<std::string> kinds;
    int checked = 0;
    for (const Record& l : locations) {
        kinds.insert(l.at(2));
        const int page = std::atoi(l.at(3).c_str()) - 1;
        const QString all = doc.getAllText(page).text();
        const QString ref = QString::fromStdString(l.at(1));
        int at = -1;
        QRectF found;
        // Fields 4 to 7 hold left, top, right and bottom, but QRectF wants a width and a height:
        // left 100 and right 180 make a width of 80.
        const QRectF box(std::atof(l.at(4).c_str()), std::atof(l.at(5).c_str()),
                         std::atof(l.at(6).c_str()) - std::atof(l.at(4).c_str()),
                         std::atof(l.at(7).c_str()) - std::atof(l.at(5).c_str()));
        bool inside = false;
        // The same characters can occur more than once on a page, or inside a longer reference as
        // "R10" does in "R101", so the search goes on until one occurrence lies in the box.
        // Starting at -1 makes the first search begin at 0.
        while ((at = all.indexOf(ref, at + 1)) >= 0 && !inside) {
            found =
                doc.getSelectionAtIndex(page, at, static_cast<int>(ref.size())).boundingRectangle();
            // The centre of the printed text is tested, with 3 units of slack on each side, so
            // text that sticks out of the box a little still passes.
            inside = box.adjusted(-3, -3, 3, 3).contains(found.center());
        }
        EXPECT_TRUE(inside) << l.at(1) << " " << l.at(2) << " page " << page + 1;
        ++checked;
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"BLK", "CCT", "MCB"}));
    EXPECT_GT(checked, 10);
}

TEST_F(SampleCatalogue, SameSeedGivesTheSameFiles) {
    // The second set goes beside the first with the same seed, and the suite's teardown removes
    // both.
    ASSERT_TRUE(generate(s_dir->file("b"), "7"));
    // Maps each file below root to a hash of its content. The root is cut off the path, so the two
    // trees have the same keys although they lie in different directories.
    auto digests = [](const std::string& root) {
        std::map<QString, QByteArray> out;
        QDirIterator it(QString::fromStdString(root), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            out[path.mid(static_cast<int>(root.size()))] =
                QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
        }
        return out;
    };
    const auto a = digests(s_dir->file("a")), b = digests(s_dir->file("b"));
    EXPECT_GT(a.size(), 50u);
    // Equal counts, with each path of a found in b, mean that neither tree has a file the other
    // lacks.
    EXPECT_EQ(a.size(), b.size());
    for (const auto& [path, hash] : a) {
        auto it = b.find(path);
        // This has to stop the test, because the next line reads through the iterator.
        ASSERT_NE(it, b.end()) << path.toStdString();
        EXPECT_EQ(hash, it->second) << path.toStdString();
    }
}

} // namespace
