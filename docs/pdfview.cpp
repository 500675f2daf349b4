/*
 * Shows a PDF document as a widget: a tool bar on top, the scrolled page area in the middle and a
 * find bar below that stays hidden until asked for. Buttons and keys act on the area, which
 * reports page and zoom changes back for the bar to display. The worker delivers search hits and
 * page sizes by signals; search results carry a number that must equal m_search, or they are
 * dropped. A jump from outside enters through Go, which settles the page, then the zoom, then the
 * place on the page. Area and worker both use the document, so they have to be gone before it is.
 */
#include "docs/pdfview.h"

#include "docs/pluginmsg.h"
#include "resources/ids.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace docs {
namespace {

// A point drawn as a location still gets a mark of this size (points).
constexpr double MIN_MARK = 6;

// The string serves as the tool tip and, when no icon is given, as the label too. The zero value
// of StandardPixmap stands for "no icon", so the standard icon with that value cannot be requested
// here.
QToolButton* toolButton(QWidget* parent, unsigned text, QStyle::StandardPixmap icon = {}) {
    auto* b = new QToolButton(parent);
    b->setToolTip(ViewText(text));
    b->setAutoRaise(true);
    // A click leaves the keyboard focus where it was, so the keys keep working in the page area or
    // the field in use.
    b->setFocusPolicy(Qt::NoFocus);
    if (icon != QStyle::StandardPixmap{})
        b->setIcon(parent->style()->standardIcon(icon));
    else
        b->setText(ViewText(text));
    return b;
}

// A text of the string table with its "%d" fields filled in order.
QString filled(unsigned id, std::initializer_list<int> values) {
    QString text = ViewText(id);
    for (int v : values) {
        const qsizetype at = text.indexOf(QLatin1String("%d"));
        if (at < 0)
            break;
        text.replace(at, 2, QString::number(v));
    }
    return text;
}

} // namespace

// Takes exactly six numbers separated by commas: two opposite corners, then the width and height
// of the space they were measured in. The result is scaled to pageSize:
// "100,200,300,400,1000,2000" on a page of 500 x 1000 gives the corners (50, 100) and (150, 200).
// Anything else returns nullopt, which Go takes as a cue to try the text as a name.
std::optional<QRectF> ParseLocation(std::string_view values, QSizeF pageSize) {
    double v[6];
    // A string_view need not end in a zero, which strtod relies on to stop.
    std::string text(values);
    const char* p = text.c_str();
    for (int i = 0; i < 6; ++i) {
        char* end = nullptr;
        v[i] = std::strtod(p, &end);
        // end == p means that no number was there. The finite check is needed because strtod also
        // accepts "inf" and "nan" and returns infinity on overflow.
        if (end == p || !std::isfinite(v[i]))
            return std::nullopt;
        while (*end == ' ')
            ++end;
        if (i < 5) {
            if (*end != ',')
                return std::nullopt;
            ++end;
        } else if (*end != '\0') {
            return std::nullopt;
        }
        p = end;
    }
    // Guards the divisions below against a zero or negative measuring space.
    if (v[4] <= 0 || v[5] <= 0 || pageSize.isEmpty())
        return std::nullopt;
    const double sx = pageSize.width() / v[4];
    const double sy = pageSize.height() / v[5];
    // normalized() lets the corners come in either order; without it a swapped pair would give a
    // negative width and be taken for a tiny mark below.
    QRectF area = QRectF(QPointF(v[0] * sx, v[1] * sy), QPointF(v[2] * sx, v[3] * sy)).normalized();
    if (area.width() < MIN_MARK)
        area.adjust(-(MIN_MARK - area.width()) / 2, 0, (MIN_MARK - area.width()) / 2, 0);
    if (area.height() < MIN_MARK)
        area.adjust(0, -(MIN_MARK - area.height()) / 2, 0, (MIN_MARK - area.height()) / 2);
    return area;
}

