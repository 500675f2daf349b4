/*
 * Turns a QLabel into the kind of static that the type bits of a template item's style select. A
 * text is kept twice: with its mnemonic marks in a dynamic property, and in the form to show in
 * the label itself, so reading it back gives the marks even while the label shows none. Later
 * changes of the text go by the style stored on the widget, not by the template item, and by
 * whether the label has a buddy by then.
 */
#include "fw/statics.h"

#include "fw/resmodule.h"
#include "fw/styles.h"
#include "fw/winattr.h"
#include "plat/qt/cp1252.h"

#include <cstdlib>

#include <QIcon>
#include <QLabel>

namespace fw {
namespace {

constexpr const char* kTextProperty = "fwWindowText";

// The text of a static without its mnemonic marks: "&&" shows one '&', a single '&' none.
QString stripMnemonic(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A mark is taken together with the character after it, so "&File" gives "File", "A&&B"
        // gives "A&B", and a lone '&' at the end vanishes.
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&'))
                out.append(QLatin1Char('&'));
            ++i;
            if (i < text.size() && text[i] != QLatin1Char('&'))
                out.append(text[i]);
            continue;
        }
        out.append(text[i]);
    }
    return out;
}

} // namespace

void configureStatic(QLabel* label, const DlgItemTemplate& item) {
    std::uint32_t type = item.style & SS_TYPEMASK;
    const ResourceModule& module = ResourceModule::application();
    label->setFocusPolicy(Qt::NoFocus);
    // The title of an image item holds the resource number, as "#101" or "101"; atoi gives 0 when
    // no digits lead.
    auto imageId = [&item]() -> int {
        if (item.title.size() > 1 && item.title[0] == '#')
            return std::atoi(item.title.c_str() + 1);
        return std::atoi(item.title.c_str());
    };
    Qt::Alignment vertical = (item.style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
    switch (type) {
    case SS_ICON: {
        QIcon icon = module.icon(static_cast<unsigned>(imageId()));
        if (!icon.isNull()) {
            QList<QSize> sizes = icon.availableSizes();
            // A size 32 wide wins if the icon has one; otherwise the last size listed is taken, or
            // 32 by 32 when none is listed.
            QSize size = sizes.isEmpty() ? QSize(32, 32) : sizes.last();
            for (const QSize& s : sizes)
                if (s.width() == 32)
                    size = s;
            label->setPixmap(icon.pixmap(size));
        }
        label->setAlignment(Qt::AlignLeft | vertical);
        break;
    }
    case SS_BITMAP: {
        QImage image = module.bitmap(static_cast<unsigned>(imageId()));
        if (!image.isNull())
            label->setPixmap(QPixmap::fromImage(image));
        label->setAlignment(Qt::AlignLeft | vertical);
        break;
    }
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT: {
        QPalette pal = label->palette();
        QColor c = type == SS_BLACKRECT  ? pal.color(QPalette::WindowText)
                   : type == SS_GRAYRECT ? pal.color(QPalette::Mid)
                                         : pal.color(QPalette::Light);
        // The fill is the label's window background, which a child widget paints itself only with
        // autoFillBackground on.
        pal.setColor(QPalette::Window, c);
        label->setPalette(pal);
        label->setAutoFillBackground(true);
        break;
    }
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME:
    case SS_ETCHEDFRAME:
        label->setFrameStyle(QFrame::Box |
                             (type == SS_ETCHEDFRAME ? QFrame::Sunken : QFrame::Plain));
        break;
    case SS_ETCHEDHORZ:
        label->setFrameStyle(QFrame::HLine | QFrame::Sunken);
        break;
    case SS_ETCHEDVERT:
        label->setFrameStyle(QFrame::VLine | QFrame::Sunken);
        break;
    default: {
        Qt::Alignment h = type == SS_CENTER  ? Qt::AlignHCenter
                          : type == SS_RIGHT ? Qt::AlignRight
                                             : Qt::AlignLeft;
        label->setAlignment(h | vertical);
        label->setWordWrap(type <= SS_RIGHT); // SS_LEFTNOWORDWRAP and SS_SIMPLE do not wrap
        // Keeps Qt from reading a text that looks like markup as rich text.
        label->setTextFormat(Qt::PlainText);
        QString text = plat::toQt(item.title);
        label->setProperty(kTextProperty, text);
        // The mnemonic is shown when the dialog gives the label a buddy; until then plain text.
        label->setText((item.style & SS_NOPREFIX) ? text : stripMnemonic(text));
        break;
    }
    }
    // Comes after the switch, so this frame replaces one chosen there.
    if (item.style & SS_SUNKEN)
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
}

std::string staticText(const QLabel* label) {
    // A label whose text was never set through these functions has no property and answers with
    // what it shows.
    QVariant original = label->property(kTextProperty);
    return plat::fromQt(original.isValid() ? original.toString() : label->text());
}

void setStaticText(QLabel* label, std::string_view text) {
    QString t = plat::toQt(text);
    label->setProperty(kTextProperty, t);
    // A label without a stored style reads as 0, so its marks are processed. With a buddy, "&Name"
    // goes in whole and Qt makes N the mnemonic; without one the label shows "Name".
    bool prefix = !(windowStyle(label) & SS_NOPREFIX);
    label->setText(prefix && !label->buddy() ? stripMnemonic(t) : t);
}

} // namespace fw
