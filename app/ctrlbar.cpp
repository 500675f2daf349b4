/*
 * Builds the row of picture buttons and keeps their pictures and tool tips in step with the
 * program's state. A click goes through dispatchCommand to the target widget, and each button is
 * registered with the framework under its command and that same target. When a button's enabled
 * state changes, Qt's change event makes it swap bitmaps. Tool tip events of the bar and its
 * buttons pass through one event filter, which drops them while a pause started by
 * StartToolTipPause lasts.
 */
#include "app/ctrlbar.h"

#include "fw/command.h"
#include "fw/fonts.h"
#include "fw/muldiv.h"
#include "fw/resmodule.h"
#include "plat/check.h"
#include "plat/qt/cp1252.h"
#include "plat/util.h"
#include "resources/ids.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QPointer>

// Set by the constructor and cleared by the destructor; the application object reads the bar's
// position through it before deleting the frame.
TTecoraControlBar* controlbar = nullptr;

namespace {

// The tool tip of a command: the text after the line break of its string.
QString toolTipOf(int command) {
    std::string text = fw::loadString(static_cast<unsigned>(command));
    std::size_t lineBreak = text.find('\n');
    // For "ab\ncd" the break is at 2 and the tip is "cd"; a string without a break gives an empty
    // tip.
    return plat::toQt(lineBreak == std::string::npos ? std::string() : text.substr(lineBreak + 1));
}

QPixmap bitmap(unsigned id) {
    return QPixmap::fromImage(fw::ResourceModule::application().bitmap(id));
}

} // namespace

TBiButtonGadget::TBiButtonGadget(int command, unsigned enabledBitmap, unsigned disabledBitmap,
                                 QWidget* parent)
    : QToolButton(parent), m_command(command), m_enabled(bitmap(enabledBitmap)),
      m_disabled(bitmap(disabledBitmap)) {
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setIconSize(m_enabled.isNull() ? QSize(32, 32) : m_enabled.size());
    setToolTip(toolTipOf(command));
    // Needed here because the setEnabled(false) below finds m_shown already false, so showGlyph
    // returns without setting a picture or counting a change.
    applyGlyph();
    setEnabled(false);
}

void TBiButtonGadget::showGlyph(bool enabled) {
    if (enabled == m_shown)
        return;
    // Must be set before applyGlyph, which picks the bitmap through Glyph() and so through
    // m_shown.
    m_shown = enabled;
    ++m_changes;
    applyGlyph();
}

void TBiButtonGadget::applyGlyph() {
    // The same picture in every mode, so that the style does not grey it further.
    const QPixmap& glyph = Glyph();
    QIcon icon;
    icon.addPixmap(glyph, QIcon::Normal);
    icon.addPixmap(glyph, QIcon::Disabled);
    icon.addPixmap(glyph, QIcon::Active);
    setIcon(icon);
}

void TBiButtonGadget::changeEvent(QEvent* e) {
    QToolButton::changeEvent(e);
    if (e->type() == QEvent::EnabledChange)
        showGlyph(isEnabled());
}

