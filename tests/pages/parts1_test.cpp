// The parts-by-criteria rules: the match rules, the cells and the part number a row orders, the
// two scopes and their selection, the search and its row map, and the row commands' enabling.
#include "parts1_fixture.h"

#include "pages/parts/parts1.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace parts1_test {
namespace {

using parts1::Criterion;
using parts1::RowCommand;
using parts1::Scope;
using parts1::TPartsCriteria;
using Rows = std::vector<std::string>;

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

TEST(PartsCells, BoardListCodeAndTheNumberOrdered) {
    struct Board {
        const char* board;
        const char* shown;
    } boards[] = {{"000", "000"}, {"012", ""},    {"12", "12"},     {"100", ""},
                  {"1AB", ""},    {"A01", "A01"}, {"0123", "0123"}, {"", ""}};
    for (const Board& b : boards)
        EXPECT_EQ(parts1::BoardCell(b.board), b.shown) << b.board;

    EXPECT_EQ(parts1::ListCodeCell("1-111-001-11", "SM00001AB"), "1-111-001-11 [AB]");
    EXPECT_EQ(parts1::ListCodeCell("1-111-001-11", "SM00001ABC"), "1-111-001-11 [AB]");
    EXPECT_EQ(parts1::ListCodeCell("1-111-001-11", "SM00001"), "1-111-001-11 []");
    EXPECT_EQ(parts1::ListCodeCell("X", "SM0"), "X []");

    EXPECT_EQ(parts1::OrderedPartNumber("1-111-001-11 [AB]"), "1-111-001-11");
    EXPECT_EQ(parts1::OrderedPartNumber("8-759-100-11"), "8-759-100-11");
    EXPECT_EQ(parts1::OrderedPartNumber("1234567890123456789"), "123456789012345");
    EXPECT_EQ(parts1::OrderedPartNumber(""), "");
}

class PartsCriteria : public PartsTest {
protected:
    void SetUp() override {
        PartsTest::SetUp();
        if (IsSkipped())
            return;
        m_rules = std::make_unique<TPartsCriteria>(Database());
        m_rules->SelectProduct(MANUAL, MODEL);
    }
    void TearDown() override {
        m_rules.reset();
        PartsTest::TearDown();
    }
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
    ASSERT_EQ(m_rules->ScopeCount(Scope::Full), 5u + FILLERS);
    m_rules->SetScope(Scope::Full);

    ASSERT_TRUE(m_rules->Search(Criterion::Reference, "R1"));
    EXPECT_EQ(Column(1), (Rows{"R1", "R10", "R100"}));
    EXPECT_TRUE(m_rules->Map().Mapped());

    ASSERT_TRUE(m_rules->Search(Criterion::Description, "cap"));
    EXPECT_EQ(Column(2), (Rows{"Capacitor 10uF", "Electrolytic CAP"}));

    ASSERT_TRUE(m_rules->Search(Criterion::PartNumber, "8-7"));
    EXPECT_EQ(Column(0), (Rows{"8-719-001-11 [AB]", "8-759-001-11 [CD]"}));

    ASSERT_TRUE(m_rules->Search(Criterion::Reference, "Q"));
    EXPECT_EQ(m_rules->RowCount(), 0);

    // An empty text shows the whole list, row for row.
    ASSERT_TRUE(m_rules->Search(Criterion::Reference, ""));
    EXPECT_FALSE(m_rules->Map().Mapped());
    EXPECT_EQ(m_rules->RowCount(), 5 + FILLERS);

