// The core's pure parts: key order and patterns, record sets, step encodings, INFO.QZL; and
// which discs the core serves when copies of a disc are damaged.
#include "engine/core.h"
#include "engine/discovery.h"
#include "engine/fixture.h"
#include "engine/infofile.h"
#include "engine/keyorder.h"
#include "engine/recordset.h"
#include "engine/sqlite.h"
#include "engine/stepspec.h"
#include "plat/profile.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace {

using kordata::RecordSet;

TEST(KeyOrder, PatternsMatchStarsAsRunsAndEverythingElseLiterally) {
    // Neighbouring literals may not share characters: "$*$" needs two dollar signs, so "$" fails.
    // In "$1X2Y2$" the star has to run past the first 2, because "2$" must end the term.
    struct Case {
        const char* pattern;
        const char* term;
        bool matches;
    } cases[] = {
        {"$AB$", "$AB$", true},     {"$ab$", "$AB$", true},
        {"$AB$", "$ABC$", false},   {"*", "", true},
        {"*", "$X$", true},         {"$*$", "$$", true},
        {"$*$", "$", false},        {"*12*$", "$1212$", true},
        {"*12*$", "$12", false},    {"$1*2$", "$12$", true},
        {"$1*2$", "$1X2Y2$", true}, {"$1*2$", "$1X2Y$", false},
        {"*AB*AB*", "$AB$", false}, {"*AB*AB*", "ABAB", true},
        {"*ABA*", "XABAX", true},   {"A*A", "A", false},
        {"A*A", "AA", true},        {"?", "X", false},
    };
    // The term is folded here and the pattern is passed as written, so "$ab$" matches just because
    // the pattern folds itself.
    for (const Case& c : cases)
        EXPECT_EQ(kordata::WildcardPattern(c.pattern).matches(kordata::foldKey(c.term)), c.matches)
            << c.pattern << " ~ " << c.term;

    // The literals are "$12", "3" and "$"; the prefix ends at the first star.
    kordata::WildcardPattern p("$12*3*$");
    EXPECT_EQ(p.literalPrefix(), "$12");
    EXPECT_EQ(p.longestLiteral(), "$12");
    // The successor is the upper bound of a prefix search: keys that start with AB lie from AB up
    // to, but not including, AC. A final FF byte cannot be raised, so it is dropped and the byte
    // before it goes up. With nothing but FF there is no bound.
    EXPECT_EQ(kordata::prefixSuccessor("AB"), "AC");
    EXPECT_EQ(kordata::prefixSuccessor("A\xFF"), "B");
    EXPECT_EQ(kordata::prefixSuccessor("\xFF\xFF"), std::nullopt);
    EXPECT_EQ(kordata::foldKey("kv-1\xe9"), "KV-1\xe9") << "only ASCII letters fold";
}