TTecoraControlBar::TTecoraControlBar(QWidget* commandTarget, QWidget* parent)
    : QToolBar(parent), m_target(commandTarget), m_pause([this] { onPauseTimer(); }) {
    // A second bar may be made only after the first is destroyed.
    TECORA_ASSERT(controlbar == NULL);
    controlbar = this;
    setObjectName(QStringLiteral("controlbar"));
    setWindowTitle(QStringLiteral("Control bar"));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    fw::LogFont lf;
    lf.face = "MS Sans Serif";
    // Turns 10 points into pixels; the minus sign asks for character height rather than cell
    // height. At 96 dpi, 10 * 96 / 72 rounds to 13, giving -13.
    lf.height = -fw::MulDiv(10, fw::screenLogPixelsY(), 72);
    setFont(fw::makeFont(lf));
    installEventFilter(this);

    addSeparator(2);
    // The command number also serves as the number of the enabled bitmap; CM_PRINT is the
    // exception, with a bitmap number of its own.
    addButton(CM_EXIT, CM_EXIT, IDB_EXIT_DISABLED);
    addButton(CM_GO_BACK, CM_GO_BACK, IDB_GO_BACK_DISABLED);
    addSeparator(5);
    addButton(CM_PRODUCT_MENU, CM_PRODUCT_MENU, IDB_PRODUCT_MENU_DISABLED);
    addSeparator(3);
    addButton(CM_PARTS_MENU, CM_PARTS_MENU, IDB_PARTS_MENU_DISABLED);
    addSeparator(3);
    addButton(CM_SERVICE_MENU, CM_SERVICE_MENU, IDB_SERVICE_MENU_DISABLED);
    addSeparator(3);
    addButton(CM_PRINT, IDB_PRINT, IDB_PRINT_DISABLED);
    addSeparator(3);
    addButton(CM_VARIOUS_MENU, CM_VARIOUS_MENU, IDB_VARIOUS_MENU_DISABLED);
    addSeparator(3);
    addButton(CM_ANNOTATE, CM_ANNOTATE, IDB_ANNOTATE_DISABLED);
    addButton(CM_NOTE_SEARCH, CM_NOTE_SEARCH, IDB_NOTE_SEARCH_DISABLED);
    addSeparator(5);
    addButton(CM_LOCAL_REMOTE_MENU, CM_LOCAL_REMOTE_MENU, IDB_LOCAL_REMOTE_MENU_DISABLED);
}

TTecoraControlBar::~TTecoraControlBar() {
    m_pause.stop();
    if (controlbar == this)
        controlbar = nullptr;
}

void TTecoraControlBar::addSeparator(int size) {
    // A gap of size pixels scaled to the screen, between groups of buttons.
    auto* gap = new QWidget(this);
    // The size is doubled at 96 dpi: 5 gives 5 * 192 / 96 = 10 pixels, and 15 at 144 dpi.
    gap->setFixedWidth(fw::MulDiv(size, 2 * fw::screenLogPixelsX(), 96));
    gap->setAttribute(Qt::WA_TransparentForMouseEvents);
    addWidget(gap);
}

void TTecoraControlBar::addButton(int command, unsigned enabledBitmap, unsigned disabledBitmap) {
    auto* button = new TBiButtonGadget(command, enabledBitmap, disabledBitmap, this);
    button->installEventFilter(this);
    // The click handler holds a QPointer, so a click after the target has been destroyed does
    // nothing.
    QPointer<QWidget> target = m_target;
    connect(button, &QToolButton::clicked, this, [target, command] {
        if (target)
            fw::dispatchCommand(target, fw::Command{command, 0, nullptr, 0});
    });
    addWidget(button);
    m_buttons.push_back(button);
    fw::registerCommandButton(button, command, m_target);
}

TBiButtonGadget* TTecoraControlBar::Button(int command) const {
    for (TBiButtonGadget* b : m_buttons)
        if (b->Command() == command)
            return b;
    return nullptr;
}

void TTecoraControlBar::StartToolTipPause() {
    m_pause.stop();
    // Tips go off only if the timer started, since its callback is what switches them on again.
    if (m_pause.start(TOOLTIP_PAUSE_MS))
        m_tipsOn = false;
}

// Returning early leaves the timer running, so the test repeats at each tick: if the program
// becomes active after 4 seconds, the tips return at the 6-second tick.
void TTecoraControlBar::onPauseTimer() {
    // The help viewer had the focus; the tips come back once this program is active again.
    if (QApplication::activeWindow() == nullptr)
        return;
    m_pause.stop();
    m_tipsOn = true;
}

bool TTecoraControlBar::eventFilter(QObject* watched, QEvent* event) {
    // Returning true swallows the event, so no tip appears; other events take their normal course.
    if (event->type() == QEvent::ToolTip && !m_tipsOn)
        return true;
    return QToolBar::eventFilter(watched, event);
}