// The worker is built from *m_document, as the parameter is empty after the move; m_document must
// therefore be declared before m_worker in the class.
TPdfView::TPdfView(std::unique_ptr<TPdfDocument> document, QWidget* parent)
    : QWidget(parent), m_document(std::move(document)),
      // The text of a remote document is read only when it is searched: reading ahead would
      // fetch the whole file.
      m_worker(std::make_unique<TPageWorker>(*m_document, TPageCacheLimits(),
                                             !m_document->Source().Remote())) {
    // Closing the view destroys it, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);

    auto* bar = new QWidget(this);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 2, 4, 2);
    barLayout->setSpacing(2);
    QToolButton* previous = toolButton(bar, IDS_VIEW_PREVIOUS_PAGE, QStyle::SP_ArrowUp);
    QToolButton* next = toolButton(bar, IDS_VIEW_NEXT_PAGE, QStyle::SP_ArrowDown);
    m_pageEdit = new QLineEdit(bar);
    m_pageEdit->setToolTip(ViewText(IDS_VIEW_PAGE));
    m_pageEdit->setValidator(new QIntValidator(1, m_document->PageCount(), m_pageEdit));
    m_pageEdit->setAlignment(Qt::AlignRight);
    m_pageEdit->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    m_pageCount = new QLabel(filled(IDS_VIEW_PAGE_COUNT, {m_document->PageCount()}), bar);
    QToolButton* zoomOut = toolButton(bar, IDS_VIEW_ZOOM_OUT);
    // Replaces the label that toolButton took from the string table; the tool tip keeps the full
    // wording.
    zoomOut->setText(QStringLiteral("\u2212"));
    m_zoomLabel = new QLabel(bar);
    m_zoomLabel->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000%")));
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    QToolButton* zoomIn = toolButton(bar, IDS_VIEW_ZOOM_IN);
    zoomIn->setText(QStringLiteral("+"));
    QToolButton* fitWidth = toolButton(bar, IDS_VIEW_FIT_WIDTH);
    QToolButton* fitPage = toolButton(bar, IDS_VIEW_FIT_PAGE);
    QToolButton* find = toolButton(bar, IDS_VIEW_FIND);
    for (QWidget* w : std::vector<QWidget*>{previous, next, m_pageEdit, m_pageCount})
        barLayout->addWidget(w);
    barLayout->addSpacing(12);
    for (QWidget* w : std::vector<QWidget*>{zoomOut, m_zoomLabel, zoomIn, fitWidth, fitPage})
        barLayout->addWidget(w);
    barLayout->addStretch(1);
    barLayout->addWidget(find);

    m_area = new TPageArea(*m_document, *m_worker, this);

    m_findBar = new QWidget(this);
    auto* findLayout = new QHBoxLayout(m_findBar);
    findLayout->setContentsMargins(4, 2, 4, 2);
    findLayout->setSpacing(4);
    m_findEdit = new QLineEdit(m_findBar);
    m_findEdit->setObjectName(QStringLiteral("find"));
    m_findEdit->setPlaceholderText(ViewText(IDS_VIEW_FIND));
    // Lets eventFilter see Return and Escape before the field handles them.
    m_findEdit->installEventFilter(this);
    QToolButton* findPrevious = toolButton(m_findBar, IDS_VIEW_FIND_PREVIOUS);
    QToolButton* findNext = toolButton(m_findBar, IDS_VIEW_FIND_NEXT);
    m_findStatus = new QLabel(m_findBar);
    QToolButton* closeFind =
        toolButton(m_findBar, IDS_VIEW_CLOSE_FIND, QStyle::SP_TitleBarCloseButton);
    findLayout->addWidget(m_findEdit, 1);
    findLayout->addWidget(findPrevious);
    findLayout->addWidget(findNext);
    findLayout->addWidget(m_findStatus, 1);
    findLayout->addWidget(closeFind);
    m_findBar->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_area, 1);
    layout->addWidget(m_findBar);
    setFocusProxy(m_area);

    connect(previous, &QToolButton::clicked, m_area, &TPageArea::PreviousPage);
    connect(next, &QToolButton::clicked, m_area, &TPageArea::NextPage);
    // With a validator set, Qt emits this only for an acceptable number. The field counts from 1
    // and the area from 0, so typing 5 goes to page 4. updatePage then rewrites the field if it
    // has lost the focus.
    connect(m_pageEdit, &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        const int page = m_pageEdit->text().toInt(&ok);
        if (ok)
            m_area->GoToPage(page - 1);
        updatePage(m_area->CurrentPage());
    });
    connect(zoomOut, &QToolButton::clicked, m_area, &TPageArea::ZoomOut);
    connect(zoomIn, &QToolButton::clicked, m_area, &TPageArea::ZoomIn);
    connect(fitWidth, &QToolButton::clicked, m_area,
            [this] { m_area->SetFit(TPageArea::Fit::Width); });
    connect(fitPage, &QToolButton::clicked, m_area,
            [this] { m_area->SetFit(TPageArea::Fit::Page); });
    connect(find, &QToolButton::clicked, this, &TPdfView::OpenFind);
    connect(m_area, &TPageArea::FindRequested, this, &TPdfView::OpenFind);
    connect(m_area, &TPageArea::PageChanged, this, &TPdfView::updatePage);
    connect(m_area, &TPageArea::ZoomChanged, this, &TPdfView::updateZoom);
    connect(m_findEdit, &QLineEdit::textChanged, this, &TPdfView::SetFindText);
    connect(findPrevious, &QToolButton::clicked, this, [this] { FindNext(true); });
    connect(findNext, &QToolButton::clicked, this, [this] { FindNext(false); });
    connect(closeFind, &QToolButton::clicked, this, &TPdfView::CloseFind);
    connect(m_worker.get(), &TPageWorker::Found, this,
            [this](int search, int page, const QList<TTextHit>& hits) {
                // Hits of an earlier search can still arrive after the text has changed; their
                // number no longer matches.
                if (search != m_search)
                    return;
                m_area->AddHits(page, hits);
                m_area->EnsureCurrentHit();
                // Last, because the status reads the hit count and the current index from the
                // area.
                updateFindStatus();
            });
    connect(m_worker.get(), &TPageWorker::HitsPlaced, this,
            [this](int search, int page, const QList<QRectF>& places) {
                if (search == m_search)
                    m_area->PlaceHits(page, places);
            });
    connect(m_worker.get(), &TPageWorker::SizesRead, this,
            [this](int first, const QList<QSizeF>& sizes) {
                // The list covers consecutive pages: first = 50 with three sizes sets pages 50, 51
                // and 52. The area is told once, after all of them are stored.
                for (qsizetype i = 0; i < sizes.size(); ++i)
                    m_document->SetPageSize(first + static_cast<int>(i), sizes[i]);
                m_area->UpdateSizes();
            });
    connect(m_worker.get(), &TPageWorker::SearchFinished, this, [this](int search, int) {
        if (search != m_search)
            return;
        m_searchDone = true;
        updateFindStatus();
    });
    // The area was built before its signals were connected, so the first page and zoom are filled
    // in by hand.
    updatePage(0);
    updateZoom(m_area->Zoom());
}