TEST(RecordSet, IntersectsRanksAndKeepsContiguousSetsAsRanges) {
    // The end is exclusive: the set holds 10 to 19, which is why the intersection with the list
    // below lacks 20.
    RecordSet range = RecordSet::range(10, 20);
    // Sorted and freed of the second 12, this is 3, 12, 19, 20, 25.
    RecordSet list = RecordSet::unsorted({25, 3, 12, 12, 19, 20});
    RecordSet run = RecordSet::list({4, 5, 6});
    // Consecutive numbers given as a list are recognised and kept as a range.
    EXPECT_TRUE(run.isRange());
    EXPECT_EQ(list.count(), 5u);
    EXPECT_EQ(range.intersect(list), RecordSet::list({12, 19}));
    EXPECT_EQ(list.intersect(range), RecordSet::list({12, 19}));
    EXPECT_EQ(range.intersect(RecordSet::range(15, 30)), RecordSet::range(15, 20));
    EXPECT_TRUE(range.intersect(RecordSet::range(30, 40)).empty());
    EXPECT_EQ(list.intersect(RecordSet::list({1, 3, 20, 99})), RecordSet::list({3, 20}));

    std::vector<std::uint32_t> many;
    // Gives 3334 multiples of 3, from 0 to 9999, so 5 must drop out of the intersection while the
    // last element is still found.
    for (std::uint32_t i = 0; i < 10000; i += 3)
        many.push_back(i);
    EXPECT_EQ(RecordSet::list(many).intersect(RecordSet::list({5, 6, 9, 9999})),
              RecordSet::list({6, 9, 9999}))
        << "a small set against a large one";

    // The rank is the number of members below the position, whether or not the position is a
    // member. For 13 the range has 10, 11, 12 and the list has 3 and 12: ranks 3 and 2.
    struct Case {
        std::uint32_t position, inRange, inList;
    } cases[] = {{0, 0, 0}, {10, 0, 1}, {12, 2, 1}, {13, 3, 2}, {20, 10, 3}, {99, 10, 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(range.rank(c.position), c.inRange) << c.position;
        EXPECT_EQ(list.rank(c.position), c.inList) << c.position;
    }
}

TEST(StepSpec, EncodingsRoundTripAndDamageIsRefused) {
    using kordata::StepSpec;
    auto keys = std::make_shared<StepSpec>();
    keys->table = "40";
    keys->selection = StepSpec::Selection::KEYS;
    keys->mode = StepSpec::Mode::WILDCARD;
    // The colon, and the tab further down, check that characters of a key cannot be taken for
    // parts of the encoding.
    keys->from = "$12*:$";
    keys->to = "ignored by the wildcard mode";
    auto range = std::make_shared<StepSpec>();
    range->table = "1";
    range->selection = StepSpec::Selection::KEYS;
    range->from = "A\tB";
    range->to = "";
    StepSpec both;
    both.table = "1";
    both.selection = StepSpec::Selection::AND;
    both.parts = {keys, range};
    // The same step serves as part and as filter, so the decoder has to keep the two roles apart.
    both.filter = range;

    std::string text = kordata::encodeStep(both);
    auto back = kordata::decodeStep(text);
    ASSERT_TRUE(back);
    // Steps are compared through their encodings; the two field checks after it make sure the keys
    // themselves came back.
    EXPECT_EQ(kordata::encodeStep(*back), text);
    EXPECT_EQ(back->parts[0]->from, "$12*:$");
    EXPECT_EQ(back->filter->from, "A\tB");

    // Differs from keys in the upper bound alone, which the wildcard mode ignores. Equal encodings
    // let equal selections be recognised as one.
    StepSpec plain = *keys;
    plain.to = "something else";
    EXPECT_EQ(kordata::encodeStep(plain), kordata::encodeStep(*keys))
        << "what a selection does not use does not change its encoding";

    // A cut encoding is refused, unless what is left is a whole encoding itself (the
    // intersection without its filter).
    for (std::size_t cut = 0; cut < text.size(); ++cut)
        if (auto spec = kordata::decodeStep(text.substr(0, cut))) {
            // A prefix that decodes must encode to exactly itself, so the decoder cannot quietly
            // fill in or skip anything.
            EXPECT_EQ(kordata::encodeStep(*spec), text.substr(0, cut)) << cut;
        }
    for (const char* bad : {"", "T1:1x", "T1:1k", "T1:1kq1:a1:b", "T99:1a", "T1:1&0()",
                            "T1:1&1(T1:1a", "T1:1aF", "T1:1aT1:1a", "T-1:a"})
        EXPECT_FALSE(kordata::decodeStep(bad)) << bad;

    // Wraps a step in 40 intersections of one part, to check that the decoder limits its nesting.
    std::string deep = "T1:1a";
    for (int i = 0; i < 40; ++i)
        deep = "T1:1&1(" + deep + ")";
    EXPECT_FALSE(kordata::decodeStep(deep)) << "nested too deep";
}

TEST(InfoFile, ReadsTheDiscDescription) {
    // Single letters count from A as 0, in either case, and numbers stand for themselves. Items
    // such as "?" and "AA" are skipped without spoiling the rest.
    struct Case {
        const char* disk;
        std::vector<int> numbers;
    } cases[] = {
        {"A,3", {0, 3}}, {"0", {0}}, {" b , 12 ,?,", {1, 12}}, {"", {}}, {"Z,AA,-1", {25, -1}}};
    for (const Case& c : cases)
        EXPECT_EQ(kordata::parseDiskList(c.disk), c.numbers) << c.disk;
    EXPECT_EQ(kordata::parseScaled("2.1", 10), 21);
    // Scaled values are rounded, not cut: 2.15 times 10 is 21.5 and becomes 22. Text that is no
    // number, or a result too large, gives nothing.
    EXPECT_EQ(kordata::parseScaled("2.15", 10), 22);
    EXPECT_EQ(kordata::parseScaled(" 2.2", 100), 220);
    EXPECT_EQ(kordata::parseScaled("x", 10), std::nullopt);
    EXPECT_EQ(kordata::parseScaled("999999999999", 10), std::nullopt);
    // Case and the part after the dot do not matter, but a longer name is a different application.
    EXPECT_TRUE(kordata::sameApplication("kora.2", "KORA"));
    EXPECT_FALSE(kordata::sameApplication("KORAX", "KORA"));

    testing_support::TempDir dir;
    ASSERT_TRUE(plat::writeFileAtomically(dir.file("info.qzl"),
                                          "[INFO32]\r\nname=KORA\r\nVersion=2.2\r\n"
                                          "[info]\r\nDisk=C\r\nRelease=2.1\r\nFlags=4\r\n"));
    auto info = kordata::readInfoFile(dir.path());
    ASSERT_TRUE(info) << "found without regard to case";
    // Disk=C is read as a letter and gives 2, while Release=2.1 is scaled by 10 to 21.
    EXPECT_EQ(info->discs, (std::vector<int>{2}));
    EXPECT_EQ(info->release, 21);
    EXPECT_EQ(info->flags, 4);
    ASSERT_TRUE(plat::writeFileAtomically(dir.file("info.qzl"), "[Info]\r\nDisk=1\r\n"));
    EXPECT_FALSE(kordata::readInfoFile(dir.path())) << "a description without a name";
}

TEST(EngineCore, ANewerCopyOfADiscThatCannotBeReadSafelyLeavesTheOlderOneServing) {
    testing_support::TempDir root;
    engine_test::writeSampleDisc(root.file("intact"), 0);
    using Damage = void (*)(const std::string& disc);
    // The text in what is also the directory's name and goes into the colon-separated
    // KORDATA_DISCS, so it must not contain a colon or a slash. Its first letter selects the
    // FIFO's path below: just the description case may start with d.
    struct Case {
        const char* what;
        Damage damage;
        bool served; // the newer copy serves the disc
    } cases[] = {
        {"undamaged", [](const std::string&) {}, true},
        {"store is a FIFO",
         [](const std::string& disc) {
             std::string db = disc + "/KORDATA.DB";
             ASSERT_EQ(std::remove(db.c_str()), 0);
             // Opening a FIFO for reading blocks until a writer comes, so a plain open of the
             // store would hang the start.
             ASSERT_EQ(::mkfifo(db.c_str(), 0600), 0);
         },
         false},
        {"description is a FIFO",
         [](const std::string& disc) {
             std::string info = disc + "/INFO.QZL";
             ASSERT_EQ(std::remove(info.c_str()), 0);
             ASSERT_EQ(::mkfifo(info.c_str(), 0600), 0);
         },
         false},
        {"count above the rows",
         [](const std::string& disc) {
             kordata::sql::Connection db;
             std::string error;
             ASSERT_TRUE(db.create(disc + "/KORDATA.DB", error)) << error;
             ASSERT_TRUE(
                 db.exec("UPDATE kordata_tables SET count = count + 1000 WHERE name = '1'"));
         },
         false},
    };
    for (const Case& c : cases) {
        // A newer release of disc 0 with one product more than the intact copy.
        std::string newer = root.file(c.what);
        engine_test::writeSampleDisc(newer, 0, {"ZZ-9"});
        // Release 3.0 makes this copy the preferred one. It is written before the damage, which in
        // one case replaces this very file.
        ASSERT_TRUE(plat::writeFileAtomically(newer + "/INFO.QZL",
                                              "[Info32]\r\nName=KORA\r\n[Info]\r\nDisk=0\r\n"
                                              "Release=3.0\r\n"));
        c.damage(newer);
        ::setenv("KORDATA_CONFIG", "", 1);
        ::setenv("KORDATA_DISCS", (newer + ":" + root.file("intact")).c_str(), 1);
        // Declared outside the lambda, so that the core outlives the watched call and can be
        // examined.
        std::unique_ptr<kordata::EngineCore> core;
        // Whichever file is the FIFO, the watchdog lets a blocked open go on.
        std::string fifo = newer + (c.what[0] == 'd' ? "/INFO.QZL" : "/KORDATA.DB");
        EXPECT_TRUE(engine_test::returnsWithoutAWriter(
            fifo,
            [&] {
                core = std::make_unique<kordata::EngineCore>(kordata::findDiscDirectories("KORA"));
            }))
            << c.what << " blocked the open";
        ASSERT_TRUE(core) << c.what;
        const kordata::TableInfo* products = core->find("1");
        ASSERT_NE(products, nullptr) << c.what;
        // The intact copy has 6 products and the newer one 7, so the count tells which copy is
        // serving.
        EXPECT_EQ(products->records, c.served ? 7 : 6) << c.what;
        // Both directories hold disc 0, so they make one entry, whose root shows the copy chosen.
        ASSERT_EQ(core->summary().entries.size(), 1u) << c.what;
        EXPECT_EQ(core->summary().entries[0].root, (c.served ? newer : root.file("intact")) + "/")
            << c.what;
    }
    ::unsetenv("KORDATA_DISCS");
}

} // namespace
