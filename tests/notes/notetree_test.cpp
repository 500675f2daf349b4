// The annotation store on real files in a temporary tips directory: keys, values and their
// limits, the annotation check with indicator and beep, and the files it must never damage:
// held by another workstation, not a notes file, damaged, or cut off by a crash mid-write.
#include "notestest.h"
#include "powercut.h"

#include "fw/command.h"
#include "notes/annotate.h"

#include <cstdio>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using notestest::fileBytes;
using notestest::NotesTest;
using notestest::OtherWorkstation;
using notestest::writeBytes;

TEST_F(NotesTest, FilePathFollowsTheTipsDirectory) {
    struct Case {
        std::string tips;
        std::string expected;
    };
    const std::string longDir = "/" + std::string(246, 'd'); // 247 + "/KORANOTE.DAT" = 260
    const Case cases[] = {
        {"", "KORANOTE.DAT"},
        {"/srv/tips", "/srv/tips/KORANOTE.DAT"},
        {"/srv/tips/", "/srv/tips/KORANOTE.DAT"},
        {"\\\\server\\tips", "//server/tips/KORANOTE.DAT"},
        {longDir.substr(0, 246), longDir.substr(0, 246) + "/KORANOTE.DAT"}, // 259: fits
        {longDir, ""},                                                      // 260: refused
    };
    for (const Case& c : cases) {
        setSetting("TIPSPATH", c.tips);
        EXPECT_EQ(TNoteTree::FilePath(), c.expected) << c.tips;
    }
}

TEST_F(NotesTest, StoreFetchRemoveAndTheirLimits) {
    TNoteTree store(false, false);
    ASSERT_TRUE(store.IsOpen());
    const std::string bytes = "Title\tJo\t01/02/2024\t1\tline one\r\n\ttabbed \xe9\xfc";
    EXPECT_TRUE(store.Store("ABC#0", bytes));
    EXPECT_EQ(store.Fetch("ABC#0"), bytes); // CP-1252 bytes, tabs and line breaks kept
    EXPECT_TRUE(store.Store("ABC#0", "replaced"));
    EXPECT_EQ(store.Fetch("ABC#0"), "replaced");

    // An empty text deletes, and is a success also when there was nothing to delete.
    EXPECT_TRUE(store.Store("ABC#0", ""));
    EXPECT_FALSE(store.Contains("ABC#0"));
    EXPECT_TRUE(store.Store("ABC#1", ""));
    EXPECT_FALSE(store.Remove("ABC#1"));

    const std::string key24(24, 'K'), key25(25, 'K');
    EXPECT_TRUE(store.Store(key24, "fits"));
    EXPECT_EQ(store.Fetch(key24), "fits");
    EXPECT_FALSE(store.Store(key25, "too long"));
    EXPECT_FALSE(store.Fetch(key25));
    EXPECT_FALSE(store.Remove(key25));
    // An item of 23 characters can hold no note at all.
    EXPECT_FALSE(store.Store(NoteKey(std::string(23, 'I'), 0), "x"));

    EXPECT_TRUE(store.Store("BIG#0", std::string(NOTE_TEXT_LIMIT, 'x')));
    EXPECT_FALSE(store.Store("BIG#0", std::string(NOTE_TEXT_LIMIT + 1, 'y')));
    EXPECT_EQ(store.Fetch("BIG#0")->size(), NOTE_TEXT_LIMIT);
    EXPECT_TRUE(store.Remove("BIG#0"));
    EXPECT_FALSE(store.Contains("BIG#0"));
}

TEST_F(NotesTest, ReadOnlyStoreRefusesWrites) {
    seed({{"ABC#0", "kept"}});
    TNoteTree store(false, true);
    ASSERT_TRUE(store.IsOpen());
    EXPECT_FALSE(store.Store("ABC#0", "changed"));
    EXPECT_FALSE(store.Store("ABC#0", ""));
    EXPECT_FALSE(store.Remove("ABC#0"));
    EXPECT_EQ(store.Fetch("ABC#0"), "kept");
}

