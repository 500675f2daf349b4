// The local repair tips and the symptom codes: the tip store's keys, limits and file rules
// (held, foreign, cut off by a crash mid-write), the record's fields, the tip editor's paths
// through its buttons, and the symptom outline and picker.
#include "tips_fixture.h"

#include "fw/date.h"
#include "fw/edits.h"
#include "fw/msgbox.h"
#include "fw/resmodule.h"
#include "fw/winattr.h"
#include "notes/notestest.h"
#include "notes/notetree.h"
#include "notes/powercut.h"
#include "pages/repair/symdlg.h"
#include "pages/repair/symfile.h"
#include "pages/repair/tipdlg.h"
#include "notes/tiptree.h"
#include "plat/beep.h"
#include "resources/ids.h"
#include "ui/tocviewer.h"

#include <filesystem>

namespace tips_test {
namespace {

using notestest::fileBytes;
using notestest::OtherWorkstation;
using notestest::writeBytes;

// Exactly 16 characters, the longest reference the store takes: one more is refused, and the first
// 15 alone name a different tip.
const std::string KEY16 = "ABCDEFGHIJKLMNOP";

std::string Today() {
    return fw::TDate::Today().AsString(fw::TDate::Numbers);
}

// A joined record with a fixed old date and user. The editor puts today's date in when it saves,
// so a tip that still shows 01/02/2003 has not been saved again.
std::string Record(const std::string& subject, const std::string& iris = "120",
                   const std::string& text = "Symptom:\r\n\r\n") {
    TTipRecord tip{subject, iris, "01/02/2003", "Old User", "KV-10\r\nKV-20", text};
    return tip.Join();
}

// Collects the references in the order ForEach visits them, which lets a test check the sort order
// as well as the contents.
std::vector<std::string> References(const TTipTree& store) {
    std::vector<std::string> refs;
    store.ForEach([&refs](const TTipRef& ref) { refs.emplace_back(ref.reference); });
    return refs;
}

// Hands the command straight to the dialog, so the handler runs even when the button is disabled.
// Several tests rely on this to show that the handler refuses by itself.
void Click(fw::TDialog& dialog, int id) {
    fw::dispatchCommand(&dialog, fw::Command{id, 0, dialog.control(id), 0});
}

// ---- the store ----

TEST_F(TipsTest, ReferencesAreKeptWholeAndAsTyped) {
    TTipTree store(TipsPath(), false);
    ASSERT_TRUE(store.IsOpen());
    // A 16-character reference and the 15 characters it begins with are two tips; case and
    // blanks make other references.
    for (const std::string& key : {KEY16, KEY16.substr(0, 15), std::string("abc"),
                                   std::string("ABC"), std::string("ABC "), std::string(" ABC")})
        EXPECT_TRUE(store.Store(key, Record("tip " + key))) << key;
    EXPECT_EQ(store.Count(), 6);
    // The order is by character code: a blank sorts before capitals and capitals before small
    // letters. So " ABC" is first and "abc" last, "ABC " comes before "ABCD...", and a reference
    // comes before a longer one that begins with it.
    EXPECT_EQ(References(store),
              (std::vector<std::string>{" ABC", "ABC", "ABC ", KEY16.substr(0, 15), KEY16, "abc"}));
    EXPECT_EQ(TTipRecord::Split(*store.Fetch(KEY16)).subject, "tip " + KEY16);
    EXPECT_EQ(TTipRecord::Split(*store.Fetch("ABC ")).subject, "tip ABC ");

    // What the service search reads: the whole reference leads back to its own tip.
    std::optional<std::vector<TTipRef>> summaries = ReadTipSummaries();
    ASSERT_TRUE(summaries);
    ASSERT_EQ(summaries->size(), 6u);
    // Index 4 is the fifth in the order above, right behind its 15-character neighbour. If a
    // summary lost the last character, ReadTip would be given the neighbour's reference and return
    // the wrong subject.
    EXPECT_EQ(std::string((*summaries)[4].reference), KEY16);
    std::optional<TTipRecord> tip = ReadTip((*summaries)[4].reference);
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->subject, "tip " + KEY16);
}

TEST_F(TipsTest, StoreReplacesDeletesAndRefusesWhatItCannotHold) {
    TTipTree store(TipsPath(), false);
    ASSERT_TRUE(store.Store("T1", Record("first")));
    ASSERT_TRUE(store.Store("T1", Record("second")));
    EXPECT_EQ(store.Count(), 1);
    EXPECT_EQ(TTipRecord::Split(*store.Fetch("T1")).subject, "second");

    struct Refused {
        const char* what;
        std::string reference;
        std::string text;
    };
    // Each case breaks one limit: 17 characters, none, and a text of 65536 bytes. The Fetch after
    // each refusal shows that no shortened version was stored either.
    const Refused refused[] = {
        {"a reference of 17 characters", KEY16 + "Q", "x"},
        {"an empty reference", "", "x"},
        {"a text over 65535 bytes", "T2", std::string(TIP_TEXT_LIMIT + 1, 't')},
    };
    for (const Refused& r : refused) {
        EXPECT_FALSE(store.Store(r.reference, r.text)) << r.what;
        EXPECT_FALSE(store.Fetch(r.reference)) << r.what;
    }
    EXPECT_FALSE(store.Remove(KEY16 + "Q"));
    // Exactly 65535 bytes still fit, so the limit itself is allowed.
    EXPECT_TRUE(store.Store("T2", std::string(TIP_TEXT_LIMIT, 't')));
    EXPECT_EQ(store.Fetch("T2")->size(), TIP_TEXT_LIMIT);

    EXPECT_TRUE(store.Store("T2", "")); // an empty text deletes
    EXPECT_FALSE(store.Fetch("T2"));
    EXPECT_TRUE(store.Remove("T1"));
    // The second removal fails because the tip is already gone: Remove tells whether there was
    // something to remove.
    EXPECT_FALSE(store.Remove("T1"));
    EXPECT_EQ(store.Count(), 0);

    // The second argument selects reading only. Such a store counts as open and yet refuses to
    // write.
    TTipTree reader(TipsPath(), true);
    ASSERT_TRUE(reader.IsOpen());
    EXPECT_FALSE(reader.Store("T3", "x"));
    EXPECT_FALSE(reader.Remove("T3"));
}

TEST_F(TipsTest, RecordFieldsCannotBeShiftedByTabs) {
    // Tabs separate the fields of a joined record, so one inside a field would push all later
    // fields along by one. Join puts a blank in its place, except in the text, which comes last
    // and has nothing after it to shift.
    TTipRecord tip{"Sub\tject",  "12\t0",           "01/02/2003",
                   "Anna\tBerg", "KV-10\r\nKV\t20", "Symptom:\tnone\r\nRemedy:\tnew fuse"};
    TTipRecord back = TTipRecord::Split(tip.Join());
    EXPECT_EQ(back.subject, "Sub ject");
    EXPECT_EQ(back.iris, "12 0");
    EXPECT_EQ(back.date, "01/02/2003");
    EXPECT_EQ(back.userName, "Anna Berg");
    EXPECT_EQ(back.models, "KV-10\r\nKV 20");
    EXPECT_EQ(back.text, "Symptom:\tnone\r\nRemedy:\tnew fuse"); // the last field may keep them

    // A short record: the missing fields are empty.
    TTipRecord partial = TTipRecord::Split("only\t120");
    EXPECT_EQ(partial.iris, "120");
    EXPECT_EQ(partial.models, "");
    EXPECT_EQ(partial.text, "");

    // Summaries are cut to their buffers, and always terminated.
    TTipRef ref;
    // Each of these fields is longer than its place in the summary: 300, 40 and 100 characters are
    // cut to 127, 15 and 63, followed by the terminator.
    ref.Fill("R", TTipRecord{std::string(300, 's'), std::string(40, 'i'), "d", "u",
                             std::string(100, 'm'), "t"}
                      .Join());
    EXPECT_EQ(std::string(ref.subject), std::string(127, 's'));
    EXPECT_EQ(std::string(ref.iris), std::string(15, 'i'));
    EXPECT_EQ(std::string(ref.models), std::string(63, 'm'));
}

TEST_F(TipsTest, FilePathFollowsTheTipsDirectory) {
    EXPECT_EQ(TTipTree::FilePath(), m_dir.path() + "/KORATIP.DAT");
    // A closing slash in the setting must not be doubled in the path.
    WriteIni("Settings", "TIPSPATH", m_dir.path() + "/");
    EXPECT_EQ(TTipTree::FilePath(), m_dir.path() + "/KORATIP.DAT");
    // A directory name of 300 characters gives an empty path instead of a cut one, and the store
    // made from it is not open.
    WriteIni("Settings", "TIPSPATH", "/" + std::string(300, 'd'));
    EXPECT_EQ(TTipTree::FilePath(), "");
    EXPECT_FALSE(TTipTree(false).IsOpen());
}

TEST_F(TipsTest, FileHeldByAnotherWorkstationIsNotOpenAndKeepsItsTips) {
    // The temporary store is destroyed at the end of the statement, so it no longer holds the file
    // when the other workstation takes its lock.
    ASSERT_TRUE(TTipTree(TipsPath(), false).Store("OURS", Record("ours")));
    {
        OtherWorkstation other(TipsPath());
        // In SQLite, BEGIN IMMEDIATE takes the write lock but lets others go on reading. That is
        // why the update store below is not open while the read-only one is.
        other.exec("BEGIN IMMEDIATE");
        TTipTree update(TipsPath(), false);
        EXPECT_FALSE(update.IsOpen());
        EXPECT_FALSE(update.Store("OURS", Record("overwritten")));
        EXPECT_FALSE(update.Remove("OURS"));
        EXPECT_TRUE(TTipTree(TipsPath(), true).IsOpen()); // reading goes on meanwhile
        // A store opened for update holds the file until its write.
        other.exec("ROLLBACK");
        TTipTree mine(TipsPath(), false);
        ASSERT_TRUE(mine.IsOpen());
        EXPECT_FALSE(TTipTree(TipsPath(), false).IsOpen());
        // The write ends the hold: the next line can open the file for update although mine still
        // exists.
        EXPECT_TRUE(mine.Store("MINE", Record("mine")));
        EXPECT_TRUE(TTipTree(TipsPath(), false).IsOpen());
    }
    {
        OtherWorkstation other(TipsPath());
        // An exclusive lock keeps readers out too. ReadTipSummaries then returns no list at all,
        // which a caller can tell from an empty list of tips.
        other.exec("BEGIN EXCLUSIVE");
        EXPECT_FALSE(TTipTree(TipsPath(), true).IsOpen());
        EXPECT_FALSE(ReadTipSummaries());
    }
    TTipTree store(TipsPath(), true);
    EXPECT_EQ(References(store), (std::vector<std::string>{"MINE", "OURS"}));
}

TEST_F(TipsTest, ForeignFilesAreNotOpenAndUntouched) {
    // Makes a database in a scratch file and returns its bytes, which the loop below copies over
    // the tips file. make must have closed the file before it returns, as the bytes are read
    // straight afterwards. The old scratch file is removed first so that no case inherits tables
    // from the one before.
    auto database = [this](const std::function<void(const std::string&)>& make) {
        std::string path = m_dir.file("other.db");
        std::filesystem::remove(path);
        make(path);
        return *fileBytes(path);
    };
    // The lambda keeps only the pointer, which is enough because the statements are string
    // literals.
    auto sql = [](const char* statements) {
        return [statements](const std::string& path) { OtherWorkstation(path).exec(statements); };
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The third case has a table of the right name with other columns, so the name alone does not
    // make a file ours.
    const Case cases[] = {
        {"text", "[tips]\r\nT1=1\r\n"},
        {"another database", database(sql("CREATE TABLE parts (number TEXT)"))},
        {"a table named tips, not ours", database(sql("CREATE TABLE tips (reference, value)"))},
        {"the notes file", database([](const std::string& path) {
             ASSERT_TRUE(TNoteTree(path, false, false).Store("KV-10#0", "note"));
         })},
    };
    for (const Case& c : cases) {
        writeBytes(TipsPath(), c.bytes);
        // The bytes are compared after both ways of opening, so neither reading nor updating may
        // add a table or change a foreign file.
        for (bool readOnly : {true, false}) {
            TTipTree store(TipsPath(), readOnly);
            EXPECT_FALSE(store.IsOpen()) << c.what;
            EXPECT_FALSE(store.Store("T1", "x")) << c.what;
            // A count of -1 means that no store is open; an open store without tips counts 0.
            EXPECT_EQ(store.Count(), -1) << c.what;
        }
        EXPECT_EQ(fileBytes(TipsPath()), c.bytes) << c.what;
    }
    // An empty file becomes a tips file; a missing one is made, also to read.
    writeBytes(TipsPath(), "");
    EXPECT_TRUE(TTipTree(TipsPath(), false).Store("T1", "x"));
    std::filesystem::remove(TipsPath());
    EXPECT_TRUE(TTipTree(TipsPath(), true).IsOpen());
    EXPECT_TRUE(std::filesystem::exists(TipsPath()));
}

// A crash while a tip is replaced or removed: the journal brings the old tips back.
TEST_F(TipsTest, PowerCutDuringAWriteKeepsTheTipsStored) {
    {
        // The seeding store is closed by its own scope before the file is opened again. Sixty
        // records of over 300 bytes make some 20 KB, and the loop at the end compares every one of
        // them, not just the tip being written.
        TTipTree seeding(TipsPath(), false);
        for (int i = 0; i < 60; ++i)
            ASSERT_TRUE(seeding.Store("TIP" + std::to_string(i),
                                      Record("tip " + std::to_string(i) + std::string(300, '.'))));
    }
    // The second round starts from the file the first one left, so it also needs the first
    // recovery to have worked.
    for (bool remove : {false, true}) {
        {
            notestest::PowerCut power;
            TTipTree store(TipsPath(), false);
            ASSERT_TRUE(store.IsOpen());
            // Armed only once the store is open, so that the cut falls into the write and not into
            // the opening.
            power.arm();
            if (remove)
                EXPECT_FALSE(store.Remove("TIP7"));
            else
                EXPECT_FALSE(store.Store("TIP7", std::string(60000, 'n')));
            // Confirms that the write failed because of the cut. The 60000 bytes are below the
            // limit, so their size is no reason to refuse them.
            EXPECT_TRUE(power.cut());
        }
        TTipTree store(TipsPath(), false); // plays the journal back
        ASSERT_TRUE(store.IsOpen()) << remove;
        EXPECT_EQ(store.Count(), 60) << remove;
        for (int i = 0; i < 60; ++i)
            EXPECT_EQ(store.Fetch("TIP" + std::to_string(i)),
                      Record("tip " + std::to_string(i) + std::string(300, '.')))
                << remove;
    }
}

// ---- the editor ----

class TipEditor : public TipsTest {
protected:
    // Runs the editor on reference; act works on it as the technician would, and what it ends
    // with is the result (0 while it is still open).
    int Run(const std::string& reference, bool readOnly,
            const std::function<void(AddTipDialog&)>& act) {
        // One responder serves both dialogs, since the picker opens from within the editor while
        // act is running. The picker has to be tested for first: the cast to AddTipDialog& throws
        // for any other dialog. The lambda refers to act, so it is good only until Run returns,
        // and each Run installs its own.
        m_answer = [&](QDialog& dialog) -> std::optional<int> {
            if (auto* picker = dynamic_cast<SymptomDialog*>(&dialog))
                return m_picker ? m_picker(*picker) : int(fw::IDCANCEL);
            auto& editor = dynamic_cast<AddTipDialog&>(dialog);
            act(editor);
            return editor.result();
        };
        AddTipDialog editor(nullptr, Shell(), reference, readOnly);
        return editor.execute();
    }
    // The store is gone when the statement ends, which leaves the file free for the editor.
    void Seed(const std::string& reference, const std::string& record) {
        ASSERT_TRUE(TTipTree(TipsPath(), false).Store(reference, record));
    }
    // Opens the file anew each time, so it sees what was really stored and not what an editor
    // still holds.
    std::optional<TTipRecord> Stored(const std::string& reference) {
        std::optional<std::string> record = TTipTree(TipsPath(), true).Fetch(reference);
        if (!record)
            return std::nullopt;
        return TTipRecord::Split(*record);
    }
    static bool Enabled(AddTipDialog& d, int id) { return d.control(id)->isEnabled(); }

    // Answers the symptom picker opened from the editor; without one the picker is cancelled. It
    // is looked up at each opening, so a test may change it while the editor runs.
    std::function<std::optional<int>(SymptomDialog&)> m_picker;
};

TEST_F(TipEditor, NewTipStartsFromTheTemplateAndSavesWhenItHasAReference) {
    int result = Run("", false, [&](AddTipDialog& d) {
        EXPECT_EQ(d.itemText(IDC_TIP_TEXT), "Symptom:\r\n\r\nDiagnosis:\r\n\r\nRemedy:\r\n\r\n");
        EXPECT_EQ(d.itemText(IDC_TIP_DATE), Today());
        EXPECT_EQ(d.itemText(IDC_TIP_USER), "Anna Berg");
        EXPECT_EQ(fw::windowText(&d), "Add/Modify/Delete Local Tip");
        EXPECT_FALSE(Enabled(d, fw::IDOK));
        EXPECT_FALSE(Enabled(d, IDC_TIP_DELETE));
        // The tab typed here comes back as a blank in the stored subject below.
        d.setItemText(IDC_TIP_SUBJECT, "No picture\tafter start");
        EXPECT_FALSE(Enabled(d, fw::IDOK)); // no reference yet
        d.setItemText(IDC_TIP_REFERENCE, "LT 001");
        EXPECT_TRUE(Enabled(d, fw::IDOK));
        d.setItemText(IDC_TIP_IRIS, "120");
        d.setItemText(IDC_TIP_MODELS, "KV-10\r\nKV-20");
        // The user name starts from the USERNAME setting but can be overtyped, and the typed name
        // is the one stored.
        d.setItemText(IDC_TIP_USER, "Bo");
        Click(d, fw::IDOK);
    });
    EXPECT_EQ(result, fw::IDOK);
    std::optional<TTipRecord> tip = Stored("LT 001");
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->subject, "No picture after start");
    EXPECT_EQ(tip->iris, "120");
    EXPECT_EQ(tip->date, Today());
    EXPECT_EQ(tip->userName, "Bo");
    EXPECT_EQ(tip->models, "KV-10\r\nKV-20");
    EXPECT_EQ(tip->text, AddTipDialog::TextTemplate());
    EXPECT_TRUE(m_messages.empty());

    // A reference emptied again cannot be saved: the editor says so and stays open.
    result = Run("", false, [&](AddTipDialog& d) {
        d.setItemText(IDC_TIP_REFERENCE, "X");
        d.setItemText(IDC_TIP_REFERENCE, "");
        EXPECT_FALSE(Enabled(d, fw::IDOK));
        // OK is disabled, yet the command still reaches the handler, which must refuse with a
        // message. The result stays 0 because the editor has not closed.
        Click(d, fw::IDOK);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(m_messages, (std::vector<std::string>{"Can't save without a reference"}));
}

TEST_F(TipEditor, ExistingTipIsShownWholeAndSavedWithTodaysDate) {
    std::string longText = "Symptom:\r\n" + std::string(2000, 's');
    Seed("LT 001", Record("Old subject", "120", longText));
    int result = Run("LT 001", false, [&](AddTipDialog& d) {
        EXPECT_EQ(d.itemText(IDC_TIP_REFERENCE), "LT 001");
        EXPECT_EQ(d.itemText(IDC_TIP_SUBJECT), "Old subject");
        EXPECT_EQ(d.itemText(IDC_TIP_DATE), "01/02/2003");
        EXPECT_EQ(d.itemText(IDC_TIP_USER), "Old User");
        EXPECT_EQ(d.itemText(IDC_TIP_TEXT), longText); // not cut to 512 characters
        EXPECT_TRUE(Enabled(d, IDC_TIP_DELETE));
        EXPECT_FALSE(Enabled(d, fw::IDOK)); // until something changes
        // A new reference adds a tip; the old one stays.
        d.setItemText(IDC_TIP_REFERENCE, "LT 002");
        Click(d, fw::IDOK);
    });
    EXPECT_EQ(result, fw::IDOK);
    ASSERT_TRUE(Stored("LT 001"));
    // The old tip keeps its date, so saving under a new reference did not write it again.
    EXPECT_EQ(Stored("LT 001")->date, "01/02/2003");
    ASSERT_TRUE(Stored("LT 002"));
    EXPECT_EQ(Stored("LT 002")->text, longText);
    EXPECT_EQ(Stored("LT 002")->date, Today());
    // The user name comes from the tip that was loaded, not from the USERNAME setting, while the
    // date is renewed.
    EXPECT_EQ(Stored("LT 002")->userName, "Old User");
}

// A reference over 16 characters or a text over 65535 bytes is refused with a message; the
// editor stays open with what was typed, and the stored tip is as it was.
TEST_F(TipEditor, WhatCannotBeStoredIsRefusedWithTheTypedTextKept) {
    Seed("LT 001", Record("Old subject"));
    // The text alone is just within the limit. What is stored is the joined record, and the other
    // fields and their tabs take it over 65535 bytes, so the save is refused.
    const std::string huge(TIP_TEXT_LIMIT, 'x');
    int result = Run("LT 001", false, [&](AddTipDialog& d) {
        // Typing stops at 16 characters.
        d.setItemText(IDC_TIP_REFERENCE, KEY16 + "QRS");
        EXPECT_EQ(d.itemText(IDC_TIP_REFERENCE), KEY16);
        // A longer one that reaches the edit all the same is not lost.
        d.control<fw::TEdit>(IDC_TIP_REFERENCE)->setMaxLength(32767);
        d.setItemText(IDC_TIP_REFERENCE, KEY16 + "QRS");
        Click(d, fw::IDOK);
        EXPECT_EQ(d.itemText(IDC_TIP_REFERENCE), KEY16 + "QRS");

        // A valid reference again, so that the second refusal can only be about the text.
        d.setItemText(IDC_TIP_REFERENCE, "LT 001");
        d.setItemText(IDC_TIP_TEXT, huge);
        Click(d, fw::IDOK);
        EXPECT_EQ(d.itemText(IDC_TIP_TEXT), huge);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(m_messages, (std::vector<std::string>{fw::loadString(IDS_TIP_REFERENCE_TOO_LONG),
                                                    fw::loadString(IDS_TIP_TEXT_TOO_LONG)}));
    EXPECT_EQ(Stored("LT 001")->subject, "Old subject");
    // Still one tip: the long reference was not stored under its first 16 characters.
    EXPECT_EQ(TTipTree(TipsPath(), true).Count(), 1);

    // Sixteen characters are a whole reference.
    result = Run("", false, [&](AddTipDialog& d) {
        d.setItemText(IDC_TIP_REFERENCE, KEY16);
        Click(d, fw::IDOK);
    });
    EXPECT_EQ(result, fw::IDOK);
    EXPECT_TRUE(Stored(KEY16));
}

TEST_F(TipEditor, DeleteAsksAndStopsWhenTheFileIsHeld) {
    Seed("LT 001", Record("Old subject"));
    // No: nothing happens.
    m_boxAnswer = fw::IDNO;
    EXPECT_EQ(Run("LT 001", false, [&](AddTipDialog& d) { Click(d, IDC_TIP_DELETE); }), 0);
    EXPECT_EQ(m_messages, (std::vector<std::string>{"Are you sure ?"}));
    EXPECT_EQ(m_captions, (std::vector<std::string>{"Delete tip"}));
    EXPECT_TRUE(Stored("LT 001"));

    // Held by another workstation: said so, not asked, not closed, the tip kept.
    m_messages.clear();
    m_boxAnswer = fw::IDYES;
    EXPECT_EQ(Run("LT 001", false,
                  [&](AddTipDialog& d) {
                      // The lock is taken after the editor has opened and loaded the tip, so
                      // Delete and OK meet it only when they go to write. It ends with this scope,
                      // before the tip is read back below.
                      OtherWorkstation other(TipsPath());
                      other.exec("BEGIN IMMEDIATE");
                      Click(d, IDC_TIP_DELETE);
                      // Saving meets the same lock: the edits stay as typed.
                      d.setItemText(IDC_TIP_SUBJECT, "New subject");
                      Click(d, fw::IDOK);
                      EXPECT_EQ(d.itemText(IDC_TIP_SUBJECT), "New subject");
                  }),
              0);
    // One message from Delete and one from OK, and no "Are you sure ?" between them: the file is
    // tried before the question is asked.
    EXPECT_EQ(m_messages, (std::vector<std::string>(2, fw::loadString(IDS_FILE_IN_USE))));
    EXPECT_EQ(Stored("LT 001")->subject, "Old subject");

    // Yes: removed, the editor closes with OK; the reference it was opened with is removed
    // even when the edit was changed meanwhile.
    m_messages.clear();
    EXPECT_EQ(Run("LT 001", false,
                  [&](AddTipDialog& d) {
                      // No tip is called LT 999. Deleting by the edit's content would leave LT 001
                      // in place.
                      d.setItemText(IDC_TIP_REFERENCE, "LT 999");
                      Click(d, IDC_TIP_DELETE);
                  }),
              fw::IDOK);
    EXPECT_EQ(m_messages, (std::vector<std::string>{"Are you sure ?"}));
    EXPECT_FALSE(Stored("LT 001"));
    EXPECT_EQ(TTipTree(TipsPath(), true).Count(), 0);
}

TEST_F(TipEditor, ReadOnlyModeShowsAndChangesNothing) {
    Seed("LT 001", Record("Old subject", "110"));
    // Accepts the picker without moving in it, which on its own yields the first code, "1". The
    // field must keep its "110" all the same.
    m_picker = [](SymptomDialog& picker) -> std::optional<int> {
        Click(picker, fw::IDOK);
        return picker.result();
    };
    int result = Run("LT 001", true, [&](AddTipDialog& d) {
        EXPECT_EQ(fw::windowText(&d), "Read Local Tip");
        EXPECT_TRUE(d.control(fw::IDCANCEL)->isHidden());
        EXPECT_TRUE(d.control(IDC_TIP_DELETE)->isHidden());
        EXPECT_EQ(d.itemText(fw::IDOK), "OK");
        EXPECT_TRUE(Enabled(d, fw::IDOK));
        for (int id : {IDC_TIP_REFERENCE, IDC_TIP_SUBJECT, IDC_TIP_IRIS, IDC_TIP_USER})
            EXPECT_TRUE(d.control<fw::TEdit>(id)->isReadOnly()) << id;
        for (int id : {IDC_TIP_MODELS, IDC_TIP_TEXT})
            EXPECT_TRUE(d.control<fw::TMultiLineEdit>(id)->isReadOnly()) << id;
        Click(d, IDC_TIP_SYMPTOM_PICKER);
        EXPECT_EQ(d.itemText(IDC_TIP_IRIS), "110");
        Click(d, fw::IDOK);
    });
    EXPECT_EQ(result, fw::IDOK);
    // A save would have put today's date here.
    EXPECT_EQ(Stored("LT 001")->date, "01/02/2003"); // not saved again
}

TEST_F(TipEditor, SymptomPickerFillsTheIrisField) {
    m_picker = [](SymptomDialog& picker) -> std::optional<int> {
        // Rows count from 0 in table order, so row 2 is code 120.
        picker.control<ui::TTOCViewer>(IDC_TIP_SYMPTOM_TREE)->SetCurrent(2, true, true);
        Click(picker, fw::IDOK);
        return picker.result();
    };
    Run("", false, [&](AddTipDialog& d) {
        Click(d, IDC_TIP_SYMPTOM_PICKER);
        EXPECT_EQ(d.itemText(IDC_TIP_IRIS), "120");
        // A code that is not in the table: cancelling the picker must leave even this as it was
        // typed.
        d.setItemText(IDC_TIP_IRIS, "999");
        m_picker = [](SymptomDialog&) -> std::optional<int> { return fw::IDCANCEL; };
        Click(d, IDC_TIP_SYMPTOM_PICKER);
        EXPECT_EQ(d.itemText(IDC_TIP_IRIS), "999");
    });
}

TEST_F(TipEditor, FileInUseIsShownAndNothingCanBeSaved) {
    Seed("LT 001", Record("Old subject"));
    OtherWorkstation other(TipsPath());
    // The exclusive lock is taken before the editor opens, so the tip cannot even be read and the
    // fields show the message instead.
    other.exec("BEGIN EXCLUSIVE");
    int result = Run("LT 001", false, [&](AddTipDialog& d) {
        const std::string inUse = fw::loadString(IDS_FILE_IN_USE);
        // The reference edit takes no more than a reference's length, so the message is cut there.
        EXPECT_EQ(d.itemText(IDC_TIP_REFERENCE), inUse.substr(0, TIP_KEY_LENGTH));
        for (int id : {IDC_TIP_SUBJECT, IDC_TIP_IRIS, IDC_TIP_USER, IDC_TIP_MODELS, IDC_TIP_TEXT})
            EXPECT_EQ(d.itemText(id), inUse) << id;
        EXPECT_FALSE(Enabled(d, fw::IDOK));
        EXPECT_FALSE(Enabled(d, IDC_TIP_DELETE));
        // OK must do nothing even when its command arrives, or the message in the fields would be
        // stored as a tip.
        Click(d, fw::IDOK);
    });
    EXPECT_EQ(result, 0);
    // The lock has to go before the count, which needs to open the file.
    other.exec("ROLLBACK");
    EXPECT_EQ(TTipTree(TipsPath(), true).Count(), 1);
}

// ---- the symptom codes ----

TEST(SymptomLevel, IsTheFirstBytePlus127) {
    // The sum is kept to one byte: 0x81 + 0x7F = 0x100 gives 0x00, a group of level 0, and 0x02 +
    // 0x7F = 0x81 has the top bit set for a page and 1 as its level. The cases 0x00 and 0xFF are
    // the ends of the range.
    const std::pair<std::uint8_t, std::uint8_t> cases[] = {
        {0x81, 0x00}, {0x82, 0x01}, {0x01, 0x80}, {0x02, 0x81}, {0x00, 0x7F}, {0xFF, 0x7E}};
    for (auto [first, level] : cases)
        EXPECT_EQ(SymptomLevelByte(first), level) << int(first);
}

TEST_F(TipsTest, SymptomOutlineReadsTheWholeTable) {
    // The 2 selects the third description, counted from 0. Only code 120 has one; its second is
    // empty.
    TSymFile codes(Shell().Database().Symcodes(), 2);
    ASSERT_EQ(codes.Length(), 5);
    std::vector<int> levels;
    for (int i = 0; i < codes.Length(); ++i)
        levels.push_back(codes.LevelByte(i));
    // The table's first bytes 0x81, 0x02, 0x02, 0x81, 0x02, each converted as in the test above.
    EXPECT_EQ(levels, (std::vector<int>{0x00, 0x81, 0x81, 0x00, 0x81}));
    char text[64];
    codes.Text(2, text, sizeof text);
    EXPECT_STREQ(text, "120-Kein Bild");
    codes.Text(1, text, sizeof text); // no text in that language: the first description
    EXPECT_STREQ(text, "110-Dark picture");
    // Six bytes hold five characters and the terminator.
    codes.Text(2, text, 6); // cut to its buffer
    EXPECT_STREQ(text, "120-K");
    EXPECT_EQ(codes.Code(4), "210");
    // One past the last row gives an empty code.
    EXPECT_EQ(codes.Code(5), "");

    // A new outline shows no rows until it is told to.
    EXPECT_EQ(codes.ShownCount(), 0);
    codes.Show(1);
    codes.Show(4);
    EXPECT_EQ(codes.ShownCount(), 2);
    // Rows 2 and 3 are hidden and passed over. From the last shown row, NextShown stays where it
    // is.
    EXPECT_EQ(codes.NextShown(1), 4);
    EXPECT_EQ(codes.PrevShown(4), 1);
    EXPECT_EQ(codes.NextShown(4), 4);
    codes.Hide(1);
    EXPECT_EQ(codes.ShownCount(), 1);

    // A second outline on the same table with the first description; the language belongs to the
    // outline, not to the table.
    TSymFile english(Shell().Database().Symcodes(), 0);
    english.Text(2, text, sizeof text);
    EXPECT_STREQ(text, "120-No picture");
}

TEST_F(TipsTest, SymptomPickerReturnsTheCurrentCode) {
    // A negative value leaves the picker where it opens. The responder refers to this variable, so
    // changing it below affects the next call.
    int move = -1;
    m_answer = [&](QDialog& dialog) -> std::optional<int> {
        auto& picker = dynamic_cast<SymptomDialog&>(dialog);
        auto* tree = picker.control<ui::TTOCViewer>(IDC_TIP_SYMPTOM_TREE);
        EXPECT_EQ(tree->Model()->ShownCount(), 2); // the groups
        EXPECT_TRUE(picker.control(fw::IDOK)->isEnabled());
        if (move >= 0)
            tree->SetCurrent(move, true, true);
        Click(picker, fw::IDOK);
        return picker.result();
    };
    EXPECT_EQ(PickSymptomCode(nullptr, Shell().Database()), "1"); // unmoved: the first code
    // Row 4 is code 210, a page in the second group and not one of the two rows shown at first.
    move = 4;
    EXPECT_EQ(PickSymptomCode(nullptr, Shell().Database()), "210");
    m_answer = [](QDialog&) -> std::optional<int> { return fw::IDCANCEL; };
    // Cancelling gives no value, so a caller can keep the code it had.
    EXPECT_EQ(PickSymptomCode(nullptr, Shell().Database()), std::nullopt);
}

TEST_F(TipsTest, EmptySymptomTableCanOnlyBeCancelled) {
    ::setenv("KORDATA_DISCS", EmptySymptomDisc().c_str(), 1);
    // Starts as true, so the final check fails if the picker never opened.
    bool okEnabled = true;
    m_answer = [&](QDialog& dialog) -> std::optional<int> {
        auto& picker = dynamic_cast<SymptomDialog&>(dialog);
        EXPECT_EQ(picker.Outline().Length(), 0);
        okEnabled = picker.control(fw::IDOK)->isEnabled();
        // The command is sent although OK is disabled, and with no current row it must not produce
        // a code.
        Click(picker, fw::IDOK);
        return picker.result();
    };
    EXPECT_EQ(PickSymptomCode(nullptr, Shell().Database()), std::nullopt);
    EXPECT_FALSE(okEnabled);
}

} // namespace
} // namespace tips_test
