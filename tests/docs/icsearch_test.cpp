// The component search: the kinds of a reference, which record OK takes and when OK is enabled,
// the destination's bound, and the dialog run through the modal entry (the enabling of its
// buttons, a refused OK, the page and destination handed back).
#include "manual_fixture.h"

#include "docs/icsearch.h"
#include "fw/edits.h"
#include "fw/msgbox.h"
#include "plat/beep.h"

#include <QAbstractButton>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace docs::icsearch;

constexpr int NONE = -1;

TEST(ComponentRules, DrawingCodesNameTheirKinds) {
    const std::pair<const char*, int> codes[] = {
        {"BLK", BLOCK_DIAGRAM},
        {"mcb", BOARD_LAYOUT},
        {"Cct", CIRCUIT_DIAGRAM},
        {"XYZ", NONE},
        {"BL", NONE},
        {"BLKS", NONE},
        {"", NONE},
    };
    for (auto [code, kind] : codes)
        EXPECT_EQ(KindOf(code), kind) << code;
}

TEST(ComponentRules, OkNeedsOneKindOrACheckedFoundOne) {
    auto kinds = [](int block, int board, int circuit) {
        ComponentKinds k;
        k.records = {block, board, circuit};
        for (int r : k.records)
            k.count += r >= 0 ? 1 : 0;
        return k;
    };
    struct Case {
        ComponentKinds kinds;
        CheckedKinds checked; // block, board, circuit
        bool enabled;
        int record;
    };
    const Case cases[] = {
        {kinds(NONE, NONE, NONE), {false, false, false}, false, NONE},
        {kinds(NONE, NONE, NONE), {true, true, true}, false, NONE},
        {kinds(NONE, 5, NONE), {false, false, false}, true, 5}, // one kind: no button needed
        {kinds(NONE, 5, NONE), {true, false, false}, true, 5},  // a button left checked
        {kinds(1, NONE, 3), {false, false, false}, false, NONE},
        {kinds(1, NONE, 3), {false, false, true}, true, 3},
        {kinds(1, NONE, 3), {true, false, false}, true, 1},
        {kinds(1, NONE, 3), {false, true, false}, false, NONE}, // checked, but not found
        {kinds(1, 2, 3), {false, true, false}, true, 2},
        {kinds(1, 2, 3), {true, false, true}, true, 1}, // in the order of the kinds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.kinds.records[0] << " " << c.kinds.records[1] << " " << c.kinds.records[2]
                     << " checked " << c.checked[0] << c.checked[1] << c.checked[2]);
        EXPECT_EQ(OkEnabled(c.kinds, c.checked), c.enabled);
        EXPECT_EQ(ChosenRecord(c.kinds, c.checked), c.record);
        // OK is enabled exactly when it has a record to take.
        EXPECT_EQ(OkEnabled(c.kinds, c.checked), ChosenRecord(c.kinds, c.checked) >= 0);
    }
}

class ComponentSearchTest : public outline_test::ManualTest {
protected:
    void SetUp() override {
        ManualTest::SetUp();
        fw::setMessageBoxResponder([this](const fw::MessageBoxRequest& r) {
            messages.push_back(r.text);
            return fw::IDOK;
        });
        fw::setModalResponder([this](QDialog& d) -> std::optional<int> {
            auto* dialog = dynamic_cast<docs::TSearchIcDialog*>(&d);
            EXPECT_NE(dialog, nullptr);
            ++dialogs;
            return dialog && answer ? answer(*dialog) : fw::IDCANCEL;
        });
    }
    void TearDown() override {
        fw::setMessageBoxResponder(nullptr);
        fw::setModalResponder(nullptr);
    }

    // The page of each kind's record (field 3), 0 for a kind not found.
    std::vector<int> PagesOf(const ComponentKinds& kinds) {
        CursorComploc cursor(db.Comploc());
        std::vector<int> pages;
        for (int r : kinds.records) {
            bool read =
                r >= 0 && cursor.SetPosition(static_cast<std::uint32_t>(r)) && cursor.Next();
            pages.push_back(read ? RecordPage(cursor) : 0);
        }
        return pages;
    }

