#include "fw/msgbox.h"
#include "fw/waitcursor.h"

#include <gtest/gtest.h>

#include "support/qtapp.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <stdexcept>

namespace {
QApplication& app() {
    return testing_support::qtApp();
}
} // namespace

TEST(MessageBox, GoesThroughTheResponder) {
    app();
    std::vector<fw::MessageBoxRequest> seen;
    fw::setMessageBoxResponder([&seen](const fw::MessageBoxRequest& r) {
        seen.push_back(r);
        return fw::IDCANCEL;
    });
    EXPECT_EQ(fw::messageBoxId(nullptr, 5218), fw::IDCANCEL);
    EXPECT_EQ(fw::messageBox(nullptr, "text", "Tecora CD-ROM", fw::MB_OKCANCEL | fw::MB_ICONERROR),
              fw::IDCANCEL);
    fw::setMessageBoxResponder(nullptr);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, "The CD-ROM could not be found or may be unreadable");
    EXPECT_EQ(seen[0].caption, "Tecora");
    EXPECT_EQ(seen[1].caption, "Tecora CD-ROM");
    EXPECT_EQ(seen[1].type, fw::MB_OKCANCEL | fw::MB_ICONERROR);
}

TEST(MessageBox, ModalDialogsCanBeAnswered) {
    app();
    QDialog dialog;
    fw::setModalResponder([](QDialog& d) -> std::optional<int> {
        d.setObjectName("answered");
        return fw::IDOK;
    });
    EXPECT_EQ(fw::execModal(dialog), fw::IDOK);
    EXPECT_EQ(dialog.objectName(), "answered");
    fw::setModalResponder(nullptr);
}

// The box as it is shown: its width and title, and whether it was answered.
struct ShownBox {
    int width = -1;
    QString title;
    int titleBar = 0; // the style's title bar height, as wide as one of its buttons
};

ShownBox showBox(const std::string& caption, const std::string& text) {
    ShownBox shown;
    QTimer::singleShot(0, [&shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown.width = box->width();
        shown.title = box->windowTitle();
        shown.titleBar = box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box);
        box->defaultButton()->click();
    });
    EXPECT_EQ(fw::messageBox(nullptr, text, caption, fw::MB_OK | fw::MB_ICONERROR), fw::IDOK);
    return shown;
}

// The title bar holds the caption beside its buttons: a short text does not make the box so
// narrow that the caption reads "Tecora... -ROM". A caption too long for the screen is cut.
TEST(MessageBox, IsWideEnoughForItsCaption) {
    app();
    QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
    for (const char* caption : {"Tecora CD-ROM", "Tecora", "Terminate application"}) {
        ShownBox box = showBox(caption, "No.");
        EXPECT_EQ(box.title, caption);
        // At least the caption and three title bar buttons.
        EXPECT_GE(box.width, title.horizontalAdvance(caption) + 3 * box.titleBar) << caption;
    }
    int screen = QApplication::primaryScreen()->availableGeometry().width();
    ShownBox wide = showBox(std::string(400, 'W'), "No.");
    EXPECT_GT(wide.width, 0);
    EXPECT_LE(wide.width, screen);
}

TEST(WaitCursor, IsRestoredWhenAnOperationThrows) {
    app();
    EXPECT_EQ(fw::WaitCursor::depth(), 0);
    try {
        fw::WaitCursor outer;
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        fw::WaitCursor inner;
        EXPECT_EQ(fw::WaitCursor::depth(), 2);
        throw std::runtime_error("operation failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(fw::WaitCursor::depth(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    fw::WaitCursor early;
    early.restore();
    early.restore(); // once only
    EXPECT_EQ(fw::WaitCursor::depth(), 0);
}
