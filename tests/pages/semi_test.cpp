// The semiconductor replacement guide: the rules of its rows, the page through its controls
// (positioning, the wildcard search, the pending key, the row commands) and the detail sheet,
// on the small data set of semi_fixture.h, and the semiconductor details reached from a parts
// page.
#include "semi_fixture.h"

#include "pages/repair/bulletins.h"

#include "fw/command.h"
#include "fw/dialog.h"
#include "fw/msgbox.h"
#include "fw/printer.h"
#include "notes/notetree.h"
#include "pages/parts/prtmsdlg.h"
#include "pages/repair/semidlg.h"
#include "pages/repair/semiinfo.h"
#include "pages/repair/semiinfodlg.h"
#include "pages/repair/semis.h"
#include "plat/beep.h"
#include "ui/abcedit.h"
#include "ui/bitmapwin.h"
#include "ui/btnctl.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::string>;
using semi_test::PictureSize;

// ---- the rules ----

TEST(SemiRules, WildcardValues) {
    EXPECT_EQ(semis::WildcardValue("ta7*"), "$TA7*$");
    EXPECT_EQ(semis::WildcardValue("2sc-18 15/*"), "$2SC1815*$");
    // The cut applies to the text inside the frame: of 300 letters 252 stay, and with the two
    // dollar signs the value is 254 characters long.
    EXPECT_EQ(semis::WildcardValue(std::string(300, 'a')), "$" + std::string(252, 'A') + "$");
}

TEST(SemiRules, CellsAndRowCommands) {
    // The rows are filled by position, so a field put in the middle of SemiRow shifts these
    // values. The four flags are opposite in the two rows, which covers both states of each. The
    // replacement row starts with the type it replaces and has its own type second.
    semis::SemiRow plain{"TA7205AP", "TA7205AP", "SIL10", "SIL10B", "8-759-720-50",
                         true,       false,      false,   true};
    semis::SemiRow replacement{"TA7205AP", "TA7205P", "SIL10B", "",   "8-759-720-51",
                               false,      true,      true,     false};
    EXPECT_EQ(semis::CellText(plain, semis::TYPE), "TA7205AP");
    // The mark before a replacement is the byte BB. The escape ends there because T is no hex
    // digit; before a type starting with a digit or a letter A to F the literal would have to be
    // split.
    EXPECT_EQ(semis::CellText(replacement, semis::TYPE), " \xBBTA7205P");
    EXPECT_EQ(semis::CellText(replacement, semis::PART_NUMBER), "8-759-720-51");
    EXPECT_EQ(semis::CellText(replacement, semis::FIGURE), "SIL10B");
    EXPECT_EQ(semis::CellText(replacement, semis::BULLETINS), "*0");
    EXPECT_EQ(semis::CellText(plain, semis::BULLETINS), "");

    struct Case {
        const semis::SemiRow* row;
        bool details, bulletins, order;
    };
    // Keeps the flags of the plain row, so the empty part number is the one difference: it turns
    // ordering off and leaves details on.
    semis::SemiRow markedWithoutNumber = plain;
    markedWithoutNumber.partNumber.clear();
    // With a null row all three commands are off. The three real rows allow details whatever their
    // flags.
    for (const Case& c :
         {Case{nullptr, false, false, false}, Case{&plain, true, false, true},
          Case{&replacement, true, true, false}, Case{&markedWithoutNumber, true, false, false}}) {
        semis::RowCommands commands = semis::EnabledCommands(c.row);
        EXPECT_EQ(commands.details, c.details);
        EXPECT_EQ(commands.bulletins, c.bulletins);
        EXPECT_EQ(commands.order, c.order);
    }
}

// Delivers what is queued without running an event loop. Deferred deletes need a call that names
// them, since the plain call leaves them queued when no loop runs. The three rounds let events
// posted in one round be handled in the next.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// What a detail sheet showed, read while it was up.
struct Sheet {
    std::string key, type, partNumber, replacementType, replacementPart;
    // A default QSize is invalid, -1 by -1, and stands for no picture, so one comparison covers
    // both a picture of the right size and an empty control.
    QSize pinLayout, replacementLayout;
    bool warning = false;
};

