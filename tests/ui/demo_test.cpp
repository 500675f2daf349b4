// The demonstration dialog 9900 of the program's resources: every kind of control is made
// from its template item, and a picture of it is written for a look.
#include <gtest/gtest.h>

#include "uitest.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "fw/colheader.h"
#include "fw/combobox.h"
#include "fw/edits.h"
#include "fw/listbox.h"
#include "fw/msgbox.h"
#include "fw/winattr.h"
#include "ui/bitmapwin.h"
#include "ui/btnctl.h"
#include "ui/celllist.h"
#include "ui/layoutdlg.h"
#include "ui/tocviewer.h"

namespace {

// Builds the same dialog twice, once to check it and once to look at it. The first test walks a
// table of control ids, using this helper as a function pointer to check each widget's C++ type,
// and then compares styles, static pictures and the item count with the template. The second fills
// the controls with sample data, grabs the dialog larger and smaller than its template, and writes
// both images to disk. In both tests the application object has to exist before the dialog, and
// controls can be looked up by id once create() has run.
template <class T> bool is(QWidget* w) {
    return dynamic_cast<T*>(w) != nullptr;
}

TEST(DemoDialog, MakesEveryKindOfControlFromItsTemplate) {
    testing_support::qtApp();
    ui::TLayoutDialog dialog(nullptr, 9900);
    dialog.create();
    struct Case {
        int id;
        bool (*kind)(QWidget*);
        const char* className;
    };
    // Type and class name are checked separately because neither is enough alone: the cast also
    // accepts derived classes, and "Button" covers group boxes, push buttons, check boxes and
    // radio buttons alike.
    const Case cases[] = {
        {9901, is<QGroupBox>, "Button"},
        {9902, is<QPushButton>, "Button"},
        {9903, is<ui::TButtonControl>, "QZLBtnCtl"},
        {9904, is<QCheckBox>, "Button"},
        {9905, is<QCheckBox>, "Button"},
        {9906, is<QCheckBox>, "Button"},
        {9907, is<QRadioButton>, "Button"},
        {9910, is<fw::TEdit>, "Edit"},
        {9913, is<fw::TMultiLineEdit>, "Edit"},
        {9920, is<fw::TListBox>, "ListBox"},
        {9921, is<fw::TComboBox>, "ComboBox"},
        {2200, is<fw::TColumnHeader>, "OWL_ColumnHeader"},
        {2201, is<QLabel>, "Static"},
        {2020, is<ui::TCellListBox>, "TCELLLISTBOX"},
        {9930, is<ui::TTOCViewer>, "TTocViewer"},
        {9931, is<ui::BitmapWindow>, "accubmp"},
        {fw::IDOK, is<QPushButton>, "Button"},
    };
    for (const Case& c : cases) {
        QWidget* w = dialog.control(c.id);
        // Stops the test here, since the class name lookup below needs a widget.
        ASSERT_NE(w, nullptr) << c.id;
        EXPECT_TRUE(c.kind(w)) << c.id;
        EXPECT_TRUE(fw::isWindowClass(w, c.className)) << c.id << " " << fw::windowClass(w);
    }
    EXPECT_EQ(dialog.control<fw::TComboBox>(9921)->kind(), fw::TComboBox::DropDown);
    EXPECT_EQ(dialog.control<fw::TComboBox>(9922)->kind(), fw::TComboBox::DropDownList);
    EXPECT_EQ(dialog.control<fw::TComboBox>(9923)->kind(), fw::TComboBox::Simple);
    EXPECT_EQ(dialog.control<fw::TEdit>(9911)->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dialog.control<fw::TEdit>(9912)->isReadOnly());
    EXPECT_TRUE(dialog.control<QCheckBox>(9906)->isTristate());
    EXPECT_EQ(dialog.defaultId(), fw::IDOK);
    // The icon and bitmap statics show their pictures at the pictures' size.
    int pictures = 0;
    for (const auto& it : dialog.items()) {
        auto* label = qobject_cast<QLabel*>(it.widget.data());
        // The low five bits of a static's style hold its type: 0x3 is an icon, 0xE a bitmap. The
        // label test has to go with it, because the same bits mean something else for other
        // classes; 0x3 on a button is an automatic check box.
        std::uint32_t type = it.item.style & 0x1F;
        if (!label || (type != 0x3 && type != 0xE))
            continue;
        ++pictures;
        ASSERT_FALSE(label->pixmap().isNull()) << it.item.title;
        EXPECT_EQ(label->size(), label->pixmap().size()) << it.item.title;
    }
    // Without the count the loop would also pass if it found no picture at all.
    EXPECT_EQ(pictures, 2);
    EXPECT_EQ(dialog.windowTitle(), "Tecora controls");
    // One widget per template item, in template order.
    auto tmpl = fw::TDlgTemplateResource::Load(9900);
    ASSERT_TRUE(tmpl);
    EXPECT_EQ(dialog.items().size(), static_cast<std::size_t>(tmpl->Header().itemCount));
}

TEST(DemoDialog, Screenshot) {
    testing_support::qtApp();
    ui::TLayoutDialog dialog(nullptr, 9900);
    // Made before create() under an id of the template, so the dialog must adopt this button
    // instead of making its own, as the check after create() confirms.
    auto* wildcard = new ui::TBmpButton(&dialog, 2024, 2024);
    dialog.create();
    EXPECT_EQ(dialog.control(2024), wildcard);
    auto* list = dialog.control<ui::TCellFunctionList>(2020);
    ASSERT_NE(list, nullptr);
    // The list gets its text from this function by row and column. Row 0 gives "A-1000", "Capstan
    // motor", an empty cell and "*1"; row 1 gives "A-1007", "Drum assembly", "*0" and an empty
    // cell.
    list->SetCellText([](int row, int column) -> std::string {
        switch (column) {
        case 0:
            return "A-" + std::to_string(1000 + row * 7);
        case 1:
            return row % 3 ? "Drum assembly" : "Capstan motor";
        case 2:
            return row % 2 ? "*0" : "";
        default:
            return row % 4 ? "" : "*1";
        }
    });
    list->SetRowCount(40);
    list->SetSelectedRow(2);
    auto* box = dialog.control<fw::TListBox>(9920);
    for (const char* s : {"Video\t12", "Audio\t7", "Camera\t3", "Car audio\t9", "Television\t21"})
        box->addString(s);
    // The list sorts its entries, so index 1 is the Camera line and not Audio, which was added
    // second.
    box->setSelIndex(1);
    auto* combo = dialog.control<fw::TComboBox>(9921);
    combo->addString("VX-100");
    combo->addString("VX-200");
    // Matches no entry: a drop-down combo can hold text that is not in its list.
    combo->setEditText("VX-1");
    auto* choice = dialog.control<fw::TComboBox>(9922);
    for (const char* s : {"Video", "Audio", "Camera"})
        choice->addString(s);
    // This list is sorted as well, so index 0 selects "Audio".
    choice->setSelIndex(0);
    auto* simple = dialog.control<fw::TComboBox>(9923);
    for (const char* s : {"English", "French", "German"})
        simple->addString(s);
    simple->setSelIndex(1);
    dialog.setItemText(9910, "Workshop");
    dialog.setItemText(9911, "secret");
    dialog.setItemText(9912, "Read only text");
    dialog.setItemText(9913, "First line\r\nSecond line");
    dialog.checkDlgButton(9904, 1);
    // The value 2 is the third, undetermined state, which this box can show because it is
    // tristate.
    dialog.checkDlgButton(9906, 2);
    dialog.checkDlgButton(9907, 1);
    uitest::VectorToc toc = uitest::manual();
    auto* viewer = dialog.control<ui::TTOCViewer>(9930);
    viewer->SetModel(&toc);
    toc.Expand(1, true);
    viewer->SetCurrent(2, true, true);
    uitest::MemoryFile picture(uitest::pngBytes(160, 90));
    auto* bitmap = dialog.control<ui::BitmapWindow>(9931);
    EXPECT_TRUE(bitmap->Load(&picture));
    dialog.show();
    // Larger than the template, so the picture also shows how the layout uses the extra room.
    dialog.resize(dialog.templateSize() + QSize(80, 40));
    QApplication::processEvents();
    QImage shot = dialog.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // The directory comes from the environment, or is the current one if the variable is not set;
    // a std::string must not be built from the null pointer getenv then returns.
    std::string path =
        std::string(std::getenv("TECORA_TEST_BINARY_DIR") ? std::getenv("TECORA_TEST_BINARY_DIR")
                                                          : ".") +
        "/ui-demo-9900.png";
    shot.save(QString::fromStdString(path));

    // Smaller than its template the dialog scrolls.
    dialog.resize(dialog.templateSize() - QSize(120, 80));
    QApplication::processEvents();
    // The dialog was made 120 x 80 smaller than its template, so it must be able to scroll by more
    // than that. The position (60, 40) used next lies well inside this range.
    EXPECT_GT(dialog.scrollRange().x(), 120);
    EXPECT_GT(dialog.scrollRange().y(), 80);
    dialog.ScrollTo(QPoint(60, 40));
    QApplication::processEvents();
    // Replaces the last four characters, ".png", so the second picture becomes
    // ui-demo-9900-small.png and the first is kept.
    path.replace(path.size() - 4, 4, "-small.png");
    dialog.grab().save(QString::fromStdString(path));
    dialog.hide();
}

} // namespace