    static void Type(docs::TSearchIcDialog& d, const char* text) {
        d.control<fw::TEdit>(IDC_COMPONENT_REF)->setText(text);
    }
    static bool Enabled(docs::TSearchIcDialog& d, int id) { return d.control(id)->isEnabled(); }
    // Which of the three drawing buttons and OK are enabled, as "BMC" + "O" letters or '-'.
    static std::string Buttons(docs::TSearchIcDialog& d) {
        std::string s;
        const char letters[] = "BMC";
        for (int kind = 0; kind < KIND_COUNT; ++kind)
            s += Enabled(d, KIND_BUTTONS[static_cast<std::size_t>(kind)]) ? letters[kind] : '-';
        return s + (Enabled(d, fw::IDOK) ? 'O' : '-');
    }
    static void Click(docs::TSearchIcDialog& d, int id) {
        qobject_cast<QAbstractButton*>(d.control(id))->click();
    }

    // What ComponentSearch on manual gives: its result, the page and the destination (-7 and
    // "unchanged" when they were not written).
    struct Outcome {
        bool found;
        int page;
        std::string destination;
        bool operator==(const Outcome&) const = default;
        friend void PrintTo(const Outcome& o, std::ostream* os) {
            *os << (o.found ? "found" : "not found") << ", page " << o.page << ", \""
                << o.destination << "\"";
        }
    };
    Outcome Search(const char* manual) {
        int page = -7;
        char destination[DESTINATION_SIZE] = "unchanged";
        bool found = docs::ComponentSearch(db.Comploc(), manual, page, destination,
                                           sizeof destination, nullptr);
        return {found, page, destination};
    }

    std::vector<std::string> messages;
    int dialogs = 0;
    std::function<std::optional<int>(docs::TSearchIcDialog&)> answer;
};

TEST_F(ComponentSearchTest, FindsTheFirstRecordOfEachKind) {
    struct Case {
        const char* manual;
        const char* reference;
        std::vector<int> pages; // block, board, circuit
        int count;
    };
    const Case cases[] = {
        {"SM1", "IC1", {7, 0, 12}, 2}, // the second block diagram record is not taken
        {"SM1", "ic1", {7, 0, 12}, 2},  {"sm1", "Ic1", {7, 0, 12}, 2},
        {"SM1", "IC2", {0, 15, 0}, 1},                               // an unknown kind is skipped
        {"SM1", "IC10", {0, 20, 0}, 1}, {"SM1", "Q1", {1, 2, 3}, 3}, // kinds in any case
        {"SM1", "R5", {0, 0, 0}, 0},    {"SM1", "IC", {0, 0, 0}, 0},
        {"SM1", "", {0, 0, 0}, 0},      {"SM1", "ZZZ", {0, 0, 0}, 0}, // after the last record
        {"SM0", "IC2", {0, 0, 0}, 0},   {"SM2", "IC1", {0, 0, 0}, 0},
    };
    CursorComploc cursor(db.Comploc());
    for (const Case& c : cases) {
        ComponentKinds kinds = FindKinds(cursor, c.manual, c.reference);
        EXPECT_EQ(PagesOf(kinds), c.pages) << c.manual << " " << c.reference;
        EXPECT_EQ(kinds.count, c.count) << c.manual << " " << c.reference;
    }
    // A reference longer than the field takes is cut before the search.
    EXPECT_EQ(FindKinds(cursor, "SM1", "IC2" + std::string(300, ' ')).count, 0);

    EXPECT_TRUE(HasComponents(cursor, "SM1"));
    EXPECT_TRUE(HasComponents(cursor, "sm0"));
    for (const char* manual : {"SM2", "SM", "", "ZZZ"})
        EXPECT_FALSE(HasComponents(cursor, manual)) << manual;
}