// Copies the texts and picture sizes while the dialog exists, so they can be compared after it is
// gone. The key is not read from the sheet: it labels a failure here and travels with the result.
Sheet ReadSheet(SemiconductorInfoDialog& sheet, const std::string& key) {
    auto picture = [&](int id) {
        auto* window = sheet.control<ui::BitmapWindow>(id);
        // A control that is absent and a control without an image both give the invalid size.
        return window != nullptr && window->HasImage() ? window->Image().size() : QSize();
    };
    Sheet s;
    s.key = key;
    s.type = sheet.itemText(IDC_SEMI_TYPE);
    s.partNumber = sheet.itemText(IDC_SEMI_PART_NUMBER);
    s.replacementType = sheet.itemText(IDC_SEMI_REPLACEMENT_TYPE);
    s.replacementPart = sheet.itemText(IDC_SEMI_REPLACEMENT_PART);
    s.pinLayout = picture(IDC_SEMI_PIN_LAYOUT);
    s.replacementLayout = picture(IDC_SEMI_REPLACEMENT_PIN_LAYOUT);
    // isHidden reports the widget's own hidden state and so works on a sheet that was created but
    // not shown; isVisible would be false there for both controls.
    bool icon = !sheet.control(IDC_SEMI_STATIC_ICON)->isHidden();
    bool text = !sheet.control(IDC_SEMI_STATIC_TEXT)->isHidden();
    EXPECT_EQ(icon, text) << key;
    // Icon and text must be shown or hidden together. If they differ, the check above fails and
    // the warning counts as not shown.
    s.warning = icon && text;
    return s;
}

// ---- the detail sheet ----

using SemiSheet = semi_test::SemiTest;

TEST_F(SemiSheet, ShowsTheTypeItsReplacementPinLayoutsAndWarning) {
    struct Case {
        const char* key;
        bool found;
        // The key of an expected sheet stays empty: the loop compares the other fields one by one
        // and labels failures with the case's own key.
        Sheet shown;
    } cases[] = {
        // A type replaced by the record after it: both pin layouts, the second from field 3.
        {"TA7205AP",
         true,
         {"", "TA7205AP", "8-759-720-50", "TA7205P", "8-759-720-51", PictureSize("SIL10"),
          PictureSize("SIL10B"), true}},
        // The next record is another type: no replacement.
        {"2SC1815", true, {"", "2SC1815", "8-729-181-50", "", "", PictureSize("TO92"), {}, false}},
        {"AN5265", true, {"", "AN5265", "", "", "", PictureSize("SIL9"), {}, true}},
        // A picture key the picture table lacks leaves the picture empty.
        {"TA7222", true, {"", "TA7222", "8-759-722-20", "", "", {}, {}, false}},
        // The table's last record.
        {"TDA1234", true, {"", "TDA1234", "", "", "", PictureSize("DIP16"), {}, false}},
        // Not in the table: nothing is filled in, and no static warning is claimed for it.
        {"XYZ999", false, {"", "", "", "", "", {}, {}, false}},
        {"ta7205ap", false, {"", "", "", "", "", {}, {}, false}},
    };
    for (const Case& c : cases) {
        // The sheet is created but not run, so its controls can be read directly. The type is
        // matched with its case: TA7205AP is found and ta7205ap is not.
        SemiconductorInfoDialog sheet(nullptr, *m_shell, c.key);
        sheet.create();
        Sheet s = ReadSheet(sheet, c.key);
        EXPECT_EQ(sheet.Shown().found, c.found) << c.key;
        EXPECT_EQ(s.type, c.shown.type) << c.key;
        EXPECT_EQ(s.partNumber, c.shown.partNumber) << c.key;
        EXPECT_EQ(s.replacementType, c.shown.replacementType) << c.key;
        EXPECT_EQ(s.replacementPart, c.shown.replacementPart) << c.key;
        EXPECT_EQ(s.pinLayout, c.shown.pinLayout) << c.key;
        EXPECT_EQ(s.replacementLayout, c.shown.replacementLayout) << c.key;
        EXPECT_EQ(s.warning, c.shown.warning) << c.key;
    }
}

