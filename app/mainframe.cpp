/*
 * Builds the main window and decides who gets a key press or a command. An application-wide event
 * filter turns accelerator keys into commands for the frame, which offers them to the page in its
 * centre and falls back on its own handler table. Whether a command is enabled is also asked of
 * the page, except that exit, copy and paste are enabled before it is consulted. Closing the
 * window ends the event loop once the application agrees.
 */
#include "app/mainframe.h"

#include "app/ctrlbar.h"
#include "app/devlpapp.h"
#include "app/titleband.h"
#include "fw/resmodule.h"
#include "plat/qt/cp1252.h"
#include "resources/ids.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

int combined(QKeyCombination key) {
    return key.toCombined();
}

// The keypad flag would make the same key a different combination: Ctrl with the keypad's plus
// must match a table entry for Ctrl and plus.
QKeyCombination withoutKeypad(const QKeyEvent& e) {
    return QKeyCombination(e.modifiers() & ~Qt::KeypadModifier, Qt::Key(e.key()));
}

} // namespace

// The key pre-processing of the run: F1 anywhere shows the help; inside the frame the
// accelerator table comes before the control that has the focus.
class TMainFrame::KeyFilter : public QObject {
public:
    explicit KeyFilter(TMainFrame& frame) : m_frame(frame) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        QKeyCombination combination = withoutKeypad(*key);
        if (combination == QKeyCombination(Qt::Key_F1)) {
            if (!key->isAutoRepeat()) // one viewer per press
                m_frame.m_app.ShowHelp(0);
            return true;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        // A dialog with a window of its own fails this test, so its keys reach it untouched; F1
        // was already dealt with above.
        if (widget == nullptr || widget->window() != &m_frame)
            return false;
        int command = m_frame.AcceleratorCommand(combination);
        if (command == 0)
            return false;
        // The key is consumed even when nobody handles the command, so the focused control does
        // not see it.
        fw::dispatchCommand(&m_frame, fw::Command{command, 0, nullptr, 0});
        return true;
    }

private:
    TMainFrame& m_frame;
};

TMainFrame::TMainFrame(vodidApp& app)
    : QMainWindow(nullptr), m_app(app), m_band(nullptr), m_bar(nullptr), m_keys(nullptr) {
    setObjectName(QStringLiteral("frame"));
    setWindowTitle(QString::fromLatin1(vodidApp::NAME));
    const fw::ResourceModule& res = fw::ResourceModule::application();
    QIcon icon = res.icon(IDI_PROGRAM);
    QIcon small = res.icon(IDI_PROGRAM_SMALL);
    for (QSize size : small.availableSizes())
        icon.addPixmap(small.pixmap(size));
    setWindowIcon(icon);

    m_band = new TTitleBand(this);
    setMenuWidget(m_band);
    m_bar = new TTecoraControlBar(this, this);
    addToolBar(Qt::BottomToolBarArea, m_bar);

    for (const fw::Accelerator& a : res.accelerators(IDA_FRAME)) {
        QKeySequence sequence = fw::keySequence(a);
        // Only the first chord counts, and when two entries share a combination the later one
        // replaces the earlier.
        if (!sequence.isEmpty())
            m_accelerators[combined(sequence[0])] = a.command;
    }
    m_keys = new KeyFilter(*this);
    qApp->installEventFilter(m_keys);

    onCommand(CM_EXIT, [this] { close(); });
    onCommand(CM_EDITCOPY, [this] { editCommand(CM_EDITCOPY); });
    onCommand(CM_EDITPASTE, [this] { editCommand(CM_EDITPASTE); });
    resize(1024, 720);
}

TMainFrame::~TMainFrame() {
    // The filter has no parent object, so the frame deletes it, after taking it out of the
    // application's list.
    qApp->removeEventFilter(m_keys);
    delete m_keys;
}

int TMainFrame::AcceleratorCommand(QKeyCombination key) const {
    auto it = m_accelerators.find(combined(key));
    return it == m_accelerators.end() ? 0 : it->second;
}

// Other kinds of widget, or no focus at all, leave the command without effect.
void TMainFrame::editCommand(int command) {
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        command == CM_EDITCOPY ? line->copy() : line->paste();
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(focus)) {
        command == CM_EDITCOPY ? text->copy() : text->paste();
    }
}

bool TMainFrame::command(const fw::Command& c) {
    if (QWidget* page = Page(); page != nullptr && fw::dispatchCommand(page, c))
        return true;
    return fw::CommandTarget::command(c);
}

bool TMainFrame::handlesCommand(int id) const {
    if (QWidget* page = Page(); page != nullptr && fw::hasCommandHandler(page, id))
        return true;
    return fw::CommandTarget::handlesCommand(id);
}

bool TMainFrame::commandEnable(fw::TCommandEnabler& ce) {
    if (ce.id() == CM_EXIT || ce.id() == CM_EDITCOPY || ce.id() == CM_EDITPASTE) {
        ce.enable(true);
        return true;
    }
    // With a page in place its answer is final: the frame's own table is not asked.
    if (QWidget* page = Page()) {
        fw::routeCommandEnable(page, ce);
        return true;
    }
    return fw::CommandTarget::commandEnable(ce);
}

void TMainFrame::closeEvent(QCloseEvent* e) {
    if (!m_app.CanClose()) {
        e->ignore();
        return;
    }
    e->accept();
    QCoreApplication::exit(0);
}