TEST_F(ComponentSearchTest, TheDestinationIsCutToItsSize) {
    CursorComploc cursor(db.Comploc());
    ComponentKinds kinds = FindKinds(cursor, "SM1", "IC1");
    ASSERT_TRUE(cursor.SetPosition(static_cast<std::uint32_t>(kinds.records[BLOCK_DIAGRAM])));
    ASSERT_TRUE(cursor.Next());
    struct Case {
        std::size_t size;
        const char* text;
    };
    for (Case c : {Case{DESTINATION_SIZE, "10,20,30,40,842,595"}, Case{20, "10,20,30,40,842,595"},
                   Case{8, "10,20,3"}, Case{1, ""}}) {
        std::vector<char> buffer(c.size + 4, '#');
        RecordDestination(cursor, buffer.data(), c.size);
        EXPECT_STREQ(buffer.data(), c.text) << c.size;
        EXPECT_EQ(std::string(buffer.end() - 4, buffer.end()), "####") << c.size;
    }
}

TEST_F(ComponentSearchTest, AManualWithoutComponentsShowsNoDialog) {
    EXPECT_EQ(Search("SM2"), (Outcome{false, -7, "unchanged"}));
    EXPECT_EQ(Search(nullptr), (Outcome{false, -7, "unchanged"}));
    EXPECT_EQ(messages, std::vector<std::string>(2, "No components found"));
    EXPECT_EQ(dialogs, 0);
}

TEST_F(ComponentSearchTest, OneKindNeedsNoButton) {
    answer = [](docs::TSearchIcDialog& d) -> std::optional<int> {
        EXPECT_EQ(Buttons(d), "----"); // nothing typed yet
        Type(d, "ic2");
        EXPECT_EQ(Buttons(d), "-M-O");
        Click(d, fw::IDOK);
        return d.result();
    };
    EXPECT_EQ(Search("SM1"), (Outcome{true, 15, "1,2,3,4,5,6"}));
    EXPECT_EQ(dialogs, 1);

    // Without a destination only the page comes back.
    int page = 0;
    EXPECT_TRUE(docs::ComponentSearch(db.Comploc(), "SM1", page, nullptr, 0, nullptr));
    EXPECT_EQ(page, 15);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ComponentSearchTest, TwoKindsNeedACheckedEnabledButton) {
    int beeps = 0;
    answer = [&beeps](docs::TSearchIcDialog& d) -> std::optional<int> {
        Type(d, "Q1");
        Click(d, IDC_MCB_LAYOUT);
        EXPECT_EQ(Buttons(d), "BMCO");
        Type(d, "IC1"); // the board layout button stays checked, but disabled
        EXPECT_EQ(Buttons(d), "B-C-");

        // An OK that reaches the dialog anyway is refused with a beep; the dialog stays.
        plat::resetBeepCount();
        fw::dispatchCommand(&d, {fw::IDOK});
        beeps = plat::beepCount();
        EXPECT_EQ(d.result(), 0);
        Click(d, fw::IDOK); // the disabled button does nothing
        EXPECT_EQ(d.result(), 0);

        Click(d, IDC_CIRCUIT_DIAGRAM);
        EXPECT_EQ(Buttons(d), "B-CO");
        Click(d, fw::IDOK);
        return d.result();
    };
    EXPECT_EQ(Search("SM1"), (Outcome{true, 12, "50,60,70,80,842,595"}));
    EXPECT_EQ(beeps, 1);
}

TEST_F(ComponentSearchTest, CancelGivesNothing) {
    answer = [](docs::TSearchIcDialog& d) -> std::optional<int> {
        Type(d, "IC2");
        Click(d, fw::IDCANCEL);
        return d.result();
    };
    EXPECT_EQ(Search("SM1"), (Outcome{false, -7, "unchanged"}));
}

} // namespace