TEST_F(NotesTest, ForEachVisitsKeysInByteOrderWithSummariesCut) {
    const std::string longTitle(300, 'T');
    seed({{"b#0", "b\tu\td\t1\t"},
          {"AB#2", "two\tuser\t01/01/2024\t8\ttext"},
          {"\xe9t\xe9#0", "accent\tu\td\t4\t"},
          {"AB#10", longTitle + "\t" + std::string(40, 'U') + "\tdate\t12345\ttext"},
          {"B#0", "B\tu\td\t1\t"},
          {"a#0", "a\tu\td\t1\t"}});
    std::vector<TLinkRef> refs;
    TNoteTree(false, true).ForEach([&refs](const TLinkRef& ref) { refs.push_back(ref); });
    std::vector<std::string> keys;
    for (const TLinkRef& ref : refs)
        keys.emplace_back(ref.key);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"AB#10", "AB#2", "B#0", "a#0", "b#0", "\xe9t\xe9#0"}));
    // Each field is cut to its buffer, terminator inside.
    EXPECT_EQ(std::string(refs[0].title), longTitle.substr(0, 254));
    EXPECT_EQ(std::string(refs[0].userName), std::string(31, 'U'));
    EXPECT_EQ(std::string(refs[0].kind), "123");
    EXPECT_EQ(std::string(refs[1].title), "two");
    EXPECT_EQ(std::string(refs[1].date), "01/01/2024");
    EXPECT_EQ(std::string(refs[1].kind), "8");
}

TEST_F(NotesTest, RecordSplitsAtTheFirstFourTabsAndJoinKeepsFieldsApart) {
    TNoteRecord r = TNoteRecord::Split("Title\tJo\t01/02/2024\t7\ttext\twith\ttabs");
    EXPECT_EQ(r.title, "Title");
    EXPECT_EQ(r.userName, "Jo");
    EXPECT_EQ(r.date, "01/02/2024");
    EXPECT_EQ(r.kind, "7");
    EXPECT_EQ(r.text, "text\twith\ttabs");
    EXPECT_EQ(TNoteRecord::Split("only a title").title, "only a title");
    EXPECT_EQ(TNoteRecord::Split("only a title").text, "");

    TNoteRecord pasted{"tab\tin title", "user\r\nname", "d", "1", "body\tstays"};
    TNoteRecord back = TNoteRecord::Split(pasted.Join());
    EXPECT_EQ(back.title, "tab in title");
    EXPECT_EQ(back.userName, "user  name");
    EXPECT_EQ(back.kind, "1");
    EXPECT_EQ(back.text, "body\tstays");
}

TEST_F(NotesTest, CheckScansNotesZeroToNinetyNine) {
    seed({{"ABC#57", "t\tu\td\t1\t"},
          {"XYZ#100", "beyond the last number"},
          {"PQR#057", "not a note number"},
          {"abc#3", "another item: keys keep their case"}});
    struct Case {
        const char* item;
        bool annotated;
    };
    for (Case c : {Case{"ABC", true}, Case{"XYZ", false}, Case{"PQR", false}, Case{"AB", false}}) {
        notes::SetCurrentKey(c.item);
        TNoteTree store(true, true);
        EXPECT_EQ(store.Check(), c.annotated) << c.item;
        EXPECT_EQ(notes::LastCheckedKey(), c.item);
        EXPECT_EQ(m_images.back(), c.annotated ? 1 : 0) << c.item;
    }
    // Without a current key nothing is looked at or shown.
    m_images.clear();
    notes::SetCurrentKey("");
    TNoteTree store(true, true);
    EXPECT_FALSE(store.Check());
    EXPECT_EQ(notes::LastCheckedKey(), "AB");
    EXPECT_TRUE(m_images.empty());
    // Without signal the check only reports.
    notes::SetCurrentKey("ABC");
    EXPECT_TRUE(TNoteTree(false, true).Check());
    EXPECT_TRUE(m_images.empty());
    EXPECT_EQ(plat::beepCount(), 1); // the one annotated item above, with signal
}

