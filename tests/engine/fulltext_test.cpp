// The full-text index of the documents: what the builder writes, the query a user types as
// the engine reads it, and SA_FindText through libkordata.so, locally and through kordatad, on
// small discs of real PDF files.
#include "engine/core.h"
#include "engine/kordata.h"
#include "engine/textindex.h"
#include "engine/wire.h"
#include "fixture.h"
#include "kordata_lib.h"
#include "server_process.h"
#include "support/tempdir.h"
#include "support/textpdf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using engine_test::bytes;
using engine_test::KordataLib;
using testing_support::textPdf;

// Each string becomes one page, so the page number of a hit is the string's position plus one. The
// title goes into the PDF itself, apart from the title a DocumentText can carry.
std::vector<std::uint8_t> pdf(const std::vector<std::string>& pages,
                              const std::string& title = {}) {
    return bytes(textPdf(pages, title));
}

// "Common note" stands on page 1 here and on page 1 of MANUAL, so a search for "common" shows
// whether the filters by kind and by model choose between the two documents. "capacitor" stands on
// both pages, but "replace" only on the first.
const std::vector<std::string> BULLETIN = {
    "Picture tube flickers after warm up.\nReplace capacitor C501 near the tube.\nCommon note",
    "Capacitor capacitor capacitor: check every capacitor of the deflection."};
// Page 2 has "regulator" and page 3 "Regulation": the whole word finds only page 2, the prefix
// regulat* both. Page 4 holds the CP-1252 byte 0xE4 (a umlaut), which the searches for "gerat" and
// for its upper-case form must reach.
const std::vector<std::string> MANUAL = {"Service manual\nSafety first. Common note",
                                         "Power supply regulator adjustment",
                                         "Regulation of the high voltage", "Ger\xe4t ohne Strom"};
// The same text goes onto disc1 and disc2 under different paths, so the path of a hit tells which
// copy was found.
const std::vector<std::string> MISC = {"Safety instructions for service work"};

// Writes a disc of number `disc` with one product, model, and the documents add gives it.
void writeDisc(const std::string& directory, int disc, const std::string& model,
               const std::function<void(kordata::DiscBuilder&)>& add) {
    kordata::DiscInfo info;
    info.disk = std::to_string(disc);
    kordata::DiscBuilder b(info);
    // This one record is what lets a test see that a disc is served even when its text index is
    // not: a step on table "1" then counts 1.
    b.defineTable("1", 100, 137, 9);
    b.addRecord("1", model);
    // The documents must be added before the write below, which stores them and their index
    // together in KORDATA.DB.
    add(b);
    engine_test::writeDisc(b, directory);
}

// A disc (number `disc`) with the words of its own in a table and a document, for the discs
// whose index is missing or damaged.
void writeOtherDisc(const std::string& directory, int disc, const std::string& word) {
    // The word stands in the model and on the document's page. Folders count from one and discs
    // from zero, so disc 2 gets PAGES3/OTHER01.PDF.
    writeDisc(directory, disc, "MODEL-" + word, [&](kordata::DiscBuilder& b) {
        b.addFile("PAGES" + std::to_string(disc + 1) + "/OTHER01.PDF", pdf({word + " page"}));
    });
}

