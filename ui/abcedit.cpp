/*
 * Turns typing into delayed search requests. Each text change restarts the timer, and its expiry
 * posts kSearchNow through fire(); Enter posts it directly. Browsing keys are passed on to the
 * target window, and losing focus or being hidden cancels the wait.
 */
#include "ui/abcedit.h"

#include "fw/command.h"
#include "plat/check.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>

namespace ui {

TABCEdit::TABCEdit(fw::TDialog* parent, int id, int textLimit)
    : fw::TEdit(parent, id, textLimit), m_timer([this] { fire(); }) {
    init();
    if (parent)
        parent->attachControl(id, this);
}

TABCEdit::TABCEdit(QWidget* parent, int id, const QRect& geometry, int textLimit)
    : fw::TEdit(parent, id, textLimit), m_timer([this] { fire(); }) {
    init();
    setGeometry(geometry);
}

TABCEdit::~TABCEdit() {
    int TimerId = this->TimerId();
    TECORA_ASSERT(TimerId == 0);
}

void TABCEdit::init() {
    connect(this, &QLineEdit::textChanged, this, [this] { changed(); });
}

void TABCEdit::changed() {
    // Stopping first makes the pause count from the latest change.
    m_timer.stop();
    // Without a timer the search is posted at once, so the change is not lost.
    if (!m_timer.start(m_delay))
        fw::postNotify(this, kSearchNow);
}

void TABCEdit::fire() {
    // TimerId() must be back to 0 before the parent acts on the notification.
    m_timer.stop();
    fw::postNotify(this, kSearchNow);
}

void TABCEdit::StopTimer() {
    m_timer.stop();
}

void TABCEdit::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        fw::postNotify(this, kSearchNow);
        e->accept();
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // The QPointer turns null when the target is destroyed; the keys then act on the edit
        // itself.
        if (m_target) {
            QKeyEvent copy(QEvent::KeyPress, e->key(), e->modifiers(), e->text(), e->isAutoRepeat(),
                           static_cast<ushort>(e->count()));
            // sendEvent returns only after delivery, so a copy on the stack is enough.
            QCoreApplication::sendEvent(m_target.data(), &copy);
            e->accept();
            return;
        }
        break;
    default:
        break;
    }
    fw::TEdit::keyPressEvent(e);
}

void TABCEdit::focusOutEvent(QFocusEvent* e) {
    m_timer.stop();
    fw::TEdit::focusOutEvent(e);
}

void TABCEdit::hideEvent(QHideEvent* e) {
    m_timer.stop();
    fw::TEdit::hideEvent(e);
}

} // namespace ui
