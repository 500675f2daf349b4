// The builder writes discs that the disc store reads back: records in key order, cut keys,
// blobs, term chunks; damaged or foreign files are refused.
#include "engine/discstore.h"
#include "engine/fixture.h"
#include "engine/infofile.h"
#include "engine/keyorder.h"
#include "engine/recordblock.h"
#include "engine/schema.h"
#include "engine/sqlite.h"
#include "engine/termchunk.h"
#include "plat/paths.h"
#include "plat/profile.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using engine_test::bytes;
using kordata::DiscBuilder;
using kordata::DiscStore;

namespace {

// Reads the records at positions 0 to count - 1 and returns their texts in that order, with the
// head of t.headSize bytes cut off each. The callback's i is an index into the requested list, so
// a text lands in its slot whatever the order of the calls. A failed read counts as a test
// failure, and the slots it did not reach stay empty.
std::vector<std::string> readAll(DiscStore& store, const kordata::StoredTable& t) {
    std::vector<std::uint32_t> positions;
    for (std::uint32_t i = 0; i < t.count; ++i)
        positions.push_back(i);
    std::vector<std::string> texts(positions.size());
    EXPECT_TRUE(store.readRecords(t, positions, [&](std::size_t i, std::string_view stored) {
        // The text is copied because the result outlives the callback. substr throws if a stored
        // record is shorter than its head.
        texts[i] = std::string(stored.substr(t.headSize));
    }));
    return texts;
}

// The records are added out of order and in mixed case, so both the order and the folding have to
// come from the builder. With keys compared in upper case, a bare "alpha" precedes the two that go
// on with a tab, and those are ordered by the letter after it.
TEST(DiscStore, RecordsComeBackInKeyOrderIgnoringCase) {
    testing_support::TempDir dir;
    DiscBuilder b({});
    b.defineTable("1", 100, 40, 2);
    for (const char* text : {"delta", "Alpha\tb", "alpha", "ALPHA\ta", "charlie", "Bravo"})
        b.addRecord("1", bytes("\x01\x02"), text);
    engine_test::writeDisc(b, dir.path());

    std::string error;
    auto store = DiscStore::open(dir.file("KORDATA.DB"), error);
    ASSERT_TRUE(store) << error;
    const kordata::StoredTable* t = store->find("1");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->id, 100);
    EXPECT_EQ(t->count, 6);
    EXPECT_EQ(readAll(*store, *t), (std::vector<std::string>{"alpha", "ALPHA\ta", "Alpha\tb",
                                                             "Bravo", "charlie", "delta"}));

    struct Case {
        const char* key;
        // Equals the number of records whose key is below the one asked for. "ALPHAB" gives 3
        // because a tab sorts before 'B', so all three alpha records come first. "ZULU" gives 6,
        // the record count, which is the answer when no record follows.
        std::int64_t position;
    } cases[] = {{"", 0},  {"ALPHA", 0}, {"ALPHA\t", 1}, {"ALPHAB", 3},
                 {"B", 3}, {"BRAVO", 3}, {"BRAVOX", 4},  {"ZULU", 6}};
    for (const Case& c : cases)
        EXPECT_EQ(store->lowerBound(*t, c.key), c.position) << c.key;
}

// Four keys agree over the whole indexed prefix and differ only 10 characters behind it, so their
// indexed parts are equal and the order has to come from the record texts.
TEST(DiscStore, KeysLongerThanTheIndexedPrefixAreToldApartByTheirText) {
    testing_support::TempDir dir;
    DiscBuilder b({});
    b.defineTable("4", 103, 300, 0);
    std::string common(kordata::schema::KEY_PREFIX + 10, 'm');
    for (const char* tail : {"c", "a", "b", "a\tz"})
        b.addRecord("4", common + tail);
    // A key of 20 characters that begins the long ones, so it sorts first at position 0. The
    // others follow as a, a with tab and z, b, c at 1 to 4.
    b.addRecord("4", common.substr(0, 20));
    engine_test::writeDisc(b, dir.path());
    std::string error;
    auto store = DiscStore::open(dir.file("KORDATA.DB"), error);
    ASSERT_TRUE(store) << error;
    const kordata::StoredTable& t = *store->find("4");
    std::string folded = kordata::foldKey(common);
    EXPECT_EQ(store->lowerBound(t, folded + "A"), 1);
    EXPECT_EQ(store->lowerBound(t, folded + "A\t"), 2);
    EXPECT_EQ(store->lowerBound(t, folded + "B"), 3);
    // "BB" lies between b at 3 and c at 4, so the search has to pass b although the two agree up
    // to there. The next line goes past the last key and gives the count, 5.
    EXPECT_EQ(store->lowerBound(t, folded + "BB"), 4);
    EXPECT_EQ(store->lowerBound(t, folded + "D"), 5);
}

