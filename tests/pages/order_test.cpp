// The part information dialog: the parts master look-up with prices and replacements, the Yes
// rule, the order record and the line it appends to the shopping list.
#include "order_fixture.h"

#include "fw/command.h"
#include "fw/controls.h"
#include "fw/msgbox.h"
#include "pages/parts/ordering.h"
#include "pages/parts/partinfo.h"
#include "pages/parts/partsorder.h"
#include "plat/qt/cp1252.h"

#include <QLineEdit>

namespace order_test {
namespace {

std::string fixedPrice(const std::string& code) {
    if (code == "A01")
        return "12.50 EUR";
    if (code == "B02")
        return "3.10 EUR";
    return code;
}

bool yesEnabled(PartsOrder& dialog) {
    QWidget* yes = dialog.control(fw::IDOK);
    return yes != nullptr && yes->isEnabled();
}

// Types text into an edit as the user does (the edit sends its change notification).
void type(PartsOrder& dialog, int id, const QString& text) {
    auto* edit = dialog.control<QLineEdit>(id);
    ASSERT_NE(edit, nullptr);
    edit->setText(text);
}

TEST_F(OrderTest, LookUpGivesDescriptionPriceStockAndReplacementRows) {
    struct Case {
        const char* partNumber;
        bool found;
        const char* description;
        const char* price;
        const char* stock;
        std::vector<std::string> replacements;
    };
    const Case cases[] = {
        // Two replacements, each with its own price; the stock one ends in " +"; a code
        // without a price entry shows the code.
        {"1-234-567-11",
         true,
         "FUSE 2A",
         "12.50 EUR",
         "S",
         {"1-234-567-12\tFUSE 2A T\t3.10 EUR", "1-234-567-13\tFUSE 2A TT\tZ99 +"}},
        {"1-234-567-13", true, "FUSE 2A TT", "Z99", "L", {}},
        {"1-234-567-12", true, "FUSE 2A T", "3.10 EUR", "", {}},
        // A replacement that is the table's last record.
        {"9-999-999-99",
         true,
         "LAST PART",
         "12.50 EUR",
         "S",
         {"9-999-999-99A\tLAST PART A\t12.50 EUR +"}},
        // Exact keys only: neither a prefix nor the number written differently.
        {"1-234-567-1", false, "Part is not available", "", "", {}},
        {"1234567 11", false, "Part is not available", "", "", {}},
        {"", false, "Part is not available", "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.partNumber);
        partinfo::PartFacts facts = partinfo::LookUp(Shell().Database(), c.partNumber, fixedPrice);
        EXPECT_EQ(facts.found, c.found);
        EXPECT_EQ(facts.description, c.description);
        EXPECT_EQ(facts.price, c.price);
        EXPECT_EQ(facts.stock, c.stock);
        EXPECT_EQ(facts.replacements, c.replacements);
    }
    // The prices of KORA.INI's [Price] section, the code when the key is missing.
    EXPECT_EQ(partinfo::IniPriceText("B02"), "3.10 EUR");
    EXPECT_EQ(partinfo::IniPriceText("Z99"), "Z99");
}

TEST_F(OrderTest, YesNeedsAPartFoundAndAQuantityAboveZero) {
    struct Case {
        const char* quantity;
        bool orders;
    };
    const Case cases[] = {{"1", true},     {"12", true},  {" 3", true},  {"+2", true},
                          {"5 pcs", true}, {"0", false},  {"-1", false}, {"", false},
                          {"abc", false},  {"x5", false}, {"00", false}};
    partinfo::PartFacts found;
    found.found = true;
    partinfo::PartFacts missing;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quantity);
        EXPECT_EQ(partinfo::QuantityOrders(c.quantity), c.orders);
        EXPECT_EQ(partinfo::CanOrder(found, c.quantity), c.orders);
        EXPECT_FALSE(partinfo::CanOrder(missing, c.quantity));
    }
}

TEST_F(OrderTest, DialogLooksUpOnEveryChangeAndFollowsTheYesRule) {
    std::vector<std::string> seen;
    m_answer = [&](QDialog& d) -> std::optional<int> {
        auto& dialog = dynamic_cast<PartsOrder&>(d);
        EXPECT_EQ(dialog.itemText(IDC_PART_DESCRIPTION), "FUSE 2A");
        EXPECT_EQ(dialog.itemText(IDC_PRICE), "12.50 EUR");
        EXPECT_EQ(dialog.isDlgButtonChecked(IDC_STOCK_ITEM), 1);
        EXPECT_EQ(dialog.itemText(IDC_ORDER_USER), "Anna Berg");
        EXPECT_TRUE(yesEnabled(dialog));
        auto* list = dialog.control<fw::TListBox>(IDC_REPLACEMENTS);
        EXPECT_EQ(list->count(), 2);

        type(dialog, IDC_QUANTITY, "0");
        EXPECT_FALSE(yesEnabled(dialog));
        type(dialog, IDC_QUANTITY, "3");
        EXPECT_TRUE(yesEnabled(dialog));

        type(dialog, IDC_PART_NUMBER, "NO-SUCH-PART");
        EXPECT_EQ(dialog.itemText(IDC_PART_NUMBER), "NO-SUCH-PART");
        EXPECT_EQ(dialog.itemText(IDC_PART_DESCRIPTION), "Part is not available");
        EXPECT_EQ(dialog.itemText(IDC_PRICE), "");
        EXPECT_EQ(dialog.isDlgButtonChecked(IDC_STOCK_ITEM), 0);
        EXPECT_EQ(list->count(), 0);
        EXPECT_FALSE(yesEnabled(dialog));

        // A double click on a replacement makes it the part number and looks it up.
        type(dialog, IDC_PART_NUMBER, "1-234-567-11");
        list->setSelIndex(1);
        fw::dispatchCommand(&dialog, fw::Command{IDC_REPLACEMENTS, fw::LBN_DBLCLK, list, 0});
        EXPECT_EQ(dialog.itemText(IDC_PART_NUMBER), "1-234-567-13");
        EXPECT_EQ(dialog.itemText(IDC_PART_DESCRIPTION), "FUSE 2A TT");
        EXPECT_EQ(dialog.itemText(IDC_PRICE), "Z99");
        EXPECT_EQ(list->count(), 0);
        seen.push_back("answered");
        return int(fw::IDCANCEL);
    };
    PartsOrder dialog(nullptr, Shell().Database(), true, "1-234-567-11", "1", "", "2024/01/02",
                      std::nullopt, ListPath());
    EXPECT_EQ(dialog.Run(), fw::IDCANCEL);
    EXPECT_EQ(seen.size(), 1u);
    // No writes the file nothing, and the record holds the edits all the same.
    EXPECT_FALSE(dialog.Written());
    EXPECT_EQ(ReadFile(ListPath()), "");
    EXPECT_EQ(dialog.Order().partNumber, "1-234-567-13");
    EXPECT_EQ(dialog.Order().quantity, "3");
}

TEST_F(OrderTest, YesAppendsOneCp1252LineWithCrLfAndTheCompactPartNumber) {
    WriteFile(ListPath(), "OLD\t1\tD\t\t2023/12/31\tBo\r\n");
    m_answer = [&](QDialog& d) -> std::optional<int> {
        auto& dialog = dynamic_cast<PartsOrder&>(d);
        // Typed with blanks, a slash and hyphens: the dialog shows it as typed.
        type(dialog, IDC_PART_NUMBER, "1 234/567-11");
        EXPECT_EQ(dialog.itemText(IDC_PART_NUMBER), "1 234/567-11");
        type(dialog, IDC_PART_NUMBER, "1-234-567-11");
        type(dialog, IDC_QUANTITY, "2");
        // A pasted tab would shift the fields; the character outside ASCII is CP-1252.
        type(dialog, IDC_COMMENT, QString::fromUtf8("Größe\tB"));
        EXPECT_TRUE(yesEnabled(dialog));
        return int(fw::IDOK);
    };
    PartsOrder dialog(nullptr, Shell().Database(), true, "", "1", "", "2024/01/02", "Anna Berg",
                      ListPath(), fixedPrice);
    EXPECT_EQ(dialog.Run(), fw::IDOK);
    EXPECT_TRUE(dialog.Written());
    EXPECT_EQ(ReadFile(ListPath()), "OLD\t1\tD\t\t2023/12/31\tBo\r\n"
                                    "123456711\t2\tFUSE 2A\tGr\xF6\xDF"
                                    "e B\t2024/01/02\tAnna Berg\r\n");
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(OrderTest, YesThatCannotBeHonouredWritesNothing) {
    // Yes with the button disabled (an unknown part) is no order, whoever answers.
    m_answer = [](QDialog&) -> std::optional<int> { return int(fw::IDOK); };
    {
        PartsOrder dialog(nullptr, Shell().Database(), true, "NO-SUCH-PART", "1", "", "2024/01/02",
                          "Anna", ListPath(), fixedPrice);
        dialog.Run();
        EXPECT_FALSE(dialog.Written());
    }
    // Editing a line (no append) never writes to the file itself.
    {
        PartsOrder dialog(nullptr, Shell().Database(), false, "1-234-567-11", "4", "c",
                          "2024/01/02", "Anna", ListPath(), fixedPrice);
        EXPECT_EQ(dialog.Run(), fw::IDOK);
        EXPECT_FALSE(dialog.Written());
        EXPECT_EQ(dialog.Order().description, "FUSE 2A");
        EXPECT_EQ(dialog.Order().quantity, "4");
    }
    EXPECT_EQ(ReadFile(ListPath()), "");
    EXPECT_TRUE(m_messages.empty());

    // A list that cannot be written: the file-in-use message, and the dialog closes all the same.
    const std::string unreachable = m_dir.file("no/such/dir/SHOPPING.TXT");
    PartsOrder dialog(nullptr, Shell().Database(), true, "1-234-567-11", "1", "", "2024/01/02",
                      "Anna", unreachable, fixedPrice);
    EXPECT_EQ(dialog.Run(), fw::IDOK);
    EXPECT_FALSE(dialog.Written());
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], "*** The file is in use by someone else - please try later ***");
}

TEST_F(OrderTest, OrderPartAppendsToTheTipsDirectorysListWithQuantityOne) {
    m_answer = [](QDialog& d) -> std::optional<int> {
        auto& dialog = dynamic_cast<PartsOrder&>(d);
        EXPECT_TRUE(dialog.Append());
        EXPECT_EQ(dialog.itemText(IDC_QUANTITY), "1");
        EXPECT_EQ(dialog.itemText(IDC_COMMENT), "");
        return int(fw::IDOK);
    };
    EXPECT_TRUE(OrderPart(Shell(), nullptr, "1-234-567-12"));
    const std::string date = partinfo::OrderDate();
    EXPECT_EQ(ReadFile(ListPath()), "123456712\t1\tFUSE 2A T\t\t" + date + "\tAnna Berg\r\n");
    m_answer = nullptr; // No
    EXPECT_FALSE(OrderPart(Shell(), nullptr, "1-234-567-12"));
    EXPECT_EQ(ReadFile(ListPath()), "123456712\t1\tFUSE 2A T\t\t" + date + "\tAnna Berg\r\n");
}

} // namespace
} // namespace order_test