// disc1 (number 0): a bulletin of KV-1200, a manual of KV-1200 and kv-1250, safety
// instructions for no model, a help file of 510 pages, a file that is no PDF; disc2 (number
// 1): the same instructions and a connection document; old (number 2): a disc written before
// the text index; damaged (number 3): one whose index disagrees with its counts.
void writeTextDiscs(const std::string& root) {
    writeDisc(root + "/disc1", 0, "KV-1200", [](kordata::DiscBuilder& b) {
        b.addFile("SBE1/B100.PDF", pdf(BULLETIN),
                  kordata::DocumentText{SA_TEXT_BULLETIN, "Picture tube flicker", {"KV-1200"}});
        // The title is left empty here, so hits must show the one inside the PDF. The extension is
        // not .PDF, yet the pages are still read. The two models differ in case, which the model
        // filter has to ignore.
        b.addFile("PAGES1/SM00001.A1", pdf(MANUAL, "Service manual KV-1200"),
                  kordata::DocumentText{SA_TEXT_MANUAL, "", {"KV-1200", "kv-1250"}});
        // With an empty model list this document is found only by a search without a model:
        // "safety" under KV-1200 gives the manual's page alone.
        b.addFile("PAGES1/MI00001.PDF", pdf(MISC),
                  kordata::DocumentText{SA_TEXT_INSTRUCTIONS, "Safety instructions", {}});
        std::vector<std::string> filler;
        // Every one of these pages matches "filler", which gives more matches than
        // SA_TEXT_MAX_HITS lets a search return. The file is added without a DocumentText, so its
        // kind comes from its folder and is SA_TEXT_OTHER.
        for (int i = 1; i <= 510; ++i)
            filler.push_back("filler page " + std::to_string(i));
        b.addFile("HELP/FILLER.PDF", pdf(filler));
        // The bytes start like a PDF but have no pages. The write must still succeed, and the word
        // "broken" must not be found.
        b.addFile("PAGES1/BROKEN.PDF", bytes("%PDF-1.4 broken words"));
    });
    writeDisc(root + "/disc2", 1, "KV-1200", [](kordata::DiscBuilder& b) {
        b.addFile("PAGES2/MI00001.PDF", pdf(MISC),
                  kordata::DocumentText{SA_TEXT_INSTRUCTIONS, "Safety instructions", {}});
        // Neither this DocumentText nor the PDF has a title, so a hit on it carries an empty one.
        b.addFile("SECONN2/CN00001.PDF", pdf({"Connection of the regulator board"}),
                  kordata::DocumentText{SA_TEXT_CONNECTIONS, "", {"KV-1200"}});
    });
    writeOtherDisc(root + "/old", 2, "legacy");
    std::string old = root + "/old/KORDATA.DB";
    // The store is read whole before writeDamaged replaces the file at the same path. Dropping the
    // three tables and all meta keys that begin with "text" leaves the record tables as they were.
    engine_test::writeDamaged(old, *plat::readWholeFile(old),
                              "DROP TABLE kordata_text; DROP TABLE kordata_text_docs;"
                              " DROP TABLE kordata_text_models;"
                              " DELETE FROM kordata_meta WHERE key LIKE 'text%'");
    writeOtherDisc(root + "/damaged", 3, "damaged");
    std::string damaged = root + "/damaged/KORDATA.DB";
    // The disc has one document of one page, so a stated count of 9 contradicts the index and the
    // whole disc is left out, not just its text.
    engine_test::writeDamaged(damaged, *plat::readWholeFile(damaged),
                              "UPDATE kordata_meta SET value = '9' WHERE key = 'text_pages'");
}

// A hit as the tests compare it: file and page.
std::string where(const SA_TEXTHIT& h) {
    // The disc number is not part of the result; the copies of a document on two discs differ by
    // their folder, as in PAGES1 and PAGES2.
    return std::string(h.file) + "#" + std::to_string(h.page);
}

// Each TEST_P below runs once per mode against the same expectations, so a difference between the
// library's own engine and the way through kordatad shows as a failure in one mode only.
enum class Mode { LOCAL, REMOTE };

// The discs are written once for the suite and only read by its tests. The handle, and in remote
// mode the server process, are made anew for each test.
class FindText : public ::testing::TestWithParam<Mode> {
protected:
    static void SetUpTestSuite() {
        s_root = new testing_support::TempDir;
        writeTextDiscs(s_root->path());
    }
    static void TearDownTestSuite() {
        // This runs after the last test of both modes, when no handle or server uses the directory
        // any more.
        delete s_root;
        s_root = nullptr;
    }
    // The order is on purpose not that of the disc numbers: the list reads 3, 1, 2, 0. A document
    // on two discs must still be reported from disc 0, so the engine has to go by number and not
    // by position in this list.
    static std::string discs() {
        std::string r = s_root->path();
        return r + "/damaged:" + r + "/disc2:" + r + "/old:" + r + "/disc1";
    }

