// The annotation search: the rules (title filter, order, item keys and kinds, where each kind
// leads) as tables, and the page through its real controls on a notes store of its own.
#include "fake_shell.h"

#include "fw/combobox.h"
#include "fw/command.h"
#include "fw/controls.h"
#include "fw/dialog.h"
#include "fw/msgbox.h"
#include "notes/notedlg.h"
#include "notes/notetree.h"
#include "pages/notes/notelist.h"
#include "pages/notes/notesearch.h"
#include "plat/beep.h"
#include "plat/profile.h"
#include "support/qtapp.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// ---- the rules ----

TEST(NoteSearchRules, TitleFilterNormalisesBothTexts) {
    // Typed text and title are normalised alike, and the typed text may then occur anywhere in the
    // title. A blank is added after the title for the comparison, which is why "set " matches a
    // title that ends in "set". Typed text that normalises to nothing matches every title, even an
    // empty one.
    struct Case {
        const char* typed;
        const char* title;
        bool matches;
    };
    const Case cases[] =
        {
            {"power", "Powerless set", true},
            {"p-ower", "Powerless set", true},       // hyphens are dropped from what is typed
            {"powerless", "Power-less set", true},   // and from the title
            {"POWER SET", "Power\tset", true},       // a tab is a blank
            {"power set", "Power\r\nset", false},    // a line break is two blanks
            {"set ", "Powerless set", true},         // the title ends in a blank
            {"less s", "Powerless set", true},       // anywhere, not only at a word
            {"\xE9t\xE9", "\xC9T\xC9 heater", true}, // accented letters of the code page
            {"fuse", "Powerless set", false},
            {"", "Powerless set", true},
            {"-", "", true},
        };
    for (const Case& c : cases)
        EXPECT_EQ(notesearch::TitleMatches(c.typed, c.title), c.matches)
            << "'" << c.typed << "' in '" << c.title << "'";
    // The hyphen vanishes, and tab, line feed, vertical tab and carriage return become one blank
    // each, without merging. That is why a carriage return with a line feed counts as two blanks
    // above.
    EXPECT_EQ(notesearch::Normalise("a-b\tc\nd\ve\rf"), "AB C D E F");
}

// A note's record is its title, user, date, kind and text, parted by tabs. User, date and text are
// the same in each summary made here, so a test can only depend on key, title and kind.
TLinkRef Summary(const std::string& key, const std::string& title, const std::string& kind = "1") {
    TLinkRef summary;
    summary.Fill(key, title + "\tuser\t01.02.2026\t" + kind + "\ttext");
    return summary;
}

Strings Keys(const std::vector<TLinkRef>& summaries) {
    Strings keys;
    for (const TLinkRef& s : summaries)
        keys.push_back(s.key);
    return keys;
}

// "Alpha" and "alpha" are equal when case is ignored, so B stays before D as they arrived, and A
// before C likewise. The sort therefore has to be a stable one.
TEST(NoteSearchRules, SummariesSortByTitleIgnoringCaseEqualTitlesInArrival) {
    std::vector<TLinkRef> summaries =
        notesearch::SortByTitle({Summary("A#0", "beta"), Summary("B#0", "Alpha"),
                                 Summary("C#0", "BETA"), Summary("D#0", "alpha")});
    EXPECT_EQ(Keys(summaries), (Strings{"B#0", "D#0", "A#0", "C#0"}));

    // The filter gives one bit for each summary, in the sorted order. Here "alp" sets the bits of
    // rows 0 and 1, and Position(1), the second set bit, is row 1.
    fw::TDihVect bits = notesearch::Filter(summaries, "alp");
    EXPECT_EQ(bits.Size(), 4u);
    EXPECT_EQ(bits.Count(), 2u);
    EXPECT_EQ(bits.Position(1), 1u);
    // Without summaries one clear bit, so that the list shows nothing.
    fw::TDihVect none = notesearch::Filter({}, "");
    EXPECT_EQ(none.Size(), 1u);
    EXPECT_EQ(none.Count(), 0u);
}

