// The product search page through its controls: the history, typing and positioning, the
// wildcard and category searches, the cells, committing a product, and the list's events.
#include "product_fixture.h"

#include "app/mainframe.h"
#include "app/titleband.h"
#include "data/datamgr.h"
#include "data/engine_fixture.h"
#include "fw/command.h"
#include "fw/controls.h"
#include "fw/msgbox.h"
#include "notes/notetree.h"
#include "pages/product/prodabc.h"
#include "pages/product/proddlg.h"
#include "plat/beep.h"
#include "plat/qt/cp1252.h"
#include "plat/util.h"
#include "ui/btnctl.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace product_test {
namespace {

using Rows = std::vector<std::string>;

class ProductSearch : public ProductTest {
protected:
    fw::TComboBox& ModelCombo() { return *Search().control<fw::TComboBox>(2025); }
    fw::TComboBox& CategoryCombo() { return *Search().control<fw::TComboBox>(2052); }
    ui::TBmpButton& WildcardButton() { return *Search().control<ui::TBmpButton>(2024); }

    // Replaces the model field's text as the user does: select all, then type.
    void Type(const std::string& text) {
        QLineEdit* edit = ModelCombo().lineEdit();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromStdString(text));
        Settle();
    }
    void ChooseCategory(const std::string& description) {
        int index = CategoryCombo().findStringExact(-1, description);
        ASSERT_GE(index, 0) << description;
        CategoryCombo().comboBox()->setCurrentIndex(index);
        Settle();
    }
    std::string Cell(int row, int column, int size = 255) {
        std::vector<char> buffer(static_cast<std::size_t>(size), 'X');
        Search().List().GetCellText(row, column, buffer.data(), size);
        return buffer.data();
    }
    Rows ListedModels() {
        Rows models;
        for (int r = 0; r < Search().List().GetRowCount(); ++r)
            models.push_back(Cell(r, 0));
        return models;
    }
    std::string Highlighted() {
        int row = Search().List().GetSelectedRow();
        return row < 0 ? std::string() : Cell(row, 0);
    }
    Rows HistoryEntries() {
        Rows entries;
        for (int i = 0; i < ModelCombo().count(); ++i)
            entries.push_back(ModelCombo().getString(i));
        return entries;
    }
    std::string CurrentModel() { return std::string(App().Product().Model()); }
};

const Rows ALL_MODELS = {"AB-100", "AB-200",    "ABC/D-1", "KV-10", "KV-20",
                         "RK-1",   "SPEC-MANY", "TW-5",    "ZZ-9"};

TEST_F(ProductSearch, TheHistoryIsReadUpToItsFirstEmptyKey) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> keys;
        Rows expected;
    };
    const Case cases[] = {
        {{}, {}},
        {{{"HISTORY00", "KV-20"},
          {"HISTORY01", "AB-100"},
          {"HISTORY02", "TW-5"},
          {"HISTORY03", "ZZ-9"},
          {"HISTORY04", ""},
          {"HISTORY05", "RK-1"}},
         {"KV-20", "AB-100", "TW-5", "ZZ-9"}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 10; ++i)
            WriteIni("History", "HISTORY0" + std::to_string(i), "");
        for (const auto& [key, value] : c.keys)
            WriteIni("History", key, value);
        StartApp();
        EXPECT_EQ(HistoryEntries(), c.expected);
        m_app.reset();
        Settle();
    }
}

TEST_F(ProductSearch, ChoosingAProductKeepsTheTenLatestModelsInTheHistory) {
    const Rows before = {"AB-200", "KV-20", "X2", "X3", "X4", "X5", "X6", "X7", "X8", "X9"};
    for (int i = 0; i < 10; ++i)
        WriteIni("History", "HISTORY0" + std::to_string(i), before[static_cast<std::size_t>(i)]);
    StartApp();
    auto history = [this] {
        Rows written;
        for (int i = 0; i < 10; ++i)
            written.push_back(ReadIni("History", "HISTORY0" + std::to_string(i)));
        return written;
    };

    // A model already in the history (its letters in any case) keeps its place.
    Type("kv-20");
    ASSERT_EQ(Highlighted(), "KV-20");
    ASSERT_TRUE(Search().SelectProduct());
    EXPECT_EQ(history(), before);
    EXPECT_EQ(ModelCombo().getSelIndex(), 1);
    EXPECT_EQ(ModelCombo().editText(), "KV-20");

    // A new one comes first; the tenth entry before it is no longer written.
    Type("AB-1");
    ASSERT_TRUE(Search().SelectProduct());
    EXPECT_EQ(history(),
              (Rows{"AB-100", "AB-200", "KV-20", "X2", "X3", "X4", "X5", "X6", "X7", "X8"}));
    EXPECT_EQ(ReadIni("History", "HISTORY10"), "");
    EXPECT_EQ(ModelCombo().getSelIndex(), 0);

    // Choosing an entry of the list positions on it.
    ModelCombo().comboBox()->setCurrentIndex(2);
    Settle();
    EXPECT_EQ(Highlighted(), "KV-20");
}

