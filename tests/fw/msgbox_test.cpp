#include "fw/msgbox.h"
#include "fw/waitcursor.h"

#include <gtest/gtest.h>

#include "support/qtapp.h"

#include <QApplication>
#include <QDialog>
#include <stdexcept>

namespace {
QApplication& app() { return testing_support::qtApp(); }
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
