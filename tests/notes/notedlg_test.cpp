// The notes manager and editor driven through their real controls on the offscreen platform:
// the modal entry hands each dialog to the next step of a script, which clicks and types as a
// user would; message boxes are answered and recorded.
#include "notestest.h"

#include "fw/controls.h"
#include "fw/date.h"
#include "fw/msgbox.h"
#include "notes/annotate.h"
#include "notes/notedlg.h"
#include "support/qtapp.h"

#include <QAbstractButton>
#include <QDir>
#include <QTest>

#include <deque>
#include <functional>

namespace {

using notestest::NotesTest;
using notestest::OtherWorkstation;

// Compared word for word both with message boxes and with the editor's title and text fields,
// because the code under test puts the same sentence in either place.
const std::string kInUse = "*** The file is in use by someone else - please try later ***";

std::string today() {
    return fw::TDate::Today().AsString();
}

// The dialogs the code under test runs, answered in order by the steps given.
class Script {
public:
    using Step = std::function<void(fw::TDialog&)>;

    // Both responders are free-standing hooks that capture this object, so a Script must be alive
    // for as long as dialogs are run. A Script made later replaces the hooks of an earlier one.
    Script() {
        fw::setModalResponder([this](QDialog& d) -> std::optional<int> {
            // With no step left the test fails, but the dialog is still answered with Cancel, so
            // the code that opened it can go on and front() is not called on an empty deque.
            if (m_steps.empty()) {
                ADD_FAILURE() << "unexpected dialog " << d.metaObject()->className();
                return fw::IDCANCEL;
            }
            // The step is moved out and taken off the queue before it runs, since a click inside
            // it may open another dialog and enter this function again. The local copy also keeps
            // the callable alive while it runs.
            Step step = std::move(m_steps.front());
            m_steps.pop_front(); // dialogs opened by this one take the next steps
            auto& dialog = dynamic_cast<fw::TDialog&>(d);
            // The result is cleared so that the value returned below comes from the step's own
            // clicks. The dialog is shown without an event loop of its own; the step runs to its
            // end right here.
            dialog.setResult(0);
            dialog.show();
            step(dialog);
            // A button that closes the dialog hides it, so a visible dialog means the step ended
            // without closing it. That fails the test, and the dialog is cancelled so the caller
            // gets a definite answer.
            if (dialog.isVisible()) {
                ADD_FAILURE() << "the step left " << d.metaObject()->className() << " open";
                dialog.done(fw::IDCANCEL);
            }
            return dialog.result();
        });
        // A message box is answered OK at once and its text recorded, so a step can check boxes as
        // soon as its click returns.
        fw::setMessageBoxResponder([this](const fw::MessageBoxRequest& request) {
            boxes.push_back(request.text);
            return fw::IDOK;
        });
    }
    // The hooks are cleared because they hold a pointer to this object. Steps still queued mean
    // that expected dialogs did not open, which fails the test too.
    ~Script() {
        fw::setModalResponder(nullptr);
        fw::setMessageBoxResponder(nullptr);
        EXPECT_TRUE(m_steps.empty()) << m_steps.size() << " dialogs expected were not opened";
    }

    // Steps are used in the order the dialogs open, not the order they close: a manager that opens
    // an editor comes first, and its step is still running when the editor's step starts.
    Script& then(Step step) {
        m_steps.push_back(std::move(step));
        return *this;
    }

