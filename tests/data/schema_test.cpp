/*
 * Checks table ids, names, record layouts, cursor behaviour and document names against an engine
 * that is never opened, so no catalogue is needed. A TDatabase starts with default ids and no
 * engine; Bind then attaches the engine and shifts the ids that depend on disc or language.
 * Cursors are made on the bound tables and must report emptiness for ordinary calls, but stop the
 * process on misuse. Document references build relative paths by themselves and need the database
 * only for the disc mask.
 */
#include "data/cursors.h"
#include "data/database.h"
#include "data/docref.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(Schema, TablesAfterConstruction) {
    DatabaseApi engine;
    TDatabase db(&engine);
    // The rows hold references, so the address comparison below proves that Tables() lists these
    // very members in this order.
    struct Row {
        TableApi& table;
        int id;
        const char* name;
    } rows[] = {
        {db.Sebasic(), 100, "1"},   {db.Secat(), 101, "2"},     {db.Moddest(), 102, "3"},
        {db.Sespecs(), 103, "4"},   {db.Seacc(), 105, "6"},     {db.Sesyst(), 106, "7"},
        {db.Sedest(), 116, "18"},   {db.Sespdesc(), 104, "5"},  {db.Comploc(), 131, "43"},
        {db.Manlist(), 107, "8"},   {db.Mantoc(), 108, "9"},    {db.Semicon(), 113, "14"},
        {db.Prtmstr(), 111, "12"},  {db.Prtcat(), 112, "13"},   {db.Symcodes(), 115, "17"},
        {db.Family(), 117, "19"},   {db.Keycode(), 109, "10"},  {db.Semipic(), 114, "15"},
        {db.Flowchrt(), 118, "20"}, {db.Flowtest(), 119, "21"}, {db.Flowopt(), 120, "22"},
        {db.Flowdocs(), 121, "23"}, {db.Modplst(), 501, "101"}, {db.Replg(), 110, "11"},
        {db.Sephot(), 401, "201"},  {db.Svrep(), 300, "501"},   {db.Pages(), 122, "24"},
        {db.Miscman(), 127, "30"},  {db.Wavepict(), 128, "26"}, {db.Waveform(), 125, "28"},
        {db.Wavemode(), 124, "27"}, {db.Sb(), 201, "301"},      {db.Seconn(), 123, "25"},
    };
    // This has to stop the test on a mismatch, because the loop indexes Tables() up to the size of
    // rows.
    ASSERT_EQ(std::size(rows), db.Tables().size());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(db.Tables()[i], &rows[i].table) << "member order at " << i;
        EXPECT_EQ(rows[i].table.Id(), rows[i].id);
        EXPECT_STREQ(rows[i].table.Name(), rows[i].name);
    }
    EXPECT_EQ(db.Semipic().PictureField(), 130);
    EXPECT_EQ(db.Wavepict().PictureField(), 129);
    // 451 already belongs to disc 1: the cases in the next test give 450 for disc 0 and 452 for
    // disc 2.
    EXPECT_EQ(db.Sephot().PictureField(), 451);
}

