// The dialog framework on windres-compiled templates: controls by id and style, the keyboard,
// data transfer, the modal entry and the standard controls' notifications.
#include <gtest/gtest.h>

#include "uitest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "fw/combobox.h"
#include "fw/dialog.h"
#include "fw/edits.h"
#include "fw/listbox.h"
#include "fw/msgbox.h"
#include "fw/winattr.h"
#include "ui/layoutdlg.h"

namespace {

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override { testing_support::qtApp(); }
    void TearDown() override { fw::setModalResponder(nullptr); }
};

// Runs a modal dialog for real and sends it keys once its loop runs.
int runWithKeys(fw::TDialog& dialog, std::function<void()> keys) {
    QTimer::singleShot(0, &dialog, [&dialog, keys] {
        dialog.activateWindow();
        QApplication::setActiveWindow(&dialog);
        keys();
        // Whatever the keys did, the loop must end.
        QTimer::singleShot(2000, &dialog, [&dialog] {
            if (dialog.isVisible())
                dialog.done(-1);
        });
    });
    return dialog.execute();
}

TEST_F(DialogTest, EnterIsTheDefaultButtonAndEscIsCancel) {
    fw::TDialog dialog(nullptr, 400, uitest::resources());
    std::string name = "start";
    int remember = 1;
    dialog.transfer(10, name);
    dialog.transfer(11, remember);
    int result = runWithKeys(dialog, [&dialog] {
        auto* edit = dialog.control<fw::TEdit>(10);
        edit->setFocus();
        EXPECT_EQ(edit->text(), "start"); // set up from the record
        QTest::keyClicks(edit, "ed");
        QTest::keyClick(dialog.control(11), Qt::Key_Space); // the check box off
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_EQ(result, fw::IDOK);
    EXPECT_EQ(name, "started"); // back in the record on OK
    EXPECT_EQ(remember, 0);

    fw::TDialog again(nullptr, 400, uitest::resources());
    std::string untouched = "keep";
    again.transfer(10, untouched);
    result = runWithKeys(again, [&again] {
        QTest::keyClicks(again.control(10), "xyz");
        QTest::keyClick(again.control(10), Qt::Key_Escape);
    });
    EXPECT_EQ(result, fw::IDCANCEL);
    EXPECT_EQ(untouched, "keep"); // Cancel leaves the record alone
}

TEST_F(DialogTest, EnterOnAFocusedPushButtonPressesThatButton) {
    fw::TDialog dialog(nullptr, 400, uitest::resources());
    int result = runWithKeys(dialog, [&dialog] {
        dialog.control(fw::IDCANCEL)->setFocus();
        QTest::keyClick(dialog.control(fw::IDCANCEL), Qt::Key_Return);
    });
    EXPECT_EQ(result, fw::IDCANCEL);
}

TEST_F(DialogTest, TabFollowsTheTemplateOrder) {
    fw::TDialog dialog(nullptr, 400, uitest::resources());
    // Controls the page made itself come first among the children, yet keep their template place.
    auto* own = new fw::TEdit(&dialog, 10);
    dialog.attachControl(10, own);
    std::vector<int> order;
    runWithKeys(dialog, [&dialog, &order] {
        dialog.control(10)->setFocus();
        for (int i = 0; i < 5 && QApplication::focusWidget(); ++i) {
            order.push_back(fw::controlId(QApplication::focusWidget()));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        dialog.done(0);
    });
    EXPECT_EQ(dialog.control(10), own);
    std::vector<int> expected = {10, 11, fw::IDOK, fw::IDCANCEL, 10};
    EXPECT_EQ(order, expected);
}

TEST_F(DialogTest, TheModalEntryLetsTestsAnswer) {
    fw::TDialog dialog(nullptr, 400, uitest::resources());
    std::string name;
    dialog.transfer(10, name);
    fw::setModalResponder([](QDialog& d) -> std::optional<int> {
        auto& dlg = dynamic_cast<fw::TDialog&>(d);
        dlg.setItemText(10, "typed by the test");
        fw::dispatchCommand(&dlg, {fw::IDOK});
        return dlg.result();
    });
    EXPECT_EQ(dialog.execute(), fw::IDOK);
    EXPECT_EQ(name, "typed by the test");
}

TEST_F(DialogTest, StandardControlsFollowTheirStyleBits) {
    ui::TLayoutDialog dialog(nullptr, 9900);
    std::vector<std::pair<int, int>> notes;
    for (int id : {9904, 9905, 9907, 9908, 9910, 9920, 9922})
        for (int code : {0, 1, 0x300})
            dialog.onNotify(id, code,
                            [&notes](const fw::Command& c) { notes.emplace_back(c.id, c.code); });
    dialog.create();

    // The automatic check box toggles itself; the plain one only reports the click.
    auto* automatic = dialog.control<QCheckBox>(9904);
    auto* plain = dialog.control<QCheckBox>(9905);
    automatic->click();
    plain->click();
    EXPECT_EQ(dialog.isDlgButtonChecked(9904), 1);
    EXPECT_EQ(dialog.isDlgButtonChecked(9905), 0);
    // The automatic radio buttons of one group exclude each other.
    dialog.control<QRadioButton>(9907)->click();
    dialog.control<QRadioButton>(9908)->click();
    EXPECT_EQ(dialog.isDlgButtonChecked(9907), 0);
    EXPECT_EQ(dialog.isDlgButtonChecked(9908), 1);
    dialog.checkRadioButton(9907, 9908, 0); // none
    EXPECT_EQ(dialog.isDlgButtonChecked(9908), 0);

    // A text change notifies, also when the program sets the text.
    dialog.setItemText(9910, "abc");
    // A sorted, notifying list: the program's changes are silent, the user's are not.
    auto* list = dialog.control<fw::TListBox>(9920);
    list->addString("Video");
    list->addString("audio");
    list->addString("Camera");
    EXPECT_EQ(list->getString(0), "audio");
    EXPECT_EQ(list->getString(2), "Video");
    list->setSelIndex(1);
    EXPECT_EQ(list->findString(-1, "CAM"), 1);
    EXPECT_EQ(list->findString(1, "v"), 2);
    EXPECT_EQ(list->findString(2, "a"), 0); // wraps
    EXPECT_EQ(list->findStringExact(-1, "camer"), -1);
    QListWidget* view = list;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualItemRect(view->item(2)).center());
    EXPECT_EQ(list->getSelIndex(), 2);
    // A sorted drop-down list.
    auto* choice = dialog.control<fw::TComboBox>(9922);
    choice->addString("b");
    choice->addString("A");
    choice->addString("c");
    EXPECT_EQ(choice->getString(0), "A");
    choice->setSelIndex(2);

    std::vector<std::pair<int, int>> expected = {{9904, 0}, {9905, 0},     {9907, 0},
                                                 {9908, 0}, {9910, 0x300}, {9920, 1}};
    EXPECT_EQ(notes, expected);

    // A static's mnemonic leads to the control after it.
    int labels = 0;
    for (const auto& it : dialog.items()) {
        if (it.item.title != "&Name:")
            continue;
        ++labels;
        EXPECT_EQ(qobject_cast<QLabel*>(it.widget.data())->buddy(), dialog.control(9910));
    }
    EXPECT_EQ(labels, 1);
}

TEST_F(DialogTest, ADropDownComboTellsTypingFromChoosing) {
    ui::TLayoutDialog dialog(nullptr, 9900);
    std::vector<int> codes;
    for (int code : {fw::CBN_SELCHANGE, fw::CBN_EDITCHANGE, fw::CBN_DROPDOWN})
        dialog.onNotify(9921, code, [&codes](const fw::Command& c) { codes.push_back(c.code); });
    dialog.create();
    auto* combo = dialog.control<fw::TComboBox>(9921);
    for (const char* model : {"VX-100", "VX-200", "VX-300"})
        combo->addString(model);
    combo->setSelIndex(0);
    EXPECT_TRUE(codes.empty()); // the program's changes are silent
    QLineEdit* edit = combo->lineEdit();
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "2");
    EXPECT_EQ(codes, (std::vector<int>{fw::CBN_EDITCHANGE}));
    EXPECT_EQ(combo->editText(), "VX-1002");
    codes.clear();
    QTest::keyClick(edit, Qt::Key_Down); // steps through the list
    EXPECT_EQ(codes, (std::vector<int>{fw::CBN_SELCHANGE}));
    EXPECT_EQ(combo->getSelIndex(), 1);
    EXPECT_EQ(combo->editText(), "VX-200");
    codes.clear();
    combo->setExtendedUI(true);
    dialog.show();
    QTest::keyClick(edit, Qt::Key_Down); // opens the list instead
    EXPECT_EQ(codes, (std::vector<int>{fw::CBN_DROPDOWN}));
    EXPECT_EQ(combo->getSelIndex(), 1);
    combo->showDropDown(false);
    dialog.hide();

    // Picking from the list the entry that is current already: a choice when the page was
    // not told of it since the last typing, and told once.
    auto* box = combo->findChild<QComboBox*>();
    ASSERT_NE(box, nullptr);
    codes.clear();
    emit box->activated(1); // told by the Down key before
    EXPECT_TRUE(codes.empty());
    QTest::keyClicks(edit, "x");
    codes.clear();
    emit box->activated(1);
    emit box->activated(1);
    EXPECT_EQ(codes, (std::vector<int>{fw::CBN_SELCHANGE}));
    combo->setSelIndex(2); // silent: the page does not know of it
    codes.clear();
    emit box->activated(2);
    EXPECT_EQ(codes, (std::vector<int>{fw::CBN_SELCHANGE}));
}

// A dialog that draws the items of its owner-drawn list itself.
class OwnerDrawing : public fw::TDialog {
public:
    OwnerDrawing() : TDialog(nullptr, 500, uitest::resources()) {}
    std::vector<std::pair<int, std::intptr_t>> drawn;
    bool drawItem(int ctlId, fw::DrawItemStruct& item) override {
        if (ctlId != 20)
            return false;
        drawn.emplace_back(item.itemId, item.itemData);
        item.painter->fillRect(item.rect, Qt::green);
        return true;
    }
};

TEST_F(DialogTest, OwnerDrawnListsAskTheirParent) {
    OwnerDrawing dialog;
    dialog.create();
    auto* list = dialog.control<fw::TListBox>(20);
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < 3; ++i)
        list->setItemData(list->addString("item " + std::to_string(i)),
                          100u + static_cast<unsigned>(i));
    dialog.show();
    QApplication::processEvents();
    dialog.drawn.clear();
    QImage shot = list->viewport()->grab().toImage();
    std::vector<std::pair<int, std::intptr_t>> expected = {{0, 100}, {1, 101}, {2, 102}};
    EXPECT_EQ(dialog.drawn, expected);
    QRect first = list->visualItemRect(list->item(0));
    EXPECT_EQ(shot.pixelColor(first.center()), QColor(Qt::green));
    dialog.hide();
}

TEST_F(DialogTest, PagesAreChildWindowsAndKeepTheirCommands) {
    QWidget frame;
    fw::TDialog page(&frame, 200, uitest::resources());
    page.create();
    EXPECT_TRUE(page.isChild());
    EXPECT_FALSE(page.isWindow());
    EXPECT_EQ(page.windowTitle(), "List page");
    EXPECT_EQ(page.size(), page.templateSize());
    // A page passes OK and Cancel on to its owner instead of closing.
    EXPECT_FALSE(fw::dispatchCommand(&page, {fw::IDCANCEL}));
    int cancelled = 0;
    page.onCommand(fw::IDCANCEL, [&cancelled] { ++cancelled; });
    QTest::keyClick(&page, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(page.control(12345), nullptr);
}

} // namespace
