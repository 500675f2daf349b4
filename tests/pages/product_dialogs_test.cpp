// The list selection dialog and the related models dialog through their controls.
#include "product_fixture.h"

#include "fw/command.h"
#include "fw/controls.h"
#include "fw/dialog.h"
#include "fw/msgbox.h"
#include "pages/product/listsel.h"
#include "pages/product/modellst.h"

#include <QListWidget>
#include <QTest>

namespace product_test {
namespace {

using Rows = std::vector<std::string>;

Rows rowsOf(const fw::TListBox& list) {
    Rows rows;
    for (int i = 0; i < list.count(); ++i)
        rows.push_back(list.getString(i));
    return rows;
}

class ProductDialogs : public ProductTest {};

TEST_F(ProductDialogs, TheListSelectionAnswersTheDataOfTheRowChosen) {
    StartApp();
    struct Seen {
        Rows rows;
        int selected = -2;
        bool selectEnabled = false;
    } seen;
    // How the user ends the dialog: 0 Select, 1 Cancel, 2 double click on row 2, 3 double
    // click with no row selected.
    int how = 0;
    m_answer = [&](QDialog& dialog) -> std::optional<int> {
        auto& own = dynamic_cast<fw::TDialog&>(dialog);
        EXPECT_EQ(own.templateId(), ListDialog::TEMPLATE);
        auto* list = own.control<fw::TListBox>(IDC_SELECTION_LIST);
        seen = {rowsOf(*list), list->getSelIndex(), own.control(fw::IDOK)->isEnabled()};
        if (how == 1)
            return fw::IDCANCEL;
        if (how == 2) {
            list->setCurrentRow(2);
            fw::sendNotify(list, fw::LBN_DBLCLK);
        } else if (how == 3) {
            list->clearSelection();
            fw::sendNotify(list, fw::LBN_SELCHANGE);
            EXPECT_FALSE(own.control(fw::IDOK)->isEnabled());
            fw::sendNotify(list, fw::LBN_DBLCLK);
        } else {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(1)).center());
            fw::dispatchCommand(&own, fw::Command{fw::IDOK, 0, own.control(fw::IDOK), 0});
        }
        return own.result();
    };
    auto run = [](std::initializer_list<std::pair<const char*, std::uint32_t>> rows) {
        TListSelectionWindow selection;
        selection.Create();
        for (const auto& [text, data] : rows)
            selection.Add(text, data);
        return selection.Run();
    };
    const auto rows = {std::pair<const char*, std::uint32_t>{"KV-10\tVideo recorder", 7},
                       {"", 8},
                       {"AB-200\tWide TV 200", 9}};

    EXPECT_EQ(run(rows), std::optional<std::uint32_t>(8));
    // An empty text shows as "...", and the first row is selected when the dialog opens.
    EXPECT_EQ(seen.rows, (Rows{"KV-10\tVideo recorder", "...", "AB-200\tWide TV 200"}));
    EXPECT_EQ(seen.selected, 0);
    EXPECT_TRUE(seen.selectEnabled);
    how = 1;
    EXPECT_EQ(run(rows), std::nullopt);
    how = 2;
    EXPECT_EQ(run(rows), std::optional<std::uint32_t>(9));
    how = 3;
    EXPECT_EQ(run(rows), std::nullopt);
    // With no rows there is nothing to select.
    how = 1;
    EXPECT_EQ(run({}), std::nullopt);
    EXPECT_TRUE(seen.rows.empty());
    EXPECT_FALSE(seen.selectEnabled);
}

TEST_F(ProductDialogs, TheShellChoosesAMiscellaneousDocumentFromTheList) {
    StartApp();
    Rows shown;
    m_answer = [&shown](QDialog& dialog) -> std::optional<int> {
        auto& own = dynamic_cast<fw::TDialog&>(dialog);
        auto* list = own.control<fw::TListBox>(IDC_SELECTION_LIST);
        shown = rowsOf(*list);
        list->setCurrentRow(1);
        fw::dispatchCommand(&own, fw::Command{fw::IDOK, 0, own.control(fw::IDOK), 0});
        return own.result();
    };
    App().Send(4011);
    EXPECT_EQ(shown, (Rows{"Service manual", "Guide (workshop)"}));
    ASSERT_EQ(App().opened.size(), 1u);
    EXPECT_EQ(App().opened[0], Discs()[1] + "/PAGES2/TG00001.PDF|Guide");
}

TEST_F(ProductDialogs, RelatedModelsListAtMost100ModelsAndCountTheRest) {
    StartApp();
    auto models = [this](const std::string& part) {
        ModelList dialog(nullptr, App().Database(), part);
        dialog.create();
        return rowsOf(*dialog.control<fw::TListBox>(IDC_SELECTION_LIST));
    };
    Rows hundred = models("K-100");
    ASSERT_EQ(hundred.size(), 100u);
    EXPECT_EQ(hundred.front(), "M000");
    EXPECT_EQ(hundred.back(), "M099");

    // 101 models: 100 of them and a row for the one more, sorted in among the models.
    Rows more = models("K-101");
    ASSERT_EQ(more.size(), 101u);
    EXPECT_EQ(more.front(), "... (1)");
    EXPECT_EQ(more[1], "N000");
    EXPECT_EQ(more.back(), "N099");

    // Hyphens, blanks and letter case do not matter; an unknown part gives an empty list.
    EXPECT_EQ(models("k 101"), more);
    EXPECT_EQ(models("K101"), more);
    EXPECT_TRUE(models("K-999").empty());
    EXPECT_TRUE(m_messages.empty());

    // Double click and Close end the dialog.
    ModelList dialog(nullptr, App().Database(), "K-100");
    m_answer = [](QDialog& d) -> std::optional<int> {
        auto& own = dynamic_cast<fw::TDialog&>(d);
        fw::sendNotify(own.control(IDC_SELECTION_LIST), fw::LBN_DBLCLK);
        return own.result();
    };
    EXPECT_EQ(dialog.execute(), fw::IDOK);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Related Models");
}

} // namespace
} // namespace product_test