// Left to Qt, the area would be deleted as a child in the QWidget destructor, which runs after the
// members, worker and document included, are already destroyed.
TPdfView::~TPdfView() {
    // The area draws from the worker, and the worker reads the document: area first.
    delete m_area;
    m_area = nullptr;
    m_worker.reset();
}

// Returns false, with the view left on its page, when the target lies outside the document. A
// destination that is neither a location nor a known name is no failure: the given page is shown
// instead.
bool TPdfView::Go(int page, char mode, const std::string& destination) {
    std::optional<QRectF> area;
    std::optional<TNamedDestination> named;
    // ParseLocation scales to the size of this page, so the size has to be known before it runs.
    knowSize(page);
    if (!destination.empty()) {
        if (mode == MODE_DESTINATION)
            area = ParseLocation(destination, m_document->PageSize(page));
        if (!area)
            named = m_document->NamedDestination(destination);
    }
    const int target = named ? named->page : page;
    if (target < 0 || target >= m_document->PageCount())
        return false;
    // A named destination may lead to another page than the one asked for.
    knowSize(target);
    // Only the first successful jump picks a default zoom: page width for a destination, 100% for
    // a mode that asks for no fit. Later ones keep the zoom the user has, unless the mode asks for
    // a fit.
    const bool first = !m_shown;
    m_shown = true;
    // On the page first, so that a fit is the fit of that page.
    m_area->GoToPage(target);
    if (mode == MODE_FIT_PAGE)
        m_area->SetFit(TPageArea::Fit::Page);
    else if (mode == MODE_FIT_WIDTH || (mode == MODE_DESTINATION && first))
        m_area->SetFit(TPageArea::Fit::Width);
    else if (first)
        m_area->SetZoom(1.0);
    m_area->ClearHighlight();
    if (area) {
        m_area->ShowArea(target, *area);
    } else if (named && (named->left || named->top)) {
        const double height = m_document->PageSize(target).height();
        // PDF measures up from the bottom of the page, the area down from the top: on a page 792
        // high, a top of 700 becomes 92. A missing coordinate falls back to the left or upper
        // edge.
        m_area->ShowPoint(target,
                          QPointF(named->left.value_or(0), named->top ? height - *named->top : 0));
    } else {
        // Repeated because the fit or zoom was set after the first call; this ends the jump on the
        // target page.
        m_area->GoToPage(target);
    }
    return true;
}

