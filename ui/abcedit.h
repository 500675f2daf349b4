// TABCEdit: the incremental-search edit. A pause of one second after the last change of its
// text, or Enter, posts notification 769 ("search now") to its parent as a command with the
// edit's id; Page Up, Page Down, Home, End, Up and Down typed in it go to the target window
// (the page's result list) instead, so the user can type and browse without changing focus.
// Leaving the edit stops a pending search. The delay runs on window timer 4660 of the edit
// (fw::WindowTimer, which tests drive with fw::TestClock). Destroying the edit while its
// timer runs is a programming error; the edit also stops the timer when it is hidden.
#pragma once

#include <QPointer>

#include "fw/dialog.h"
#include "fw/edits.h"
#include "fw/wintimer.h"

namespace ui {

class TABCEdit : public fw::TEdit {
    Q_OBJECT
public:
    static constexpr int kSearchNow = 769; // 0x301
    static constexpr int kTimerId = 4660;  // 0x1234
    static constexpr int kDelayMs = 1000;

    // On item id of a dialog's template, with a text limit (terminator included; 0: none).
    TABCEdit(fw::TDialog* parent, int id, int textLimit = 0);
    // With its own position.
    TABCEdit(QWidget* parent, int id, const QRect& geometry, int textLimit = 0);
    ~TABCEdit() override;

    void SetTarget(QWidget* target) { m_target = target; }
    QWidget* Target() const { return m_target.data(); }
    // The timer id while a pause is being timed, else 0.
    int TimerId() const { return m_timer.isActive() ? kTimerId : 0; }
    void StopTimer();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void init();
    void changed();
    void fire();

    QPointer<QWidget> m_target;
    int m_delay = kDelayMs;
    fw::WindowTimer m_timer;
};

} // namespace ui