TEST(NoteSearchRules, ItemKeysKindsAndTheirTopics) {
    // A note's key is the item's key, a '#' and a number. The cut is made at the last '#', and a
    // key without one is returned whole.
    EXPECT_EQ(notesearch::ItemKey("KT-2112/B#3"), "KT-2112/B");
    EXPECT_EQ(notesearch::ItemKey("A#B#12"), "A#B"); // an item key that holds '#' keeps it
    EXPECT_EQ(notesearch::ItemKey("PLAIN"), "PLAIN");

    struct KindCase {
        const char* field;
        std::optional<int> kind;
    };
    // A kind is digits only. An empty field, letters, a digit followed by a letter and a sign all
    // give no value, which must stay distinct from kind 0.
    for (const KindCase& c : {KindCase{"0", 0}, KindCase{"10", 10}, KindCase{"99", 99},
                              KindCase{"", std::nullopt}, KindCase{"SN", std::nullopt},
                              KindCase{"5x", std::nullopt}, KindCase{"-1", std::nullopt}}) {
        TLinkRef summary;
        summary.Fill("K#0", std::string("t\tu\td\t") + c.field + "\tx");
        EXPECT_EQ(notesearch::Kind(summary), c.kind) << c.field;
    }
    // Kinds up to 98 are passed on to the shell; 99 is the first that is not.
    EXPECT_TRUE(notesearch::Dispatched(0));
    EXPECT_TRUE(notesearch::Dispatched(98));
    EXPECT_FALSE(notesearch::Dispatched(99));

    struct TopicCase {
        const char* key;
        int kind;
        const char* topicKey;
        int page;
    };
    // The kind decides whether a '/' belongs to the key. Kinds 1, 4 and 8 keep it and have page 0.
    // Kinds 0, 6 and 9 are cut at the last '/', and what follows is the page: "SB/1/7" gives key
    // "SB/1" and page 7. A tail that is no number, as in "MANUAL1PDF/x", is cut off too and gives
    // page 0.
    const TopicCase topics[] = {
        {"KT-2112/B", 1, "KT-2112/B", 0}, // a model keeps its '/'
        {"KT-2112/B", 8, "KT-2112/B", 0},
        {"8-759/720", 4, "8-759/720", 0},
        {"CONN12/4", 9, "CONN12", 4},
        {"SB/1/7", 0, "SB/1", 7}, // the page follows the last '/'
        {"MANUAL1PDF", 6, "MANUAL1PDF", 0},
        {"MANUAL1PDF/x", 6, "MANUAL1PDF", 0},
    };
    for (const TopicCase& c : topics) {
        notesearch::Topic topic = notesearch::TopicOf(c.key, c.kind);
        EXPECT_EQ(topic.key, c.topicKey) << c.key << " kind " << c.kind;
        EXPECT_EQ(topic.page, c.page) << c.key << " kind " << c.kind;
    }
}

TEST(NoteSearchRules, RebuiltSummaryCutsTheTitleKeepsTheKey) {
    // The title of 240 characters is cut to 200, and the fields after it must still be found, so
    // the cut can't be made on the record as a whole.
    TLinkRef summary = notesearch::Rebuilt("M#4", std::string(240, 'T') + "\tJo\t02.03.2026\t8\tx");
    EXPECT_EQ(std::string(summary.title), std::string(200, 'T'));
    EXPECT_STREQ(summary.key, "M#4");
    EXPECT_STREQ(summary.userName, "Jo");
    EXPECT_STREQ(summary.kind, "8");
}

// ---- the page ----