TEST_F(ProductSearch, TypingPositionsTheListAndPublishesTheRow) {
    StartApp();
    EXPECT_EQ(Search().List().GetRowCount(), static_cast<int>(ALL_MODELS.size()));
    EXPECT_EQ(Highlighted(), "AB-100"); // the start positions on the empty current model

    Type("kv");
    EXPECT_EQ(Highlighted(), "KV-10");
    EXPECT_EQ(CurrentModel(), "KV-10");
    EXPECT_EQ(App().Frame()->TitleBand().Model(), "KV-10");
    EXPECT_EQ(notes::CurrentKey(), "KV-10");
    QTest::keyClicks(ModelCombo().lineEdit(), "-2");
    Settle();
    EXPECT_EQ(Highlighted(), "KV-20");

    // A text after every model leaves the highlight where it was.
    ModelCombo().lineEdit()->setText("ZZZ");
    QTest::keyClick(ModelCombo().lineEdit(), Qt::Key_Z);
    Settle();
    EXPECT_EQ(Highlighted(), "KV-20");

    char model[32];
    ASSERT_TRUE(Search().GetSelectedModel(model, sizeof model));
    EXPECT_STREQ(model, "KV-20");
    ASSERT_TRUE(Search().GetSelectedModel(model, 3));
    EXPECT_STREQ(model, "KV");

    // The wildcard button follows the '*' of the text.
    EXPECT_FALSE(WildcardButton().isEnabled());
    Type("*");
    EXPECT_TRUE(WildcardButton().isEnabled());
    QTest::keyClick(ModelCombo().lineEdit(), Qt::Key_Backspace);
    Settle();
    EXPECT_FALSE(WildcardButton().isEnabled());
}

TEST_F(ProductSearch, WildcardSearchesTheModelIndexWithTheTypedPattern) {
    StartApp();
    struct Case {
        const char* typed;
        Rows found;
    };
    const Case cases[] = {
        {"ab c/d-*", {"ABC/D-1"}},
        {"ab*", {"AB-100", "AB-200", "ABC/D-1"}},
        {"*-20*", {"AB-200", "KV-20"}},
        {"*", ALL_MODELS},
    };
    for (const Case& c : cases) {
        Type(c.typed);
        WildcardButton().click();
        Settle();
        EXPECT_EQ(ListedModels(), c.found) << c.typed;
        EXPECT_EQ(Search().List().GetSelectedRow(), 0) << c.typed;
        EXPECT_EQ(CurrentModel(), c.found.front()) << c.typed;
    }
    EXPECT_TRUE(m_dialogs.empty());

    // Nothing found: the "Search:" box, and the list as it was.
    Type("ab*");
    WildcardButton().click();
    Type("QQ*");
    WildcardButton().click();
    Settle();
    EXPECT_EQ(m_dialogs, (std::vector<unsigned>{IDD_NOT_FOUND}));
    EXPECT_EQ(ListedModels(), (Rows{"AB-100", "AB-200", "ABC/D-1"}));
}