// An unknown type still opens the sheet: the second run adds a dialog id and an empty type, and
// the return value false tells that nothing was found.
TEST_F(SemiSheet, TheEntryRunsTheSheetAndTellsWhetherTheTypeWasFound) {
    std::vector<std::string> keys;
    // The hook is called while the dialog is up, which is the time to read its fields, since the
    // caller gets no sheet back from the entry.
    m_onDialog = [&](QDialog& dialog) {
        if (auto* sheet = dynamic_cast<SemiconductorInfoDialog*>(&dialog))
            keys.push_back(sheet->itemText(IDC_SEMI_TYPE));
    };
    EXPECT_TRUE(ShowSemiconductorDetails(*m_shell, nullptr, "TA7205P"));
    EXPECT_FALSE(ShowSemiconductorDetails(*m_shell, nullptr, "NOPE"));
    EXPECT_EQ(m_dialogs, (std::vector<unsigned>{IDD_SEMICONDUCTOR_INFO, IDD_SEMICONDUCTOR_INFO}));
    EXPECT_EQ(keys, (Rows{"TA7205P", ""}));
}

TEST_F(SemiSheet, PrintsTheSheetUnderItsCaption) {
    const std::string pdf = m_dir.file("sheet.pdf");
    fw::TPrinter& printer = *m_shell->Printer();
    // Printing goes to a PDF file instead of a device, so the printed text can be loaded and
    // searched below.
    printer.printer().setOutputFormat(QPrinter::PdfFormat);
    printer.printer().setOutputFileName(QString::fromStdString(pdf));
    m_onDialog = nullptr;
    // Accepting the print dialog lets the print command go on, while other dialogs are cancelled.
    // Both constants are converted to int so that the conditional has one type.
    fw::setModalResponder([](QDialog& d) -> std::optional<int> {
        return dynamic_cast<QPrintDialog*>(&d) != nullptr ? int(QDialog::Accepted)
                                                          : int(fw::IDCANCEL);
    });
    SemiconductorInfoDialog sheet(nullptr, *m_shell, "TA7205AP");
    sheet.create();
    fw::dispatchCommand(&sheet, fw::Command{IDC_SEMI_PRINT, 0, nullptr, 0});
    QPdfDocument document;
    ASSERT_EQ(document.load(QString::fromStdString(pdf)), QPdfDocument::Error::None);
    ASSERT_GE(document.pageCount(), 1);
    const QString text = document.getAllText(0).text();
    // TA7205P is not a part of TA7205AP, so finding it shows that the replacement was printed and
    // not just the type asked for.
    for (const char* shown : {"Semiconductor Detail Info", "TA7205P", "8-759-720-51"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(shown))) << shown;
}

// ---- the page ----

const Rows ALL_TYPES = {"2SC1815", "AN5265", "TA7205AP", " \xBBTA7205P",
                        "TA7205P", "TA7222", "TDA1234"};

// Puts a created and shown page on top of the fixture and gathers each sheet opened from it. The
// helpers that act on the page use keys, clicks or commands and call Settle, so a test can check
// the list as soon as they return.
class SemiPage : public semi_test::SemiTest {
protected:
    void SetUp() override {
        semi_test::SemiTest::SetUp();
        // A skip or fatal failure in the base SetUp merely returns to this point. Going on would
        // build the page on a shell that may not exist.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Set before the page exists, so that a sheet opened at any later step is read. The
        // sheet's own type serves as its key here.
        m_onDialog = [this](QDialog& dialog) {
            if (auto* sheet = dynamic_cast<SemiconductorInfoDialog*>(&dialog))
                m_sheets.push_back(ReadSheet(*sheet, sheet->itemText(IDC_SEMI_TYPE)));
        };
        m_page = std::make_unique<SemiconductorDialog>(*m_shell);
        m_page->create();
        m_shell->ShowPage(m_page.get());
        Settle();
    }
    void TearDown() override {
        // The page was built on the shell, so it is destroyed before the base class clears up.
        m_page.reset();
        semi_test::SemiTest::TearDown();
    }