class NoteSearchTest : public ::testing::Test {
protected:
    // Sets up the settings, then the notes, then the page. The order matters: the settings say
    // where the notes file is, and the page lists what is stored when it is activated.
    void SetUp() override {
        testing_support::qtApp();
        ASSERT_TRUE(m_dir.ok());
        ::setenv("TECORA_INI_DIR", m_dir.path().c_str(), 1);
        WriteIni("TIPSPATH", m_dir.path());
        // This name differs from the users of the seeded notes, so a test can tell a note that was
        // saved again by its user column.
        WriteIni("USERNAME", "Anna Berg");
        // The timeout belongs to the class and not to one store, so it outlasts the test and
        // TearDown has to put the default back.
        TNoteTree::SetBusyTimeout(50);
        notes::ResetKeys();
        plat::resetBeepCount();
        // Boxes are recorded as "caption: text". The answer is read when a box comes up, so a test
        // can change it between two clicks.
        fw::setMessageBoxResponder([this](const fw::MessageBoxRequest& r) {
            m_boxes.push_back(r.caption + ": " + r.text);
            return m_boxAnswer;
        });
        // A dialog is cancelled unless the test has set a handler. With one, the dialog is shown
        // without a modal loop, the handler works its controls and closes it, and the result it
        // leaves is returned as if the user had done so. The result is zeroed first, so a handler
        // that closes nothing returns 0.
        fw::setModalResponder([this](QDialog& dialog) -> std::optional<int> {
            if (!m_onDialog)
                return int(fw::IDCANCEL);
            auto& d = dynamic_cast<fw::TDialog&>(dialog);
            d.setResult(0);
            d.show();
            m_onDialog(d);
            return d.result();
        });
        // The titles mix upper and lower case to try the sort order, one key has a '/' and another
        // has hyphens, and kinds 57 and 99 lie on either side of the limit for passing a note's
        // item to the shell.
        Seed("KT-2112/B#0", "Powerless set\tJo\t01.02.2026\t1\tcheck the fuse");
        Seed("TDA1234#0", "Output stage hot\tJo\t03.02.2026\t5\t");
        Seed("CONN12#0", "Scart pin 8\tEd\t04.02.2026\t9\t");
        Seed("8-759-720-50#1", "power supply IC\tEd\t05.02.2026\t4\t");
        Seed("ODD#0", "Zzz odd kind\tEd\t06.02.2026\t57\t");
        Seed("HIGH#0", "Zzz high kind\tEd\t06.02.2026\t99\t");
        // Built without a data manager: a page that asked for the data would fail the test and
        // abort it.
        m_shell = std::make_unique<pages_test::FakeShell>(false);
        m_page = std::make_unique<NoteSearchDialog>(*m_shell);
        m_page->create();
        m_page->resize(800, 500);
        m_page->show();
        // Showing the page through the shell also activates it.
        m_shell->ShowPage(m_page.get());
        Settle();
    }
    void TearDown() override {
        // The page goes before the shell it refers to. The responders hold a pointer to this
        // fixture and must be removed before it is destroyed.
        m_page.reset();
        m_shell.reset();
        fw::setMessageBoxResponder(nullptr);
        fw::setModalResponder(nullptr);
        TNoteTree::SetBusyTimeout(TNoteTree::DEFAULT_BUSY_TIMEOUT);
    }

    void WriteIni(const std::string& key, const std::string& value) {
        plat::ProfileFile ini(m_dir.file("KORA.INI"));
        ASSERT_TRUE(ini.writeString("Settings", key, value));
    }
    std::string NotesPath() const { return TNoteTree::FilePath(); }
    void Seed(const std::string& key, const std::string& record) {
        // The store is a temporary that is gone at the end of the statement, so the helper doesn't
        // keep the file open while the page works on it.
        ASSERT_TRUE(TNoteTree(NotesPath(), false, false).Store(key, record));
    }
    // Reads the file itself and not the page's list, so a test can tell what was really stored. A
    // missing key gives no value.
    std::optional<std::string> Fetch(const std::string& key) {
        return TNoteTree(NotesPath(), false, true).Fetch(key);
    }

    // Lets queued events run, so that a check sees their effect.
    static void Settle() { QCoreApplication::processEvents(); }
    // Replaces the typed text as the user does, key by key.
    void Type(const std::string& text) {
        QLineEdit* edit = m_page->control<fw::TComboBox>(IDC_NOTE_SEARCH_TEXT)->lineEdit();
        ASSERT_NE(edit, nullptr);
        // Selecting all and deleting comes first, so an empty text just clears the field. The keys
        // then arrive one by one, and the filter runs on the way as it does for a user.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromStdString(text));
        Settle();
    }
    void Click(int id) {
        auto* button = m_page->control<QAbstractButton>(id);
        // A mouse click on a disabled button is silently ignored, so the state is checked first.
        // The fatal assertion leaves only this helper; the test itself goes on.
        ASSERT_TRUE(button != nullptr && button->isEnabled()) << id;
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
    }
    bool ButtonEnabled(int id) { return m_page->control(id)->isEnabled(); }
    void Select(int row) {
        // Goes to the first row and steps down from there, so the selection changes through the
        // list's own key handling. With too few rows the selection stops short and the assertion
        // below reports it.
        QTest::keyClick(&m_page->List(), Qt::Key_Home);
        for (int i = 0; i < row; ++i)
            QTest::keyClick(&m_page->List(), Qt::Key_Down);
        Settle();
        ASSERT_EQ(m_page->List().GetSelectedRow(), row);
    }
    std::string Cell(int row, int column) {
        char buffer[256];
        m_page->List().GetCellText(row, column, buffer, sizeof buffer);
        return buffer;
    }
    Strings Titles() {
        Strings titles;
        for (int r = 0; r < m_page->List().GetRowCount(); ++r)
            titles.push_back(Cell(r, 0));
        return titles;
    }
    // Asks the page about a command by routing an enabler through it, and returns the state the
    // enabler has afterwards.
    bool Enabled(int command) {
        fw::TCommandEnabler ce(command);
        fw::routeCommandEnable(m_page.get(), ce);
        return ce.isEnabled();
    }

