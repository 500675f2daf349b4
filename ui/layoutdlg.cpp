#include "ui/layoutdlg.h"

#include "fw/muldiv.h"
#include "fw/styles.h"
#include "fw/winattr.h"
#include "ui/controlreg.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

namespace ui {

using fw::MulDiv;

LayoutConstraint ParseConstraint(std::string_view text) {
    LayoutConstraint c;
    std::string s(text); // strtol wants a terminated text
    std::size_t i = 0;
    while (i < s.size()) {
        char letter = static_cast<char>(s[i] & ~0x20); // upper case for letters
        int* edge = letter == 'L'   ? &c.left
                    : letter == 'T' ? &c.top
                    : letter == 'R' ? &c.right
                    : letter == 'B' ? &c.bottom
                                    : nullptr;
        if (edge == nullptr) {
            ++i;
            continue;
        }
        long value = std::strtol(s.c_str() + i + 1, nullptr, 10);
        *edge |= static_cast<int>(static_cast<unsigned long>(value) & 0xFF);
        i += 2;
    }
    return c;
}

LayoutSize ComputeLayoutSize(QSize full, QSize reduced, QSize minimum) {
    LayoutSize r;
    if (full.width() >= minimum.width() && full.height() >= minimum.height()) {
        r.layout = full;
    } else if (reduced.height() < minimum.height()) {
        r.layout.setHeight(minimum.height());
        if (reduced.width() < minimum.width()) {
            r.layout.setWidth(minimum.width());
            r.rangeX = minimum.width() - reduced.width();
            r.rangeY = minimum.height() - reduced.height();
        } else {
            r.layout.setWidth(reduced.width());
            r.rangeY = minimum.height() - full.height();
        }
    } else {
        r.layout = QSize(minimum.width(), reduced.height());
        r.rangeX = minimum.width() - full.width();
    }
    return r;
}

QRect ConstrainedRect(int x, int y, int cx, int cy, fw::BaseUnits u, int dx, int dy,
                      const LayoutConstraint& c) {
    int left = MulDiv(x, u.x, 4);
    int top = MulDiv(y, u.y, 8);
    int right = left + MulDiv(cx, u.x, 4);
    int bottom = top + MulDiv(cy, u.y, 8);
    left += MulDiv(dx, c.left, 100);
    top += MulDiv(dy, c.top, 100);
    right += MulDiv(dx, c.right, 100);
    bottom += MulDiv(dy, c.bottom, 100);
    return QRect(left, top, right - left, bottom - top);
}

namespace {

// The base units: measured on the template face at the point size as a cell height, bold, and
// never smaller than those of the font the controls are drawn with. The template faces were
// bitmap faces whose smallest size is the 8-point one, so the measuring font came out as large
// as the control font and an 8-unit row held one line of it; on the scalable face that stands
// in for them a cell of that height is a smaller font than the control font, and rows of 8
// units cut the descenders of every label.
fw::BaseUnits measureTemplate(const fw::DlgTemplateHeader& header) {
    QFont font;
    if (header.hasFont) {
        fw::LogFont lf;
        lf.face = header.faceName;
        lf.height = MulDiv(header.pointSize, fw::screenLogPixelsY(), 72);
        lf.weight = 700;
        font = fw::makeFont(lf);
    }
    fw::BaseUnits measured = fw::measureBaseUnits(font);
    fw::BaseUnits drawn = fw::measureBaseUnits(TLayoutDialog::controlFont(header));
    return {std::max(measured.x, drawn.x), std::max(measured.y, drawn.y)};
}

} // namespace

QFont TLayoutDialog::controlFont(const fw::DlgTemplateHeader& header) {
    fw::LogFont lf;
    lf.face = "MS Sans Serif";
    (void)header;
    lf.height = -MulDiv(8, fw::screenLogPixelsY(), 72);
    lf.weight = 500;
    return fw::makeFont(lf);
}

TLayoutDialog::TLayoutDialog(QWidget* parent, unsigned templateId, const fw::ResourceModule& module)
    : fw::TDialog(parent, templateId, module) {
    registerControlClasses();
    fw::BaseUnits units = measureTemplate(templateHeader());
    setBaseUnits(units);
    const fw::DlgTemplateHeader& h = templateHeader();
    m_minimum = QSize(MulDiv(h.cx, units.x, 4), MulDiv(h.cy, units.y, 8));
    m_layout = m_minimum;
    fw::setWindowClass(this, "Layout");
    fw::setWindowStyle(this, h.style | fw::WS_HSCROLL | fw::WS_VSCROLL);
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_vbar = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar* bar : {m_hbar, m_vbar}) {
        bar->setRange(0, 0);
        bar->hide();
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            if (!m_inSize)
                ScrollTo(QPoint(m_hbar->value(), m_vbar->value()));
        });
    }
}