    ui::TABCEdit& Edit() { return *m_page->control<ui::TABCEdit>(IDC_SEMI_TYPE_EDIT); }
    ui::TBmpButton& Wildcard() { return *m_page->control<ui::TBmpButton>(IDC_WILDCARD); }
    // Replaces the type field's text as the user does and presses Enter, which positions at once.
    void Type(const std::string& text) {
        ui::TABCEdit& edit = Edit();
        // keyClicks inserts at the cursor, so without selecting and deleting first the new text
        // would be joined to the old.
        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_Delete);
        QTest::keyClicks(&edit, QString::fromStdString(text));
        QTest::keyClick(&edit, Qt::Key_Return);
        // Enter has already positioned the list; stopping the edit's timer keeps it from firing in
        // the middle of the steps that follow.
        edit.StopTimer();
        Settle();
    }
    void Click(int id) {
        QTest::mouseClick(m_page->control<QAbstractButton>(id), Qt::LeftButton);
        Settle();
    }
    std::string Cell(int row, int column) {
        char buffer[256];
        m_page->List().GetCellText(row, column, buffer, sizeof buffer);
        return buffer;
    }
    Rows Listed() {
        Rows rows;
        for (int r = 0; r < m_page->List().GetRowCount(); ++r)
            rows.push_back(Cell(r, 0));
        return rows;
    }
    std::string Highlighted() {
        int row = m_page->List().GetSelectedRow();
        // A negative row means that nothing is selected and gives an empty string, which no listed
        // type equals.
        return row < 0 ? std::string() : Cell(row, 0);
    }
    // Moves as a user does, with Home and then one Down for each row: Select(3) presses Down three
    // times. A failing ASSERT here ends the helper but not the calling test, which goes on with
    // the failure recorded.
    void Select(int row) {
        QTest::keyClick(&m_page->List(), Qt::Key_Home);
        for (int i = 0; i < row; ++i)
            QTest::keyClick(&m_page->List(), Qt::Key_Down);
        Settle();
        ASSERT_EQ(m_page->List().GetSelectedRow(), row);
    }
    bool Enabled(int command) {
        fw::TCommandEnabler ce(command);
        fw::routeCommandEnable(m_page.get(), ce);
        return ce.isEnabled();
    }
    void Raise(int command) {
        // The command goes to the page without asking whether it is enabled. The beep checks rely
        // on this, as they raise commands that the selected row does not allow.
        fw::dispatchCommand(m_page.get(), fw::Command{command, 0, nullptr, 0});
        Settle();
    }

    std::unique_ptr<SemiconductorDialog> m_page;
    std::vector<Sheet> m_sheets;
};

TEST_F(SemiPage, RowsMarkReplacementsAndEnableTheirCommands) {
    ASSERT_EQ(Listed(), ALL_TYPES);
    EXPECT_EQ(Highlighted(), "2SC1815");
    EXPECT_EQ(notes::CurrentKey(), "2SC1815");
    struct Case {
        int row;
        Rows cells;
        const char* key; // the annotation key
        bool bulletins, order;
    } cases[] = {
        {0, {"2SC1815", "8-729-181-50", "TO92", "*0"}, "2SC1815", true, true},
        {1, {"AN5265", "", "SIL9", ""}, "AN5265", false, false},
        {3, {" \xBBTA7205P", "8-759-720-51", "SIL10B", ""}, "TA7205AP", false, true},
        {5, {"TA7222", "8-759-722-20", "NOPIC", "*0"}, "TA7222", true, true},
    };
    // Row 3 shows TA7205P, but its annotations belong to TA7205AP, the type it replaces. Row 1 has
    // no part number and cannot be ordered. Row 5 lists the picture key NOPIC although its sheet
    // shows no picture.
    for (const Case& c : cases) {
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(Cell(c.row, column), c.cells[static_cast<std::size_t>(column)])
                << c.row << "/" << column;
        Select(c.row);
        EXPECT_EQ(notes::CurrentKey(), c.key);
        EXPECT_TRUE(Enabled(CM_SEMICONDUCTOR_DETAILS));
        EXPECT_TRUE(Enabled(CM_ANNOTATE));
        EXPECT_EQ(Enabled(CM_VIEW_BULLETIN), c.bulletins) << c.row;
        EXPECT_EQ(Enabled(CM_PART_ORDER), c.order) << c.row;
    }
}

