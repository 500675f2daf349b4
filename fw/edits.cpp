/*
 * Puts Windows edit-control behaviour on top of Qt's line and plain-text editors. Text arrives as
 * CP-1252, is held as a QString and leaves as CP-1252; the multi-line edit also turns CR LF into
 * LF on the way in and back on the way out. Qt's change signals and the focus events become EN_
 * codes through sendNotify. applyTemplate sets text and styles with signals blocked, so filling a
 * control from its template sends no EN_CHANGE.
 */
#include "fw/edits.h"

#include "fw/command.h"
#include "fw/styles.h"
#include "fw/winattr.h"
#include "plat/qt/cp1252.h"

#include <algorithm>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTextCursor>

namespace fw {

QString fromWindowsLines(std::string_view text) {
    QString s = plat::toQt(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

// Expects text whose lines end in LF alone, as toPlainText returns it; a line end grows from one
// character to two here.
std::string toWindowsLines(const QString& text) {
    QString s = text;
    s.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return plat::fromQt(s);
}

TEdit::TEdit(QWidget* parent, int id, int textLimit) : QLineEdit(parent) {
    if (id != 0)
        setControlId(this, id);
    setWindowClass(this, "Edit");
    setTextLimit(textLimit);
    connect(this, &QLineEdit::textChanged, this, [this] { sendNotify(this, EN_CHANGE); });
    // textEdited comes only from the user's edits, so the setText below does not re-enter this
    // handler, and text set by the program keeps its case. setText leaves the cursor at the end,
    // hence the saved position.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!m_upper)
            return;
        QString upper = text.toUpper();
        if (upper != text) {
            int pos = cursorPosition();
            setText(upper);
            setCursorPosition(pos);
        }
    });
}

// A limit of 256 allows 255 characters. Zero or a negative value leaves the present maximum as it
// is.
void TEdit::setTextLimit(int textLimit) {
    if (textLimit > 0)
        setMaxLength(std::max(textLimit - 1, 0));
}

std::string TEdit::text8() const {
    return plat::fromQt(text());
}
void TEdit::setText8(std::string_view text) {
    setText(plat::toQt(text));
}

void TEdit::applyTemplate(const DlgItemTemplate& item) {
    QSignalBlocker quiet(this); // creating a control with its text does not notify
    setText(plat::toQt(item.title));
    setEchoMode((item.style & ES_PASSWORD) ? QLineEdit::Password : QLineEdit::Normal);
    setReadOnly(item.style & ES_READONLY);
    // ES_RIGHT is tested first, so it wins when both alignment bits are set.
    Qt::Alignment h = (item.style & ES_RIGHT)    ? Qt::AlignRight
                      : (item.style & ES_CENTER) ? Qt::AlignHCenter
                                                 : Qt::AlignLeft;
    setAlignment(h | Qt::AlignVCenter);
    m_upper = item.style & ES_UPPERCASE;
    setFrame(hasBorder(item.style, item.exStyle));
}

void TEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    sendNotify(this, EN_SETFOCUS);
}

void TEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    sendNotify(this, EN_KILLFOCUS);
}

TMultiLineEdit::TMultiLineEdit(QWidget* parent, int id, int textLimit) : QPlainTextEdit(parent) {
    if (id != 0)
        setControlId(this, id);
    setWindowClass(this, "Edit");
    setTextLimit(textLimit);
    setTabChangesFocus(true);
    // The limit is enforced after the change by cutting the whole text. That setPlainText emits
    // textChanged again; m_limiting makes the nested call neither cut nor notify, so one edit
    // gives one EN_CHANGE. With m_limit 5, pasting "abcdefg" leaves "abcde", and the cursor goes
    // from 7 to min(7, 5) = 5, since a position beyond the text would be invalid.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_limit > 0 && !m_limiting && toPlainText().size() > m_limit) {
            m_limiting = true;
            QTextCursor cursor = textCursor();
            int pos = cursor.position();
            setPlainText(toPlainText().left(m_limit));
            cursor = textCursor();
            cursor.setPosition(std::min(pos, m_limit));
            setTextCursor(cursor);
            m_limiting = false;
        }
        if (!m_limiting)
            sendNotify(this, EN_CHANGE);
    });
}

std::string TMultiLineEdit::text8() const {
    return toWindowsLines(toPlainText());
}
void TMultiLineEdit::setText8(std::string_view text) {
    setPlainText(fromWindowsLines(text));
}

void TMultiLineEdit::applyTemplate(const DlgItemTemplate& item) {
    QSignalBlocker quiet(this);
    setPlainText(fromWindowsLines(item.title));
    setReadOnly(item.style & ES_READONLY);
    m_wantReturn = item.style & ES_WANTRETURN;
    // Either horizontal scrolling style turns wrapping off, even ES_AUTOHSCROLL without a visible
    // scroll bar.
    bool wrap = !(item.style & (WS_HSCROLL | ES_AUTOHSCROLL));
    setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy((item.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded
                                                         : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy((item.style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded
                                                           : Qt::ScrollBarAlwaysOff);
    setFrameShape(hasBorder(item.style, item.exStyle) ? QFrame::StyledPanel : QFrame::NoFrame);
}

// An ignored key event travels on to the parent widget, which is how Enter reaches the dialog.
// Ctrl+Enter, or ES_WANTRETURN, keeps it in the edit.
void TMultiLineEdit::keyPressEvent(QKeyEvent* e) {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !m_wantReturn &&
        !(e->modifiers() & Qt::ControlModifier)) {
        e->ignore(); // the dialog's default button
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void TMultiLineEdit::focusInEvent(QFocusEvent* e) {
    QPlainTextEdit::focusInEvent(e);
    sendNotify(this, EN_SETFOCUS);
}

void TMultiLineEdit::focusOutEvent(QFocusEvent* e) {
    QPlainTextEdit::focusOutEvent(e);
    sendNotify(this, EN_KILLFOCUS);
}

} // namespace fw