TEST(DiscStore, ReadsKeysByTheLengthTheDiscRecords) {
    // A disc whose keys were cut to 4 bytes: every longer key goes through the records.
    testing_support::TempDir dir;
    DiscBuilder b({});
    b.defineTable("1", 100, 40, 0);
    for (const char* text : {"ABCDX", "ABCDE", "ABCD", "ABC", "ABCDEF"})
        b.addRecord("1", text);
    engine_test::writeDisc(b, dir.path());
    {
        // The inner scope ends this connection before the store opens the same file.
        kordata::sql::Connection db;
        std::string error;
        ASSERT_TRUE(db.create(dir.file("KORDATA.DB"), error)) << error;
        // The two updates belong together: the rows get shorter keys, and the meta row tells the
        // store the length they were cut to. Afterwards four of the five rows hold the same key,
        // ABCD.
        ASSERT_TRUE(db.exec("UPDATE k1 SET k = substr(k, 1, 4);"
                            "UPDATE kordata_meta SET value = '4' WHERE key = 'key_prefix'"));
    }
    std::string error;
    auto store = DiscStore::open(dir.file("KORDATA.DB"), error);
    ASSERT_TRUE(store) << error;
    const kordata::StoredTable& t = *store->find("1");
    struct Case {
        const char* key;
        // The full order is ABC, ABCD, ABCDE, ABCDEF, ABCDX. "ABCDEE" falls between ABCDE and
        // ABCDEF and gives 3, "ABCDF" falls before ABCDX and gives 4; the cut keys alone could not
        // tell these apart.
        std::int64_t position;
    } cases[] = {{"ABC", 0}, {"ABCD", 1}, {"ABCDE", 2}, {"ABCDEE", 3}, {"ABCDF", 4}, {"ABCE", 5}};
    for (const Case& c : cases)
        EXPECT_EQ(store->lowerBound(t, c.key), c.position) << c.key;
}

TEST(DiscStore, ReadsDiscsOfTheFormerVersionAlike) {
    // Version 1 kept a record a row with its key, indexed there, each chunk's first term in
    // its row, and cut term chunks after 8 KB: the same disc in that form answers every
    // question the same way.
    testing_support::TempDir dir;
    DiscBuilder b({});
    b.defineTable("1", 100, 64, 1);
    b.defineIndex("40", "1");
    for (int i = 0; i < 3000; ++i) {
        // 7919 and 3000 have no common factor, so i * 7919 % 3000 takes each value from 0 to 2999
        // once, in scattered order: 0, 1919, 838 and so on. No two records share a key, and the
        // builder has to sort them.
        auto r = b.addRecord("1", bytes("\x01"), "model " + std::to_string(i * 7919 % 3000));
        // 3000 records over 700 terms: numbers 0 to 199 get five postings each, the rest four.
        b.addIndexTerm("40", "$M" + std::to_string(i % 700) + "$", r);
    }
    engine_test::writeDisc(b, dir.file("now"));
    std::string error;
    auto now = DiscStore::open(dir.file("now/KORDATA.DB"), error);
    ASSERT_TRUE(now) << error;

    // Every term with its positions, in order, and in the chunks of 8 KB the builder once cut.
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> terms;
    std::size_t chunks = 0;
    // With nullopt the scan starts at the first chunk, and it goes on as long as the callback
    // returns true. The terms gathered here are the source from which the former index is built
    // below.
    ASSERT_TRUE(now->scanChunks(*now->find("40"), std::nullopt, [&](std::string_view bytes) {
        auto chunk = kordata::TermChunkView::open(bytes);
        EXPECT_TRUE(chunk);
        EXPECT_LE(bytes.size(), kordata::schema::ROW_LIMIT);
        for (std::size_t i = 0; chunk && i < chunk->count(); ++i) {
            terms.emplace_back(std::string(chunk->term(i)), std::vector<std::uint32_t>());
            // The second argument is the number of records in the target table, so positions up to
            // 2999 are accepted.
            EXPECT_TRUE(chunk->appendPositions(i, 3000, terms.back().second));
        }
        ++chunks;
        return true;
    }));
    ASSERT_EQ(terms.size(), 700u);
    // The index has to be spread over several chunks, or regrouping it into larger ones would test
    // nothing.
    ASSERT_GT(chunks, 2u);
    // The former disc starts as a byte copy, so the rest of its catalogue is the same, and the
    // store held open in now stays untouched for the comparison.
    ASSERT_TRUE(plat::writeFileAtomically(dir.file("former.db"),
                                          *plat::readWholeFile(dir.file("now/KORDATA.DB"))));
    {
        kordata::sql::Connection c;
        ASSERT_TRUE(c.create(dir.file("former.db"), error)) << error;
        // k1 is left in place here although the former layout has no such table: the insert below
        // still takes the keys from it, and it is dropped once the rows are filled.
        ASSERT_TRUE(c.exec("DROP TABLE r1;"
                           "CREATE TABLE r1(pos INTEGER PRIMARY KEY, k BLOB NOT NULL, rec BLOB);"
                           "DROP TABLE x2; DROP TABLE kordata_chunks;"
                           "CREATE TABLE x2(cno INTEGER PRIMARY KEY, first BLOB, data BLOB);"
                           "UPDATE kordata_meta SET value = '1' WHERE key = 'version'"))
            << c.lastError();
        std::vector<std::string> records = readAll(*now, *now->find("1"));
        // Version 1 stored its keys as blobs.
        kordata::sql::Statement row(
            c.handle(), "INSERT INTO r1 SELECT pos, CAST(k AS BLOB), ? FROM k1 WHERE pos = ?");
        for (std::size_t i = 0; i < records.size(); ++i)
            ASSERT_TRUE(
                row.bind(1, "\x01" + records[i]).bind(2, static_cast<std::int64_t>(i)).run())
                << c.lastError();
        ASSERT_TRUE(c.exec("CREATE INDEX r1_k ON r1(k); DROP TABLE k1")) << c.lastError();
        kordata::sql::Statement insert(c.handle(), "INSERT INTO x2 VALUES(?, ?, ?)");
        kordata::TermChunkWriter w;
        long long cno = 0;
        for (std::size_t i = 0; i < terms.size(); ++i) {
            w.add(terms[i].first, terms[i].second);
            // The size is tested after a term is added, so a chunk may run past 8192 bytes by its
            // last term. The second condition writes out the remainder, which is usually below
            // that size.
            if (w.size() >= 8192 || i + 1 == terms.size()) {
                // The first term is taken before finish, because the same writer then starts on
                // the next chunk.
                std::string first = w.firstTerm();
                std::string data = w.finish();
                ASSERT_TRUE(insert.bind(1, cno++).bind(2, first).bind(3, data).run());
            }
        }
        // Fewer chunks than the present disc has shows that the two really are divided
        // differently, so equal answers below do not come from equal chunks.
        ASSERT_LT(cno, static_cast<long long>(chunks));
        ASSERT_TRUE(c.exec("CREATE INDEX x2_first ON x2(first)")) << c.lastError();
    }
    auto former = DiscStore::open(dir.file("former.db"), error);
    ASSERT_TRUE(former) << error;

    // The empty key asks for the start and "N" for a place behind every record. Positions have to
    // agree, since both discs hold the records in the same order.
    for (const char* key : {"", "MODEL 1", "MODEL 1500", "MODEL 2999", "MODEL 3", "N"})
        EXPECT_EQ(former->lowerBound(*former->find("1"), key),
                  now->lowerBound(*now->find("1"), key))
            << key;
    EXPECT_EQ(readAll(*former, *former->find("1")), readAll(*now, *now->find("1")));
    // The first term not below a key, found from the chunk that holds the key's place.
    auto firstFrom = [](DiscStore& store, const std::string& key) {
        std::string found;
        EXPECT_TRUE(store.scanChunks(*store.find("40"), key, [&](std::string_view bytes) {
            auto chunk = kordata::TermChunkView::open(bytes);
            // If all terms of a chunk are below the key, lowerBound gives the chunk's count, found
            // stays empty and the scan moves on to the next chunk. The first hit ends the scan.
            std::size_t i = chunk ? chunk->lowerBound(key) : 0;
            if (chunk && i < chunk->count())
                found = chunk->term(i);
            return found.empty();
        }));
        return found;
    };
    // "$M7" leads to "$M7$" and not to "$M70$", because '$' sorts before the digits. "$N" is above
    // every term, so both stores have to give an empty string.
    for (const char* key : {"", "$M", "$M1$", "$M350", "$M699$", "$M7", "$N"})
        EXPECT_EQ(firstFrom(*former, key), firstFrom(*now, key)) << key;
}

