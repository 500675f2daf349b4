#include "app/ctrlbar.h"

#include "fw/command.h"
#include "fw/fonts.h"
#include "fw/muldiv.h"
#include "fw/resmodule.h"
#include "plat/check.h"
#include "plat/qt/cp1252.h"
#include "plat/util.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QPointer>

TTecoraControlBar* controlbar = nullptr;

namespace {

// The tool tip of a command: the text after the line break of its string.
QString toolTipOf(int command) {
    std::string text = fw::loadString(static_cast<unsigned>(command));
    std::size_t lineBreak = text.find('\n');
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
    applyGlyph();
    setEnabled(false);
}

void TBiButtonGadget::showGlyph(bool enabled) {
    if (enabled == m_shown)
        return;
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
    TECORA_ASSERT(controlbar == NULL);
    controlbar = this;
    setObjectName(QStringLiteral("controlbar"));
    setWindowTitle(QStringLiteral("Control bar"));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    fw::LogFont lf;
    lf.face = "MS Sans Serif";
    lf.height = -fw::MulDiv(10, fw::screenLogPixelsY(), 72);
    setFont(fw::makeFont(lf));
    installEventFilter(this);

    addSeparator(2);
    addButton(24310, 24310, 6010);
    addButton(6001, 6001, 6011);
    addSeparator(5);
    addButton(6002, 6002, 6012);
    addSeparator(3);
    addButton(6004, 6004, 6014);
    addSeparator(3);
    addButton(6003, 6003, 6013);
    addSeparator(3);
    addButton(24337, 6005, 6015);
    addSeparator(3);
    addButton(6006, 6006, 6016);
    addSeparator(3);
    addButton(5003, 5003, 5013);
    addButton(5002, 5002, 5012);
    addSeparator(5);
    addButton(6007, 6007, 6017);
}

TTecoraControlBar::~TTecoraControlBar() {
    m_pause.stop();
    if (controlbar == this)
        controlbar = nullptr;
}

void TTecoraControlBar::addSeparator(int size) {
    // A gap of size pixels scaled to the screen, between groups of buttons.
    auto* gap = new QWidget(this);
    gap->setFixedWidth(fw::MulDiv(size, 2 * fw::screenLogPixelsX(), 96));
    gap->setAttribute(Qt::WA_TransparentForMouseEvents);
    addWidget(gap);
}

void TTecoraControlBar::addButton(int command, unsigned enabledBitmap, unsigned disabledBitmap) {
    auto* button = new TBiButtonGadget(command, enabledBitmap, disabledBitmap, this);
    button->installEventFilter(this);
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
    if (m_pause.start(TOOLTIP_PAUSE_MS))
        m_tipsOn = false;
}

void TTecoraControlBar::onPauseTimer() {
    // The help viewer had the focus; the tips come back once this program is active again.
    if (QApplication::activeWindow() == nullptr)
        return;
    m_pause.stop();
    m_tipsOn = true;
}

bool TTecoraControlBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip && !m_tipsOn)
        return true;
    return QToolBar::eventFilter(watched, event);
}