    testing_support::TempDir m_dir;
    std::unique_ptr<pages_test::FakeShell> m_shell;
    std::unique_ptr<NoteSearchDialog> m_page;
    Strings m_boxes;
    int m_boxAnswer = fw::IDOK;
    std::function<void(fw::TDialog&)> m_onDialog;
};

TEST_F(NoteSearchTest, ListsEveryNoteByTitleAndFiltersAsTheTitleIsTyped) {
    // Case is ignored in the order, and the blank in "power supply IC" sorts before the "l" of
    // "Powerless set".
    EXPECT_EQ(Titles(), (Strings{"Output stage hot", "power supply IC", "Powerless set",
                                 "Scart pin 8", "Zzz high kind", "Zzz odd kind"}));
    EXPECT_EQ(Cell(0, 1), "Jo");
    EXPECT_EQ(Cell(0, 2), "03.02.2026");
    EXPECT_EQ(notes::CurrentKey(), "TDA1234#0"); // the first row is published

    Type("p-ower");
    EXPECT_EQ(Titles(), (Strings{"power supply IC", "Powerless set"}));
    // A new filter selects the first row that is left and publishes its key, so the key must
    // change together with the rows.
    EXPECT_EQ(m_page->List().GetSelectedRow(), 0);
    EXPECT_EQ(notes::CurrentKey(), "8-759-720-50#1");
    // Down in the word field moves in the list.
    QTest::keyClick(m_page->control<fw::TComboBox>(IDC_NOTE_SEARCH_TEXT)->lineEdit(), Qt::Key_Down);
    Settle();
    EXPECT_EQ(m_page->List().GetSelectedRow(), 1);
    EXPECT_EQ(notes::CurrentKey(), "KT-2112/B#0");
    Select(0);
    EXPECT_EQ(notes::CurrentKey(), "8-759-720-50#1");

    // A filter that hides every row disables the buttons and the annotate command.
    Type("fuse");
    // "fuse" occurs in the text of the KT-2112/B note but in no title, so no row may be left.
    EXPECT_TRUE(Titles().empty());
    for (int id : {IDC_NOTE_SEARCH_MODIFY, IDC_NOTE_SEARCH_DELETE, int(fw::IDOK)})
        EXPECT_FALSE(ButtonEnabled(id)) << id;
    EXPECT_FALSE(Enabled(CM_ANNOTATE));
    EXPECT_EQ(notes::CurrentKey(), "");
    // The command is sent although it is disabled, because it can reach the page without a menu.
    // The page has to notice for itself that no row is selected, and beeps.
    fw::dispatchCommand(m_page.get(), fw::Command{CM_ANNOTATE, 0, nullptr, 0});
    EXPECT_EQ(plat::beepCount(), 1); // nothing to edit

    // A note made elsewhere shows when the page comes up again, with the filter kept.
    Seed("KV-9#0", "Fuse blows\tJo\t07.02.2026\t8\t");
    // Activating the page again reads the store anew. The typed "fuse" now matches the new title,
    // and its row enables the command again.
    m_shell->ShowPage(m_page.get());
    EXPECT_EQ(Titles(), (Strings{"Fuse blows"}));
    EXPECT_TRUE(Enabled(CM_ANNOTATE));
}

TEST_F(NoteSearchTest, GoToTopicHandsTheItemAndKindToTheShell) {
    struct Case {
        const char* title;
        const char* element; // what the shell is asked for; empty: nothing
    };
    const Case cases[] = {
        {"Powerless set", "KT-2112/B|1"}, // the key is cut at its last '#' only
        {"Output stage hot", "TDA1234|5"},
        {"Scart pin 8", "CONN12|9"},
        {"power supply IC", "8-759-720-50|4"},
        {"Zzz odd kind", "ODD|57"}, // the shell beeps for kinds it does not know
        {"Zzz high kind", ""},      // 99 and above lead nowhere
    };
    // Each title is typed in full and leaves exactly one row, so the button acts on the note the
    // case names. The record is cleared each time, which lets the kind 99 case show that nothing
    // was asked.
    for (const Case& c : cases) {
        Type(c.title);
        ASSERT_EQ(Titles(), (Strings{c.title}));
        m_shell->elements.clear();
        Click(fw::IDOK);
        EXPECT_EQ(m_shell->elements, c.element[0] ? Strings{c.element} : Strings{}) << c.title;
    }
    // A double click goes there as well.
    Type("scart");
    m_shell->elements.clear();
    QTest::mouseDClick(m_page->List().viewport(), Qt::LeftButton, {},
                       m_page->List().RowRect(0).center());
    Settle();
    EXPECT_EQ(m_shell->elements, (Strings{"CONN12|9"}));
    // The fake shell never beeps, so the count shows that the page stayed silent too, even for the
    // note that leads nowhere.
    EXPECT_EQ(plat::beepCount(), 0);
}

