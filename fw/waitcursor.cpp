/*
 * Counts the active waits in one plain global and pairs each with a Qt override cursor, which is
 * left out when no QApplication exists.
 */
#include "fw/waitcursor.h"

#include <QApplication>
#include <QCursor>

namespace fw {
namespace {
int g_depth = 0;
}

WaitCursor::WaitCursor() {
    ++g_depth;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

WaitCursor::~WaitCursor() { restore(); }

void WaitCursor::restore() {
    if (!m_active)
        return;
    // Keeps the destructor from ending the same wait again after an early restore.
    m_active = false;
    --g_depth;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::restoreOverrideCursor();
}

int WaitCursor::depth() { return g_depth; }

} // namespace fw