// The enabler runs at every idle moment; it checks only when the current key has changed.
TEST_F(NotesTest, EnablerBeepsOncePerAnnotatedItemAndAgainAfterForceCheck) {
    seed({{"ABC#0", "t\tu\td\t1\t"}, {"DEF#99", "t\tu\td\t1\t"}});
    auto idle = [](bool hasItem = true) {
        fw::TCommandEnabler ce(CM_ANNOTATE);
        notes::EnableAnnotate(ce, hasItem);
        return ce;
    };
    notes::SetCurrentKey("ABC");
    fw::TCommandEnabler first = idle();
    EXPECT_TRUE(first.isEnabled());
    EXPECT_EQ(first.check(), 1);
    idle();
    idle();
    EXPECT_EQ(plat::beepCount(), 1);
    notes::SetCurrentKey("abc"); // the same item in other letters: no new check
    idle();
    EXPECT_EQ(plat::beepCount(), 1);
    notes::SetCurrentKey("DEF");
    idle();
    EXPECT_EQ(plat::beepCount(), 2);
    notes::SetCurrentKey("GHI");
    EXPECT_EQ(idle().check(), 0);
    EXPECT_EQ(plat::beepCount(), 2);
    notes::SetCurrentKey("DEF");
    idle();
    notes::ForceCheck(); // a page was shown
    idle();
    EXPECT_EQ(plat::beepCount(), 4);
    EXPECT_EQ(m_images, (std::vector<int>{1, 1, 0, 1, 1}));
    EXPECT_FALSE(idle(false).isEnabled());

    // BEEP = 0: the picture still changes, silently.
    setSetting("BEEP", "0");
    notes::SetCurrentKey("ABC");
    m_images.clear();
    idle();
    EXPECT_EQ(m_images, (std::vector<int>{1}));
    EXPECT_EQ(plat::beepCount(), 4);
}

TEST_F(NotesTest, CurrentKeyIsCutAndNeedsCheckIgnoresCase) {
    notes::SetCurrentKey(std::string(40, 'M'));
    EXPECT_EQ(notes::CurrentKey(), std::string(ITEM_KEY_LENGTH, 'M'));
    notes::SetCurrentKey("Model");
    EXPECT_TRUE(notes::NeedsCheck());
    notes::MarkChecked();
    EXPECT_FALSE(notes::NeedsCheck());
    notes::SetCurrentKey("MODEL");
    EXPECT_FALSE(notes::NeedsCheck());
    notes::ForceCheck();
    EXPECT_TRUE(notes::NeedsCheck());
    notes::ResetKeys();
    EXPECT_EQ(notes::CurrentKey(), "");
    EXPECT_FALSE(notes::NeedsCheck());
}

TEST_F(NotesTest, ReadOnlyOpenOfAMissingFileCreatesAnEmptyNotesFile) {
    ASSERT_FALSE(std::filesystem::exists(notesPath()));
    {
        TNoteTree store(false, true);
        EXPECT_TRUE(store.IsOpen());
        EXPECT_FALSE(store.Contains("ABC#0"));
    }
    EXPECT_TRUE(std::filesystem::exists(notesPath()));
    EXPECT_TRUE(allKeys().empty());
    seed({{"ABC#0", "first"}});
    EXPECT_EQ(fetch("ABC#0"), "first");

    // A tips directory that does not exist is not made: nothing is written anywhere.
    setSetting("TIPSPATH", m_dir.file("missing") + "/");
    EXPECT_FALSE(TNoteTree(false, true).IsOpen());
    EXPECT_FALSE(TNoteTree(false, false).IsOpen());
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("missing")));
}

TEST_F(NotesTest, FileHeldByAnotherWorkstationIsNotOpenAndKeepsItsNotes) {
    seed({{"ABC#0", "ours"}});
    {
        // The other workstation is writing: it holds the write lock.
        OtherWorkstation other(notesPath());
        other.exec("BEGIN IMMEDIATE");
        other.exec("INSERT INTO notes VALUES ('XYZ#0', x'7468656972')");
        TNoteTree update(false, false);
        EXPECT_FALSE(update.IsOpen());
        EXPECT_FALSE(update.Store("ABC#0", "overwritten"));
        EXPECT_FALSE(update.Remove("ABC#0"));
        // Reading goes on meanwhile, and sees only what was committed.
        TNoteTree reader(false, true);
        ASSERT_TRUE(reader.IsOpen());
        EXPECT_EQ(reader.Fetch("ABC#0"), "ours");
        EXPECT_FALSE(reader.Contains("XYZ#0"));
        other.exec("COMMIT");
    }
    {
        // Committing: nobody may read either.
        OtherWorkstation other(notesPath());
        other.exec("BEGIN EXCLUSIVE");
        EXPECT_FALSE(TNoteTree(false, true).IsOpen());
        EXPECT_FALSE(TNoteTree(false, false).IsOpen());
        notes::SetCurrentKey("ABC");
        fw::TCommandEnabler ce(CM_ANNOTATE);
        notes::EnableAnnotate(ce, true);
        EXPECT_EQ(m_images, (std::vector<int>{0}));
        EXPECT_FALSE(notes::NeedsCheck()); // not tried again at every idle moment
    }
    EXPECT_EQ(fetch("ABC#0"), "ours");
    EXPECT_EQ(fetch("XYZ#0"), "their");
}