TEST_F(SemiPage, PositioningSelectsWithoutFilteringAndTheWildcardFilters) {
    EXPECT_FALSE(Wildcard().isEnabled());
    // Positioning goes to the first type that is not below the typed text, without regard to case:
    // "ta7" lands on TA7205AP.
    Type("ta7");
    EXPECT_EQ(Highlighted(), "TA7205AP");
    EXPECT_EQ(notes::CurrentKey(), "TA7205AP");
    EXPECT_EQ(Listed(), ALL_TYPES);
    EXPECT_FALSE(Wildcard().isEnabled());
    // TA7205B sorts after TA7205AP and before TA7205P, so the latter is taken. The replacement row
    // between them is passed over: the highlighted cell has no mark.
    Type("TA7205B");
    EXPECT_EQ(Highlighted(), "TA7205P");
    // Past the last type the highlight stays.
    Type("ZZZ");
    EXPECT_EQ(Highlighted(), "TA7205P");

    // With a star the list is positioned by the text before it, and the button that does the
    // filtering becomes enabled.
    Type("TA7*");
    EXPECT_EQ(Highlighted(), "TA7205AP");
    // A disabled button ignores clicks, so the test stops here rather than go on with a list that
    // was not filtered.
    ASSERT_TRUE(Wildcard().isEnabled());
    Click(IDC_WILDCARD);
    EXPECT_EQ(Listed(), (Rows{"TA7205AP", " \xBBTA7205P", "TA7205P", "TA7222"}));
    EXPECT_EQ(Highlighted(), "TA7205AP");
    // Positioning then works within the result.
    Type("TA7222");
    EXPECT_EQ(Highlighted(), "TA7222");
    EXPECT_FALSE(Wildcard().isEnabled());
    EXPECT_TRUE(m_dialogs.empty());

    // Nothing found: the no-results dialog, and the list keeps its rows and highlight.
    Type("XX*");
    Click(IDC_WILDCARD);
    EXPECT_EQ(m_dialogs, std::vector<unsigned>{IDD_NOT_FOUND});
    EXPECT_EQ(Listed(), (Rows{"TA7205AP", " \xBBTA7205P", "TA7205P", "TA7222"}));
    EXPECT_EQ(Highlighted(), "TA7222");

    // The next activation shows the whole table again, the wildcard button disabled.
    m_page->Activate();
    EXPECT_EQ(Listed(), ALL_TYPES);
    EXPECT_EQ(Highlighted(), "2SC1815");
    EXPECT_FALSE(Wildcard().isEnabled());
}

TEST_F(SemiPage, APendingKeyIsPositionedOnOnce) {
    // Moves the highlight off the first row, so that finding 2SC1815 again below is the work of
    // the activation.
    Select(1);
    m_page->GoToSemiconductor("TA7222");
    m_page->Activate();
    EXPECT_EQ(m_page->itemText(IDC_SEMI_TYPE_EDIT), "TA7222");
    EXPECT_EQ(Highlighted(), "TA7222");
    EXPECT_EQ(notes::CurrentKey(), "TA7222");
    // Activating uses the key up, which is why the second activation starts at the top of the
    // table again.
    EXPECT_STREQ(m_page->PendingKey(), "");
    m_page->Activate();
    EXPECT_EQ(Highlighted(), "2SC1815");

    // A key is kept to 31 characters.
    m_page->GoToSemiconductor(std::string(40, 'T').c_str());
    EXPECT_EQ(std::string(m_page->PendingKey()), std::string(31, 'T'));
    // Null is accepted and clears the pending key, here the 31 letters kept above.
    m_page->GoToSemiconductor(nullptr);
    EXPECT_STREQ(m_page->PendingKey(), "");
}