// What addRecord returns names the record itself, not its place: zeta is added first but ends at
// position 1 behind alpha, and its blob and postings have to follow it there.
TEST(DiscStore, BlobsAndTermChunks) {
    testing_support::TempDir dir;
    DiscBuilder b({});
    // The list at the end names the fields that may carry blobs; a blob for a field not listed
    // makes the builder refuse the disc.
    b.defineTable("15", 114, 72, 8, {130});
    b.defineIndex("31", "15");
    auto z = b.addRecord("15", "zeta");
    auto a = b.addRecord("15", "alpha");
    b.addBlob(z, 130, bytes("ZETA-PICTURE"));
    b.addIndexTerm("31", "$z$", z);
    b.addIndexTerm("31", "$A$", a);
    b.addIndexTerm("31", "$both$", a);
    b.addIndexTerm("31", "$both$", z);
    // The same posting a second time. It must not show up twice: "$BOTH$" is expected with
    // positions 0 and 1 only.
    b.addIndexTerm("31", "$both$", z);
    engine_test::writeDisc(b, dir.path());
    std::string error;
    auto store = DiscStore::open(dir.file("KORDATA.DB"), error);
    ASSERT_TRUE(store) << error;
    const kordata::StoredTable& t = *store->find("15");
    std::uint8_t buffer[64] = {};
    EXPECT_EQ(store->readBlob(t, 130, 1, buffer, sizeof buffer), 12);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 12), "ZETA-PICTURE");
    // The result is the number of bytes copied, not the blob's full length, so a buffer of 4 gives
    // 4 out of 12. A record that has no blob in the field gives -1, as the next line shows for
    // alpha.
    EXPECT_EQ(store->readBlob(t, 130, 1, buffer, 4), 4);
    EXPECT_EQ(store->readBlob(t, 130, 0, buffer, sizeof buffer), -1);

    const kordata::StoredTable& x = *store->find("31");
    EXPECT_TRUE(x.isIndex);
    EXPECT_EQ(x.target, "15");
    // For an index the count is that of its different terms: five postings were added, under three
    // terms.
    EXPECT_EQ(x.count, 3);
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> terms;
    EXPECT_TRUE(store->scanChunks(x, std::nullopt, [&](std::string_view bytes) {
        auto chunk = kordata::TermChunkView::open(bytes);
        EXPECT_TRUE(chunk);
        for (std::size_t i = 0; chunk && i < chunk->count(); ++i) {
            std::vector<std::uint32_t> positions;
            EXPECT_TRUE(chunk->appendPositions(i, 2, positions));
            terms.emplace_back(std::string(chunk->term(i)), positions);
        }
        return true;
    }));
    using Terms = decltype(terms);
    // Terms come back in upper case and in sorted order, and the positions within a term ascend.
    EXPECT_EQ(terms, (Terms{{"$A$", {0}}, {"$BOTH$", {0, 1}}, {"$Z$", {1}}}));
}