TEST_F(NoteSearchTest, ModifyRebuildsTheRowAndTheNoteStillLeadsToItsItem) {
    Type("powerless");
    // Checks that the editor opened with the note's title, changes it and saves. The click on the
    // save button closes the editor, and its result goes back to the page.
    m_onDialog = [](fw::TDialog& editor) {
        ASSERT_NE(dynamic_cast<NoteEditDialog*>(&editor), nullptr);
        EXPECT_EQ(editor.itemText(IDC_NOTE_TITLE), "Powerless set");
        editor.setItemText(IDC_NOTE_TITLE, "Dead after storm");
        auto* save = editor.control<QAbstractButton>(fw::IDOK);
        ASSERT_TRUE(save->isEnabled());
        save->click();
    };
    Click(IDC_NOTE_SEARCH_MODIFY);
    // The row shows the saved note, the filter is not applied again, and the kind is kept.
    EXPECT_EQ(Titles(), (Strings{"Dead after storm"}));
    // Saving puts the user from the settings in place of "Jo".
    EXPECT_EQ(Cell(0, 1), "Anna Berg");
    EXPECT_EQ(notes::CurrentKey(), "KT-2112/B#0");
    // Read back from the file: only the title was edited, so kind and text must be as seeded. A
    // missing note is split as an empty record and fails the comparisons.
    TNoteRecord saved = TNoteRecord::Split(Fetch("KT-2112/B#0").value_or(""));
    EXPECT_EQ(saved.title, "Dead after storm");
    EXPECT_EQ(saved.kind, "1");
    EXPECT_EQ(saved.text, "check the fuse");

    m_shell->elements.clear();
    // The key and kind survive the edit, so the note still leads to the same item under its new
    // title.
    Click(fw::IDOK);
    EXPECT_EQ(m_shell->elements, (Strings{"KT-2112/B|1"}));

    // The annotate command edits the selected note too.
    int opened = 0;
    m_onDialog = [&opened](fw::TDialog& editor) {
        ++opened;
        // The editor is cancelled, so the row must look the same afterwards.
        editor.done(fw::IDCANCEL);
    };
    fw::dispatchCommand(m_page.get(), fw::Command{CM_ANNOTATE, 0, nullptr, 0});
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(Titles(), (Strings{"Dead after storm"}));
}

TEST_F(NoteSearchTest, DeleteAsksFirstAndKeepsTheNoteWhenTheStoreIsNotOpen) {
    Type("scart");
    // First the answer is no: the question is asked, but neither the file nor the list changes.
    m_boxAnswer = fw::IDNO;
    Click(IDC_NOTE_SEARCH_DELETE);
    EXPECT_EQ(m_boxes, (Strings{"Delete note: Are you sure ?"}));
    EXPECT_TRUE(Fetch("CONN12#0"));
    EXPECT_EQ(Titles(), (Strings{"Scart pin 8"}));

    m_boxAnswer = fw::IDYES;
    Click(IDC_NOTE_SEARCH_DELETE);
    EXPECT_FALSE(Fetch("CONN12#0"));
    EXPECT_TRUE(Titles().empty()); // filtered again with the typed text
    Type("");
    // One of the six seeded notes is gone from the page's own summaries, not merely hidden by the
    // filter.
    EXPECT_EQ(m_page->Summaries().size(), 5u);
    EXPECT_EQ(Titles().size(), 5u);

    // The notes file is no longer a notes file: the note's row stays, and so does the file.
    Select(0);
    std::string before;
    {
        std::ifstream in(NotesPath(), std::ios::binary);
        before.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The stream is a temporary and closes at the end of the statement, so the new content is in
    // the file before the delete is tried.
    std::ofstream(NotesPath(), std::ios::binary | std::ios::trunc) << "not a notes file";
    m_boxes.clear();
    // The answer is still yes, so the deletion goes ahead, finds no usable store and reports it in
    // a second box. The five rows must remain, since no note was removed.
    Click(IDC_NOTE_SEARCH_DELETE);
    EXPECT_EQ(m_boxes, (Strings{"Delete note: Are you sure ?",
                                "Tecora: *** The file is in use by someone else - please try "
                                "later ***"}));
    EXPECT_EQ(Titles().size(), 5u);
}

} // namespace
