// The parts-by-criteria rules: the match rules, the cells and the part number a row orders, the
// two scopes and their selection, the search and its row map, and the row commands' enabling.
#include "parts1_fixture.h"

#include "fw/combobox.h"
#include "fw/command.h"
#include "fw/controls.h"
#include "fw/msgbox.h"
#include "fw/printer.h"
#include "fw/winattr.h"
#include "notes/notetree.h"
#include "pages/parts/parts1.h"
#include "pages/parts/prncell.h"
#include "pages/parts/prts1dlg.h"
#include "plat/beep.h"
#include "ui/abcedit.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfDocument>
#include <QPrinter>

#include <cctype>
#include <string>
#include <vector>

namespace parts1_test {
namespace {

using parts1::Criterion;
using parts1::RowCommand;
using parts1::Scope;
using parts1::TPartsCriteria;
using Rows = std::vector<std::string>;

// With prefixOnly the text must begin the field, so R1 finds R10 but not CR1; otherwise it may
// stand anywhere, as Cap does inside ESCAPE. An empty text matches even an empty field. The bytes
// C4 and E4 are the two cases of one letter in CP-1252, yet they do not match because folding
// stops at ASCII.
TEST(PartsMatch, PrefixOrAnywhereIgnoringAsciiCase) {
    struct Case {
        const char* field;
        const char* text;
        bool prefixOnly;
        bool match;
    } cases[] = {
        {"R1", "R1", true, true},
        {"R10", "R1", true, true},
        {"R100", "r1", true, true},
        {"CR1", "R1", true, false},
        {"Capacitor", "cap", false, true},
        {"Electrolytic CAP", "cap", false, true},
        {"ESCAPE", "Cap", false, true},
        {"Capacitor", "tor", true, false},
        {"Resistor", "cap", false, false},
        {"IC", "ICBOARD", false, false},
        {"", "R", true, false},
        {"", "", true, true},
        {"R1", "", false, true},
        {"\xC4RGER", "\xE4", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parts1::Matches(c.field, c.text, c.prefixOnly), c.match)
            << c.field << " / " << c.text << (c.prefixOnly ? " prefix" : " anywhere");
}

// In these cases a three-character board that starts with a digit gives an empty cell, with 000 as
// the exception. 12 is too short for that, 0123 too long, and A01 starts with a letter, so they
// are shown unchanged.
TEST(PartsCells, BoardListCodeAndTheNumberOrdered) {
    struct Board {
        const char* board;
        const char* shown;
    } boards[] = {{"000", "000"}, {"012", ""},    {"12", "12"},     {"100", ""},
                  {"1AB", ""},    {"A01", "A01"}, {"0123", "0123"}, {"", ""}};
    for (const Board& b : boards)
        EXPECT_EQ(parts1::BoardCell(b.board), b.shown) << b.board;

    // The list code is the eighth and ninth character of the list key: SM00001AB gives AB, and a
    // tenth character is dropped. A key of seven characters or fewer leaves the brackets empty.
    EXPECT_EQ(parts1::ListCodeCell("1-111-001-11", "SM00001AB"), "1-111-001-11 [AB]");
    EXPECT_EQ(parts1::ListCodeCell("1-111-001-11", "SM00001ABC"), "1-111-001-11 [AB]");
    EXPECT_EQ(parts1::ListCodeCell("1-111-001-11", "SM00001"), "1-111-001-11 []");
    EXPECT_EQ(parts1::ListCodeCell("X", "SM0"), "X []");

    // Ordering reverses the list cell: the bracketed code and the blank before it go. The result
    // is also cut to 15 characters, as the 19-digit number shows, and an empty cell stays empty.
    EXPECT_EQ(parts1::OrderedPartNumber("1-111-001-11 [AB]"), "1-111-001-11");
    EXPECT_EQ(parts1::OrderedPartNumber("8-759-100-11"), "8-759-100-11");
    EXPECT_EQ(parts1::OrderedPartNumber("1234567890123456789"), "123456789012345");
    EXPECT_EQ(parts1::OrderedPartNumber(""), "");
}

class PartsCriteria : public PartsTest {
protected:
    // The base SetUp may have skipped the test and left m_shell null; Database() would then
    // dereference it, hence the check before the rules are made.
    void SetUp() override {
        PartsTest::SetUp();
        if (IsSkipped())
            return;
        m_rules = std::make_unique<TPartsCriteria>(Database());
        m_rules->SelectProduct(MANUAL, MODEL);
    }
    void TearDown() override {
        // The rules were built on the shell's database, so they go before the base class destroys
        // the shell.
        m_rules.reset();
        PartsTest::TearDown();
    }
    // Reads the rows through the current search result, so row 0 is the first hit and not the
    // first record of the list.
    Rows Column(int column) {
        Rows out;
        for (int row = 0; row < m_rules->RowCount(); ++row)
            out.push_back(m_rules->Cell(row, column));
        return out;
    }
    Rows Row(int row) {
        Rows out;
        for (int column = 0; column < parts1::COLUMNS; ++column)
            out.push_back(m_rules->Cell(row, column));
        return out;
    }

    std::unique_ptr<TPartsCriteria> m_rules;
};

TEST_F(PartsCriteria, TheCriteriaNarrowTheFullList) {
    // The five parts of SM00001 plus 40 fillers make 45; the parts of SM00002 and SM0000X must not
    // be counted.
    ASSERT_EQ(m_rules->ScopeCount(Scope::Full), 5u + FILLERS);
    m_rules->SetScope(Scope::Full);

    // A reference is matched from its start: CR1 contains R1 but is not among the hits.
    ASSERT_TRUE(m_rules->Search(Criterion::Reference, "R1"));
    EXPECT_EQ(Column(1), (Rows{"R1", "R10", "R100"}));
    EXPECT_TRUE(m_rules->Map().Mapped());

    // A description is matched anywhere, so the word at the end of Electrolytic CAP counts too.
    ASSERT_TRUE(m_rules->Search(Criterion::Description, "cap"));
    EXPECT_EQ(Column(2), (Rows{"Capacitor 10uF", "Electrolytic CAP"}));

    ASSERT_TRUE(m_rules->Search(Criterion::PartNumber, "8-7"));
    EXPECT_EQ(Column(0), (Rows{"8-719-001-11 [AB]", "8-759-001-11 [CD]"}));

    // No hits is still a successful search; false is what a map that cannot grow returns.
    ASSERT_TRUE(m_rules->Search(Criterion::Reference, "Q"));
    EXPECT_EQ(m_rules->RowCount(), 0);

    // An empty text shows the whole list, row for row.
    ASSERT_TRUE(m_rules->Search(Criterion::Reference, ""));
    // Without a filter the rows correspond directly to the list, so no row map is in use.
    EXPECT_FALSE(m_rules->Map().Mapped());
    EXPECT_EQ(m_rules->RowCount(), 5 + FILLERS);

    // The full list has no classification.
    ASSERT_TRUE(m_rules->Search(Criterion::Classification, "K01"));
    EXPECT_EQ(m_rules->RowCount(), 0);
}

TEST_F(PartsCriteria, SearchesAsTheUserTypesOnFollowTheProductAndScope) {
    m_rules->SetScope(Scope::Full);
    ASSERT_TRUE(m_rules->Search(Criterion::Description, "cap"));
    EXPECT_EQ(m_rules->RowCount(), 2);
    ASSERT_TRUE(m_rules->Search(Criterion::Description, "capa"));
    EXPECT_EQ(Column(2), (Rows{"Capacitor 10uF"}));
    // The text no longer extends the previous one. Going from one row to 40 proves that the search
    // covers the whole scope again and not just the rows that were left.
    ASSERT_TRUE(m_rules->Search(Criterion::Description, "COIL"));
    EXPECT_EQ(m_rules->RowCount(), FILLERS);
    // Another criterion, another scope, another product: each searches its own texts.
    ASSERT_TRUE(m_rules->Search(Criterion::PartNumber, "8-759"));
    EXPECT_EQ(Column(1), (Rows{"IC1"}));
    m_rules->SetScope(Scope::KeyComponents);
    ASSERT_TRUE(m_rules->Search(Criterion::Description, "unit"));
    EXPECT_EQ(m_rules->RowCount(), 2);
    m_rules->SetScope(Scope::Full);
    // The product changes while the full list is in scope, and the same text must now find the
    // other set's capacitor and none of the earlier product's rows.
    m_rules->SelectProduct("SM00002A1", MODEL);
    ASSERT_TRUE(m_rules->Search(Criterion::Description, "cap"));
    EXPECT_EQ(Column(2), (Rows{"Capacitor of another set"}));
    // Here the product is selected before the scope, the reverse of the step above; the rows must
    // be those of the new model in either order.
    m_rules->SelectProduct(MANUAL, "KT-2112S");
    m_rules->SetScope(Scope::KeyComponents);
    ASSERT_TRUE(m_rules->Search(Criterion::Description, "u"));
    EXPECT_EQ(Column(2), (Rows{"Tuner of the S"}));
}

TEST_F(PartsCriteria, ATextLongerThanItsFieldFindsNothingBeyondIt) {
    // "IC" is followed in the record by the board "ICBOARDX".
    m_rules->SetScope(Scope::Full);
    // If the comparison ran past the end of the description, it could take in the board field that
    // follows it.
    ASSERT_TRUE(m_rules->Search(Criterion::Description, "ICBOARD"));
    EXPECT_EQ(m_rules->RowCount(), 0);
    // A text of 300 characters is longer than any field on the disc and must end in an empty
    // result, not in an error.
    ASSERT_TRUE(m_rules->Search(Criterion::Description, std::string(300, 'x')));
    EXPECT_EQ(m_rules->RowCount(), 0);
}

TEST_F(PartsCriteria, CellsOfBothScopes) {
    m_rules->SetScope(Scope::Full);
    ASSERT_TRUE(m_rules->Search(Criterion::Reference, "R1"));
    // The last two cells come from the flag byte: bulletins give *0 and the PM mark gives *1. R1
    // has both, while R10 below has bulletins alone and also loses its board 012. The category
    // code CAP is replaced by its description.
    EXPECT_EQ(Row(0),
              (Rows{"1-111-001-11 [AB]", "R1", "Capacitor 10uF", "Capacitor", "000", "*0", "*1"}));
    EXPECT_EQ(Row(1),
              (Rows{"1-111-010-11 [AB]", "R10", "Electrolytic CAP", "Capacitor", "", "*0", ""}));
    // A category without description shows an empty cell.
    EXPECT_EQ(Row(2), (Rows{"1-111-100-11 [AB]", "R100", "Resistor 1K", "", "12", "", ""}));
    // The cell reads 1-111-001-11 [AB], but the number to order must come without the list code.
    EXPECT_EQ(m_rules->OrderNumber(0), "1-111-001-11");
    EXPECT_EQ(m_rules->PartNumber(0), "1-111-001-11");

    m_rules->SetScope(Scope::KeyComponents);
    ASSERT_TRUE(m_rules->Search(Criterion::Description, ""));
    // Key components have no list code in the first cell, and the second holds the
    // classification's description where the full list has the reference. The flag byte is 2 here,
    // so the bulletin cell stays empty.
    EXPECT_EQ(Row(0), (Rows{"8-759-100-11", "Tuner", "Tuner unit", "Integrated circuit", "MAIN", "",
                            "*1"}));
    // A classification without description shows an empty cell.
    EXPECT_EQ(Row(1)[1], "");
    // Row 1 is the part with the unknown class K99; it can be ordered although its classification
    // cell is empty.
    EXPECT_EQ(m_rules->OrderNumber(1), "8-759-101-11");
    EXPECT_EQ(m_rules->SemiconductorCode(1), "CXA2");
}

TEST_F(PartsCriteria, KeyComponentsAreExactlyTheModels) {
    // KT-2112 must not take the parts of KT2112S and KT2112B.
    EXPECT_EQ(m_rules->ScopeCount(Scope::KeyComponents), 2u);
    m_rules->SetScope(Scope::KeyComponents);
    ASSERT_TRUE(m_rules->Search(Criterion::Description, ""));
    EXPECT_EQ(Column(2), (Rows{"Tuner unit", "Power unit"}));
    ASSERT_TRUE(m_rules->Search(Criterion::Classification, "K01"));
    EXPECT_EQ(Column(0), (Rows{"8-759-100-11"}));
    // Key components have no reference to search, just as the full list has no classification;
    // both give an empty result and not a failure.
    ASSERT_TRUE(m_rules->Search(Criterion::Reference, "R"));
    EXPECT_EQ(m_rules->RowCount(), 0);

    m_rules->SelectProduct(MANUAL, "KT-2112S");
    EXPECT_EQ(m_rules->ScopeCount(Scope::KeyComponents), 1u);
    // KT-211 is merely the start of the stored model KT2112, so a look-up by prefix would wrongly
    // find parts here.
    m_rules->SelectProduct(MANUAL, "KT-211");
    EXPECT_EQ(m_rules->ScopeCount(Scope::KeyComponents), 0u);
}

TEST_F(PartsCriteria, AShortManualReferenceSelectsNoFullList) {
    // SM0000 is the telling case: its six characters begin the keys of SM00001, SM00002 and
    // SM0000X, so a prefix search would mix three products.
    for (const char* reference : {"", "SM0000", "S"}) {
        m_rules->SelectProduct(reference, MODEL);
        EXPECT_EQ(m_rules->ScopeCount(Scope::Full), 0u) << '"' << reference << '"';
        m_rules->SetScope(Scope::Full);
        // The search itself succeeds on the empty scope; it just has no rows to show.
        ASSERT_TRUE(m_rules->Search(Criterion::Reference, ""));
        EXPECT_EQ(m_rules->RowCount(), 0);
    }
    // Seven characters name the list.
    m_rules->SelectProduct("SM00002", MODEL);
    EXPECT_EQ(m_rules->ScopeCount(Scope::Full), 1u);
}

TEST_F(PartsCriteria, AMapThatCannotGrowShowsNoRowsAndSaysSo) {
    // The second argument limits the row map to two entries, so that a third hit makes it fail.
    TPartsCriteria small(Database(), 2);
    small.SelectProduct(MANUAL, MODEL);
    small.SetScope(Scope::Full);
    // R10 hits R10 and R100, which fills the map exactly and must still succeed.
    EXPECT_TRUE(small.Search(Criterion::Reference, "R10"));
    EXPECT_EQ(small.RowCount(), 2);
    // Three hits: neither the two that fitted nor the unfiltered list is the result.
    EXPECT_FALSE(small.Search(Criterion::Reference, "R1"));
    // The failed search also has to clear the two rows of the search before it, or the page would
    // show them as the answer to the new text.
    EXPECT_EQ(small.RowCount(), 0);
    EXPECT_FALSE(small.Map().Mapped());
    // An empty text needs no map.
    EXPECT_TRUE(small.Search(Criterion::Reference, ""));
    EXPECT_EQ(small.RowCount(), 5 + FILLERS);
}

TEST_F(PartsCriteria, RowCommandsFollowTheHighlightedRow) {
    m_rules->SetScope(Scope::Full);
    ASSERT_TRUE(m_rules->Search(Criterion::Reference, "Q"));
    // No row: nothing to order, nothing to read.
    for (RowCommand c : {RowCommand::Order, RowCommand::SemiconductorDetails,
                         RowCommand::ViewBulletin, RowCommand::Models, RowCommand::Annotate})
        EXPECT_FALSE(m_rules->Enabled(c, -1));
    // Row 0 does not exist in an empty result; the order number is then empty.
    EXPECT_EQ(m_rules->OrderNumber(0), "");

    ASSERT_TRUE(m_rules->Search(Criterion::Reference, "R1"));
    struct Case {
        RowCommand command;
        bool row0, row1; // R1 (bulletins, PM), R10 (bulletins)
    } cases[] = {
        {RowCommand::Order, true, true},        {RowCommand::SemiconductorDetails, false, false},
        {RowCommand::ViewBulletin, true, true}, {RowCommand::Models, false, false},
        {RowCommand::Annotate, true, false},
    };
    for (const Case& c : cases) {
        // Bulletins enable ViewBulletin and the PM mark enables Annotate, so R10 with flag byte 1
        // loses the latter. Neither row has a semiconductor code.
        EXPECT_EQ(m_rules->Enabled(c.command, 0), c.row0) << int(c.command);
        EXPECT_EQ(m_rules->Enabled(c.command, 1), c.row1) << int(c.command);
        // The search gives rows 0 to 2, so row 3 is the first one past the end.
        EXPECT_FALSE(m_rules->Enabled(c.command, 3)) << int(c.command);
    }
    // IC1 carries the code CXA1, and that alone makes its details available.
    ASSERT_TRUE(m_rules->Search(Criterion::Reference, "IC"));
    EXPECT_TRUE(m_rules->Enabled(RowCommand::SemiconductorDetails, 0));

    // Associated models: key components only.
    m_rules->SetScope(Scope::KeyComponents);
    ASSERT_TRUE(m_rules->Search(Criterion::Description, ""));
    EXPECT_TRUE(m_rules->Enabled(RowCommand::Models, 0));
    EXPECT_TRUE(m_rules->Enabled(RowCommand::SemiconductorDetails, 0));
}

TEST_F(PartsCriteria, ClassificationsInTableOrder) {
    // The order is that of table 10, not alphabetical: Tuner comes before Power supply. The combo
    // box on the page sorts the same entries the other way round.
    auto classes = parts1::Classifications(Database(), 0);
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0].description, "Tuner");
    EXPECT_EQ(classes[0].code, "K01");
    EXPECT_EQ(classes[1].description, "Power supply");
    EXPECT_EQ(classes[1].code, "K02");
}

TEST(PartsPrintout, PagesHoldWhatFitsWithoutABlankPage) {
    // The page count rounds up, so 40 rows at 20 need two pages and 41 need three. No rows still
    // give one page with its headings, and a capacity of zero or less counts as one row, which
    // makes five pages of five rows.
    struct Case {
        int rows, rowsPerPage, pages;
    } cases[] = {{0, 20, 1},  {1, 20, 1},  {20, 20, 1}, {21, 20, 2},
                 {40, 20, 2}, {41, 20, 3}, {5, 0, 5},   {5, -3, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(PrnCellLOut::PageCount(c.rows, c.rowsPerPage), c.pages)
            << c.rows << " rows at " << c.rowsPerPage;
    // The capacity rounds down: 1049 divided by 50 leaves 49 over, not enough for another row.
    EXPECT_EQ(PrnCellLOut::RowsPerPage(1000, 50), 20);
    EXPECT_EQ(PrnCellLOut::RowsPerPage(1049, 50), 20);
    // No row fits (or the margins take the page): still one row a page.
    EXPECT_EQ(PrnCellLOut::RowsPerPage(30, 50), 1);
    EXPECT_EQ(PrnCellLOut::RowsPerPage(-200, 50), 1);
    // A line height of zero must not reach the division; the result is the minimum of one row.
    EXPECT_EQ(PrnCellLOut::RowsPerPage(1000, 0), 1);
}

// The text of each page of a PDF file without its white space, which the text extraction
// breaks up at glyph gaps of its own choosing.
std::vector<std::string> PdfText(const std::string& path) {
    std::vector<std::string> pages;
    QPdfDocument pdf;
    // A file that does not load gives no pages, so the callers check the number of pages before
    // they index the result.
    if (pdf.load(QString::fromStdString(path)) != QPdfDocument::Error::None)
        return pages;
    for (int page = 0; page < pdf.pageCount(); ++page) {
        std::string text;
        for (char c : pdf.getAllText(page).text().toStdString())
            if (!std::isspace(static_cast<unsigned char>(c)))
                text += c;
        pages.push_back(text);
    }
    return pages;
}

// The page on a fake shell, with the product KT-2112 and its service manual current.
class PartsPage : public PartsTest {
protected:
    void SetUp() override {
        PartsTest::SetUp();
        if (IsSkipped())
            return;
        // The responders are installed before the page exists, so a box or dialog raised while it
        // is created or activated cannot wait for a user.
        fw::setMessageBoxResponder([this](const fw::MessageBoxRequest& r) {
            m_messages.push_back(r.text);
            return int(fw::IDOK);
        });
        fw::setModalResponder([this](QDialog& dialog) -> std::optional<int> {
            // Dialogs of the toolkit are noted by template id so that a test can tell which one a
            // command opened; other dialogs are cancelled without a note.
            if (auto* own = dynamic_cast<fw::TDialog*>(&dialog))
                m_dialogs.push_back(own->templateId());
            return fw::IDCANCEL;
        });
        notes::ResetKeys();
        m_page = std::make_unique<Parts1Dialog>(*m_shell);
        m_page->create();
        m_page->resize(800, 500);
        m_page->show();
        // Activation needs a current product, so the page is shown to the shell last.
        Show(MANUAL, MODEL);
    }
    void TearDown() override {
        // The page refers to the shell, which the base class destroys next.
        m_page.reset();
        PartsTest::TearDown();
    }
    void Show(const char* manual, const char* model) {
        // The model and its documents are set before ShowPage because activation chooses the scope
        // from them: an empty manual leaves the key components alone.
        m_shell->Product().MakeCurrent(0, model);
        m_shell->Product().SetDocuments(manual, "");
        m_shell->ShowPage(m_page.get());
    }
    // Types text into a search field and reports the search, as the field does after a pause.
    void Type(int edit, const std::string& text) {
        fw::setWindowText(m_page->control(edit), text);
        fw::sendNotify(m_page->control(edit), ui::TABCEdit::kSearchNow);
    }
    void Click(int radio) {
        auto* button = qobject_cast<QAbstractButton*>(m_page->control(radio));
        ASSERT_NE(button, nullptr);
        // A real click is used, not a change of the check mark, so that the page's own handling of
        // the button runs.
        button->click();
    }
    bool Checked(int id) { return fw::buttonCheck(m_page->control(id)) != 0; }
    bool Enabled(int id) { return m_page->control(id)->isEnabled(); }
    bool CommandEnabled(int command) {
        // Asks the page through the same routing that enables menu entries; a command the page
        // does not handle comes back disabled.
        fw::TCommandEnabler ce(command);
        fw::routeCommandEnable(m_page.get(), ce);
        return ce.isEnabled();
    }
    Rows Column(int column) {
        Rows out;
        // The cell text goes through a fixed buffer of 256 bytes, more than any cell of the test
        // data needs.
        char cell[256];
        for (int row = 0; row < m_page->List().GetRowCount(); ++row) {
            m_page->List().GetCellText(row, column, cell, sizeof cell);
            out.push_back(cell);
        }
        return out;
    }

    std::unique_ptr<Parts1Dialog> m_page;
    std::vector<std::string> m_messages;
    std::vector<unsigned> m_dialogs;
};

TEST_F(PartsPage, ActivateEntersTheFullListAndSwitchingScopeRunsItsOwnCriterion) {
    EXPECT_TRUE(Checked(IDC_FULL_LIST));
    EXPECT_TRUE(Checked(IDC_BY_REFERENCE));
    EXPECT_FALSE(Enabled(IDC_BY_CLASSIFICATION));
    EXPECT_FALSE(Enabled(IDC_CLASSIFICATION));
    EXPECT_EQ(m_page->List().GetRowCount(), 5 + FILLERS);
    EXPECT_EQ(m_page->List().GetSelectedRow(), 0);
    // The key is the bare part number: 1-111-001-11 has 12 characters, so the cut removes the
    // blank and the list code.
    EXPECT_EQ(notes::CurrentKey(), Column(0)[0].substr(0, 12));

    Type(IDC_REFERENCE_TEXT, "r1");
    EXPECT_EQ(Column(1), (Rows{"R1", "R10", "R100"}));
    Type(IDC_PART_NUMBER_TEXT, "8-7");
    // Typing in a field also selects its criterion; the search by reference is given up without a
    // click on the radio button.
    EXPECT_TRUE(Checked(IDC_BY_PART_NUMBER));
    EXPECT_EQ(Column(1), (Rows{"CR1", "IC1"}));

    // The key components search by description, with the word field's text (empty: all).
    Click(IDC_KEY_COMPONENTS);
    EXPECT_TRUE(Checked(IDC_BY_DESCRIPTION));
    EXPECT_FALSE(Checked(IDC_BY_PART_NUMBER));
    EXPECT_FALSE(Enabled(IDC_BY_REFERENCE));
    EXPECT_FALSE(Enabled(IDC_REFERENCE_TEXT));
    EXPECT_TRUE(Enabled(IDC_CLASSIFICATION));
    EXPECT_EQ(Column(2), (Rows{"Tuner unit", "Power unit"}));

    // Back on the full list the reference typed before is searched again.
    Click(IDC_FULL_LIST);
    // The part number was the last criterion used on this list, but coming back selects the
    // reference and its text r1.
    EXPECT_TRUE(Checked(IDC_BY_REFERENCE));
    EXPECT_EQ(Column(1), (Rows{"R1", "R10", "R100"}));
    // So is it on the next activation.
    m_shell->ShowPage(m_page.get());
    EXPECT_EQ(Column(1), (Rows{"R1", "R10", "R100"}));
}

TEST_F(PartsPage, TheClassificationComboSearchesTheKeyComponents) {
    auto* combo = m_page->control<fw::TComboBox>(IDC_CLASSIFICATION);
    ASSERT_EQ(combo->count(), 2);
    // The combo sorts its entries; each carries its code.
    EXPECT_EQ(combo->getString(0), "Power supply");
    // Sorting moved Tuner from first to second place, so an entry's position no longer leads to
    // its class; the code has to travel with the entry as item data.
    EXPECT_EQ(Parts1Dialog::UnpackCode(combo->getItemData(1)), "K01");
    Click(IDC_KEY_COMPONENTS);
    // Without a chosen entry nothing happens.
    Click(IDC_BY_CLASSIFICATION);
    // The two rows are those of the whole key-component list, so the click has not started a
    // search with an empty code.
    EXPECT_EQ(m_page->List().GetRowCount(), 2);
    // The index is set first and the change is then dispatched by hand, because the handler reads
    // the code of the entry selected at that moment.
    combo->setSelIndex(1);
    fw::dispatchCommand(m_page.get(),
                        fw::Command{IDC_CLASSIFICATION, fw::CBN_SELCHANGE, nullptr, 0});
    EXPECT_TRUE(Checked(IDC_BY_CLASSIFICATION));
    EXPECT_EQ(Column(0), (Rows{"8-759-100-11"}));
}

TEST_F(PartsPage, AProductWithoutServiceManualHasOnlyItsKeyComponents) {
    Show("", MODEL);
    EXPECT_FALSE(Enabled(IDC_FULL_LIST));
    EXPECT_TRUE(Checked(IDC_KEY_COMPONENTS));
    EXPECT_EQ(Column(0), (Rows{"8-759-100-11", "8-759-101-11"}));
    EXPECT_TRUE(CommandEnabled(CM_ASSOCIATED_MODELS));
    // The responder cancels the dialog and notes its template, so the list of ids proves that
    // exactly one dialog was opened.
    fw::dispatchCommand(m_page.get(), fw::Command{CM_ASSOCIATED_MODELS, 0, nullptr, 0});
    EXPECT_EQ(m_dialogs, (std::vector<unsigned>{IDD_RELATED_MODELS}));

    // Neither list: an empty key-component list, both scopes disabled, nothing to order.
    Show("", "NO-SUCH");
    EXPECT_FALSE(Enabled(IDC_FULL_LIST));
    EXPECT_FALSE(Enabled(IDC_KEY_COMPONENTS));
    EXPECT_TRUE(Checked(IDC_KEY_COMPONENTS));
    EXPECT_EQ(m_page->List().GetRowCount(), 0);
    EXPECT_EQ(notes::CurrentKey(), "");
    EXPECT_FALSE(CommandEnabled(CM_PART_ORDER));
    // The count is compared with its value before the command, so beeps from earlier steps do not
    // matter. An order without a row must beep once.
    const int beeps = plat::beepCount();
    fw::dispatchCommand(m_page.get(), fw::Command{fw::IDOK, 0, nullptr, 0});
    EXPECT_EQ(plat::beepCount(), beeps + 1);
}

TEST_F(PartsPage, RowCommandsAndTheirEnabling) {
    Type(IDC_REFERENCE_TEXT, "R1");
    EXPECT_TRUE(CommandEnabled(CM_PART_ORDER));
    EXPECT_TRUE(CommandEnabled(CM_VIEW_BULLETIN));
    // The text is read from the bulletin list's sheet: the page does not carry out the parts
    // menu's "Read Bulletin/Tip (text)...", nor does the shell.
    EXPECT_FALSE(CommandEnabled(CM_READ_BULLETIN));
    EXPECT_FALSE(fw::hasCommandHandler(m_page.get(), CM_READ_BULLETIN));
    EXPECT_FALSE(CommandEnabled(CM_SEMICONDUCTOR_DETAILS));
    EXPECT_FALSE(CommandEnabled(CM_ASSOCIATED_MODELS));
    EXPECT_TRUE(CommandEnabled(CM_ANNOTATE));
    EXPECT_TRUE(CommandEnabled(CM_PRINT));
    // The row is set first and the notice follows, since the page takes the new row from the list
    // when it is told of the change. Row 1 is R10, whose missing PM mark then disables the
    // annotation.
    m_page->List().SetSelectedRow(1);
    fw::sendNotify(&m_page->List(), ui::TListViewer::SelChange);
    EXPECT_EQ(notes::CurrentKey(), "1-111-010-11");
    EXPECT_FALSE(CommandEnabled(CM_ANNOTATE)); // no PM mark
    // The bulletins of the row's part number.
    const int beeps = plat::beepCount();
    m_dialogs.clear();
    fw::dispatchCommand(m_page.get(), fw::Command{CM_VIEW_BULLETIN, 0, nullptr, 0});
    EXPECT_EQ(m_dialogs, std::vector<unsigned>{IDD_BULLETIN_LIST});
    // An unchanged count shows that the command was carried out and not refused.
    EXPECT_EQ(plat::beepCount(), beeps);
    // A part with a semiconductor code opens its detail sheet.
    Type(IDC_REFERENCE_TEXT, "IC1");
    ASSERT_TRUE(CommandEnabled(CM_SEMICONDUCTOR_DETAILS));
    m_dialogs.clear();
    fw::dispatchCommand(m_page.get(), fw::Command{CM_SEMICONDUCTOR_DETAILS, 0, nullptr, 0});
    EXPECT_EQ(m_dialogs, std::vector<unsigned>{IDD_SEMICONDUCTOR_INFO});
    EXPECT_EQ(plat::beepCount(), beeps);
    fw::dispatchCommand(m_page.get(), fw::Command{fw::IDCANCEL, 0, nullptr, 0});
    EXPECT_EQ(m_shell->goBacks, 1);
}

TEST_F(PartsPage, ThePrintoutHoldsEveryRowOnceOverTwoFullPages) {
    // Just the fillers have references that begin with L, so the list holds exactly 40 rows.
    Type(IDC_REFERENCE_TEXT, "L");
    ASSERT_EQ(m_page->List().GetRowCount(), FILLERS);
    // A page that holds exactly half the rows.
    QPrinter probe(QPrinter::HighResolution);
    // The probe has the format and resolution of the real printout; a line measured at another
    // resolution would give the wrong page height.
    probe.setOutputFormat(QPrinter::PdfFormat);
    probe.setResolution(fw::TPrinter::kPdfResolution);
    PrnCellLOut::Geometry g = PrnCellLOut::Measure(&probe, QSize(1000, 1000));
    // Room for the margins, 20 lines and half a line more: the half absorbs rounding but cannot
    // hold a 21st row. The 40 rows therefore fill two pages exactly, the case in which a blank
    // third page could appear.
    const int height = g.top + g.bottom + (FILLERS / 2) * g.line + g.line / 2;
    const double dpi = fw::TPrinter::kPdfResolution;
    fw::TPrinter& printer = *m_shell->Printer();
    // The page size is given in inches, so the measured dots are divided by the resolution. Zero
    // margins keep the printer from taking away height that the calculation already shared out.
    printer.printer().setPageLayout(
        QPageLayout(QPageSize(QSizeF(2400 / dpi, height / dpi), QPageSize::Inch),
                    QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));

    PrnCellLOut printout("Parts by Criteria - KT-2112", m_page->List());
    const std::string path = m_dir.file("parts.pdf");
    ASSERT_TRUE(printer.printToPdf(printout, path));
    const std::vector<std::string> pages = PdfText(path);
    ASSERT_EQ(pages.size(), 2u);
    for (std::size_t page = 0; page < pages.size(); ++page) {
        const std::string& text = pages[page];
        EXPECT_NE(text.find("PartsbyCriteria-KT-2112"), std::string::npos) << text;
        for (const char* title : {"PartNumber", "Reference", "Description", "Category", "Board"})
            EXPECT_NE(text.find(title), std::string::npos) << title << " on page " << page;
        // The page number is printed between hyphens and counts from one, while the index starts
        // at zero.
        EXPECT_NE(text.find("-" + std::to_string(page + 1) + "-"), std::string::npos) << text;
    }
    const std::string all = pages[0] + pages[1];
    for (int i = 0; i < FILLERS; ++i) {
        char number[24];
        // There is no blank before the bracket because PdfText removes white space from the
        // extracted text.
        std::snprintf(number, sizeof number, "1-200-%03d-11[AB]", i);
        std::size_t at = all.find(number);
        EXPECT_NE(at, std::string::npos) << number;
        // The second search starts one character further on, so a row repeated at the page break
        // is found. If the number was missing altogether, npos plus one wraps to zero and this
        // check finds nothing either.
        EXPECT_EQ(all.find(number, at + 1), std::string::npos) << number << " twice";
    }
}

TEST_F(PartsPage, PrintCommandGoesThroughThePrintDialog) {
    const std::string path = m_dir.file("command.pdf");
    QPrinter& printer = m_shell->Printer()->printer();
    // The format and file name are set on the shell's printer beforehand, so accepting the dialog
    // writes a PDF and needs no real printer.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path));
    // Replaces the fixture's responder, which would cancel the print dialog; the base TearDown
    // removes this one too.
    fw::setModalResponder([](QDialog&) -> std::optional<int> { return QDialog::Accepted; });
    fw::dispatchCommand(m_page.get(), fw::Command{CM_PRINT, 0, nullptr, 0});
    const std::vector<std::string> pages = PdfText(path);
    // The full list of 45 rows is expected to fit on one page of the printer's default layout.
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("PartsbyCriteria-KT-2112"), std::string::npos) << pages[0];
    EXPECT_NE(pages[0].find("Capacitor10uF"), std::string::npos) << pages[0];
}

} // namespace
} // namespace parts1_test