    void SetUp() override {
        ::setenv("KORDATA_CONFIG", "", 1);
        ::setenv("KORDATA_DISCS", discs().c_str(), 1);
        // The server gets the disc list in its own environment. It is started before the handle is
        // opened, because the open call needs its port.
        if (GetParam() == Mode::REMOTE) {
            m_server = std::make_unique<engine_test::ServerProcess>(
                std::vector<std::string>{},
                engine_test::ServerProcess::Environment{{"KORDATA_DISCS", discs()}});
            // A failed assertion here ends SetUp and skips the test body, but TearDown still runs,
            // with h still 0.
            ASSERT_GT(m_server->port(), 0);
        }
        // The mode must be set before the open call, since that call makes a handle of the mode
        // then in force.
        ASSERT_EQ(k.SetRemote(GetParam() == Mode::REMOTE), 0);
        int rc = GetParam() == Mode::LOCAL
                     ? k.SA_OpenApplication(&h, "", "", "", "KORA", "")
                     : k.SA_OpenApplication(&h, "ncacn_ip_tcp", "127.0.0.1",
                                            m_server->portText().c_str(), "KORA", "");
        ASSERT_EQ(rc, 0);
    }
    void TearDown() override {
        // The handle is closed here while m_server is still alive; the server goes only when the
        // fixture is destroyed, after TearDown. A handle of 0 means that SetUp did not get as far
        // as opening one.
        if (h != 0) {
            EXPECT_EQ(k.SA_CloseApplication(&h), 0);
        }
        // The library is one object for the whole test program, so a remote mode left on would
        // carry over into later tests.
        k.SetRemote(0);
    }

    // The hits of a search, best first; the test fails when the search does.
    std::vector<SA_TEXTHIT> find(const std::string& query, int kinds = 0, const char* model = "",
                                 int maxHits = 50) {
        // At least one element is allocated, so the library gets a real buffer even for a bound of
        // 0. The buffer has maxHits elements, because that is the room the call is told it has.
        std::vector<SA_TEXTHIT> hits(static_cast<std::size_t>(std::max(maxHits, 1)));
        // A successful call must replace this impossible value with the number of hits it wrote.
        int count = -1;
        int rc = k.SA_FindText(h, query.c_str(), kinds, model, hits.data(), maxHits, &count);
        EXPECT_EQ(rc, 0) << query;
        // After a failure the list is emptied, so callers compare against no hits and never look
        // at unwritten elements.
        hits.resize(rc == 0 ? static_cast<std::size_t>(count) : 0);
        return hits;
    }
    // The places come back sorted, which drops the ranking: tests that use this check which pages
    // are found, and the order is checked through find. The default bound of 50 lies far above the
    // number of hits expected in those tests.
    std::vector<std::string> places(const std::string& query, int kinds = 0,
                                    const char* model = "") {
        std::vector<std::string> out;
        for (const SA_TEXTHIT& hit : find(query, kinds, model))
            out.push_back(where(hit));
        std::sort(out.begin(), out.end());
        return out;
    }

    KordataLib& k = KordataLib::get();
    int h = 0;
    std::unique_ptr<engine_test::ServerProcess> m_server;
    static testing_support::TempDir* s_root;
};

testing_support::TempDir* FindText::s_root = nullptr;

// The number after the # is the page, counted from one.
const char* const B1 = "SBE1/B100.PDF#1";
const char* const B2 = "SBE1/B100.PDF#2";
const char* const SM1 = "PAGES1/SM00001.A1#1";
const char* const SM2 = "PAGES1/SM00001.A1#2";
const char* const SM3 = "PAGES1/SM00001.A1#3";
const char* const SM4 = "PAGES1/SM00001.A1#4";
const char* const MI = "PAGES1/MI00001.PDF#1";
const char* const CN = "SECONN2/CN00001.PDF#1";

