// The spare parts master: the search values, the cells and the number a row orders, and the page
// through its controls on a fake shell over a small parts master built in the test:
//   parts "12" (index "36" part number, "37" category, "38" description):
//     AB-100 POWER CORD (ACC, bulletins)   AB-100 » AB-101 (its replacement record)
//     AB-101 POWER CORD 2M (ACC)           C-200  MAIN POWER CORD (ACC)
//     IC-500 IC TDA1234 (SEM, semiconductor TDA1234)
//     P-12 FUSE 2A (FUS)   P-120 FUSE 3A (FUS)   Z-999 KNOB (XYZ: a category without description)
//     a part number of 35 characters (XYZ)
//   categories "13": ACC Accessories, FUS Fuses, SEM Active semiconductors (codes and
//     descriptions sort differently), XYZ (no description)
#include "fake_shell.h"

#include "data/engine_fixture.h"
#include "engine/builder.h"
#include "fw/command.h"
#include "fw/controls.h"
#include "fw/dialog.h"
#include "fw/msgbox.h"
#include "notes/notetree.h"
#include "pages/parts/partsmaster.h"
#include "pages/parts/prtmsdlg.h"
#include "plat/beep.h"
#include "plat/paths.h"
#include "support/qtapp.h"
#include "support/tempdir.h"
#include "ui/abcedit.h"
#include "ui/btnctl.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::string>;

// ---- the search values ----

TEST(PartsMasterValues, DescriptionValues) {
    // A '$' stands before and after each word. Without a box checked, a '*' before the last '$'
    // leaves the end open. Exact drops that '*', and wide puts a '*' in place of the first '$'.
    struct Case {
        const char* text;
        bool exact, wide;
        const char* value;
        bool exactMode;
    } cases[] = {
        {"power cord", false, false, "$POWER$CORD*$", false},
        {"power cord", true, false, "$POWER$CORD$", true},
        {"power cord", false, true, "*POWER$CORD*$", false},
        {"a.b-c,d/e f", true, false, "$A$B$C$D$E$F$", true},
        {"Fuse 2A", false, false, "$FUSE$2A*$", false},
        {"fuse*2a", true, false, "$FUSE*2A$", false}, // a typed '*' makes it a wildcard search
        {"", false, false, "", false},
        {"", true, true, "", false},
    };
    // q.exact is not just the box handed in: "fuse*2a" and the empty text are both passed with
    // exact set and must come back with it cleared.
    for (const Case& c : cases) {
        partsmaster::DescriptionQuery q = partsmaster::DescriptionValue(c.text, c.exact, c.wide);
        EXPECT_EQ(q.value, c.value) << c.text << " " << c.exact << c.wide;
        EXPECT_EQ(q.exact, c.exactMode) << c.text << " " << c.exact << c.wide;
    }
    // Only the first 62 characters are searched.
    std::string longText(70, 'x');
    EXPECT_EQ(partsmaster::DescriptionValue(longText, true, false).value,
              "$" + std::string(62, 'X') + "$");
}

// Hyphens, blanks and slashes are dropped here, not turned into word breaks as in a description,
// so "ab-1 2/3*" gives "$AB123*$". The '*' stays where it was typed. Of 260 characters 252 are
// kept, 254 with both '$'.
TEST(PartsMasterValues, PartNumberAndCategoryValues) {
    EXPECT_EQ(partsmaster::WildcardValue("12*"), "$12*$");
    EXPECT_EQ(partsmaster::WildcardValue("ab-1 2/3*"), "$AB123*$");
    EXPECT_EQ(partsmaster::WildcardValue(std::string(260, 'a')), "$" + std::string(252, 'A') + "$");
    EXPECT_EQ(partsmaster::CategoryValue("acc"), "$ACC$");
    EXPECT_EQ(partsmaster::CategoryValue("A-C /C"), "$ACC$");
}

// ---- the page on a small master ----

using Bytes = std::vector<std::uint8_t>;