TEST_F(SemiPage, RowCommandsOpenTheSheetOrderAndBeep) {
    // Details by command 3012, OK and a double click, each for the highlighted row's key: a
    // replacement row's key is the type it replaces.
    Select(0);
    Raise(CM_SEMICONDUCTOR_DETAILS);
    Select(3);
    Raise(fw::IDOK);
    Select(6);
    fw::sendNotify(&m_page->List(), ui::TListViewer::DblClk);
    Settle();
    // Ends the test before the indexing below if one of the three ways did not bring up a sheet.
    ASSERT_EQ(m_sheets.size(), 3u);
    EXPECT_EQ(m_sheets[0].type, "2SC1815");
    EXPECT_EQ(m_sheets[1].type, "TA7205AP");
    EXPECT_EQ(m_sheets[1].replacementType, "TA7205P");
    EXPECT_EQ(m_sheets[2].type, "TDA1234");

    // Ordering takes the row's part number, the replacement's on a replacement row.
    m_dialogs.clear();
    Select(3);
    Raise(CM_PART_ORDER);
    EXPECT_EQ(m_dialogs, std::vector<unsigned>{IDD_PART_INFO});
    // A row without the orderable flag orders nothing; the bulletins of a row with the mark
    // are listed for its part number, a row without it beeps.
    Select(1);
    // Adds no dialog, and gives the first of the two beeps counted below.
    Raise(CM_PART_ORDER);
    std::string listed;
    // Takes the place of the hook from SetUp, so sheets are no longer collected from here on.
    m_onDialog = [&listed](QDialog& dialog) {
        if (auto* list = dynamic_cast<BulletinList*>(&dialog))
            listed = list->PartNumber();
    };
    Select(0);
    Raise(CM_VIEW_BULLETIN);
    EXPECT_EQ(m_dialogs, (std::vector<unsigned>{IDD_PART_INFO, IDD_BULLETIN_LIST}));
    EXPECT_EQ(listed, "8-729-181-50");
    Select(1);
    Raise(CM_VIEW_BULLETIN);
    EXPECT_EQ(m_dialogs.size(), 2u);
    // One beep comes from ordering on AN5265 and one from its bulletins; the commands on rows that
    // allow them add none.
    EXPECT_EQ(plat::beepCount(), 2);
    // The hook refers to the local string, and is taken away while that string still exists.
    m_onDialog = nullptr;

    Raise(fw::IDCANCEL);
    EXPECT_EQ(m_shell->goBacks, 1);
}

// ---- from a parts page ----

TEST_F(SemiSheet, SemiconductorDetailsFromThePartsMasterOpenTheRowsCode) {
    std::vector<std::string> types;
    m_onDialog = [&](QDialog& dialog) {
        if (auto* sheet = dynamic_cast<SemiconductorInfoDialog*>(&dialog))
            types.push_back(sheet->itemText(IDC_SEMI_TYPE));
    };
    auto page = std::make_unique<PartsMasterDialog>(*m_shell);
    page->create();
    m_shell->ShowPage(page.get());
    Settle();
    // The command works on the selected row, so a row has to be chosen first; the code in row 0
    // leads to TDA1234.
    page->List().SetSelectedRow(0);
    fw::dispatchCommand(page.get(), fw::Command{CM_SEMICONDUCTOR_DETAILS, 0, nullptr, 0});
    EXPECT_EQ(types, Rows{"TDA1234"});
    EXPECT_EQ(plat::beepCount(), 0);
    page.reset();
}

} // namespace
