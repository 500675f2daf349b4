// Pages on their own floor: the product search page made on a fake of the shell interface,
// with no application object, and the page base's control colours. What the page asks of the
// shell and what it tells the product context are what the fake records.
#include "fake_shell.h"
#include "product_fixture.h"

#include "data/cursors.h"
#include "fw/command.h"
#include "fw/controls.h"
#include "fw/msgbox.h"
#include "pages/localdlg.h"
#include "pages/product/prodabc.h"
#include "ui/listviewer.h"

#include <QLineEdit>
#include <QTest>

namespace product_test {
namespace {

using pages_test::FakeShell;
using Changes = std::vector<std::string>;

class PageOnFakeShell : public ProductTest {
protected:
    void SetUp() override {
        ProductTest::SetUp();
        if (IsSkipped())
            return;
        m_shell = std::make_unique<FakeShell>(true);
        m_page = std::make_unique<ProductABCDialog>(*m_shell);
        m_page->create();
        m_shell->ShowPage(m_page.get());
        Settle();
        m_shell->changes.clear();
    }
    void TearDown() override {
        m_page.reset();
        m_shell.reset();
        ProductTest::TearDown();
    }
    void Type(const std::string& text) {
        QLineEdit* edit = m_page->control<fw::TComboBox>(IDC_MODEL)->lineEdit();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromStdString(text));
        Settle();
    }
    std::string Highlighted() {
        char model[32];
        return m_page->GetSelectedModel(model, sizeof model) ? model : "";
    }
    std::uint32_t RecordOf(const char* model) {
        CursorSebasic whole(m_shell->Database().Sebasic());
        EXPECT_TRUE(whole.SeekExact(model)) << model;
        return whole.CurrentIndex();
    }

    std::unique_ptr<FakeShell> m_shell;
    std::unique_ptr<ProductABCDialog> m_page;
};

TEST_F(PageOnFakeShell, TypingHighlightsAndChoosingMakesCurrent) {
    Type("KV-2");
    EXPECT_EQ(Highlighted(), "KV-20");
    // Only the model changes while the user types; the record is chosen with the product.
    EXPECT_EQ(m_shell->changes.back(), "highlighted KV-20");
    EXPECT_STREQ(m_shell->Product().Model(), "KV-20");
    EXPECT_EQ(m_shell->Product().Record(), 0u);

    m_shell->changes.clear();
    ASSERT_TRUE(m_page->SelectProduct());
    const std::uint32_t record = RecordOf("KV-20");
    EXPECT_EQ(m_shell->Product().Record(), record);
    EXPECT_EQ(m_shell->changes, Changes{"current " + std::to_string(record) + " KV-20"});
    EXPECT_EQ(ReadIni("History", "HISTORY00"), "KV-20");
}

TEST_F(PageOnFakeShell, FollowsAProductMadeCurrentElsewhere) {
    Type("AB");
    ASSERT_EQ(Highlighted(), "AB-100");
    m_shell->changes.clear();
    const std::uint32_t record = RecordOf("TW-5");
    m_shell->Product().MakeCurrent(record, "TW-5");
    EXPECT_EQ(Highlighted(), "TW-5");
    // The page follows by highlighting the model (the shell, an observer from before the page,
    // is told of the choice first); the context keeps the chosen record.
    EXPECT_EQ(m_shell->changes,
              (Changes{"current " + std::to_string(record) + " TW-5", "highlighted TW-5"}));
    EXPECT_EQ(m_shell->Product().Record(), record);
}

TEST_F(PageOnFakeShell, KeysAndTheListReachTheShell) {
    fw::dispatchCommand(m_page.get(), fw::Command{fw::IDCANCEL, 0, nullptr, 0});
    EXPECT_EQ(m_shell->goBacks, 1);
    fw::sendNotify(&m_page->List(), ui::TListViewer::DblClk);
    fw::dispatchCommand(m_page.get(), fw::Command{fw::IDOK, 0, nullptr, 0});
    EXPECT_EQ(m_shell->commands, (std::vector<int>{4008, 4008}));
}

TEST(LocalDialog, EditFieldsAreGreyAndButtonsBlack) {
    testing_support::qtApp();
    pages_test::FakeShell shell(false);
    // A page on the toolkit's demonstration template, which has every kind of control.
    class Page : public TLocalDialog {
    public:
        explicit Page(TPageShell& shell) : TLocalDialog(shell, nullptr, 9900) {}
        void Activate() override {}
    } page(shell);
    page.create();
    auto base = [&](int id) { return page.control(id)->palette().color(QPalette::Base); };
    EXPECT_EQ(base(9910), TLocalDialog::ControlColor());
    EXPECT_EQ(page.control(9910)->palette().color(QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(base(9913), TLocalDialog::ControlColor()); // multi-line
    EXPECT_NE(base(9912), TLocalDialog::ControlColor()); // read-only: shown as text
    EXPECT_EQ(page.control(9902)->palette().color(QPalette::ButtonText), QColor(Qt::black));
    EXPECT_NE(page.palette().color(QPalette::Window), TLocalDialog::ControlColor());
}

} // namespace
} // namespace product_test