// The lock is held from the update open to its write: what it found free is still free.
TEST_F(NotesTest, UpdateStoreHoldsTheFileUntilItsWrite) {
    seed({{"ABC#0", "first"}});
    TNoteTree mine(false, false);
    ASSERT_TRUE(mine.IsOpen());
    EXPECT_FALSE(mine.Contains("ABC#1"));
    EXPECT_FALSE(TNoteTree(false, false).IsOpen()); // a second writer waits, then gives up
    EXPECT_TRUE(mine.Store("ABC#1", "second"));
    EXPECT_TRUE(TNoteTree(false, false).IsOpen()); // released by the commit
    EXPECT_EQ(fetch("ABC#1"), "second");
}

TEST_F(NotesTest, ForeignOrDamagedFileIsNotOpenAndUntouched) {
    // Files that are not notes files: each stays byte for byte as it was.
    auto otherDatabase = [this](const char* sql) {
        std::string path = m_dir.file("other.db");
        std::filesystem::remove(path);
        {
            OtherWorkstation db(path);
            db.exec(sql);
        }
        return *fileBytes(path);
    };
    std::string random(4096, '\0');
    for (std::size_t i = 0; i < random.size(); ++i)
        random[i] = static_cast<char>((i * 2654435761u) >> 13);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"text", "[notes]\r\nABC=1\r\n"},
        {"random bytes", random},
        {"another database", otherDatabase("CREATE TABLE parts (number TEXT)")},
        {"a table named notes, not ours", otherDatabase("CREATE TABLE notes (key, value)")},
        {"a newer notes format",
         otherDatabase("CREATE TABLE notes (key TEXT PRIMARY KEY, value BLOB);"
                       "PRAGMA application_id=1263423316; PRAGMA user_version=2")},
    };
    for (const Case& c : cases) {
        writeBytes(notesPath(), c.bytes);
        for (bool readOnly : {true, false}) {
            TNoteTree store(true, readOnly);
            EXPECT_FALSE(store.IsOpen()) << c.what;
            EXPECT_FALSE(store.Store("ABC#0", "x")) << c.what;
        }
        EXPECT_EQ(fileBytes(notesPath()), c.bytes) << c.what;
        EXPECT_FALSE(std::filesystem::exists(notesPath() + "-journal")) << c.what;
    }

    // A notes file cut short: never written to.
    std::filesystem::remove(notesPath());
    {
        TNoteTree store(false, false);
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(store.Store(NoteKey("M" + std::to_string(i), 0), std::string(2000, 'n')));
    }
    std::string whole = *fileBytes(notesPath());
    std::string cut = whole.substr(0, whole.size() / 2);
    writeBytes(notesPath(), cut);
    EXPECT_FALSE(TNoteTree(false, false).IsOpen());
    EXPECT_EQ(fileBytes(notesPath()), cut);
}

TEST_F(NotesTest, ZeroLengthFileBecomesANotesFile) {
    writeBytes(notesPath(), "");
    TNoteTree store(false, false);
    ASSERT_TRUE(store.IsOpen());
    EXPECT_TRUE(store.Store("ABC#0", "note"));
    EXPECT_EQ(store.Fetch("ABC#0"), "note");
}

// A crash in the middle of writing a note: the journal brings the old notes back.
TEST_F(NotesTest, PowerCutDuringStoreKeepsTheOldNotes) {
    {
        TNoteTree seeding(false, false);
        for (int i = 0; i < 60; ++i)
            ASSERT_TRUE(seeding.Store(NoteKey("MODEL" + std::to_string(i), i % 3),
                                      "note " + std::to_string(i) + std::string(200, '.')));
    }
    std::vector<std::string> before = allKeys();
    std::string bytesBefore = *fileBytes(notesPath());
    {
        notestest::PowerCut power;
        TNoteTree store(false, false);
        ASSERT_TRUE(store.IsOpen());
        power.arm();
        EXPECT_FALSE(store.Store("MODEL7#1", std::string(60000, 'n'))); // replaces a note
        EXPECT_TRUE(power.cut());
    }
    EXPECT_NE(fileBytes(notesPath()), bytesBefore); // the torn write reached the file
    EXPECT_TRUE(std::filesystem::exists(notesPath() + "-journal"));

    TNoteTree store(false, false); // plays the journal back, then passes the integrity check
    ASSERT_TRUE(store.IsOpen());
    std::vector<std::string> after;
    store.ForEach([&after](const TLinkRef& ref) { after.emplace_back(ref.key); });
    EXPECT_EQ(after, before);
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(store.Fetch(NoteKey("MODEL" + std::to_string(i), i % 3)),
                  "note " + std::to_string(i) + std::string(200, '.'));
}