// One record of table "12". number is what the row is found under and ordered what it orders; the
// two differ just for the replacement record.
struct Part {
    const char* number;
    const char* ordered;
    const char* description;
    const char* category;
    const char* semiconductor;
    bool replacement, bulletins;
};

// A number longer than the 31 characters of the order fields.
const char* const LONG_NUMBER = "ZL-1234567890-1234567890-1234567890";

// Tests address rows by their position here, such as 4 for IC-500 and 8 for the long number, so a
// part added in between shifts their row numbers, and ALL_PARTS must change with it.
const Part PARTS[] = {
    {"AB-100", "AB-100", "POWER CORD", "ACC", "", false, true},
    {"AB-100", "AB-101", "POWER CORD 2M", "ACC", "", true, true},
    {"AB-101", "AB-101", "POWER CORD 2M", "ACC", "", false, false},
    {"C-200", "C-200", "MAIN POWER CORD", "ACC", "", false, false},
    {"IC-500", "IC-500", "IC TDA1234", "SEM", "TDA1234", false, false},
    {"P-12", "P-12", "FUSE 2A", "FUS", "", false, false},
    {"P-120", "P-120", "FUSE 3A", "FUS", "", false, false},
    {"Z-999", "Z-999", "KNOB", "XYZ", "", false, false},
    {LONG_NUMBER, LONG_NUMBER, "LONG NUMBER", "XYZ", "", false, false},
};
// Octal 273 is the Latin-1 byte of ». An octal escape ends after three digits; a hexadecimal one
// would swallow the "AB" that follows.
const Rows ALL_PARTS = {"AB-100", "AB-100 \273AB-101", "AB-101", "C-200", "IC-500", "P-12", "P-120",
                        "Z-999",  LONG_NUMBER};

