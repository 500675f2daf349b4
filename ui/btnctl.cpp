/*
 * Draws the button face with text or half of a bitmap strip on top, while QAbstractButton supplies
 * the mouse, key and click handling. The kind, set at construction or from the template, decides
 * whether the button can be checked, what it answers to the dialog and how a click changes its
 * state. Clicks leave as BN_CLICKED through one connection made in the shared init. Both paint
 * handlers call PaintBackground before their content, because the bevel would cover anything drawn
 * earlier.
 */
#include "ui/btnctl.h"

#include "fw/buttons.h"
#include "fw/command.h"
#include "plat/qt/cp1252.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace ui {

TButtonControl::TButtonControl(fw::TDialog* parent, int id) : QAbstractButton(parent) {
    fw::setControlId(this, id);
    init(PushButton);
    if (parent)
        parent->attachControl(id, this);
}

TButtonControl::TButtonControl(QWidget* parent, int id, Kind kind) : QAbstractButton(parent) {
    if (id != 0)
        fw::setControlId(this, id);
    init(kind);
}

void TButtonControl::init(Kind kind) {
    fw::setWindowClass(this, "QZLBtnCtl");
    setFocusPolicy(Qt::StrongFocus);
    SetKind(kind);
    // Qt changes the check state before it emits clicked, so the receiver of BN_CLICKED already
    // reads the new state.
    connect(this, &QAbstractButton::clicked, this,
            [this] { fw::sendNotify(this, fw::BN_CLICKED); });
}

void TButtonControl::SetKind(Kind kind) {
    m_kind = kind;
    bool check = kind == CheckBox || kind == AutoCheckBox || kind == RadioButton ||
                 kind == ThreeState || kind == AutoThreeState || kind == AutoRadioButton;
    setCheckable(check);
    setAutoExclusive(kind == AutoRadioButton);
    update();
}

void TButtonControl::applyTemplate(const fw::DlgItemTemplate& item) {
    // The low four bits of the style hold the kind: 0x50010003 gives 3, AutoCheckBox. The values
    // 7, 8 and 10 to 15 have no enumerator and become PushButton.
    unsigned kind = item.style & 0xF;
    SetKind(kind <= 6 || kind == 9 ? static_cast<Kind>(kind) : PushButton);
    setText(plat::toQt(item.title));
}

unsigned TButtonControl::dialogCode() const {
    switch (m_kind) {
    case PushButton:
        return fw::DLGC_BUTTON | fw::DLGC_UNDEFPUSHBUTTON;
    case DefPushButton:
        return fw::DLGC_BUTTON | fw::DLGC_DEFPUSHBUTTON;
    case RadioButton:
    case AutoRadioButton:
        return fw::DLGC_BUTTON | fw::DLGC_RADIOBUTTON;
    default:
        return fw::DLGC_BUTTON;
    }
}

// Replaces Qt's own toggle. Kinds without Auto keep their state until setChecked is called, and a
// checked AutoRadioButton stays checked, so clicking it again cannot leave its group empty.
void TButtonControl::nextCheckState() {
    if (m_kind == AutoCheckBox || m_kind == AutoThreeState)
        setChecked(!isChecked());
    else if (m_kind == AutoRadioButton && !isChecked())
        setChecked(true);
}

QSize TButtonControl::sizeHint() const {
    QFontMetrics m(font());
    return QSize(m.horizontalAdvance(text()) + 16, m.height() + 10);
}

QColor TButtonControl::TextColor() const {
    QColor text =
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    QColor face = palette().color(QPalette::Active, QPalette::Button);
    // Text in the face colour would vanish, so bit 6 of each channel is flipped: 0xC0C0C0 becomes
    // 0x808080.
    if (text.rgb() == face.rgb())
        text = QColor::fromRgb(text.rgb() ^ 0x404040);
    return text;
}

void TButtonControl::PaintBackground(QPainter& painter) {
    QStyleOptionButton option;
    option.initFrom(this);
    option.features =
        m_kind == DefPushButton ? QStyleOptionButton::DefaultButton : QStyleOptionButton::None;
    if (isDown() || (isCheckable() && isChecked()))
        option.state |= QStyle::State_Sunken;
    else
        option.state |= QStyle::State_Raised;
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void TButtonControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintBackground(painter);
    painter.setPen(TextColor());
    painter.setFont(font());
    QRect r = rect();
    if (isDown())
        r.translate(1, 1);
    painter.drawText(r, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, text());
}

TBmpButton::TBmpButton(fw::TDialog* parent, int id, unsigned bitmapId,
                       const fw::ResourceModule& module)
    : TButtonControl(parent, id) {
    init(bitmapId, module);
}

TBmpButton::TBmpButton(QWidget* parent, int id, unsigned bitmapId, const fw::ResourceModule& module)
    : TButtonControl(parent, id) {
    init(bitmapId, module);
}

// Runs after the base constructor has stored the control id, which setupWindow needs for the tool
// tip. The module is kept by pointer and must outlive the button.
void TBmpButton::init(unsigned bitmapId, const fw::ResourceModule& module) {
    m_module = &module;
    m_bitmap = module.bitmap(bitmapId);
    setupWindow();
}

void TBmpButton::SetBitmap(const QImage& strip) {
    m_bitmap = strip;
    update();
}

void TBmpButton::setupWindow() {
    int id = fw::controlId(this);
    std::string tip =
        id > 0 && m_module ? m_module->loadString(static_cast<unsigned>(id)) : std::string();
    setToolTip(plat::toQt(tip));
}

QImage TBmpButton::CurrentImage() const {
    if (m_bitmap.isNull())
        return {};
    // A strip 40 rows high gives rows 0 to 19 for enabled and 20 to 39 for disabled; with an odd
    // height the last row is left out.
    int h = m_bitmap.height() / 2;
    return m_bitmap.copy(0, isEnabled() ? 0 : h, m_bitmap.width(), h);
}

void TBmpButton::paintEvent(QPaintEvent* e) {
    if (m_bitmap.isNull()) {
        TButtonControl::paintEvent(e);
        return;
    }
    QPainter painter(this);
    PaintBackground(painter);
    QPoint at = isEnabled() && isDown() ? QPoint(1, 1) : QPoint(0, 0);
    painter.drawImage(at, CurrentImage());
}

} // namespace ui