TEST_F(ProductSearch, TheCategoryComboListsEachChoosableDescriptionOnceAndFilters) {
    StartApp();
    fw::TComboBox& combo = CategoryCombo();
    // Table order; the accessories are on no disc, a second "Televisions" and "TELE" (the
    // beginning of it) add nothing, and a category without description is left out.
    Rows entries;
    std::vector<std::uint32_t> data;
    for (int i = 0; i < combo.count(); ++i) {
        entries.push_back(combo.getString(i));
        data.push_back(combo.getItemData(i));
    }
    EXPECT_EQ(entries,
              (Rows{"   (All)", "Compact disc players", "Televisions", "Video recorders"}));
    EXPECT_EQ(data, (std::vector<std::uint32_t>{0x7FFFFFFF, 1, 2, 5}));
    EXPECT_EQ(combo.getSelIndex(), 0);

    // The filter takes the code of the first "Televisions" (TV, not TW), and then the model
    // field's text positions the list again.
    Type("ABC");
    ChooseCategory("Televisions");
    EXPECT_EQ(ListedModels(), (Rows{"AB-100", "AB-200", "ABC/D-1", "SPEC-MANY"}));
    EXPECT_EQ(Highlighted(), "ABC/D-1");
    EXPECT_EQ(CurrentModel(), "ABC/D-1");

    // A category without products leaves the list as it was.
    ChooseCategory("Compact disc players");
    EXPECT_EQ(ListedModels(), (Rows{"AB-100", "AB-200", "ABC/D-1", "SPEC-MANY"}));

    Type("");
    ChooseCategory("   (All)");
    EXPECT_EQ(ListedModels(), ALL_MODELS);
    EXPECT_EQ(Highlighted(), "AB-100");
}

TEST_F(ProductSearch, TheCellsShowTheRecordItsCategoryAndItsFlags) {
    StartApp();
    struct Case {
        int row;
        Rows cells;
    };
    const Case cases[] = {
        {0, {"AB-100", "Colour TV 100", "Televisions", "1996", "*0", "*0", "", "*0"}},
        {1, {"AB-200", "Wide TV 200", "Televisions", "1997", "", "", "*0", ""}},
        {2, {"ABC/D-1", "Odd name", "Televisions", "1998", "", "", "*0", ""}},
        {7, {"TW-5", "Other television", "Televisions", "2001", "*0", "", "", "*0"}},
        {8, {"ZZ-9", "No category", "", "2002", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        Rows cells;
        for (int column = 0; column < 8; ++column)
            cells.push_back(Cell(c.row, column));
        EXPECT_EQ(cells, c.cells) << c.row;
    }
    // A cell text is cut to the buffer; rows outside the list give nothing.
    EXPECT_EQ(Cell(1, 1, 5), "Wide");
    EXPECT_EQ(Cell(99, 0), "");
    // The columns come from the template.
    EXPECT_EQ(Search().List().ColumnCount(), 8);
}

TEST_F(ProductSearch, TheListReadsItsVisibleRowsInOneBatch) {
    StartApp();
    ui::TCellListBox& list = Search().List();
    list.repaint(); // every category the rows name is in the category table's cache now
    // A new selection starts with an empty cache of its own: its rows on the screen come in
    // one call, and the highlighted one is among them.
    Type("*");
    auto& manager = dynamic_cast<TDataManagerApiLocal&>(*App().m_manager);
    data_test::EngineCounter calls(manager.Engine());
    WildcardButton().click();
    Settle();
    list.repaint();
    EXPECT_EQ(calls["SA_GetFieldEx"], 1);
    EXPECT_EQ(calls["SA_GetField"], 0);
    calls.Reset();
    list.repaint();
    EXPECT_EQ(calls.Total(), 0);
}

TEST_F(ProductSearch, SelectProductCommitsTheHighlightedProduct) {
    StartApp();
    EXPECT_EQ(App().Frame()->TitleBand().DiscImage(), 0);

    // In a filtered list the record number is still that of the whole table, and the
    // category's disc becomes current.
    ChooseCategory("Video recorders");
    ASSERT_EQ(ListedModels(), (Rows{"KV-10", "KV-20"}));
    Type("KV-2");
    ASSERT_TRUE(Search().SelectProduct());
    EXPECT_EQ(App().Product().Record(), 4u);
    EXPECT_EQ(CurrentModel(), "KV-20");
    EXPECT_EQ(App().Frame()->TitleBand().DiscImage(), 1);
    EXPECT_EQ(plat::beepCount(), 0);

    // A product of a category on no disc cannot be committed; one whose category is not in
    // the table can.
    ChooseCategory("   (All)");
    Type("RK-1");
    EXPECT_FALSE(Search().SelectProduct());
    EXPECT_EQ(plat::beepCount(), 1);
    EXPECT_EQ(App().Product().Record(), 4u);
    Type("ZZ");
    EXPECT_TRUE(Search().SelectProduct());
    EXPECT_EQ(App().Product().Record(), 8u);
}

TEST_F(ProductSearch, TheListOpensProductInfoAndItsContextMenu) {
    StartApp();
    ui::TCellListBox& list = Search().List();

    // The context menu of the row under the mouse, with the shell's rules for its items.
    std::vector<std::pair<std::string, bool>> items;
    fw::setPopupResponder([&items](QMenu& menu) {
        for (QAction* a : menu.actions())
            if (!a->isSeparator())
                items.emplace_back(plat::fromQt(a->text()), a->isEnabled());
        return 0;
    });
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, list.RowRect(1).center());
    Settle();
    EXPECT_EQ(Highlighted(), "AB-200");
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items[0], (std::pair<std::string, bool>{"Product Info...\tF2", true}));
    EXPECT_EQ(items[1], (std::pair<std::string, bool>{"Service Manual...\tF7", false}));
    EXPECT_EQ(items[5], (std::pair<std::string, bool>{"Service data...\tF6", true}));
    EXPECT_EQ(items[8], (std::pair<std::string, bool>{"Select new product...\tF12", false}));
    EXPECT_EQ(items[9].first, "Cancel");

    // A double click opens the product info of the row.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.RowRect(0).center());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, list.RowRect(0).center());
    Settle();
    ASSERT_EQ(App().CurrentPage(), static_cast<QWidget*>(&Info()));
    EXPECT_EQ(CurrentModel(), "AB-100");
    EXPECT_EQ(Info().View(), IDC_SPECIFICATIONS);

    // Back with Esc; Enter in the model field opens product info too.
    QTest::keyClick(&Info(), Qt::Key_Escape);
    Settle();
    ASSERT_EQ(App().CurrentPage(), static_cast<QWidget*>(&Search()));
    QTest::keyClick(&Search(), Qt::Key_Escape); // level 1: nowhere to go back to
    EXPECT_EQ(App().CurrentPage(), static_cast<QWidget*>(&Search()));
    Type("KV-1");
    QTest::keyClick(ModelCombo().lineEdit(), Qt::Key_Return);
    Settle();
    ASSERT_EQ(App().CurrentPage(), static_cast<QWidget*>(&Info()));
    EXPECT_EQ(App().Product().Record(), 3u);
}