// The enabler's check, as every page runs it at an idle moment after its item changed.
int checkOnIdle(const std::string& item) {
    notes::SetCurrentKey(item);
    notes::ForceCheck();
    fw::TCommandEnabler ce(CM_ANNOTATE);
    notes::EnableAnnotate(ce, true);
    return ce.check();
}

// Keys compare byte by byte and an item may itself hold '#': an item is annotated exactly when
// one of "<item>#0" to "<item>#99" is there, whatever else starts like them.
TEST_F(NotesTest, CheckFindsOnlyTheItemsOwnNoteNumbers) {
    const std::string long22(22, 'L'), long23(23, 'N');
    seed({{"model#1#0", "note 0 of the item model#1"},
          {"deck#10x", "t"},
          {"deck#5#", "t"},
          {"deck#-1", "t"},
          {"deck#00", "t"},
          {"deck#07", "t"},
          {"deck#100", "t"},
          {"deck#", "t"},
          {"deck#1 ", "t"},
          {"edge#/", "t"},
          {"edge#:", "t"},
          {"tape#99", "t"},
          {"\xe9t\xe9#3", "t"},
          {"abc#3", "t"},
          {long22 + "#0", "t"}});
    {
        // Keys no store writes, but another program might have: each is looked at as 100
        // lookups would, which never find them.
        OtherWorkstation other(notesPath());
        other.exec("INSERT INTO notes VALUES ('" + long22 + "#10', x'74')");    // 25 bytes
        other.exec("INSERT INTO notes VALUES ('" + long23 + "#0', x'74')");     // 25 bytes
        other.exec("INSERT INTO notes VALUES (CAST('blob#0' AS BLOB), x'74')"); // not text
        other.exec("INSERT INTO notes VALUES ('sole#5', x'74')");
    }
    struct Case {
        std::string item;
        bool annotated;
    };
    const Case cases[] = {
        {"model", false},  {"model#1", true},   {"model#1#0", false}, {"model#", false},
        {"deck", false},   {"edge", false},     {"tape", true},       {"tap", false},
        {"tape#9", false}, {"\xe9t\xe9", true}, {"\xc9T\xc9", false}, {"ABC", false},
        {"abc", true},     {long22, true},      {long23, false},      {"blob", false},
        {"sole", true},
    };
    for (const Case& c : cases) {
        bool looked = false;
        {
            TNoteTree store(false, true);
            for (int n = 0; n < MAX_NOTES; ++n)
                looked = looked || store.Contains(NoteKey(c.item, n));
        }
        EXPECT_EQ(looked, c.annotated) << c.item << ": the table is what the lookups answer";
        notes::SetCurrentKey(c.item);
        EXPECT_EQ(TNoteTree(false, true).Check(), c.annotated) << c.item;
        EXPECT_EQ(checkOnIdle(c.item), c.annotated ? 1 : 0) << c.item;
    }
}

// The enabler's check keeps its connection from one item to the next, holds no lock between
// checks, and sees every write by another workstation, even one that leaves the file's size
// and time as they were.
TEST_F(NotesTest, CheckKeepsItsConnectionAndSeesOtherWorkstationsWrites) {
    seed({{"A#0", "t"}});
    EXPECT_EQ(checkOnIdle("A"), 1);
    m_watch->reset();
    for (const char* item : {"B", "C", "A", "D", "E", "A"})
        EXPECT_EQ(checkOnIdle(item), std::string(item) == "A" ? 1 : 0) << item;
    EXPECT_EQ(m_watch->opens(), 0);

    auto unseen = [this](const std::string& sql) {
        struct stat before {};
        ASSERT_EQ(::stat(notesPath().c_str(), &before), 0);
        OtherWorkstation other(notesPath()); // no busy wait: any lock of ours fails this
        other.exec("BEGIN EXCLUSIVE");
        other.exec(sql);
        other.exec("COMMIT");
        struct stat after {};
        ASSERT_EQ(::stat(notesPath().c_str(), &after), 0);
        ASSERT_EQ(after.st_size, before.st_size);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, notesPath().c_str(), times, 0), 0);
    };
    unseen("INSERT INTO notes VALUES ('B#42', x'74')");
    EXPECT_EQ(checkOnIdle("B"), 1);
    unseen("DELETE FROM notes WHERE key = 'B#42'");
    EXPECT_EQ(checkOnIdle("B"), 0);
    unseen("DELETE FROM notes WHERE key = 'A#0'");
    EXPECT_EQ(checkOnIdle("A"), 0);
    seed({{"C#7", "t"}});
    EXPECT_EQ(checkOnIdle("C"), 1);
}