TLayoutDialog::~TLayoutDialog() = default;

void TLayoutDialog::setupWindow() {
    fw::TDialog::setupWindow();
    // Every control takes the dialog's font, also one that set a font of its own while it
    // was set up (the lists take their parent's); pages set their special fonts after this.
    const QFont font = controlFont(templateHeader());
    setFont(font);
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setFont(font);
    updateScrollBars();
}

void TLayoutDialog::ScrollTo(QPoint position) {
    QPoint target(std::clamp(position.x(), 0, m_range.x()),
                  std::clamp(position.y(), 0, m_range.y()));
    QPoint delta = m_scroll - target;
    if (delta.isNull())
        return;
    m_scroll = target;
    // The content moves as a whole, as when the window is scrolled.
    for (QObject* child : children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w == m_hbar || w == m_vbar || w->isWindow())
            continue;
        w->move(w->pos() + delta);
    }
    updateScrollBars();
    update();
}

void TLayoutDialog::resizeEvent(QResizeEvent* e) {
    fw::TDialog::resizeEvent(e);
    if (!isCreated() || m_inSize)
        return;
    m_inSize = true;
    int sbWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    QSize full = size();
    QSize reduced(full.width() - sbWidth, full.height() - sbWidth);
    LayoutSize sizes = ComputeLayoutSize(full, reduced, m_minimum);
    m_layout = sizes.layout;
    m_range = QPoint(std::max(sizes.rangeX, 0), std::max(sizes.rangeY, 0));
    // Setting the ranges keeps the position inside them.
    QPoint clamped(std::min(m_scroll.x(), m_range.x()), std::min(m_scroll.y(), m_range.y()));
    m_inSize = false;
    ScrollTo(clamped);
    m_inSize = true;
    LayoutPass();
    if (!isMinimized())
        updateScrollBars();
    update();
    m_inSize = false;
}

void TLayoutDialog::LayoutPass() {
    int dx = std::max(m_layout.width() - m_minimum.width(), 0);
    int dy = std::max(m_layout.height() - m_minimum.height(), 0);
    QPoint s = m_scroll;
    auto tmpl = fw::TDlgTemplateResource::Load(templateId(), module());
    if (!tmpl)
        return;
    LayoutConstraint current;
    fw::DlgItemTemplate item;
    for (const Item& entry : items()) {
        if (!tmpl->NextItem(item))
            break;
        QWidget* w = entry.widget.data();
        if (w == nullptr)
            continue;
        if (fw::isWindowClass(w, "Layout")) {
            current = ParseConstraint(fw::windowText(w));
        } else if (!current.isZero()) {
            QRect r =
                ConstrainedRect(item.x, item.y, item.cx, item.cy, baseUnits(), dx, dy, current);
            if (w->geometry() != r)
                w->setGeometry(r.translated(-s));
        }
    }
}

void TLayoutDialog::updateScrollBars() {
    int sb = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    bool h = m_range.x() > 0;
    bool v = m_range.y() > 0;
    bool was = m_inSize;
    m_inSize = true;
    m_hbar->setRange(0, m_range.x());
    m_vbar->setRange(0, m_range.y());
    m_hbar->setValue(m_scroll.x());
    m_vbar->setValue(m_scroll.y());
    int clientW = width() - (v ? sb : 0);
    int clientH = height() - (h ? sb : 0);
    m_hbar->setPageStep(std::max(clientW, 1));
    m_vbar->setPageStep(std::max(clientH, 1));
    m_hbar->setSingleStep(std::max(baseUnits().x * 2, 1));
    m_vbar->setSingleStep(std::max(baseUnits().y, 1));
    m_hbar->setGeometry(0, height() - sb, clientW, sb);
    m_vbar->setGeometry(width() - sb, 0, sb, clientH);
    m_hbar->setVisible(h);
    m_vbar->setVisible(v);
    m_hbar->raise();
    m_vbar->raise();
    m_inSize = was;
}

void TLayoutDialog::wheelEvent(QWheelEvent* e) {
    if (m_range.y() > 0 || m_range.x() > 0) {
        QPoint steps = e->angleDelta() / 120;
        ScrollTo(m_scroll - QPoint(steps.x() * m_hbar->singleStep() * 3,
                                   steps.y() * m_vbar->singleStep() * 3));
        e->accept();
        return;
    }
    fw::TDialog::wheelEvent(e);
}

} // namespace ui