TEST_F(ProductSearch, ComingBackKeepsTheResultAndPositionsOnTheCurrentModel) {
    StartApp();
    ChooseCategory("Video recorders");
    Type("KV-2*");
    ASSERT_EQ(Highlighted(), "KV-20");
    ASSERT_TRUE(WildcardButton().isEnabled());
    App().Send(4008);
    ASSERT_EQ(App().CurrentPage(), static_cast<QWidget*>(&Info()));
    App().Send(6001);
    ASSERT_EQ(App().CurrentPage(), static_cast<QWidget*>(&Search()));
    EXPECT_EQ(ListedModels(), (Rows{"KV-10", "KV-20"}));
    EXPECT_EQ(CategoryCombo().getSelIndex(), 0);
    EXPECT_EQ(ModelCombo().editText(), "KV-20");
    EXPECT_EQ(Highlighted(), "KV-20");
    EXPECT_FALSE(WildcardButton().isEnabled());

    // Going to an annotated model from the notes search shows the whole table again.
    App().Send(5002);
    App().GoToElement("TW-5", 1);
    Settle();
    EXPECT_EQ(ListedModels(), ALL_MODELS);
    EXPECT_EQ(Highlighted(), "TW-5");
}

TEST_F(ProductSearch, SelectingANewProductIsDisabledHereAndNotesGoToTheHighlightedModel) {
    StartApp();
    EXPECT_FALSE(App().Enabled(4001));
    Type("TW");
    // The notes manager opens for the model; with no notes it goes straight to the editor.
    m_answer = [](QDialog& dialog) -> std::optional<int> {
        auto* own = dynamic_cast<fw::TDialog*>(&dialog);
        if (own == nullptr || own->templateId() != 7024)
            return fw::IDCANCEL;
        own->setItemText(499, "Check the tuner");
        fw::dispatchCommand(own, fw::Command{fw::IDOK, 0, own->control(fw::IDOK), 0});
        return own->result();
    };
    App().Send(5003);
    EXPECT_EQ(m_dialogs, (std::vector<unsigned>{7024, 470}));
    TNoteTree store(m_dir.file("KORANOTE.DAT"), false, true);
    std::optional<std::string> note = store.Fetch("TW-5#0");
    ASSERT_TRUE(note.has_value());
    TNoteRecord record = TNoteRecord::Split(*note);
    EXPECT_EQ(record.title, "Check the tuner");
    EXPECT_EQ(record.kind, "1");
}

} // namespace
} // namespace product_test
