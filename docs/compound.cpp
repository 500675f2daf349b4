/*
 * Shows one document in a pane, with its outline to the left when there is one, and opens the
 * document only after the widget's first show event. m_firstEnable marks that wait: while it is
 * set, GoTo and Find store their requests, and the queued FirstEnable clears it, opens the
 * document and carries them out. Later requests go straight to the document pane. The outline's
 * callback and the component search both end in GoTo, so they follow the same rule.
 */
#include "docs/compound.h"

#include "data/database.h"
#include "docs/pdflink.h"
#include "docs/pdfview.h"
#include "docs/tocfile.h"
#include "docs/tocpane.h"
#include "fw/winattr.h"
#include "notes/annotate.h"
#include "notes/notetree.h"
#include "plat/beep.h"
#include "resources/ids.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QPointer>
#include <QShowEvent>
#include <QSplitter>

namespace docs {

namespace {

// One handler serves all viewers. As a function-local static it is constructed on first use, so it
// can be set before any viewer exists.
TCompoundViewer::OrderHandler& orderHandler() {
    static TCompoundViewer::OrderHandler handler;
    return handler;
}

// Null becomes an empty string, and the cut leaves room for a terminator in a buffer of
// DESTINATION_SIZE.
std::string bounded(const char* destination) {
    std::string text = destination != nullptr ? destination : "";
    if (text.size() >= TCompoundViewer::DESTINATION_SIZE)
        text.resize(TCompoundViewer::DESTINATION_SIZE - 1);
    return text;
}

} // namespace

void TCompoundViewer::SetOrderHandler(OrderHandler handler) {
    orderHandler() = std::move(handler);
}

TCompoundViewer::TCompoundViewer(QWidget* parent, Document document,
                                 std::unique_ptr<TTOCFile> outline,
                                 TPathMonikerAbstract* pathSource, TableComploc* components)
    : QWidget(parent), m_document(std::move(document)), m_outline(std::move(outline)),
      m_components(components), m_splitter(new QSplitter(Qt::Horizontal, this)) {
    if (m_document.key.size() > 11)
        m_document.key.resize(11);
    fw::setWindowText(this, m_document.title);
    setFocusPolicy(Qt::StrongFocus);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);
    // An outline without entries gets no pane, so a null m_outlinePane stands for both a missing
    // and an empty outline.
    if (m_outline && m_outline->Length() > 0) {
        m_outlinePane =
            new TLocalTocViewer(m_splitter, m_outline.get(),
                                [this](int page, char mode) { GoTo(page, mode, nullptr); });
        m_outlinePane->setFrameShape(QFrame::Box);
    }
    // Made after the outline pane, so it sits to its right. Without an outline it is itself pane
    // 0, which is why code that reads the size of pane 0 checks m_outlinePane first.
    m_documentPane = new TExternWindow(m_splitter, pathSource);
    // A pane may shrink to zero width: ToggleOutline hides the outline that way and OutlineOpen
    // tests for it.
    m_splitter->setChildrenCollapsible(true);
    if (m_outlinePane != nullptr) {
        // The outline takes a fifth of the width, the document the rest.
        m_splitter->setStretchFactor(0, 1);
        m_splitter->setStretchFactor(1, 4);
    }

    onCommand(CM_SWITCH_VIEW, [this] { ToggleOutline(); });
    onEnable(CM_SWITCH_VIEW,
             [this](fw::TCommandEnabler& ce) { ce.enable(m_outlinePane != nullptr); });
    onCommand(CM_COMPONENT_SEARCH, [this] { SearchComponent(); });
    onEnable(CM_COMPONENT_SEARCH, [this](fw::TCommandEnabler& ce) {
        ce.enable(m_document.componentSearch && !m_document.key.empty() && m_components != nullptr);
    });
    onCommand(CM_ANNOTATE, [this] {
        // The current key is kept outside the viewer and may have changed since the last show
        // event, so it is set again before the note is made.
        PublishKey();
        notes::Annotate(this, std::string(1, m_document.annotationKind));
        notes::ForceCheck();
    });
    onEnable(CM_ANNOTATE, [this](fw::TCommandEnabler& ce) {
        notes::EnableAnnotate(ce, !m_document.key.empty() && m_document.annotationKind != 0);
    });
    onCommand(CM_PART_ORDER, [this] {
        if (orderHandler())
            orderHandler()(this);
        else
            plat::beep();
    });
    onEnable(CM_PART_ORDER, [](fw::TCommandEnabler& ce) { ce.enable(true); });
}