TEST_P(FindText, FindsWordsPhrasesAndPrefixesUnderKindAndModel) {
    struct Case {
        const char* query;
        int kinds;
        const char* model;
        std::vector<std::string> places; // sorted
    };
    // A kind mask of 0 and an empty model mean no filter. Several words must all stand on one
    // page: "capacitor replace" finds B1 but not B2, which lacks "replace". A quoted phrase also
    // needs its words in order, so "tube picture" finds nothing. Case and accents are ignored, and
    // the model "KV-1250" matches the document listed under "kv-1250". Empty and blank queries
    // succeed with no hits.
    const Case cases[] = {
        {"capacitor", 0, "", {B1, B2}},
        {"REGULATOR", 0, "", {SM2, CN}},
        {"regulat*", 0, "", {SM2, SM3, CN}},
        {"capacitor replace", 0, "", {B1}},
        {"\"picture tube\"", 0, "", {B1}},
        {"\"tube picture\"", 0, "", {}},
        {"gerat", 0, "", {SM4}},
        {"GER\xc4T", 0, "", {SM4}},
        // The instructions lie on two discs: found once, on the first.
        {"instructions", 0, "", {MI}},
        {"safety", 0, "", {MI, SM1}},
        {"common", SA_TEXT_BULLETIN, "", {B1}},
        {"common", SA_TEXT_MANUAL | SA_TEXT_INSTRUCTIONS, "", {SM1}},
        {"common", 0, "KV-1250", {SM1}},
        {"common", 0, "kv-1200", {B1, SM1}},
        {"safety", 0, "KV-1200", {SM1}},
        {"regulator", SA_TEXT_CONNECTIONS, "KV-1200", {CN}},
        {"common", 0, "ZZ-9", {}},
        // A file that is no PDF, a disc of the old format and a damaged disc have no text.
        {"broken", 0, "", {}},
        {"legacy", 0, "", {}},
        {"damaged", 0, "", {}},
        {"", 0, "", {}},
        {"   ", 0, "", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> want(c.places);
        // The lists above follow the documents, not the alphabet: {B1, SM1} has SBE1 before
        // PAGES1, while places returns PAGES1 first.
        std::sort(want.begin(), want.end());
        EXPECT_EQ(places(c.query, c.kinds, c.model), want)
            << c.query << " kinds " << c.kinds << " model " << c.model;
    }
}

TEST_P(FindText, GivesEachHitItsDocumentAndMarksTheWordsInItsSnippet) {
    std::vector<SA_TEXTHIT> hits = find("capacitor");
    // The elements are read by index below, so a wrong size has to end the test here.
    ASSERT_EQ(hits.size(), 2u);
    // Five times on page 2, once on page 1: page 2 ranks first.
    EXPECT_EQ(where(hits[0]), B2);
    EXPECT_EQ(where(hits[1]), B1);
    EXPECT_EQ(hits[1].disc, 0);
    EXPECT_EQ(hits[1].kind, SA_TEXT_BULLETIN);
    EXPECT_STREQ(hits[1].title, "Picture tube flicker");
    // The bytes 1 and 2 enclose each matched word in the snippet. The literal is split after \x01
    // because the "ca" of "capacitor" are hex digits and would otherwise be taken into the escape.
    EXPECT_NE(std::string(hits[1].snippet)
                  .find("Replace \x01"
                        "capacitor\x02 C501"),
              std::string::npos)
        << hits[1].snippet;

    // "voltage" stands only on page 3 of the manual, which was added with an empty title.
    hits = find("voltage");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_STREQ(hits[0].title, "Service manual KV-1200") << "the PDF's own title";
    EXPECT_EQ(hits[0].kind, SA_TEXT_MANUAL);
    hits = find("gerat");
    ASSERT_EQ(hits.size(), 1u);
    // The query has a plain "a", but the snippet must show the page's own spelling, with the
    // single byte 0xE4 and not its two-byte UTF-8 form. No split is needed here, as "G" is no hex
    // digit.
    EXPECT_NE(std::string(hits[0].snippet).find("\x01Ger\xe4t\x02"), std::string::npos)
        << "CP-1252 text comes back as CP-1252";
    hits = find("board");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].disc, 1);
    EXPECT_EQ(hits[0].kind, SA_TEXT_CONNECTIONS);
    EXPECT_STREQ(hits[0].title, "");
}