TEST(Schema, BindFollowsDiscAndLanguage) {
    DatabaseApi engine;
    TDatabase db(&engine);
    // Mode 0 ignores the other arguments: the ids stay at 201 and 501 and no engine is attached.
    db.Bind(0, 2, 5); // nothing
    EXPECT_EQ(db.Sb().Id(), 201);
    EXPECT_EQ(db.Modplst().Id(), 501);
    EXPECT_EQ(db.Sebasic().Engine(), nullptr);

    // Language 0 and disc 1 give the same ids as construction; what changes is that every table
    // now has the engine.
    db.Bind(1, 0, 1);
    for (TableApi* t : db.Tables())
        EXPECT_EQ(t->Engine(), &engine);
    EXPECT_EQ(db.Sb().Id(), 201);
    EXPECT_STREQ(db.Sb().Name(), "301");
    // Index 12 follows the language, 401 for language 0 and 403 for language 2, while indexes 0 to
    // 11 are fixed.
    EXPECT_EQ(db.IndexName(12), "401");
    EXPECT_STREQ(db.Modplst().Name(), "101");

    struct Case {
        int mode, language, disc;
        int sb;
        const char* sbName;
        int sephot;
        const char* sephotName;
        int picture;
        int modplst;
        const char* modplstName;
        const char* index12;
    } cases[] = {
        {1, 2, 3, 203, "303", 403, "203", 453, 503, "103", "403"},
        {3, 4, 16, 203, "303", 416, "216", 466, 516, "116", "403"}, // mode 3: disc only
        {3, 0, 0, 203, "303", 400, "200", 450, 500, "100", "403"},  // disc 0: same arithmetic
        {1, 0, 2, 201, "301", 402, "202", 452, 502, "102", "401"},
    };
    // The rows run in order on one database, and the mode 3 rows depend on the row before: they
    // keep 203 from language 2 although they pass 4 and 0. The disc is plain addition: disc 16
    // makes Sephot 400 + 16 = 416, its name 200 + 16 = 216 and its picture field 450 + 16 = 466.
    for (const Case& c : cases) {
        db.Bind(c.mode, c.language, c.disc);
        EXPECT_EQ(db.Sb().Id(), c.sb);
        EXPECT_STREQ(db.Sb().Name(), c.sbName);
        EXPECT_EQ(db.Sephot().Id(), c.sephot);
        EXPECT_STREQ(db.Sephot().Name(), c.sephotName);
        EXPECT_EQ(db.Sephot().PictureField(), c.picture);
        EXPECT_EQ(db.Modplst().Id(), c.modplst);
        EXPECT_STREQ(db.Modplst().Name(), c.modplstName);
        EXPECT_EQ(db.IndexName(12), c.index12);
    }
    // The position in this list is the index number; the names must be unchanged after all the
    // binds above.
    const char* indexes[] = {"41", "31", "40", "39", "38", "37",
                             "36", "42", "32", "33", "34", "35"};
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ(db.IndexName(n), indexes[n]);
    // The offset is added to the number in the text, and may be negative. Text that is no number
    // comes back as it is with offset 0.
    EXPECT_EQ(EngineName("101", 1), "102");
    EXPECT_EQ(EngineName("201", -1), "200");
    EXPECT_EQ(EngineName("abc", 0), "abc");
}

TEST(SchemaDeathTest, IndexOutOfRange) {
    DatabaseApi engine;
    TDatabase db(&engine);
    // 12 was accepted above, so 13 is the first number out of range. The expected message is a
    // regular expression, hence the escaped brackets.
    EXPECT_DEATH(db.IndexName(13), "\\(n >= 0\\) && \\(n < INDEX_COUNT\\)");
}

TEST(Records, HeadLayouts) {
    TSvRep bulletin{};
    // Each language has six bytes from byte 3 on, with the size in the last two, low byte first.
    // For language 2 these are bytes 19 and 20.
    auto setSize = [&](int language, int size) {
        bulletin.head[3 + 6 * language + 4] = static_cast<unsigned char>(size & 0xFF);
        bulletin.head[3 + 6 * language + 5] = static_cast<unsigned char>((size >> 8) & 0xFF);
    };
    bulletin.head[0] = 0x02;
    bulletin.head[1] = 0x01;
    // Low byte first: 0x02 + 0x01 * 256 = 258.
    EXPECT_EQ(bulletin.DiscNumber(), 258);
    setSize(0, 700);
    setSize(2, 1);
    setSize(3, 0);
    setSize(4, 1200);
    // A language whose text is 0 or 1 bytes shows language 0's text.
    EXPECT_EQ(bulletin.TextBlob(2), std::make_pair(301, 700));
    EXPECT_EQ(bulletin.TextBlob(3), std::make_pair(301, 700));
    // The blob number is 301 plus the language, so language 4 with a text of its own gives 305.
    EXPECT_EQ(bulletin.TextBlob(4), std::make_pair(305, 1200));
    EXPECT_EQ(bulletin.TextBlob(0), std::make_pair(301, 700));

    TPictures picture{};
    picture.head[4] = 0x10;
    picture.head[5] = 0x27;
    // Bytes 4 and 5 hold 0x2710 with the low byte first, which is 10000.
    EXPECT_EQ(picture.PictureSize(), 10000);
    TPages page{};
    page.head[0] = 0x06;
    EXPECT_EQ(page.DiscMask(), 0x0006);
}

TEST(Cursors, WithoutAnEngineEverythingIsEmpty) {
    DatabaseApi engine; // never opened
    TDatabase db(&engine);
    // Two kinds of emptiness are covered: a table with no engine at all, and from Bind on a table
    // whose engine was never opened.
    CursorPrtmstr unattached(db.Prtmstr()); // before Bind: no engine at all
    EXPECT_EQ(unattached.Count(), 0u);
    EXPECT_FALSE(unattached.Select("X"));
    db.Bind(1, 0, 1);
    CursorSebasic cursor(db.Sebasic());
    EXPECT_EQ(cursor.Count(), 0u);
    cursor.SelectAll();
    EXPECT_EQ(cursor.Count(), 0u);
    EXPECT_FALSE(cursor.Select("KV"));
    // A failed Select leaves no step behind, which is reported as -1.
    EXPECT_EQ(cursor.Step(), -1);
    EXPECT_FALSE(cursor.SearchWildcard("40", "$KV*", false, false));
    EXPECT_FALSE(cursor.Next());
    EXPECT_FALSE(cursor.ReadAhead(10, 10));
    EXPECT_FALSE(cursor.Seek("KV"));
    EXPECT_FALSE(cursor.SeekExact("KV"));
    // TextField tolerates a missing record, unlike Flag, which stops the process in the next test.
    EXPECT_STREQ(cursor.TextField(3), ""); // nothing read: empty fields
    cursor.CheckInvariants();
    EXPECT_EQ(TDocRefPages("ABCDEFGPDF").DiscMask(db), 0);
}