// Gets the size of a single page at once instead of waiting for SizesRead. Pages out of range are
// ignored, so Go may call this before it has checked the number.
void TPdfView::knowSize(int page) {
    if (page >= 0 && page < m_document->PageCount() && !m_document->SizeKnown(page)) {
        m_document->KnowPageSize(page);
        m_area->UpdateSizes();
    }
}

void TPdfView::OpenFind() {
    m_findBar->show();
    m_findEdit->setFocus(Qt::ShortcutFocusReason);
    m_findEdit->selectAll();
}

void TPdfView::CloseFind() {
    m_findBar->hide();
    m_worker->StopSearch();
    // Makes results of the stopped search that are still on their way fail the number check, so
    // they cannot bring hits back after ClearHits.
    ++m_search;
    m_searchDone = true;
    m_area->ClearHits();
    m_area->setFocus(Qt::OtherFocusReason);
}

bool TPdfView::FindOpen() const {
    // isHidden() reflects only the bar's own state; isVisible() would also be false while the view
    // itself is not on screen.
    return !m_findBar->isHidden();
}

void TPdfView::SetFindText(const QString& text) {
    if (m_findEdit->text() != text)
        m_findEdit->setText(text); // comes back here through textChanged
    // An empty text has nothing to look for and counts as finished from the start.
    m_searchDone = text.isEmpty();
    // From here on, results that carry the previous number are dropped.
    m_search = m_worker->StartSearch(text, m_area->CurrentPage());
    m_area->ClearHits(m_search);
    updateFindStatus();
}

void TPdfView::FindNext(bool backwards) {
    m_area->NextHit(backwards);
    updateFindStatus();
}

QString TPdfView::FindStatus() const {
    return m_findStatus->text();
}

bool TPdfView::Busy() const {
    return m_worker->Busy() || m_worker->Searching();
}

// Without hits the text depends on m_searchDone: still searching, or not found. With hits it shows
// the current one counted from 1, so index 2 of 12 reads as 3 and 12, followed by an ellipsis
// while the search runs and the total may still grow.
void TPdfView::updateFindStatus() {
    const int hits = m_area->HitCount();
    if (m_findEdit->text().isEmpty())
        m_findStatus->clear();
    else if (hits == 0)
        m_findStatus->setText(ViewText(m_searchDone ? IDS_VIEW_NOT_FOUND : IDS_VIEW_SEARCHING));
    else
        m_findStatus->setText(filled(IDS_VIEW_HIT, {m_area->CurrentHitIndex() + 1, hits}) +
                              (m_searchDone ? QString() : QStringLiteral(" \u2026")));
}

void TPdfView::updatePage(int page) {
    // While the user is in the field, scrolling must not overwrite what is being typed.
    if (!m_pageEdit->hasFocus())
        m_pageEdit->setText(QString::number(page + 1));
}

void TPdfView::updateZoom(double zoom) {
    // Rounded, not cut off: 1.15 * 100 is slightly below 115 in floating point and would otherwise
    // show as 114%.
    m_zoomLabel->setText(QString::number(static_cast<int>(std::lround(zoom * 100))) +
                         QLatin1Char('%'));
}

// The find shortcut is tested before the area gets the key; what neither takes goes to QWidget,
// which lets it pass on to the parent.
void TPdfView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Find)) {
        OpenFind();
        return;
    }
    if (m_area->HandleKey(event))
        return;
    QWidget::keyPressEvent(event);
}

bool TPdfView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_findEdit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Shift with Return or the keypad's Enter searches backwards. Returning true here and
            // for Escape consumes the key, so neither the field nor keyPressEvent acts on it
            // again.
            FindNext(key->modifiers() & Qt::ShiftModifier);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            CloseFind();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace docs