TEST_P(FindText, KeepsToTheBoundAskedForAndToItsOwn) {
    std::vector<SA_TEXTHIT> three = find("filler", 0, "", 3);
    EXPECT_EQ(three.size(), 3u);
    // The request is far above the engine's own bound. It is not an error: the list is cut to
    // SA_TEXT_MAX_HITS.
    std::vector<SA_TEXTHIT> all = find("filler", 0, "", 100000);
    EXPECT_EQ(all.size(), static_cast<std::size_t>(SA_TEXT_MAX_HITS));
    ASSERT_GE(all.size(), 3u);
    // A smaller bound must only shorten the list. If hits of equal rank had no fixed order, the
    // first three could differ between the two searches.
    for (std::size_t i = 0; i < three.size(); ++i)
        EXPECT_EQ(where(three[i]), where(all[i])) << "the first of a longer list";
    EXPECT_EQ(std::string(all[0].file), "HELP/FILLER.PDF");
    EXPECT_EQ(all[0].kind, SA_TEXT_OTHER);

    SA_TEXTHIT hit{};
    // The 7 shows that a refused call still sets the count to 0, so a caller who ignores the
    // result reads no stale number.
    int count = 7;
    EXPECT_EQ(k.SA_FindText(h, "filler", 0, "", &hit, 0, &count), SA_ERR_ARGUMENT);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(k.SA_FindText(h, nullptr, 0, "", &hit, 1, &count), SA_ERR_ARGUMENT);
    EXPECT_EQ(k.SA_FindText(h, "filler", 0, "", nullptr, 1, &count), SA_ERR_ARGUMENT);
    EXPECT_EQ(k.SA_FindText(h, "filler", 0, "", &hit, 1, nullptr), SA_ERR_ARGUMENT);
    // The bit 0x40 belongs to no kind. It is refused and not ignored, since ignoring it would turn
    // the mask into 0, which means all kinds.
    EXPECT_EQ(k.SA_FindText(h, "filler", 0x40, "", &hit, 1, &count), SA_ERR_ARGUMENT);
    EXPECT_EQ(k.SA_FindText(h + 100, "filler", 0, "", &hit, 1, &count), SA_ERR_HANDLE);
    // A null model is allowed and means the same as an empty one, unlike a null query, hit buffer
    // or count. Many pages match, but the bound of 1 gives a count of 1.
    EXPECT_EQ(k.SA_FindText(h, "filler", 0, nullptr, &hit, 1, &count), 0) << "no model";
    EXPECT_EQ(count, 1);
}