// The calls that add to the builder report nothing here; an invalid one is remembered, and write
// then fails with a message and leaves no database behind.
TEST(DiscBuilder, RefusesWhatCannotBeStored) {
    testing_support::TempDir dir;
    struct Case {
        const char* what;
        // Makes the one invalid call on a builder that already holds table "1" with id 100, size
        // 10 and a head of 2. Without that table, "twice defined" and "same id" would have nothing
        // to collide with.
        void (*build)(DiscBuilder&);
    } cases[] = {
        {"text too long", [](DiscBuilder& b) { b.addRecord("1", std::string(10, 'x')); }},
        {"head too long", [](DiscBuilder& b) { b.addRecord("1", bytes("abc"), "x"); }},
        {"unknown table", [](DiscBuilder& b) { b.addRecord("9", "x"); }},
        {"twice defined", [](DiscBuilder& b) { b.defineTable("1", 7, 10, 0); }},
        {"same id", [](DiscBuilder& b) { b.defineTable("2", 100, 10, 0); }},
        {"unknown blob field",
         [](DiscBuilder& b) { b.addBlob(b.addRecord("1", "x"), 999, bytes("p")); }},
        {"index on missing table", [](DiscBuilder& b) { b.defineIndex("40", "7"); }},
        {"term of another table",
         [](DiscBuilder& b) {
             b.defineTable("2", 101, 10, 0);
             b.defineIndex("40", "1");
             // Index "40" points at table "1", but the record belongs to table "2". Its position
             // would be read as one in the wrong table, so the posting is refused.
             b.addIndexTerm("40", "$X$", b.addRecord("2", "x"));
         }},
        {"document outside the disc", [](DiscBuilder& b) { b.addFile("../x.pdf", bytes("%")); }},
        {"document given twice",
         [](DiscBuilder& b) {
             b.addFile("PAGES1/A.PDF", bytes("1"));
             // Differs from the path above only in case and in the kind of slash, which counts as
             // the same document.
             b.addFile("pages1\\a.pdf", bytes("2"));
         }},
    };
    for (const Case& c : cases) {
        // A new builder for each case, so an error from one cannot make the next one pass.
        DiscBuilder b({});
        b.defineTable("1", 100, 10, 2);
        c.build(b);
        std::string error;
        EXPECT_FALSE(b.write(dir.file(c.what), error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_FALSE(plat::fileExists(dir.file(c.what) + "/KORDATA.DB")) << c.what;
    }
}

// Two builds from the same input have to agree byte for byte, which rules out times, random values
// or an unstable order in what is written.
TEST(DiscBuilder, WritesInfoFileAndDocumentsDeterministically) {
    testing_support::TempDir dir;
    auto build = [&](const std::string& out) {
        kordata::DiscInfo info;
        info.disk = "B,5";
        info.release = "2.15";
        info.version = "2.2";
        info.date = 19990301;
        info.flags = 3;
        DiscBuilder b(info);
        b.defineTable("1", 100, 64, 0, {});
        b.defineIndex("40", "1");
        // The records go in from 200 down to 1 and share seven terms, so both the records and the
        // postings have to be sorted on writing.
        for (int i = 200; i > 0; --i) {
            auto r = b.addRecord("1", "model" + std::to_string(i));
            b.addIndexTerm("40", "$M" + std::to_string(i % 7) + "$", r);
        }
        b.addFile("PAGES2\\ABCDEFG.PDF", bytes("%PDF-1.4"));
        engine_test::writeDisc(b, out);
    };
    build(dir.file("one"));
    build(dir.file("two"));
    for (const char* name : {"KORDATA.DB", "INFO.QZL", "PAGES2/ABCDEFG.PDF"})
        EXPECT_EQ(plat::readWholeFile(dir.file("one/") + name),
                  plat::readWholeFile(dir.file("two/") + name))
            << name;
    // The path was given with a backslash and leads to a file in a subdirectory, its content
    // unchanged.
    EXPECT_EQ(plat::readWholeFile(dir.file("one/PAGES2/ABCDEFG.PDF")), "%PDF-1.4");

    auto info = kordata::readInfoFile(dir.file("one"));
    ASSERT_TRUE(info);
    // No name was set above, so this one is a default. The other fields were given as text where
    // the reader returns numbers: the disk "B,5" comes back as discs 1 and 5, the release "2.15"
    // as 22 and the version "2.2" as 220.
    EXPECT_EQ(info->name, "KORA");
    EXPECT_EQ(info->discs, (std::vector<int>{1, 5}));
    EXPECT_EQ(info->release, 22);
    EXPECT_EQ(info->version, 220);
    EXPECT_EQ(info->date, 19990301);
    EXPECT_EQ(info->flags, 3);
}

TEST(DiscBuilder, NamesDocumentsAsTheProgramLooksThemUp) {
    using kordata::DocumentKind;
    struct Case {
        DocumentKind kind;
        // For pages the first seven characters are the file name and the rest is the extension:
        // "ABCDEFGPDF" becomes ABCDEFG.PDF. Without a rest the dot stays, as in "ABCDEFG.". For
        // connections a short key is filled up to seven with spaces in front, so "ABC" gets four.
        const char* key;
        // The disc number is appended to the directory, and 0 appends nothing: PAGES3 but PAGES.
        // The waveform directory takes no number, even for disc 5. For bulletins the language
        // picks the directory, SBE for 0 and SBG for 2.
        int disc, language;
        const char* path;
    } cases[] = {
        {DocumentKind::BULLETIN, "B0001", 1, 2, "SBG1\\B0001.PDF"},
        {DocumentKind::BULLETIN, "B0001", 0, 0, "SBE\\B0001.PDF"},
        {DocumentKind::PAGES, "ABCDEFGPDF", 3, 0, "PAGES3\\ABCDEFG.PDF"},
        {DocumentKind::PAGES, "ABCDEFG", 0, 0, "PAGES\\ABCDEFG."},
        {DocumentKind::CONNECTIONS, "ABC", 2, 0, "SECONN2\\    ABC."},
        {DocumentKind::WAVEFORM, "W12", 5, 0, "WAVEPICT\\W12.PDF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kordata::documentPath(c.kind, c.key, c.disc, c.language), c.path) << c.key;
}

// Opening a damaged file may fail or succeed, depending on what the damage hit. A refusal has to
// come with a message, and reading from a store that did open has to return.
TEST(DiscStore, RefusesDamagedAndForeignFiles) {
    testing_support::TempDir dir;
    DiscBuilder b({});
    b.defineTable("1", 100, 40, 0);
    for (int i = 0; i < 500; ++i)
        b.addRecord("1", "record " + std::to_string(i));
    engine_test::writeDisc(b, dir.path());
    std::string good = *plat::readWholeFile(dir.file("KORDATA.DB"));

    struct Case {
        const char* what;
        std::string content;
    } cases[] = {
        {"empty", ""},
        {"text", "this is not a database"},
        {"truncated", good.substr(0, 4096)},
        {"garbled catalogue",
         [&] {
             std::string s = good;
             // Every seventh byte from 4096 up to 12288 is changed. The first 4096 bytes, with
             // SQLite's file header, stay intact, so the file still looks like a database. The
             // size check keeps the loop inside a shorter file.
             for (std::size_t i = 4096; i < s.size() && i < 4096 * 3; i += 7)
                 s[i] = static_cast<char>(s[i] ^ 0x5A);
             return s;
         }()},
    };
    for (const Case& c : cases) {
        std::string path = dir.file(std::string(c.what) + ".db");
        ASSERT_TRUE(plat::writeFileAtomically(path, c.content));
        std::string error;
        auto store = DiscStore::open(path, error);
        if (store) {
            // Damage the catalogue survived shows up on reading, as a failure.
            const kordata::StoredTable* t = store->find("1");
            if (t != nullptr) {
                std::vector<std::uint32_t> all(static_cast<std::size_t>(t->count));
                for (std::size_t i = 0; i < all.size(); ++i)
                    all[i] = static_cast<std::uint32_t>(i);
                store->readRecords(*t, all, [](std::size_t, std::string_view) {});
            }
        } else {
            EXPECT_FALSE(error.empty()) << c.what;
        }
    }

    kordata::sql::Connection foreign;
    std::string error;
    ASSERT_TRUE(foreign.create(dir.file("foreign.db"), error));
    // A sound SQLite database without any of the tables a disc needs, so the refusal has to rest
    // on the content and not on the file format.
    ASSERT_TRUE(foreign.exec("CREATE TABLE t(a); INSERT INTO t VALUES(1)"));
    EXPECT_FALSE(DiscStore::open(dir.file("foreign.db"), error));
    EXPECT_FALSE(DiscStore::open(dir.file("missing.db"), error));
}

TEST(DiscStore, OpensOnlyRegularFiles) {
    // Opening a FIFO for reading waits for a writer, and a device has effects of its own: only
    // a regular file, or a link to one, is opened as a store.
    testing_support::TempDir dir;
    engine_test::writeSampleDisc(dir.file("disc"), 0);
    std::string fifo = dir.file("fifo.db");
    // The mode lets the owner read and write, so a refusal cannot come from missing permission.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The links show that the kind of the target decides, not that of the link: those to the FIFO
    // and the device are refused, the one to a real store opens.
    ASSERT_EQ(::symlink(fifo.c_str(), dir.file("to-fifo.db").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/zero", dir.file("to-device.db").c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("disc/KORDATA.DB").c_str(), dir.file("to-store.db").c_str()), 0);
    struct Case {
        const char* name;
        bool opens;
    } cases[] = {{"fifo.db", false}, {"to-fifo.db", false}, {"to-device.db", false},
                 {"disc", false},    {"to-store.db", true}, {"disc/KORDATA.DB", true}};
    for (const Case& c : cases) {
        std::unique_ptr<DiscStore> store;
        std::string error;
        // The store and the message are set inside the callback and looked at after it. A
        // DiscStore::open that waits on the FIFO is reported as a failure.
        EXPECT_TRUE(engine_test::returnsWithoutAWriter(
            fifo, [&] { store = DiscStore::open(dir.file(c.name), error); }))
            << c.name << " blocked the open";
        EXPECT_EQ(store != nullptr, c.opens) << c.name << ": " << error;
        if (store) {
            EXPECT_EQ(store->find("1")->count, 6) << c.name;
        } else {
            EXPECT_FALSE(error.empty()) << c.name;
        }
    }
}

TEST(DiscStore, RefusesCountsTheRowsDoNotBearOut) {
    // The catalogue's counts decide how many records a selection holds and which positions
    // postings may name; a count that the stored rows do not match marks a damaged file.
    testing_support::TempDir dir;
    engine_test::writeSampleDisc(dir.file("disc"), 0);
    std::string good = *plat::readWholeFile(dir.file("disc/KORDATA.DB"));
    struct Case {
        const char* what;
        // Changes one count, or one block's first position, and leaves the rest of the file
        // consistent. For "rows beyond the count" the block at position 0 of table "1" is moved to
        // 99, past the six records the catalogue states.
        const char* update;
    } cases[] = {
        {"above the rows", "UPDATE kordata_tables SET count = count + 1000 WHERE name = '1'"},
        {"the largest count", "UPDATE kordata_tables SET count = 2147483647 WHERE name = '1'"},
        {"below the rows", "UPDATE kordata_tables SET count = count - 1 WHERE name = '101'"},
        {"an empty table with rows", "UPDATE kordata_tables SET count = 0 WHERE name = '15'"},
        {"rows beyond the count", "UPDATE r1 SET first = 99 WHERE first = 0"},
        {"an index without terms that has chunks",
         "UPDATE kordata_tables SET count = 0 WHERE name = '40'"},
    };
    for (const Case& c : cases) {
        std::string path = dir.file(std::string(c.what) + ".db");
        engine_test::writeDamaged(path, good, c.update);
        std::string error;
        EXPECT_FALSE(DiscStore::open(path, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // The undamaged file has to open, or the refusals above would prove nothing about the counts.
    std::string error;
    auto store = DiscStore::open(dir.file("disc/KORDATA.DB"), error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(store->find("1")->count, 6);
    EXPECT_EQ(store->find("40")->count, 6);
}

TEST(DiscStore, DamagedBlocksAndDirectoriesAreFoundAtOpenOrOnReading) {
    // A table of several blocks and an index of several chunks.
    testing_support::TempDir dir;
    DiscBuilder b({});
    b.defineTable("1", 100, 64, 0);
    b.defineIndex("40", "1");
    for (int i = 0; i < 600; ++i) {
        // All numbers have six digits, so the key order is the order of adding: the record at
        // position i is "part" with 100000 + i.
        auto r = b.addRecord("1", "part " + std::to_string(100000 + i) + "\tdescription");
        b.addIndexTerm("40", "$P" + std::to_string(100000 + i) + "$", r);
    }
    engine_test::writeDisc(b, dir.file("disc"));
    std::string good = *plat::readWholeFile(dir.file("disc/KORDATA.DB"));
    // The start of the third block, looked up in SQL because the number of records in a block
    // depends on the builder. It is neither the first block, which is read below, nor the last,
    // which is checked at open.
    const std::string third = "(SELECT first FROM r1 ORDER BY first LIMIT 1 OFFSET 2)";
    struct Case {
        const char* what;
        std::string damage;
        // Damage to the chunk directory, the keys or the last block is noticed at open. A block in
        // the middle is not looked at until its records are read, so those two files open.
        bool opens; // else refused at open
    } cases[] = {
        {"no chunk directory", "DELETE FROM kordata_chunks", false},
        {"directory of a table", "UPDATE kordata_chunks SET tno = 1", false},
        {"directory cut short",
         "UPDATE kordata_chunks SET firsts = substr(firsts, 1, length(firsts) - 3)", false},
        {"keys missing", "DROP TABLE k1", false},
        {"last block cut short",
         "UPDATE r1 SET data = substr(data, 1, 20) WHERE first = (SELECT max(first) FROM r1)",
         false},
        {"a block cut short", "UPDATE r1 SET data = substr(data, 1, 20) WHERE first = " + third,
         true},
        {"a block missing", "DELETE FROM r1 WHERE first = " + third, true},
    };
    for (const Case& c : cases) {
        std::string path = dir.file(std::string(c.what) + ".db");
        engine_test::writeDamaged(path, good, c.damage);
        std::string error;
        auto store = DiscStore::open(path, error);
        ASSERT_EQ(store != nullptr, c.opens) << c.what << ": " << error;
        if (!store)
            continue;
        // The damage shows on reading the records it touches, and only those.
        const kordata::StoredTable& t = *store->find("1");
        std::vector<std::uint32_t> all(600), first(10);
        for (std::uint32_t i = 0; i < 600; ++i)
            all[i] = i;
        for (std::uint32_t i = 0; i < 10; ++i)
            first[i] = i;
        auto ignore = [](std::size_t, std::string_view) {};
        EXPECT_FALSE(store->readRecords(t, all, ignore)) << c.what;
        // The callback never asks to stop, so false can only mean that the scan met the damage.
        EXPECT_FALSE(store->scanRecords(t, 0, 600, [](std::uint32_t, std::string_view) {
            return true;
        })) << c.what;
        // The first ten records lie before the third block and stay readable.
        EXPECT_TRUE(store->readRecords(t, first, ignore)) << c.what;
        // The search is answered from the keys in k1, which are intact. The key stops short of the
        // tab and the description, so it sorts just before its own record and gives 300.
        EXPECT_EQ(store->lowerBound(t, "PART 100300"), 300) << c.what;
    }
}

TEST(DiscBuilder, KeepsEachBlockAndChunkWithinOnePage) {
    // Rows that fit their page are read without overflow pages; a record or a term too large
    // for a page of its own still comes back whole.
    testing_support::TempDir dir;
    DiscBuilder b({});
    b.defineTable("4", 103, 10000, 0);
    b.defineIndex("40", "4");
    std::string large(9000, 'L');
    // One record of 9000 bytes and one term of 5002, each too large for a single row within the
    // limit.
    b.addIndexTerm("40", "$" + std::string(5000, 'T') + "$", b.addRecord("4", large));
    for (int i = 0; i < 2000; ++i) {
        // Between 0 and 89 dots are added, so the records differ in length and the blocks do not
        // all fill up alike.
        auto r = b.addRecord("4", "record " + std::to_string(i) + std::string(i % 90, '.'));
        b.addIndexTerm("40", "$R" + std::to_string(i) + "$", r);
    }
    engine_test::writeDisc(b, dir.file("disc"));
    kordata::sql::Connection db;
    std::string error;
    ASSERT_TRUE(db.openReadOnly(dir.file("disc/KORDATA.DB"), error)) << error;
    for (const char* table : {"r1", "x2"}) {
        // In SQLite a comparison yields 0 or 1, so the sum counts the rows whose data is longer
        // than the limit. r1 holds the blocks of the table, defined first, and x2 the chunks of
        // the index, defined second.
        kordata::sql::Statement rows(
            db.handle(), std::string("SELECT count(*), sum(length(data) > ") +
                             std::to_string(kordata::schema::ROW_LIMIT) + ") FROM " + table);
        ASSERT_TRUE(rows.step()) << table;
        EXPECT_GT(rows.integer(0), 5) << table;
        EXPECT_EQ(rows.integer(1), 1) << table << ": only the large one is larger";
    }
    auto store = DiscStore::open(dir.file("disc/KORDATA.DB"), error);
    ASSERT_TRUE(store) << error;
    std::vector<std::string> records = readAll(*store, *store->find("4"));
    ASSERT_EQ(records.size(), 2001u);
    // The large record is first because 'L' sorts before the 'R' of the others.
    EXPECT_EQ(records.front(), large);
    std::size_t terms = 0;
    EXPECT_TRUE(store->scanChunks(*store->find("40"), std::nullopt, [&](std::string_view bytes) {
        auto chunk = kordata::TermChunkView::open(bytes);
        EXPECT_TRUE(chunk);
        terms += chunk ? chunk->count() : 0;
        return true;
    }));
    // Each of the 2001 records was given a term of its own, so no term may be lost or split where
    // one chunk ends and the next begins.
    EXPECT_EQ(terms, 2001u);
}

TEST(TermChunk, DamagedChunksAreRefused) {
    kordata::TermChunkWriter w;
    w.add("$A$", {1, 5, 300});
    w.add("$B$", {2});
    std::string good = w.finish();
    auto view = kordata::TermChunkView::open(good);
    ASSERT_TRUE(view);
    std::vector<std::uint32_t> positions;
    EXPECT_TRUE(view->appendPositions(0, 1000, positions));
    EXPECT_EQ(positions, (std::vector<std::uint32_t>{1, 5, 300}));
    positions.clear();
    // The bound is exclusive: with 300 records the last valid position is 299, so the posting 300
    // is refused.
    EXPECT_FALSE(view->appendPositions(0, 300, positions)) << "a position beyond the table";
    EXPECT_EQ(view->lowerBound("$B"), 1u);
    // The offset at which one term ends is where the next begins, so looking it up gives term 1.
    EXPECT_EQ(view->termAt(view->termEnd(0)), 1u);

    // Terms are checked only as they are read, so each is read once before damaged() can say
    // anything about them.
    for (std::size_t i = 0; i < view->count(); ++i)
        (void)view->term(i);
    EXPECT_FALSE(view->damaged());

    EXPECT_FALSE(kordata::TermChunkView::open(good.substr(0, 10)));
    // The offsets of a term are checked when it is read: one that leaves the region, runs
    // backwards or misses its zero byte marks the view damaged.
    auto withWord = [&](std::size_t at, std::uint32_t value) {
        // Overwrites four bytes with the value, lowest byte first, as the chunk stores its
        // offsets. The word at 4 is the end of the first term, normally 4: three characters of
        // "$A$" and the zero byte.
        std::string damaged = good;
        for (int b = 0; b < 4; ++b)
            damaged[at + b] = static_cast<char>(value >> (8 * b));
        return damaged;
    };
    struct Case {
        const char* what;
        std::string bytes;
        // The term whose reading has to reveal the damage. With the word at 4 set to 8, the second
        // term would start at 8, where it also ends, so term 1 is the one to read.
        std::size_t term;
    } cases[] = {
        {"end of the first term beyond the region", withWord(4, 99), 0},
        {"first term's end at its start", withWord(4, 0), 0},
        {"second term ending where the first does", withWord(4, 8), 1},
        {"term without its zero byte", withWord(4, 3), 0},
    };
    for (const Case& c : cases) {
        auto v = kordata::TermChunkView::open(c.bytes);
        // Opening succeeds because it does not check these offsets; the bad one gives an empty
        // term and sets the flag.
        ASSERT_TRUE(v) << c.what;
        EXPECT_EQ(v->term(c.term), "") << c.what;
        EXPECT_TRUE(v->damaged()) << c.what;
    }
    // Whatever byte is damaged, nothing read leaves the chunk.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        std::string damaged = good;
        // Adding 0x41 changes the byte whatever its value, wrapping around past 255.
        damaged[cut] = static_cast<char>(damaged[cut] + 0x41);
        if (auto v = kordata::TermChunkView::open(damaged)) {
            std::vector<std::uint32_t> out;
            for (std::size_t i = 0; i < v->count(); ++i) {
                std::string_view term = v->term(i);
                // An empty term is what a refused offset gives, and its data pointer need not lie
                // in the chunk, so only terms with content are held to the bounds.
                EXPECT_TRUE(term.empty() ||
                            (term.data() >= damaged.data() &&
                             term.data() + term.size() <= damaged.data() + damaged.size()))
                    << cut;
                // The bound is set very high so that hardly a position is refused for its value
                // and decoding runs as far as the damaged bytes lead it. The result does not
                // matter here.
                v->appendPositions(i, 1u << 31, out);
            }
        }
    }
}

TEST(RecordBlock, RecordsComeBackAndDamageIsFoundWhereItIsRead) {
    kordata::RecordBlockWriter w;
    // The literals are split after the head byte because 'a' and 'c' are hexadecimal digits and
    // would otherwise be read as part of the escape.
    for (const char* record : {"\x01"
                               "alpha",
                               "",
                               "\x02"
                               "charlie"})
        w.add(record);
    // A record costs its own bytes and four more for its offset: 7 + 4 = 11.
    EXPECT_EQ(w.sizeWith(7), w.size() + 11);
    std::string good = w.finish();
    auto block = kordata::RecordBlockView::open(good);
    ASSERT_TRUE(block);
    ASSERT_EQ(block->count(), 3u);
    EXPECT_EQ(block->record(0), "\x01"
                                "alpha");
    EXPECT_EQ(block->record(1), "");
    EXPECT_EQ(block->record(2), "\x02"
                                "charlie");

    for (const std::string& refused :
         {std::string(), good.substr(0, 3), good.substr(0, good.size() - 1), good + "x",
          std::string("\0\0\0\0", 4), std::string("\xff\xff\0\0", 4) + good.substr(4)})
        EXPECT_FALSE(kordata::RecordBlockView::open(refused)) << refused.size();
    std::string backwards = good;
    // The words for the three ends start at byte 4, after the count, so byte 8 is the low byte of
    // the second one. Its end becomes 2, short of the 6 bytes the first record takes.
    backwards[8] = 2; // the second record ends before the first
    auto damaged = kordata::RecordBlockView::open(backwards);
    // Opening checks the size as a whole but not each end, so this block opens. The first record
    // still reads, and only the second is refused.
    ASSERT_TRUE(damaged);
    EXPECT_EQ(damaged->record(0), "\x01"
                                  "alpha");
    EXPECT_FALSE(damaged->record(1));
    // Whatever byte is damaged, nothing read leaves the block.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        std::string bytes = good;
        bytes[cut] = static_cast<char>(bytes[cut] + 0x41);
        if (auto v = kordata::RecordBlockView::open(bytes))
            for (std::size_t i = 0; i < v->count(); ++i)
                if (auto record = v->record(i)) {
                    // Unlike a term, a record that is returned has to lie inside the block even
                    // when it is empty, since a refused one gives no value at all.
                    EXPECT_GE(record->data(), bytes.data()) << cut;
                    EXPECT_LE(record->data() + record->size(), bytes.data() + bytes.size()) << cut;
                }
    }
}

} // namespace