    // Texts of the message boxes shown so far, oldest first. They pile up until a test clears
    // them.
    std::vector<std::string> boxes;

private:
    std::deque<Step> m_steps;
};

// A missing button fails the test and leaves this helper, not the calling step. When the click
// opens a dialog, that dialog's step has finished by the time click() returns.
void click(fw::TDialog& d, int id) {
    auto* button = d.control<QAbstractButton>(id);
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

// A control that does not exist counts as disabled.
bool enabled(fw::TDialog& d, int id) {
    return d.control(id) && d.control(id)->isEnabled();
}

void type(fw::TDialog& d, int id, const QString& text) {
    QWidget* w = d.control(id);
    w->setFocus();
    QTest::keyClick(w, Qt::Key_End, Qt::ControlModifier); // after what is there
    const QStringList lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(w, Qt::Key_Return);
        QTest::keyClicks(w, lines[i]);
    }
}

// The list's rows from top to bottom as the user sees them, which may differ from the store until
// the manager reads it again. Without a list control the result is empty.
std::vector<std::string> rows(fw::TDialog& d) {
    std::vector<std::string> out;
    auto* list = d.control<fw::TListBox>(IDC_NOTE_LIST);
    for (int i = 0; list && i < list->count(); ++i)
        out.push_back(list->getString(i));
    return out;
}

// Selects a row with the mouse, as the user does.
void selectRow(fw::TDialog& d, int row) {
    // Item rectangles are in viewport coordinates, so the click must go to the viewport and not to
    // the list itself. The check at the end proves that it hit the row.
    auto* list = d.control<fw::TListBox>(IDC_NOTE_LIST);
    QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_EQ(list->getSelIndex(), row);
}

// Unlike selectRow, the selection is not checked afterwards: the double click can run a whole
// editor step and have the list reloaded before it returns.
void doubleClickRow(fw::TDialog& d, int row) {
    auto* list = d.control<fw::TListBox>(IDC_NOTE_LIST);
    QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

class NoteDialogTest : public NotesTest {
protected:
    void SetUp() override {
        // Qt needs its application object before any widget is built, so it is asked for ahead of
        // the rest of the setup.
        testing_support::qtApp();
        NotesTest::SetUp();
    }
    // Reads a note straight from the store, past the dialogs, and splits it at its tabs: title,
    // user, date, kind, text. A missing key fails the test and gives the record of an empty
    // string, so the checks after it can still run.
    TNoteRecord record(const std::string& key) {
        std::optional<std::string> text = fetch(key);
        EXPECT_TRUE(text) << key;
        return TNoteRecord::Split(text.value_or(""));
    }
};

// Notes #0 and #3: two rows; the second row is #3; a new note takes the free number 1.
TEST_F(NoteDialogTest, ListInNumberOrderModifyTheSecondRowAddTakesTheFreeNumber) {
    // Number 3 is seeded before number 0, so the expected order cannot come from the order of
    // insertion.
    seed({{"KV-100#3", "second\tAnn\t02/02/2020\t1\tthree"},
          {"KV-100#0", "first\tAnn\t01/01/2020\t1\tzero"}});
    Script script;
    script.then([&](fw::TDialog& manager) {
        EXPECT_EQ(manager.windowTitle(), "Multiple Notes Manager");
        EXPECT_EQ(rows(manager), (std::vector<std::string>{"first", "second"}));
        EXPECT_FALSE(enabled(manager, IDC_NOTE_MODIFY));
        EXPECT_FALSE(enabled(manager, IDC_NOTE_DELETE));
        selectRow(manager, 1);
        EXPECT_TRUE(enabled(manager, IDC_NOTE_MODIFY));
        EXPECT_TRUE(enabled(manager, IDC_NOTE_DELETE));
        // The Modify step below runs inside this click, and the Add step inside the later one. The
        // rows checked after each click are therefore those after the editor closed.
        click(manager, IDC_NOTE_MODIFY);
        EXPECT_EQ(rows(manager), (std::vector<std::string>{"first", "second, edited"}));
        // Reloading the list drops the selection, so the row buttons are disabled again.
        EXPECT_FALSE(enabled(manager, IDC_NOTE_MODIFY));
        click(manager, IDC_NOTE_ADD);
        // The new note gets number 1, the lowest one free between 0 and 3, and so appears in the
        // middle rather than at the end.
        EXPECT_EQ(rows(manager), (std::vector<std::string>{"first", "third", "second, edited"}));
        click(manager, IDC_NOTE_CLOSE);
    });
    script.then([&](fw::TDialog& editor) { // Modify
        EXPECT_EQ(editor.windowTitle(), "Annotation");
        EXPECT_EQ(editor.itemText(IDC_NOTE_TITLE), "second");
        EXPECT_EQ(editor.itemText(IDC_NOTE_TEXT), "three");
        type(editor, IDC_NOTE_TITLE, ", edited");
        click(editor, fw::IDOK);
        EXPECT_EQ(editor.result(), fw::IDOK);
    });
    script.then([&](fw::TDialog& editor) { // Add
        EXPECT_EQ(editor.itemText(IDC_NOTE_TITLE), "");
        type(editor, IDC_NOTE_TITLE, "third");
        type(editor, IDC_NOTE_TEXT, "line 1\nline 2");
        click(editor, fw::IDOK);
    });
    NoteDialog(nullptr, "KV-100", "1").execute();

    TNoteRecord added = record("KV-100#1");
    EXPECT_EQ(added.title, "third");
    // The Return typed in the editor is stored as a carriage return and line feed.
    EXPECT_EQ(added.text, "line 1\r\nline 2");
    EXPECT_EQ(added.userName, "Jo Smith");
    EXPECT_EQ(added.date, today());
    EXPECT_EQ(added.kind, "1");
    EXPECT_EQ(record("KV-100#3").title, "second, edited");
    EXPECT_EQ(record("KV-100#0").title, "first");
    EXPECT_TRUE(script.boxes.empty());
}

TEST_F(NoteDialogTest, EmptyListOpensTheEditorAtOnceAndCancelLeavesTheManagerEmpty) {
    Script script;
    // With no notes the editor opens before the manager is shown, so its step comes first. The
    // casts in both steps pin down that order.
    script.then([&](fw::TDialog& editor) {
        EXPECT_NE(dynamic_cast<NoteEditDialog*>(&editor), nullptr);
        EXPECT_FALSE(enabled(editor, fw::IDOK));
        type(editor, IDC_NOTE_TITLE, "not kept");
        click(editor, fw::IDCANCEL);
    });
    script.then([&](fw::TDialog& manager) {
        EXPECT_NE(dynamic_cast<NoteDialog*>(&manager), nullptr);
        EXPECT_TRUE(rows(manager).empty());
        click(manager, IDC_NOTE_CLOSE);
    });
    NoteDialog(nullptr, "KV-100", "1").execute();
    EXPECT_TRUE(allKeys().empty());
}

TEST_F(NoteDialogTest, DeleteAsksNothingAndDoubleClickModifies) {
    seed({{"KV-1#0", "a\tu\td\t1\t"}, {"KV-1#1", "b\tu\td\t1\tbody of b"}});
    Script script;
    script.then([&](fw::TDialog& manager) {
        selectRow(manager, 0);
        click(manager, IDC_NOTE_DELETE);
        EXPECT_EQ(rows(manager), (std::vector<std::string>{"b"}));
        EXPECT_FALSE(enabled(manager, IDC_NOTE_DELETE));
        // Row 0 is now note KV-1#1, since a row's position is not its note number. The text "body
        // of b" in the editor proves that the right note was opened.
        doubleClickRow(manager, 0);
        click(manager, IDC_NOTE_CLOSE);
    });
    script.then([&](fw::TDialog& editor) {
        EXPECT_EQ(editor.itemText(IDC_NOTE_TEXT), "body of b");
        click(editor, fw::IDCANCEL);
    });
    NoteDialog(nullptr, "KV-1", "1").execute();
    EXPECT_TRUE(script.boxes.empty()); // no question
    EXPECT_EQ(allKeys(), (std::vector<std::string>{"KV-1#1"}));
}

// At most 100 notes per item, fewer for a long item key; the editor keeps what was typed.
TEST_F(NoteDialogTest, NoteLimitShowsString463AndKeepsTheEditorOpen) {
    // The capacity depends on the length of the item key. The 22-letter item takes numbers 0 to 9,
    // whose keys are 24 characters long; an eleventh note would need the two digits of #10.
    struct Case {
        std::string item;
        int capacity;
    };
    for (const Case& c : {Case{"KV-100", 100}, Case{std::string(22, 'L'), 10}}) {
        {
            // The block closes this store before the manager opens the file.
            TNoteTree store(false, false);
            for (int n = 0; n < c.capacity; ++n)
                ASSERT_TRUE(
                    store.Store(NoteKey(c.item, n), "n" + std::to_string(n) + "\tu\td\t1\t"));
        }
        Script script;
        script.then([&](fw::TDialog& manager) {
            EXPECT_EQ(static_cast<int>(rows(manager).size()), c.capacity);
            click(manager, IDC_NOTE_ADD);
            click(manager, IDC_NOTE_CLOSE);
        });
        script.then([&](fw::TDialog& editor) {
            type(editor, IDC_NOTE_TITLE, "one too many");
            click(editor, fw::IDOK);
            // The text names 100 even for the item that holds 10. The refusal leaves the editor
            // open, so this step has to cancel it itself.
            EXPECT_EQ(script.boxes, (std::vector<std::string>{"Limited to 100 notes"}));
            EXPECT_TRUE(editor.isVisible());
            EXPECT_EQ(editor.itemText(IDC_NOTE_TITLE), "one too many");
            click(editor, fw::IDCANCEL);
        });
        NoteDialog(nullptr, c.item, "1").execute();
        std::vector<std::string> keys = allKeys();
        // The second case runs with the first one's 100 notes still in the store, so notes are
        // counted by item. The "#" in the prefix keeps out items whose names merely begin the
        // same.
        EXPECT_EQ(std::count_if(keys.begin(), keys.end(),
                                [&c](const std::string& k) { return k.starts_with(c.item + "#"); }),
                  c.capacity)
            << c.item;
        // The refused note has not taken the place of the first one.
        EXPECT_EQ(record(NoteKey(c.item, 0)).title, "n0");
    }
}

TEST_F(NoteDialogTest, KindSNKeepsTheNotesKindAnyOtherReplacesIt) {
    struct Case {
        const char* given;
        const char* stored;
    };
    // "SN" in either case keeps the stored kind 4, while "7" replaces it. The note is seeded anew
    // on each pass because the pass before saved over it.
    for (Case c : {Case{"SN", "4"}, Case{"sn", "4"}, Case{"7", "7"}}) {
        seed({{"PART#0", "t\tu\td\t4\tbody"}});
        Script script;
        script.then([&](fw::TDialog& editor) {
            // Some change is needed, since OK stays disabled while the note is as it was loaded.
            type(editor, IDC_NOTE_TEXT, "!");
            click(editor, fw::IDOK);
        });
        // With false the key names an existing note, number included; with true it is an item key
        // for a new note.
        EXPECT_EQ(NoteEditDialog(nullptr, "PART#0", c.given, false).execute(), fw::IDOK);
        EXPECT_EQ(record("PART#0").kind, c.stored) << c.given;
    }
}

TEST_F(NoteDialogTest, EditorShowsTheSavedUserAndDateAndSavesTheCurrentOnes) {
    seed({{"M#0", "t\tOld User\t01/01/1990\t8\tbody"}});
    Script script;
    script.then([&](fw::TDialog& editor) {
        EXPECT_EQ(editor.itemText(IDC_NOTE_USER), "Old User");
        EXPECT_EQ(editor.itemText(IDC_NOTE_DATE), "01/01/1990");
        EXPECT_FALSE(enabled(editor, fw::IDOK)); // nothing changed yet
        type(editor, IDC_NOTE_TEXT, " more");
        EXPECT_TRUE(enabled(editor, fw::IDOK));
        // Changed while the editor is open, this shows that the user name is read on saving and
        // not on loading.
        setSetting("USERNAME", "New User"); // the user changes before saving
        click(editor, fw::IDOK);
    });
    NoteEditDialog editor(nullptr, "M#0", "8", false);
    EXPECT_EQ(editor.execute(), fw::IDOK);
    EXPECT_EQ(editor.SavedKey(), "M#0");
    EXPECT_EQ(*fetch("M#0"), "t\tNew User\t" + today() + "\t8\tbody more");

    // A new note shows who is saving it and today.
    Script fresh;
    // This Script takes over the hooks from the first, whose single step is used up by now.
    fresh.then([&](fw::TDialog& d) {
        EXPECT_EQ(d.itemText(IDC_NOTE_USER), "New User");
        EXPECT_EQ(d.itemText(IDC_NOTE_DATE), today());
        click(d, fw::IDCANCEL);
    });
    NoteEditDialog(nullptr, "M", "8", true).execute();
}

TEST_F(NoteDialogTest, StoreInUseIsReportedAndNothingIsOverwritten) {
    seed({{"KV-1#0", "mine\tu\td\t1\tmy text"}});
    {
        OtherWorkstation other(notesPath());
        // An exclusive lock keeps readers out as well, so loading the note already fails.
        other.exec("BEGIN EXCLUSIVE");
        Script script;
        script.then([&](fw::TDialog& editor) {
            EXPECT_EQ(editor.itemText(IDC_NOTE_TITLE), kInUse);
            EXPECT_EQ(editor.itemText(IDC_NOTE_TEXT), kInUse);
            // Typing must not enable OK here: the fields hold the message, and saving would write
            // it over the real note.
            type(editor, IDC_NOTE_TITLE, "x");
            EXPECT_FALSE(enabled(editor, fw::IDOK)); // what is shown is not the note
            click(editor, fw::IDCANCEL);
        });
        // The manager reports it and does not go on to a new note.
        script.then([&](fw::TDialog& manager) {
            EXPECT_TRUE(rows(manager).empty());
            click(manager, IDC_NOTE_CLOSE);
        });
        NoteEditDialog(nullptr, "KV-1#0", "1", false).execute();
        NoteDialog(nullptr, "KV-1", "1").execute();
        // Two dialogs met the lock but there is one box, the manager's. The editor reports it in
        // its own fields.
        EXPECT_EQ(script.boxes, (std::vector<std::string>{kInUse}));
    }

    // Locked between loading and saving: the editor says so and keeps the typed text.
    auto other = std::make_unique<OtherWorkstation>(notesPath());
    Script script;
    script.then([&](fw::TDialog& editor) {
        type(editor, IDC_NOTE_TEXT, " and more");
        // The note is loaded by now, so this write lock makes the saving fail and not the loading.
        other->exec("BEGIN IMMEDIATE");
        click(editor, fw::IDOK);
        EXPECT_EQ(script.boxes, (std::vector<std::string>{kInUse}));
        EXPECT_TRUE(editor.isVisible());
        // Closing the other connection ends its transaction and frees the lock, so the second OK
        // saves the text still in the editor.
        other.reset();
        click(editor, fw::IDOK);
    });
    EXPECT_EQ(NoteEditDialog(nullptr, "KV-1#0", "1", false).execute(), fw::IDOK);
    EXPECT_EQ(record("KV-1#0").text, "my text and more");
}

// Another workstation changes the notes while the list is shown: the row no longer leads to
// the note it showed, so nothing is opened or deleted and the list is read again.
TEST_F(NoteDialogTest, RowWhoseNoteChangedUnderTheListActsOnNothing) {
    seed({{"KV-1#0", "a\tu\td\t1\t"}, {"KV-1#1", "b\tu\td\t1\t"}});
    Script script;
    script.then([&](fw::TDialog& manager) {
        // The temporary connection closes at the end of the statement, so the manager meets
        // changed notes and not a lock.
        OtherWorkstation(notesPath()).exec("DELETE FROM notes WHERE key = 'KV-1#0'");
        selectRow(manager, 1);
        click(manager, IDC_NOTE_MODIFY); // no second note any more
        EXPECT_EQ(plat::beepCount(), 1);
        EXPECT_EQ(rows(manager), (std::vector<std::string>{"b"}));

        OtherWorkstation(notesPath()).exec("INSERT INTO notes VALUES ('KV-1#0', x'6e6577')");
        // On screen row 0 is still "b", but the first note in the store is now the inserted one.
        // Deleting by position alone would remove a note the user did not see; instead there is a
        // second beep and both notes stay.
        selectRow(manager, 0); // shows "b", which is now the second note
        click(manager, IDC_NOTE_DELETE);
        EXPECT_EQ(plat::beepCount(), 2);
        EXPECT_EQ(rows(manager), (std::vector<std::string>{"new", "b"}));
        click(manager, IDC_NOTE_CLOSE);
    });
    NoteDialog(nullptr, "KV-1", "1").execute();
    EXPECT_EQ(allKeys(), (std::vector<std::string>{"KV-1#0", "KV-1#1"}));
}

TEST_F(NoteDialogTest, AnnotateOpensTheManagerOfTheCurrentItemAndForcesACheck) {
    // Without a current item the command just beeps. No Script is installed at this point, as no
    // dialog should open.
    notes::SetCurrentKey("");
    notes::Annotate(nullptr, notes::KIND_PRODUCT_INFO); // no dialog expected
    EXPECT_EQ(plat::beepCount(), 1);

    notes::SetCurrentKey("KV-32");
    // The check is marked as done first, so that NeedsCheck() being true at the end can be put
    // down to Annotate.
    notes::MarkChecked();
    Script script;
    script.then([&](fw::TDialog& editor) {
        type(editor, IDC_NOTE_TITLE, "Powerless set");
        click(editor, fw::IDOK);
    });
    script.then([&](fw::TDialog& manager) {
        EXPECT_EQ(dynamic_cast<NoteDialog&>(manager).Item(), "KV-32");
        EXPECT_EQ(rows(manager), (std::vector<std::string>{"Powerless set"}));
        click(manager, IDC_NOTE_CLOSE);
    });
    notes::Annotate(nullptr, notes::KIND_PRODUCT_INFO);
    EXPECT_TRUE(notes::NeedsCheck());
    EXPECT_EQ(record("KV-32#0").kind, "8");
}

// A file another workstation holds: each click waits once, briefly, and says so once; opening
// the manager and the indicator's check after it do not add up to seconds.
TEST_F(NoteDialogTest, LockedFileIsReportedOnceAfterOneShortWaitPerClick) {
    seed({{"KV-1#0", "a\tu\td\t1\t"}});
    auto other = std::make_unique<OtherWorkstation>(notesPath());
    Script script;
    script.then([&](fw::TDialog& manager) {
        // The lock comes after the manager has read its list, so there is a row to click on while
        // the file is held.
        other->exec("BEGIN EXCLUSIVE");
        selectRow(manager, 0);
        for (int button : {IDC_NOTE_DELETE, IDC_NOTE_MODIFY}) {
            // Boxes and sleep are cleared for each button, so the limits below hold for a single
            // click and not for the sum of both.
            script.boxes.clear();
            m_watch->reset();
            click(manager, button);
            EXPECT_EQ(script.boxes, (std::vector<std::string>{kInUse})) << button;
            // More than zero shows that the click did wait for the lock; no more than one busy
            // timeout shows that it did not wait a second time.
            EXPECT_GT(m_watch->sleptMs(), 0) << button;
            EXPECT_LE(m_watch->sleptMs(), TNoteTree::BusyTimeout()) << button;
        }
        // A failed click leaves the rows as they were, whereas a manager opened on the held file,
        // as in the next step, shows none.
        EXPECT_EQ(rows(manager), (std::vector<std::string>{"a"}));
        click(manager, IDC_NOTE_CLOSE);
    });
    // This step is for the manager that Annotate opens further down. If Modify opened an editor on
    // the locked file, it would use up this step too early.
    script.then([&](fw::TDialog& manager) {
        EXPECT_TRUE(rows(manager).empty());
        click(manager, IDC_NOTE_CLOSE);
    });
    NoteDialog(nullptr, "KV-1", "1").execute();

    // The annotate command on the held file: the manager reports it, then the enabler checks.
    script.boxes.clear();
    m_watch->reset();
    notes::SetCurrentKey("KV-1");
    notes::Annotate(nullptr, notes::KIND_PRODUCT_INFO);
    EXPECT_EQ(script.boxes, (std::vector<std::string>{kInUse}));
    EXPECT_LE(m_watch->sleptMs(), TNoteTree::BusyTimeout());
    // The enabler's check is measured apart from the command and may sleep for 50 ms at most, much
    // stricter than a click's limit of one busy timeout.
    m_watch->reset();
    fw::TCommandEnabler ce(CM_ANNOTATE);
    notes::EnableAnnotate(ce, true);
    EXPECT_LE(m_watch->sleptMs(), 50);
    EXPECT_EQ(m_images, (std::vector<int>{0}));

    // The lock has to go before the note can be read back; its content shows that neither Delete
    // nor Modify touched it.
    other.reset();
    EXPECT_EQ(fetch("KV-1#0"), "a\tu\td\t1\t");
}

// Both dialogs grow with their window, and are photographed for a look at their layout.
TEST_F(NoteDialogTest, DialogsFollowTheirWindowSize) {
    seed({{"KV-100#0", "Powerless set\tJo Smith\t01/02/2024\t1\tCheck the fuse"},
          {"KV-100#2", "Noise on the left channel\tJo Smith\t03/02/2024\t1\t"},
          {"KV-100#5", "Customer's remote control\tAnn\t04/02/2024\t1\t"}});
    const char* build = std::getenv("TECORA_TEST_BINARY_DIR");
    QString screens = QString::fromLocal8Bit(build ? build : "/tmp") + "/screens";
    // Saving a picture does not create folders, so the whole path is made beforehand.
    QDir().mkpath(screens);
    auto photograph = [&screens](fw::TDialog& d, const char* name) {
        d.grab().save(screens + "/notes-" + name);
    };
    struct Grow {
        int governed;  // grows with the window
        int moving;    // keeps to the bottom-right corner
        int rightOnly; // keeps to the right edge; -1 none
    };
    // Measures the controls, enlarges the window by 160 by 90 and compares: the governed control
    // grows by both amounts, the corner control moves by both, and the right-edge control moves
    // 160 across and 0 down.
    auto check = [&](fw::TDialog& d, Grow g, const char* before, const char* after) {
        QRect list = d.control(g.governed)->geometry();
        QRect corner = d.control(g.moving)->geometry();
        // Without a right-edge control (-1) this stays an empty rectangle and the matching check
        // below is skipped.
        QRect right = g.rightOnly > 0 ? d.control(g.rightOnly)->geometry() : QRect();
        EXPECT_TRUE(d.rect().contains(corner)) << before;
        photograph(d, before);
        d.resize(d.size() + QSize(160, 90));
        EXPECT_EQ(d.control(g.governed)->geometry().size(), list.size() + QSize(160, 90));
        EXPECT_EQ(d.control(g.moving)->geometry().topLeft(), corner.topLeft() + QPoint(160, 90));
        if (g.rightOnly > 0) {
            EXPECT_EQ(d.control(g.rightOnly)->geometry().topLeft(),
                      right.topLeft() + QPoint(160, 0));
        }
        photograph(d, after);
    };
    Script script;
    script.then([&](fw::TDialog& manager) {
        selectRow(manager, 1);
        check(manager, {IDC_NOTE_LIST, IDC_NOTE_CLOSE, IDC_NOTE_ADD}, "470.png", "470-large.png");
        // Opens the editor from the enlarged manager; its step runs the same check on the editor,
        // with Cancel as the corner control.
        doubleClickRow(manager, 0);
        click(manager, IDC_NOTE_CLOSE);
    });
    script.then([&](fw::TDialog& editor) {
        check(editor, {IDC_NOTE_TEXT, fw::IDCANCEL, -1}, "7024.png", "7024-large.png");
        click(editor, fw::IDCANCEL);
    });
    NoteDialog(nullptr, "KV-100", "1").execute();
}

} // namespace