// Left to QWidget, the child panes would be deleted only after m_outline, because members are
// destroyed before the base class.
TCompoundViewer::~TCompoundViewer() {
    // The panes read the outline: they go first.
    delete m_splitter;
}

bool TCompoundViewer::OutlineOpen() const {
    return m_outlinePane != nullptr && m_splitter->sizes().value(0) > 0;
}

void TCompoundViewer::GoTo(int page, char mode, const char* destination) {
    if (m_firstEnable) {
        // There is one waiting slot, so a later go-to replaces an earlier one. The page is stored
        // 0-based: page 5 is kept as 4.
        m_pending.pending = true;
        m_pending.page = page - 1;
        m_pending.mode = mode;
        m_pending.destination = bounded(destination);
        return;
    }
    std::string text = bounded(destination);
    m_documentPane->ShowDocument(nullptr, page - 1, mode, text.empty() ? nullptr : text.c_str());
}

void TCompoundViewer::SelectPageEntry(int page) {
    if (m_outlinePane != nullptr)
        m_outlinePane->SelectPageEntry(page);
}

void TCompoundViewer::PublishKey() {
    notes::SetCurrentKey(m_document.key);
}

void TCompoundViewer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    PublishKey();
    // Later shows only publish the key again; the document and the pane widths stay as they are.
    if (!m_firstEnable)
        return;
    if (m_outlinePane != nullptr)
        m_splitter->setSizes({width() / 5, width() - width() / 5});
    // The document opens once the shell has shown the page, so that what the viewer has to say
    // (a document it cannot show) comes over a finished page.
    QPointer<TCompoundViewer> self = this;
    // Two show events before the queue runs would post two calls; the flag test lets only the
    // first one open the document.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && self->m_firstEnable)
                self->FirstEnable();
        },
        Qt::QueuedConnection);
}

void TCompoundViewer::FirstEnable() {
    // Cleared first, because the Find call below would otherwise store its text again instead of
    // searching.
    m_firstEnable = false;
    int page = 0;
    char mode = 0;
    std::string destination;
    // A waiting go-to takes precedence over the first outline entry. Its page is already 0-based,
    // while the outline's page still needs the subtraction.
    if (m_pending.pending) {
        page = m_pending.page;
        mode = m_pending.mode;
        destination = m_pending.destination;
        m_pending = Pending{};
    } else if (m_outline && m_outline->Length() > 0) {
        if (std::optional<TTOCFile::EntryPage> first = m_outline->Page(0))
            page = first->page - 1;
    }
    // A go-to for page 0 was stored as -1 and opens the first page.
    if (page < 0)
        page = 0;
    m_documentPane->ShowDocument(m_document.file.c_str(), page, mode,
                                 destination.empty() ? nullptr : destination.c_str());
    if (!m_pendingFind.isEmpty()) {
        // Find takes a reference, so the text is copied before the member is cleared.
        QString text = m_pendingFind;
        m_pendingFind.clear();
        Find(text);
    }
}

void TCompoundViewer::Find(const QString& text) {
    if (text.isEmpty())
        return;
    if (m_firstEnable) {
        m_pendingFind = text;
        return;
    }
    // The cast gives null when the pane's child is not a TPdfView, and the search is then dropped.
    if (auto* view = qobject_cast<TPdfView*>(m_documentPane->Child())) {
        view->OpenFind();
        view->SetFindText(text);
    }
}

void TCompoundViewer::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (m_outlinePane != nullptr && OutlineOpen())
        m_outlinePane->setFocus(event->reason());
    else
        m_documentPane->setFocus(event->reason());
}

void TCompoundViewer::ToggleOutline() {
    if (m_outlinePane == nullptr)
        return;
    const int total = m_splitter->width();
    if (m_splitter->sizes().value(0) == 0) {
        // A width of 1000 is split into 300 and 700; the subtraction gives the document what
        // rounding leaves over.
        const int outline = static_cast<int>(total * OUTLINE_SHARE);
        m_splitter->setSizes({outline, total - outline});
    } else {
        m_splitter->setSizes({0, total});
    }
}

void TCompoundViewer::SearchComponent() {
    if (!m_document.componentSearch || m_document.key.empty() || m_components == nullptr) {
        plat::beep();
        return;
    }
    int page = 0;
    char destination[DESTINATION_SIZE] = {};
    if (!ComponentSearch(*m_components, m_document.key.c_str(), page, destination,
                         sizeof destination, this))
        return;
    // The page is 1-based for both calls. GoTo moves the document only, so the outline's selection
    // is brought along separately.
    GoTo(page, ':', destination);
    SelectPageEntry(page);
}

} // namespace docs
