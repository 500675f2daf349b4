/*
 * Lays out the band as a row of sunken labels and keeps what they show. The constructor cuts the
 * two indicator strips into single pixmaps, builds the labels and then calls the setters for the
 * starting state; later calls swap pixmaps or texts in the same labels. The title and model are
 * not stored apart, so their getters read the labels back. A change in the size the labels need
 * reaches event(), which passes the new minimum width on to the frame.
 */
#include "app/titleband.h"

#include "fw/fonts.h"
#include "fw/muldiv.h"
#include "fw/resmodule.h"
#include "plat/qt/cp1252.h"
#include "resources/ids.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

namespace {

// Height of an indicator's image area. The boxes are 4 larger because recessed() takes a 1-pixel
// line and a 1-pixel margin on each side: 32 + 2 x (1 + 1) = 36.
constexpr int GADGET_HEIGHT = 32;
constexpr int TEXT_CHARS = 15;

QLabel* recessed(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setLineWidth(1);
    label->setMargin(1);
    return label;
}

} // namespace

bool TTitleBand::event(QEvent* e) {
    bool handled = QWidget::event(e);
    // Qt sends LayoutRequest when a label's size needs change, for instance after a longer model
    // text, and Polish before the band is first shown. A band without a parent is its own window
    // and is left alone.
    if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Polish) {
        QWidget* frame = window();
        if (frame != nullptr && frame != this)
            frame->setMinimumWidth(minimumSizeHint().width());
    }
    return handled;
}

TTitleBand::TTitleBand(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    // Set before the labels are made and the text is measured: the labels inherit this font, and
    // the metrics below must match it.
    setFont(BandFont());
    m_discs = SplitStrip(IDB_DISC_STRIP, DISC_IMAGES);
    m_annotations = SplitStrip(IDB_ANNOTATION_STRIP, ANNOTATION_IMAGES);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    m_logo = recessed(this);
    m_logo->setPixmap(QPixmap::fromImage(fw::ResourceModule::application().bitmap(IDB_LOGO)));
    m_logo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_logo->setObjectName(QStringLiteral("logo"));
    layout->addWidget(m_logo);

    m_discLabel = recessed(this);
    m_discLabel->setObjectName(QStringLiteral("disc"));
    m_discLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_discLabel->setFixedSize(GADGET_HEIGHT + 4, GADGET_HEIGHT + 4);
    m_discLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_discLabel);

    m_annotationLabel = recessed(this);
    m_annotationLabel->setObjectName(QStringLiteral("annotation"));
    m_annotationLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_annotationLabel->setFixedSize(GADGET_HEIGHT + 4, GADGET_HEIGHT + 4);
    m_annotationLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_annotationLabel);

    QFontMetrics metrics(font());
    int textWidth = metrics.averageCharWidth() * TEXT_CHARS;

    m_title = recessed(this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setAlignment(Qt::AlignCenter);
    // An explicit minimum takes the place of the label's own hint, so a long title is clipped
    // instead of widening the frame. The model label has no such minimum, so a long model does
    // widen it.
    m_title->setMinimumWidth(textWidth);
    m_title->setFixedHeight(GADGET_HEIGHT + 4);
    m_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Keeps a title that contains markup characters from being read as rich text.
    m_title->setTextFormat(Qt::PlainText);
    layout->addWidget(m_title, 1);

    m_model = recessed(this);
    m_model->setObjectName(QStringLiteral("model"));
    m_model->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_model->setFixedHeight(GADGET_HEIGHT + 4);
    m_model->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_model->setTextFormat(Qt::PlainText);
    m_model->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(m_model);

    // The setters use the labels and the split strips, so they come last.
    SetDiscImage(-1);
    SetAnnotationImage(0);
    SetModel("");
}

// Image i starts at i times the width of one: a strip 512 wide with 16 images gives 32 each, and
// image 3 starts at 96. Pixels left over by the division are dropped at the right. A missing
// bitmap gives an empty list, which the setters treat as having no valid index.
std::vector<QPixmap> TTitleBand::SplitStrip(unsigned bitmapId, int count) {
    std::vector<QPixmap> images;
    QImage strip = fw::ResourceModule::application().bitmap(bitmapId);
    if (strip.isNull() || count <= 0)
        return images;
    int width = strip.width() / count;
    for (int i = 0; i < count; ++i)
        images.push_back(QPixmap::fromImage(strip.copy(i * width, 0, width, strip.height())));
    return images;
}

QFont TTitleBand::BandFont() {
    fw::LogFont lf;
    lf.face = "Arial";
    // The minus sign asks for character height rather than cell height, as in a Windows LOGFONT;
    // at 144 pixels per inch the value is -28.
    lf.height = -fw::MulDiv(14, fw::screenLogPixelsY(), 72);
    lf.weight = 700;
    return fw::makeFont(lf);
}

void TTitleBand::SetDiscImage(int image) {
    // With 16 images the valid range is 0 to 15; anything else is stored as -1 and empties the
    // indicator.
    m_disc = image >= 0 && image < static_cast<int>(m_discs.size()) ? image : -1;
    if (m_disc < 0)
        m_discLabel->clear();
    else
        m_discLabel->setPixmap(m_discs[static_cast<std::size_t>(m_disc)]);
}

void TTitleBand::SetAnnotationImage(int image) {
    // Unlike the disc, an index out of range keeps the image already shown.
    if (image < 0 || image >= static_cast<int>(m_annotations.size()))
        return;
    m_annotation = image;
    m_annotationLabel->setPixmap(m_annotations[static_cast<std::size_t>(image)]);
}

void TTitleBand::SetPageTitle(std::string_view title) {
    // The cut is made here, so PageTitle returns at most the shortened text.
    m_title->setText(plat::toQt(title.substr(0, TITLE_LENGTH)));
}

std::string TTitleBand::PageTitle() const {
    return plat::fromQt(m_title->text());
}

void TTitleBand::SetModel(std::string_view model) {
    m_model->setText(plat::toQt(model));
    // A hidden label takes no room in the layout, so without a model the title gets its space.
    m_model->setVisible(!model.empty());
}

std::string TTitleBand::Model() const {
    return plat::fromQt(m_model->text());
}