TEST(CursorsDeathTest, ProgrammingErrorsStop) {
    DatabaseApi engine;
    TDatabase db(&engine);
    db.Bind(1, 0, 1);
    CursorPrtmstr parts(db.Prtmstr());
    EXPECT_DEATH(parts.TextField(8), "\\(textFieldNo >= 0\\) && \\(textFieldNo < FORMAT::size\\)");
    EXPECT_DEATH(parts.HasText(-1), "\\(textFieldNo >= 0\\) && \\(textFieldNo < FORMAT::size\\)");
    EXPECT_DEATH(parts.Flag(0), "IsCurrentRecordOk\\(\\)");
    // With no records even number 0 is out of range.
    EXPECT_DEATH(parts.ReadRecord(0, nullptr, 256), "recNo < m_recCount");
    EXPECT_DEATH(parts.ReadAhead(-1, 0), "ahead >= 0");
    CursorSebasic products(db.Sebasic());
    EXPECT_DEATH(products.Flag(3), "IsCurrentRecordOk\\(\\)");
}

TEST(DocRef, RelativeNamesForEveryKind) {
    // The reference keeps the calls on the base type, so the document objects below must be named
    // locals that outlive the table.
    struct Case {
        const TDocRef& ref;
        int disc, language;
        const char* path;
    };
    TDocRefSb sb("B1234");
    TDocRefPages pages("ABCDEFGPDF");
    TDocRefPages seven("ABCDEFG");
    TDocRefSeconn conn("CONN001PDF");
    TDocRefWavepict wave("W0001");
    // The bulletin folder carries a language letter, and an unknown language such as 9 falls back
    // to E. Disc 0 leaves the number out of the folder name. The characters after the seventh of a
    // page key become the extension, so a key of seven ends in a bare dot. WAVEPICT has no disc
    // number at all.
    Case cases[] = {
        {sb, 1, 2, "SBG1\\B1234.PDF"},        {sb, 12, 0, "SBE12\\B1234.PDF"},
        {sb, 0, 4, "SBS\\B1234.PDF"},         {sb, 1, 9, "SBE1\\B1234.PDF"},
        {pages, 3, 0, "PAGES3\\ABCDEFG.PDF"}, {pages, 0, 1, "PAGES\\ABCDEFG.PDF"},
        {seven, 3, 0, "PAGES3\\ABCDEFG."},    {conn, 2, 0, "SECONN2\\CONN001.PDF"},
        {conn, 0, 0, "SECONN\\CONN001.PDF"},  {wave, 5, 3, "WAVEPICT\\W0001.PDF"},
        {wave, 0, 0, "WAVEPICT\\W0001.PDF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.ref.RelativePath(c.disc, c.language), c.path);

    EXPECT_EQ(sb.AnnotationType(), '0');
    EXPECT_EQ(pages.AnnotationType(), '6');
    EXPECT_EQ(conn.AnnotationType(), '9');
    // This is the number 0, not the character '0' that bulletins return.
    EXPECT_EQ(wave.AnnotationType(), 0);
    EXPECT_TRUE(pages.HasTableOfContents() && pages.AllowsComponentSearch());
    EXPECT_FALSE(sb.HasTableOfContents() || sb.AllowsComponentSearch() || sb.IsConnection());
    EXPECT_TRUE(conn.IsConnection());
    EXPECT_FALSE(conn.HasTableOfContents() || conn.AllowsComponentSearch());

    DatabaseApi engine;
    TDatabase db(&engine);
    // The engine is not open, so this -1 cannot come from a lookup; it has all bits set and
    // therefore matches whichever disc is tested.
    EXPECT_EQ(wave.DiscMask(db), -1); // any disc
    EXPECT_EQ(TDocRefSb("").DiscMask(db), 0);
    // Keys are bounded to 11 characters.
    EXPECT_STREQ(TDocRefPages("ABCDEFGHIJKLMNOP").Key(), "ABCDEFGHIJK");
}