TEST_P(FindText, TakesWhatAUserTypesAsWordsNeverAsSyntax) {
    struct Case {
        std::string query;
        std::vector<std::string> places; // sorted
    };
    // Operators count as plain words. NEAR(capacitor replace) finds B1 because that page also has
    // the word "near"; with ", 0" added it finds nothing, as no "0" stands there. "capacitor NOT
    // replace" would give B2 as an expression, but as words it needs a "not" on the page. An
    // unclosed quote leaves its words as separate ones.
    const Case cases[] = {
        {"\"", {}},
        {"\"\"\"", {}},
        {"*", {}},
        {"NEAR(capacitor replace)", {B1}},
        {"NEAR(capacitor replace, 0)", {}},
        {"body:capacitor", {}},
        {"{body page}: capacitor", {}},
        {"doc:1", {}},
        {"capacitor OR flicker", {}},
        {"capacitor NOT replace", {}},
        {"capacitor AND", {}},
        {"-capacitor", {B1, B2}},
        {"^picture", {B1}},
        {"\"picture tube", {B1}},
        {"capac*", {B1, B2}},
        {"capacitor)", {B1, B2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(places(c.query), c.places) << c.query;

    std::string words;
    // Repeated words count one by one, so the same word SA_TEXT_MAX_TERMS times just reaches the
    // limit, and one more goes past it.
    for (int i = 0; i < SA_TEXT_MAX_TERMS; ++i)
        words += "capacitor ";
    EXPECT_EQ(find(words).size(), 2u) << "the most words a query may have";
    SA_TEXTHIT hit{};
    int count = 0;
    EXPECT_EQ(k.SA_FindText(h, (words + "capacitor").c_str(), 0, "", &hit, 1, &count),
              SA_ERR_LIMIT);
    // This is a single word, so it is the length of the query that is refused here, not the number
    // of its words.
    std::string huge(10 * 1024, 'a');
    EXPECT_EQ(k.SA_FindText(h, huge.c_str(), 0, "", &hit, 1, &count), SA_ERR_LIMIT);
    EXPECT_EQ(count, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, FindText, ::testing::Values(Mode::LOCAL, Mode::REMOTE),
                         [](const auto& info) {
                             // The name becomes the end of each test's name, so a failure tells
                             // the mode it happened in.
                             return std::string(info.param == Mode::LOCAL ? "Local" : "Remote");
                         });

TEST(FindTextLocal, ADiscOfTheOldFormatServesWithoutText) {
    testing_support::TempDir root;
    writeTextDiscs(root.path());
    KordataLib& k = KordataLib::get();
    ::setenv("KORDATA_CONFIG", "", 1);
    ::setenv("KORDATA_DISCS", (root.path() + "/old").c_str(), 1);
    // The mode is set here and not assumed, because other tests use the same library object.
    k.SetRemote(0);
    int h = 0;
    ASSERT_EQ(k.SA_OpenApplication(&h, "", "", "", "KORA", ""), 0);
    int16_t step = k.SA_NewStep(h, -1, "1");
    // The record table is still served although the text tables and their meta keys are gone.
    EXPECT_EQ(k.SA_GetStepCount(h, step), 1);
    SA_TEXTHIT hit{};
    int count = 5;
    // "legacy" does stand on the disc's one page, so no hits here means that the index is absent,
    // not the word. A search without any index succeeds and sets the count to 0 in place of the 5.
    EXPECT_EQ(k.SA_FindText(h, "legacy", 0, "", &hit, 1, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(k.SA_CloseApplication(&h), 0);
}

// The index is part of the one write of KORDATA.DB: a disc whose index disagrees with its
// counts is not served; one with an index of a form this engine does not read serves without.
TEST(TextIndex, ADiscWhoseIndexDisagreesWithItsCountsIsNotServed) {
    testing_support::TempDir root;
    writeOtherDisc(root.file("good"), 0, "word");
    // Every case starts from these same bytes, so each damage stands alone.
    std::string good = *plat::readWholeFile(root.file("good/KORDATA.DB"));
    struct Case {
        const char* what;
        const char* sql;
        bool served;
    };
    // The good disc has one document with one page, so both counts are 1 and every change below
    // contradicts them or the tables. The last case is different: counts and tables still agree,
    // but the version is unknown, so the disc is served and only its text is left out.
    const Case cases[] = {
        {"intact", "SELECT 1", true},
        {"pages miscounted", "UPDATE kordata_meta SET value = '2' WHERE key = 'text_pages'", false},
        {"documents miscounted", "UPDATE kordata_meta SET value = '0' WHERE key = 'text_documents'",
         false},
        {"count not a number", "UPDATE kordata_meta SET value = 'x' WHERE key = 'text_pages'",
         false},
        {"index table missing", "DROP TABLE kordata_text", false},
        {"documents table missing", "DROP TABLE kordata_text_docs", false},
        {"models table missing", "DROP TABLE kordata_text_models", false},
        {"a page row lost", "DELETE FROM kordata_text", false},
        {"a later form of the index",
         "UPDATE kordata_meta SET value = '9' WHERE key = 'text_version'", true},
    };
    for (const Case& c : cases) {
        // The directory is numbered by the distance of c from the start of the array, which works
        // because c is a reference to the element and not a copy.
        std::string dir = root.file(std::string("case-") + std::to_string(&c - cases));
        ASSERT_TRUE(plat::makeDirectories(dir));
        // The information file is needed beside each damaged store, since the directory is
        // described to the engine by what is read from it.
        ASSERT_TRUE(plat::writeFileAtomically(dir + "/INFO.QZL",
                                              *plat::readWholeFile(root.file("good/INFO.QZL"))));
        engine_test::writeDamaged(dir + "/KORDATA.DB", good, c.sql);
        auto info = kordata::readInfoFile(dir);
        ASSERT_TRUE(info);
        kordata::EngineCore core({kordata::FoundDirectory{dir + "/", *info}});
        EXPECT_EQ(core.summary().entries.size(), c.served ? 1u : 0u) << c.what;
        std::vector<kordata::TextHit> hits;
        kordata::TextQuery query{"word", 0, "", 10};
        // The search must succeed even when the only disc was refused; it then has nothing to look
        // in.
        EXPECT_EQ(core.findText(query, hits), 0) << c.what;
        // Only the intact disc gives a hit. The later form is served but not searched, so it must
        // give none either.
        EXPECT_EQ(hits.size(), std::string(c.what) == "intact" ? 1u : 0u) << c.what;
    }
}

TEST(TextIndex, IsBuiltTheSameFromTheSameDocuments) {
    testing_support::TempDir dir;
    writeTextDiscs(dir.file("one"));
    writeTextDiscs(dir.file("two"));
    // The stores are compared byte for byte, so nothing that changes between two runs, such as a
    // time or the output directory, may get into them.
    for (const char* disc : {"disc1", "disc2"})
        EXPECT_EQ(plat::readWholeFile(dir.file("one/") + disc + "/KORDATA.DB"),
                  plat::readWholeFile(dir.file("two/") + disc + "/KORDATA.DB"))
            << disc;
}

TEST(TextIndex, BuildersThatShareTheTextsTheyReadWriteWhatEachWouldAlone) {
    testing_support::TempDir dir;
    // A null texts leaves the builder to read the PDFs by itself; otherwise it shares what earlier
    // builders with the same object have read.
    auto build = [&](const std::string& out, std::shared_ptr<kordata::DocumentTexts> texts) {
        kordata::DiscBuilder b(kordata::DiscInfo{});
        if (texts)
            b.shareTexts(texts);
        b.addFile("PAGES1/SM00001.A1", pdf(MANUAL, "Service manual KV-1200"));
        b.addFile("WAVEPICT/W1.PDF", pdf({"waveform one"}));
        engine_test::writeDisc(b, dir.file(out));
    };
    std::shared_ptr<kordata::DocumentTexts> texts = kordata::makeDocumentTexts();
    // The order matters: the first shared build starts with an empty store of texts and fills it,
    // and the second finds the same documents already there. Both paths must give the store of the
    // build that shares nothing.
    build("alone", nullptr);
    build("first", texts);
    build("second", texts); // every text taken from the first
    std::optional<std::string> alone = plat::readWholeFile(dir.file("alone/KORDATA.DB"));
    // Two unreadable files would compare as equal, so the file must be shown to exist before the
    // others are compared with it.
    ASSERT_TRUE(alone);
    EXPECT_EQ(plat::readWholeFile(dir.file("first/KORDATA.DB")), alone);
    EXPECT_EQ(plat::readWholeFile(dir.file("second/KORDATA.DB")), alone);
}

TEST(TextIndex, RefusesADocumentWithoutOneKind) {
    testing_support::TempDir dir;
    // A document needs exactly one known kind: the values are no kind, two at once and a bit
    // outside the known ones. The fault is reported by write, with a message that names the kind,
    // and not by addFile.
    for (int kind : {0, SA_TEXT_BULLETIN | SA_TEXT_MANUAL, 0x40}) {
        kordata::DiscBuilder b(kordata::DiscInfo{});
        b.addFile("SBE1/X.PDF", pdf({"x"}), kordata::DocumentText{kind, "", {}});
        std::string error;
        EXPECT_FALSE(b.write(dir.path(), error)) << kind;
        EXPECT_NE(error.find("kind"), std::string::npos) << error;
    }
    // Without a stated kind the first folder decides. Its case, the number after it and the kind
    // of slash do not matter, and an unknown folder such as HELP gives SA_TEXT_OTHER.
    EXPECT_EQ(kordata::documentTextKind("sbg2\\X.PDF"), SA_TEXT_BULLETIN);
    EXPECT_EQ(kordata::documentTextKind("Pages3/ABCDEFG.A1"), SA_TEXT_MANUAL);
    EXPECT_EQ(kordata::documentTextKind("SECONN/X.PDF"), SA_TEXT_CONNECTIONS);
    EXPECT_EQ(kordata::documentTextKind("WAVEPICT/W1.PDF"), SA_TEXT_WAVEFORM);
    EXPECT_EQ(kordata::documentTextKind("HELP/TECORAE.PDF"), SA_TEXT_OTHER);
}

TEST(TextQuery, BecomesQuotedStringsOnly) {
    struct Case {
        std::string query;
        std::string expression;
    };
    // Every word is put in quotes, so no character of the query can act as an operator. A star
    // stays outside the quotes as the prefix mark, once even if typed twice; after the hyphen of
    // "ab-*" it is dropped. Hyphens within a word stay, and pieces without a letter or digit
    // vanish. CP-1252 becomes UTF-8: 0xE4 turns into the bytes C3 A4.
    const Case cases[] = {
        {"capacitor", "\"capacitor\""},
        {"  two   words ", "\"two\" \"words\""},
        {"regulat*", "\"regulat\"*"},
        {"regulat**", "\"regulat\"*"},
        {"\"picture tube\"", "\"picture tube\""},
        {"\"picture tube\"* x", "\"picture tube\"* \"x\""},
        {"\"unclosed phrase", "\"unclosed\" \"phrase\""},
        {"NEAR(a b)", "\"NEAR\" \"a\" \"b\""},
        {"col:word", "\"col\" \"word\""},
        {"1-234-567", "\"1-234-567\""},
        {"ab-*", "\"ab-\""},
        {"* - ( ) :", ""},
        {"\"\"", ""},
        {"\"*\"", ""},
        {"Ger\xe4t", "\"Ger\xc3\xa4t\""},
        {"\x85\x85", ""},
    };
    for (const Case& c : cases) {
        // The old content must be replaced even when the query has no words and the result is
        // empty.
        std::string expression = "left over";
        EXPECT_EQ(kordata::matchExpression(c.query, expression), 0) << c.query;
        EXPECT_EQ(expression, c.expression) << c.query;
    }
    std::string expression;
    // The length is one above the limit, the smallest that must be refused.
    EXPECT_EQ(kordata::matchExpression(std::string(SA_TEXT_MAX_QUERY + 1, 'a'), expression),
              SA_ERR_LIMIT);
}

TEST(TextWire, RequestsAndRepliesAreCheckedAgainstDamageAndLimits) {
    kordata::TextQuery query{"capacitor", SA_TEXT_BULLETIN, "KV-1200", 20};
    kordata::TextQuery back;
    ASSERT_TRUE(kordata::wire::decodeTextRequest(kordata::wire::encodeTextRequest(query), back));
    EXPECT_EQ(back.query, query.query);
    EXPECT_EQ(back.kindMask, query.kindMask);
    EXPECT_EQ(back.model, query.model);
    EXPECT_EQ(back.maxHits, query.maxHits);
    // Each entry breaks one rule and is valid otherwise. Encoding does not check them, so it is
    // the decoder, on the receiving side, that has to refuse them.
    std::vector<kordata::TextQuery> bad = {
        {"x", 0x40, "", 1},
        {"x", 0, "", 0},
        {"x", 0, "", SA_TEXT_MAX_HITS + 1},
        {std::string(SA_TEXT_MAX_QUERY + 1, 'a'), 0, "", 1},
        {"x", 0, std::string(kordata::wire::MAX_TEXT_MODEL + 1, 'm'), 1},
    };
    for (const auto& q : bad)
        EXPECT_FALSE(kordata::wire::decodeTextRequest(kordata::wire::encodeTextRequest(q), back))
            << q.query.size() << " " << q.kindMask << " " << q.maxHits;
    std::string request = kordata::wire::encodeTextRequest(query);
    // Every shortened request is refused, the empty one included; a cut may never pass for a
    // request with shorter fields.
    for (std::size_t n = 0; n < request.size(); ++n)
        EXPECT_FALSE(kordata::wire::decodeTextRequest(request.substr(0, n), back)) << n;

    std::vector<kordata::TextHit> hits(2);
    hits[0] =
        kordata::TextHit{1, SA_TEXT_MANUAL, 3, "PAGES2/A.PDF", "Title", "a \x01word\x02", -2.5};
    hits[1] = kordata::TextHit{0, SA_TEXT_BULLETIN, 1, "SBE1/B.PDF", "", "", -1.0};
    std::string reply = kordata::wire::encodeTextReply(0, hits);
    std::int32_t result = -1;
    std::vector<kordata::TextHit> got;
    // The 2 is the number of hits asked for. A reply with more is refused, as the same reply is
    // below with a bound of 1, because the caller's buffer has room only for what it asked.
    ASSERT_TRUE(kordata::wire::decodeTextReply(reply, 2, result, got));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].file, "PAGES2/A.PDF");
    EXPECT_EQ(got[0].snippet, "a \x01word\x02");
    EXPECT_EQ(got[0].score, -2.5);
    EXPECT_EQ(got[1].disc, 0);
    EXPECT_FALSE(kordata::wire::decodeTextReply(reply, 1, result, got)) << "more than asked";
    for (std::size_t n = 0; n < reply.size(); ++n)
        EXPECT_FALSE(kordata::wire::decodeTextReply(reply.substr(0, n), 2, result, got)) << n;
    // A reply that carries an error is itself well formed: decoding succeeds, and the error comes
    // back in result.
    ASSERT_TRUE(kordata::wire::decodeTextReply(kordata::wire::encodeTextReply(SA_ERR_LIMIT, {}), 2,
                                               result, got));
    EXPECT_EQ(result, SA_ERR_LIMIT);
}

} // namespace