// The kept connection never answers for a file that is no longer the notes file at the path.
TEST_F(NotesTest, CheckNeverAnswersFromAReplacedOrDeletedFile) {
    seed({{"A#0", "t"}});
    EXPECT_EQ(checkOnIdle("A"), 1);

    const std::string replacement = m_dir.file("replacement.dat");
    ASSERT_TRUE(TNoteTree(replacement, false, false).Store("Z#0", "t"));
    ASSERT_EQ(std::rename(replacement.c_str(), notesPath().c_str()), 0);
    EXPECT_EQ(checkOnIdle("A"), 0);
    EXPECT_EQ(checkOnIdle("Z"), 1);

    // Overwritten in place by something that is not a notes file: not open, nothing known.
    const std::string text = "[notes]\r\nZ=1\r\n";
    writeBytes(notesPath(), text);
    m_images.clear();
    EXPECT_EQ(checkOnIdle("Z"), 0);
    EXPECT_EQ(m_images, (std::vector<int>{0}));
    EXPECT_FALSE(notes::NeedsCheck());
    EXPECT_EQ(fileBytes(notesPath()), text);

    // Deleted: the check makes an empty notes file, as any first look does.
    ASSERT_TRUE(std::filesystem::remove(notesPath()));
    EXPECT_EQ(checkOnIdle("Z"), 0);
    EXPECT_TRUE(std::filesystem::exists(notesPath()));
    EXPECT_TRUE(allKeys().empty());

    // Another tips directory: its own notes file.
    const std::string other = m_dir.file("other");
    ASSERT_TRUE(plat::makeDirectories(other));
    ASSERT_TRUE(TNoteTree(other + "/KORANOTE.DAT", false, false).Store("Q#3", "t"));
    setSetting("TIPSPATH", other);
    EXPECT_EQ(checkOnIdle("Q"), 1);
    EXPECT_EQ(checkOnIdle("Z"), 0);
}

// A file another workstation holds is reported after one short wait: a few hundred
// milliseconds for an operation, far less for the indicator's check at an idle moment.
TEST_F(NotesTest, LockedFileIsReportedAfterOneShortWait) {
    seed({{"ABC#0", "ours"}});
    EXPECT_LE(TNoteTree::BusyTimeout(), 300);
    struct Case {
        const char* lock;
        bool readOnly;
        bool opens;
    };
    const Case cases[] = {
        {"BEGIN IMMEDIATE", false, false}, // writing: reading goes on, writing waits
        {"BEGIN IMMEDIATE", true, true},
        {"BEGIN EXCLUSIVE", false, false}, // committing: nobody may read
        {"BEGIN EXCLUSIVE", true, false},
    };
    for (const Case& c : cases) {
        OtherWorkstation other(notesPath());
        other.exec(c.lock);
        m_watch->reset();
        TNoteTree store(false, c.readOnly);
        EXPECT_EQ(store.IsOpen(), c.opens) << c.lock << c.readOnly;
        if (c.opens) {
            EXPECT_EQ(m_watch->sleptMs(), 0) << c.lock << c.readOnly;
            EXPECT_EQ(store.Fetch("ABC#0"), "ours");
        } else {
            EXPECT_GT(m_watch->sleptMs(), 0) << c.lock << c.readOnly;
            EXPECT_LE(m_watch->sleptMs(), TNoteTree::BusyTimeout()) << c.lock << c.readOnly;
        }
    }

    // The check, with a connection it opens and with the one it kept.
    for (const char* item : {"ABC", "XYZ"}) {
        {
            OtherWorkstation other(notesPath());
            other.exec("BEGIN EXCLUSIVE");
            m_watch->reset();
            m_images.clear();
            EXPECT_EQ(checkOnIdle(item), 0) << item;
            EXPECT_LE(m_watch->sleptMs(), 50) << item;
            EXPECT_EQ(m_images, (std::vector<int>{0})) << item;
            EXPECT_FALSE(notes::NeedsCheck()) << item; // not tried again at every idle moment
        }
        EXPECT_EQ(checkOnIdle("ABC"), 1); // free again: seen at once
    }
}

} // namespace