    // The full list has no classification.
    ASSERT_TRUE(m_rules->Search(Criterion::Classification, "K01"));
    EXPECT_EQ(m_rules->RowCount(), 0);
}

TEST_F(PartsCriteria, ATextLongerThanItsFieldFindsNothingBeyondIt) {
    // "IC" is followed in the record by the board "ICBOARDX".
    m_rules->SetScope(Scope::Full);
    ASSERT_TRUE(m_rules->Search(Criterion::Description, "ICBOARD"));
    EXPECT_EQ(m_rules->RowCount(), 0);
    ASSERT_TRUE(m_rules->Search(Criterion::Description, std::string(300, 'x')));
    EXPECT_EQ(m_rules->RowCount(), 0);
}

TEST_F(PartsCriteria, CellsOfBothScopes) {
    m_rules->SetScope(Scope::Full);
    ASSERT_TRUE(m_rules->Search(Criterion::Reference, "R1"));
    EXPECT_EQ(Row(0),
              (Rows{"1-111-001-11 [AB]", "R1", "Capacitor 10uF", "Capacitor", "000", "*0", "*1"}));
    EXPECT_EQ(Row(1),
              (Rows{"1-111-010-11 [AB]", "R10", "Electrolytic CAP", "Capacitor", "", "*0", ""}));
    // A category without description shows an empty cell.
    EXPECT_EQ(Row(2), (Rows{"1-111-100-11 [AB]", "R100", "Resistor 1K", "", "12", "", ""}));
    EXPECT_EQ(m_rules->OrderNumber(0), "1-111-001-11");
    EXPECT_EQ(m_rules->PartNumber(0), "1-111-001-11");

    m_rules->SetScope(Scope::KeyComponents);
    ASSERT_TRUE(m_rules->Search(Criterion::Description, ""));
    EXPECT_EQ(Row(0), (Rows{"8-759-100-11", "Tuner", "Tuner unit", "Integrated circuit", "MAIN", "",
                            "*1"}));
    // A classification without description shows an empty cell.
    EXPECT_EQ(Row(1)[1], "");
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
    ASSERT_TRUE(m_rules->Search(Criterion::Reference, "R"));
    EXPECT_EQ(m_rules->RowCount(), 0);

    m_rules->SelectProduct(MANUAL, "KT-2112S");
    EXPECT_EQ(m_rules->ScopeCount(Scope::KeyComponents), 1u);
    m_rules->SelectProduct(MANUAL, "KT-211");
    EXPECT_EQ(m_rules->ScopeCount(Scope::KeyComponents), 0u);
}

TEST_F(PartsCriteria, AShortManualReferenceSelectsNoFullList) {
    for (const char* reference : {"", "SM0000", "S"}) {
        m_rules->SelectProduct(reference, MODEL);
        EXPECT_EQ(m_rules->ScopeCount(Scope::Full), 0u) << '"' << reference << '"';
        m_rules->SetScope(Scope::Full);
        ASSERT_TRUE(m_rules->Search(Criterion::Reference, ""));
        EXPECT_EQ(m_rules->RowCount(), 0);
    }
    // Seven characters name the list.
    m_rules->SelectProduct("SM00002", MODEL);
    EXPECT_EQ(m_rules->ScopeCount(Scope::Full), 1u);
}

TEST_F(PartsCriteria, AMapThatCannotGrowShowsNoRowsAndSaysSo) {
    TPartsCriteria small(Database(), 2);
    small.SelectProduct(MANUAL, MODEL);
    small.SetScope(Scope::Full);
    EXPECT_TRUE(small.Search(Criterion::Reference, "R10"));
    EXPECT_EQ(small.RowCount(), 2);
    // Three hits: neither the two that fitted nor the unfiltered list is the result.
    EXPECT_FALSE(small.Search(Criterion::Reference, "R1"));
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
    EXPECT_EQ(m_rules->OrderNumber(0), "");

    ASSERT_TRUE(m_rules->Search(Criterion::Reference, "R1"));
    struct Case {
        RowCommand command;
        bool row0, row1; // R1 (bulletins, PM), R10 (bulletins)
    } cases[] = {
        {RowCommand::Order, true, true},        {RowCommand::SemiconductorDetails, false, false},
        {RowCommand::ViewBulletin, true, true}, {RowCommand::ReadBulletin, true, true},
        {RowCommand::Models, false, false},     {RowCommand::Annotate, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_rules->Enabled(c.command, 0), c.row0) << int(c.command);
        EXPECT_EQ(m_rules->Enabled(c.command, 1), c.row1) << int(c.command);
        EXPECT_FALSE(m_rules->Enabled(c.command, 3)) << int(c.command);
    }
    ASSERT_TRUE(m_rules->Search(Criterion::Reference, "IC"));
    EXPECT_TRUE(m_rules->Enabled(RowCommand::SemiconductorDetails, 0));

    // Associated models: key components only.
    m_rules->SetScope(Scope::KeyComponents);
    ASSERT_TRUE(m_rules->Search(Criterion::Description, ""));
    EXPECT_TRUE(m_rules->Enabled(RowCommand::Models, 0));
    EXPECT_TRUE(m_rules->Enabled(RowCommand::SemiconductorDetails, 0));
}

TEST_F(PartsCriteria, ClassificationsInTableOrder) {
    auto classes = parts1::Classifications(Database(), 0);
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0].description, "Tuner");
    EXPECT_EQ(classes[0].code, "K01");
    EXPECT_EQ(classes[1].description, "Power supply");
    EXPECT_EQ(classes[1].code, "K02");
}

} // namespace
} // namespace parts1_test