// Builds an index term in the form the search values have. With words set, each separator becomes
// '$': "POWER CORD" gives "$POWER$CORD$". Without it, blanks, hyphens and slashes vanish and dots
// and commas stay: "AB-100" gives "$AB100$".
std::string wrapped(std::string_view text, bool words) {
    std::string t = "$";
    for (char c : text) {
        if (c == ' ' || c == '-' || c == '/' || (words && (c == '.' || c == ',')))
            t += words ? "$" : "";
        else
            t += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return t + "$";
}

// Without parts the tables and indexes are still defined, so the page finds its usual structure
// with no records in it. ASSERT_TRUE needs a void function, so a failed write is reported here and
// not returned.
void buildDisc(const std::string& dir, bool withParts) {
    kordata::DiscInfo info;
    info.disk = "0";
    kordata::DiscBuilder b(info);
    b.defineTable("12", 111, 256, 1);
    b.defineIndex("36", "12");
    b.defineIndex("37", "12");
    b.defineIndex("38", "12");
    b.defineTable("13", 112, 128, 0);
    if (withParts) {
        for (const Part& p : PARTS) {
            // Bit 0 marks a replacement and bit 1 bulletins, so the record AB-100 » AB-101, which
            // has both, gets 3.
            std::uint8_t flags =
                static_cast<std::uint8_t>((p.replacement ? 1 : 0) | (p.bulletins ? 2 : 0));
            // Tab-separated fields counted from 0: number, ordered number, description, a blank,
            // "1.00", category, semiconductor and an empty last one. Field 1 is the number the row
            // orders.
            std::string text = std::string(p.number) + "\t" + p.ordered + "\t" + p.description +
                               "\t \t1.00\t" + p.category + "\t" + p.semiconductor + "\t";
            auto r = b.addRecord("12", Bytes{flags}, text);
            b.addIndexTerm("36", wrapped(p.number, false), r);
            b.addIndexTerm("37", wrapped(p.category, false), r);
            // Replacement records stay out of the description index. A search for "power cord"
            // therefore lists AB-100 once, although its replacement record also has a matching
            // description.
            if (!p.replacement)
                b.addIndexTerm("38", wrapped(p.description, true), r);
        }
        for (const char* c : {"ACC\tAccessories\t\t\t\t", "FUS\tFuses\t\t\t\t",
                              "SEM\tActive semiconductors\t\t\t\t", "XYZ\t\t\t\t\t"})
            b.addRecord("13", c);
    }
    std::string error;
    ASSERT_TRUE(b.write(dir, error)) << error;
}

// The first call builds both discs, whichever is asked for, and later tests share them, so no test
// may change them. root is declared first because the other two statics build their paths from it.
const std::string& DiscDir(bool withParts) {
    static testing_support::TempDir root;
    static const std::string full = [] {
        std::string d = root.path() + "/master";
        buildDisc(d, true);
        return d;
    }();
    static const std::string empty = [] {
        std::string d = root.path() + "/empty";
        buildDisc(d, false);
        return d;
    }();
    return withParts ? full : empty;
}

// Delivers posted events without running an event loop, so timers do not fire. Deferred deletions
// have to be named, since outside a loop the plain call leaves them pending. The rounds repeat
// because a delivered event may post another.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Opens the page on a fake shell for each test and drives it through its real controls. Dialogs
// are answered with Cancel and their template ids collected in m_dialogs.
class PartsMaster : public ::testing::Test {
protected:
    void SetUp() override { Open(true); }
    // A skip or a failed assertion leaves only this function, which is enough because SetUp does
    // nothing after it. The environment is set before the shell and the page are made, so that
    // both start with this test's discs and settings directory.
    void Open(bool withParts) {
        testing_support::qtApp();
        if (!plat::fileExists(plat::programDirectory() + "libkordata.so"))
            GTEST_SKIP() << "libkordata.so is not built";
        ASSERT_TRUE(m_dir.ok());
        ::setenv("TECORA_INI_DIR", m_dir.path().c_str(), 1);
        ::setenv("KORDATA_CONFIG", "", 1);
        ::setenv("KORDATA_DISCS", DiscDir(withParts).c_str(), 1);
        // Answers modal dialogs at once, as nobody is there to close them. The function holds
        // this, so TearDown has to remove it before the fixture goes.
        fw::setModalResponder([this](QDialog& dialog) -> std::optional<int> {
            if (auto* own = dynamic_cast<fw::TDialog*>(&dialog))
                m_dialogs.push_back(own->templateId());
            return fw::IDCANCEL;
        });
        plat::resetBeepCount();
        notes::ResetKeys();
        // The page was built on a reference to the shell, so it has to go before the next line
        // replaces that shell. TearDown keeps the same order.
        m_page.reset();
        m_shell = std::make_unique<pages_test::FakeShell>(true);
        m_page = std::make_unique<PartsMasterDialog>(*m_shell);
        m_page->create();
        m_shell->ShowPage(m_page.get());
        Settle();
    }
    void TearDown() override {
        m_page.reset();
        m_shell.reset();
        fw::setModalResponder(nullptr);
    }

    ui::TABCEdit& Edit(int id) { return *m_page->control<ui::TABCEdit>(id); }
    fw::TComboBox& Categories() { return *m_page->control<fw::TComboBox>(IDC_PART_CATEGORY); }
    // Replaces an edit's text as the user does and presses Enter, which searches at once.
    void Type(int id, const std::string& text) {
        ui::TABCEdit& edit = Edit(id);
        edit.selectAll();
        // Typing an empty text sends no keys, so without this Delete the old text would stay in
        // the edit.
        QTest::keyClick(&edit, Qt::Key_Delete);
        QTest::keyClicks(&edit, QString::fromStdString(text));
        QTest::keyClick(&edit, Qt::Key_Return);
        // Enter has already searched; a timer still running from the typing must not search again
        // later in the test.
        edit.StopTimer();
        Settle();
    }
    void Click(int id) {
        QTest::mouseClick(m_page->control<QAbstractButton>(id), Qt::LeftButton);
        Settle();
    }
    // The text must match the entry exactly, the leading blanks of "   (All)" included. A failed
    // assertion leaves only this helper, and the test goes on.
    void ChooseCategory(const std::string& description) {
        int index = Categories().findStringExact(-1, description);
        ASSERT_GE(index, 0) << description;
        Categories().comboBox()->setCurrentIndex(index);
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
    // A negative row means that nothing is highlighted and gives an empty string.
    std::string Highlighted() {
        int row = m_page->List().GetSelectedRow();
        return row < 0 ? std::string() : Cell(row, 0);
    }
    // Asks the page whether it would offer the command, without running it.
    bool Enabled(int command) {
        fw::TCommandEnabler ce(command);
        fw::routeCommandEnable(m_page.get(), ce);
        return ce.isEnabled();
    }
    // Highlights row as the user does, with the keys of the list.
    void Select(int row) {
        // Home makes row 0 the starting point, so row 4 takes four presses of Down whatever was
        // highlighted before.
        QTest::keyClick(&m_page->List(), Qt::Key_Home);
        for (int i = 0; i < row; ++i)
            QTest::keyClick(&m_page->List(), Qt::Key_Down);
        Settle();
        ASSERT_EQ(m_page->List().GetSelectedRow(), row);
    }
    bool Checked(int id) { return m_page->isDlgButtonChecked(id) != 0; }

    testing_support::TempDir m_dir;
    std::unique_ptr<pages_test::FakeShell> m_shell;
    std::unique_ptr<PartsMasterDialog> m_page;
    std::vector<unsigned> m_dialogs;
};

TEST_F(PartsMaster, CellsMarkReplacementsAndEachRowOrdersItsField1) {
    // The cases below address rows by number, so the test stops here if the list is not the
    // expected one.
    ASSERT_EQ(Listed(), ALL_PARTS);
    struct Case {
        int row;
        Rows cells; // the four columns
        const char* ordered;
        bool semiconductor, bulletins;
    } cases[] = {
        {0, {"AB-100", "POWER CORD", "Accessories", "*0"}, "AB-100", false, true},
        {1, {"AB-100 \273AB-101", "POWER CORD 2M", "Accessories", "*0"}, "AB-101", false, true},
        {4, {"IC-500", "IC TDA1234", "Active semiconductors", ""}, "IC-500", true, false},
        {7, {"Z-999", "KNOB", "", ""}, "Z-999", false, false},
        {8, {LONG_NUMBER, "LONG NUMBER", "", ""}, LONG_NUMBER, false, false}, // ordered whole
    };
    for (const Case& c : cases) {
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(Cell(c.row, column), c.cells[static_cast<std::size_t>(column)])
                << c.row << "/" << column;
        Select(c.row);
        auto row = m_page->HighlightedRow();
        ASSERT_TRUE(row) << c.row;
        // The 35 characters of LONG_NUMBER must come back whole here, while the note key checked
        // next is cut to ITEM_KEY_LENGTH.
        EXPECT_EQ(partsmaster::OrderedPartNumber(*row), c.ordered);
        // Notes are kept under the number the row orders.
        EXPECT_EQ(notes::CurrentKey(), std::string(c.ordered).substr(0, ITEM_KEY_LENGTH));
        EXPECT_TRUE(Enabled(CM_PART_ORDER));
        EXPECT_EQ(Enabled(CM_SEMICONDUCTOR_DETAILS), c.semiconductor) << c.row;
        EXPECT_EQ(Enabled(CM_VIEW_BULLETIN), c.bulletins) << c.row;
    }
    // Semiconductor details open the detail sheet; bulletins on a row without their mark beep.
    m_page->List().SetSelectedRow(4);
    fw::dispatchCommand(m_page.get(), fw::Command{CM_SEMICONDUCTOR_DETAILS, 0, nullptr, 0});
    EXPECT_EQ(m_dialogs, std::vector<unsigned>{IDD_SEMICONDUCTOR_INFO});
    // Still no beep after the details command, so the one counted below comes from the bulletin
    // command alone.
    EXPECT_EQ(plat::beepCount(), 0);
    fw::dispatchCommand(m_page.get(), fw::Command{CM_VIEW_BULLETIN, 0, nullptr, 0});
    EXPECT_EQ(plat::beepCount(), 1);
}

TEST_F(PartsMaster, PositioningFollowsTheTypingAndKeepsTheHighlightPastTheLastPart) {
    Type(IDC_MASTER_PART_NUMBER, "p-12");
    EXPECT_EQ(Highlighted(), "P-12");
    Type(IDC_MASTER_PART_NUMBER, "p-121");
    // No part begins with P-121, so the highlight goes to the next number in order, Z-999 after
    // P-120.
    EXPECT_EQ(Highlighted(), "Z-999");
    EXPECT_EQ(notes::CurrentKey(), "Z-999");
    // ZZZ sorts after the last part, so the row set here must stay highlighted.
    m_page->List().SetSelectedRow(2);
    Type(IDC_MASTER_PART_NUMBER, "ZZZ");
    EXPECT_EQ(Highlighted(), "AB-101");

    // The wildcard button is for texts with '*'; its search lists the parts it matches.
    auto& wildcard = *m_page->control<ui::TBmpButton>(IDC_WILDCARD);
    EXPECT_FALSE(wildcard.isEnabled());
    Type(IDC_MASTER_PART_NUMBER, "p-12*");
    ASSERT_TRUE(wildcard.isEnabled());
    Click(IDC_WILDCARD);
    EXPECT_EQ(Listed(), (Rows{"P-12", "P-120"}));
    EXPECT_EQ(Highlighted(), "P-12");
}

TEST_F(PartsMaster, TheWordBoxesExcludeEachOtherAndEachClickSearchesAgain) {
    Type(IDC_MASTER_DESCRIPTION, "power cord");
    // The open end also takes in POWER CORD 2M. MAIN POWER CORD begins with another word and
    // appears only with the wide box.
    EXPECT_EQ(Listed(), (Rows{"AB-100", "AB-101"}));
    Click(IDC_EXACT_WORDS);
    EXPECT_EQ(Listed(), (Rows{"AB-100"}));
    Click(IDC_WIDE_WORDS);
    EXPECT_FALSE(Checked(IDC_EXACT_WORDS));
    EXPECT_EQ(Listed(), (Rows{"AB-100", "AB-101", "C-200"}));
    Click(IDC_EXACT_WORDS); // Exact while Wide is checked: Wide goes, whole words only
    EXPECT_TRUE(Checked(IDC_EXACT_WORDS));
    EXPECT_FALSE(Checked(IDC_WIDE_WORDS));
    EXPECT_EQ(Listed(), (Rows{"AB-100"}));
    Click(IDC_EXACT_WORDS); // both may be unchecked
    EXPECT_FALSE(Checked(IDC_EXACT_WORDS) || Checked(IDC_WIDE_WORDS));
    EXPECT_EQ(Listed(), (Rows{"AB-100", "AB-101"}));

    // An empty description shows the whole master again, positioned on the part number.
    Type(IDC_MASTER_PART_NUMBER, "C-2");
    // The part number typed before is still in its edit and positions the restored list: "C-2"
    // lands on C-200.
    Type(IDC_MASTER_DESCRIPTION, "");
    EXPECT_EQ(Listed(), ALL_PARTS);
    EXPECT_EQ(Highlighted(), "C-200");
    EXPECT_TRUE(m_dialogs.empty());
}

TEST_F(PartsMaster, TheCategoryFilterOffersDescribedCategoriesOnly) {
    Rows offered;
    for (int i = 0; i < Categories().count(); ++i)
        offered.push_back(Categories().getString(i));
    // XYZ is not offered, although two parts carry it; they are reached through the entry for all.
    EXPECT_EQ(offered, (Rows{"   (All)", "Accessories", "Active semiconductors", "Fuses"}));
    ChooseCategory("Fuses");
    EXPECT_EQ(Listed(), (Rows{"P-12", "P-120"}));
    EXPECT_EQ(Highlighted(), "P-12");
    ChooseCategory("   (All)");
    EXPECT_EQ(Listed(), ALL_PARTS);
}

TEST_F(PartsMaster, ASearchThatFindsNothingSaysSoAndKeepsTheList) {
    ChooseCategory("Accessories");
    m_page->List().SetSelectedRow(2);
    Type(IDC_MASTER_DESCRIPTION, "no such words");
    Type(IDC_MASTER_PART_NUMBER, "Q*");
    Click(IDC_WILDCARD);
    // Each failed search reports once. Typing "Q*" with Enter adds no dialog of its own; the
    // second comes from the wildcard button.
    EXPECT_EQ(m_dialogs, (std::vector<unsigned>{IDD_NOT_FOUND, IDD_NOT_FOUND}));
    // The replacement row is listed here because the category index, unlike the description index,
    // includes it.
    EXPECT_EQ(Listed(), (Rows{"AB-100", "AB-100 \273AB-101", "AB-101", "C-200"}));
    EXPECT_EQ(Highlighted(), "AB-101");
    // The category the kept list is filtered by stays shown.
    EXPECT_EQ(Categories().getString(Categories().getSelIndex()), "Accessories");
}

TEST_F(PartsMaster, APendingPartNumberIsShownOnce) {
    Type(IDC_MASTER_DESCRIPTION, "fuse");
    // The number only takes effect when the page is next shown. It then overrides the "fuse"
    // search and brings back the whole list.
    m_page->SetPendingPartNumber("IC-500");
    m_shell->ShowPage(m_page.get());
    EXPECT_EQ(Listed(), ALL_PARTS);
    EXPECT_EQ(Highlighted(), "IC-500");
    EXPECT_EQ(Edit(IDC_MASTER_PART_NUMBER).text8(), "IC-500");
    EXPECT_EQ(notes::CurrentKey(), "IC-500");
    // The pending number has been used up, so showing the page again starts at the first row.
    m_shell->ShowPage(m_page.get());
    EXPECT_EQ(Listed(), ALL_PARTS);
    EXPECT_EQ(Highlighted(), "AB-100");
}

TEST_F(PartsMaster, TypedTextsAreCutToWhatTheSearchesRead) {
    // A longer text would be searched without its end: with Exact a different description.
    Type(IDC_MASTER_DESCRIPTION, std::string(70, 'k'));
    // The cut is made in the edit itself, so the text the user sees is the text that is searched.
    EXPECT_EQ(Edit(IDC_MASTER_DESCRIPTION).text8().size(), partsmaster::DESCRIPTION_TEXT_LIMIT);
    Type(IDC_MASTER_PART_NUMBER, std::string(260, 'p'));
    EXPECT_EQ(Edit(IDC_MASTER_PART_NUMBER).text8().size(), partsmaster::WILDCARD_TEXT_LIMIT);
}

// The same page over a disc whose tables hold no records.
class EmptyPartsMaster : public PartsMaster {
protected:
    void SetUp() override { Open(false); }
};

TEST_F(EmptyPartsMaster, WithoutAHighlightedRowNoRowCommandRuns) {
    ASSERT_EQ(m_page->List().GetRowCount(), 0);
    for (int command : {CM_PART_ORDER, CM_SEMICONDUCTOR_DETAILS, CM_VIEW_BULLETIN, CM_ANNOTATE})
        EXPECT_FALSE(Enabled(command)) << command;
    // With no row to order, the call must report false.
    EXPECT_FALSE(m_page->OrderHighlighted());
    EXPECT_EQ(notes::CurrentKey(), "");
}

} // namespace
