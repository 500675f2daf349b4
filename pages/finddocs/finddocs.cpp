/*
 * Runs the full-text search page: it takes a query, a document kind and an optional model
 * restriction, asks the database engine for hits and lists them grouped by document. Search fills
 * m_hits through Show, which derives m_rows from them; each row refers to its hit by index, so the
 * two are replaced together. The list holds no texts of its own but asks the page through
 * CellText, and DrawItem paints the bold parts over the plain cells. OpenRow turns a row back into
 * its hit and opens the document at that page, with the query that found it.
 */
#include "pages/finddocs/finddocs.h"

#include "data/database.h"
#include "data/dbapi.h"
#include "fw/combobox.h"
#include "fw/command.h"
#include "fw/dialog.h"
#include "fw/edits.h"
#include "fw/msgbox.h"
#include "fw/resmodule.h"
#include "fw/waitcursor.h"
#include "pages/prodctx.h"
#include "pages/shell.h"
#include "plat/beep.h"
#include "plat/qt/cp1252.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>

#include <cstdio>
#include <set>

namespace {

// A string of the table with its numbers filled in (the table's texts hold "%d" each).
std::string filled(unsigned id, int a, int b = 0) {
    // Texts beyond 255 characters are cut. A format with a single "%d" uses a and ignores b, so
    // filled(IDS_FINDDOCS_PAGE, 12) puts in 12 and the default 0 is not shown.
    char text[256];
    std::snprintf(text, sizeof text, fw::loadString(id).c_str(), a, b);
    return text;
}

// The order is that of the choices KindMaskOfChoice takes: the position here is both the index in
// the combo box and the choice number, so an entry moved on its own would search for another kind
// than it names.
constexpr unsigned KIND_NAMES[textsearch::KIND_CHOICES] = {
    IDS_FINDDOCS_KIND_ALL,         IDS_FINDDOCS_KIND_BULLETINS,    IDS_FINDDOCS_KIND_MANUALS,
    IDS_FINDDOCS_KIND_CONNECTIONS, IDS_FINDDOCS_KIND_INSTRUCTIONS, IDS_FINDDOCS_KIND_WAVEFORMS,
    IDS_FINDDOCS_KIND_OTHER};

// Finds the choice whose mask equals the hit's kind. Choice 0 stands for all kinds and names none,
// so the loop starts at 1; a kind that matches no choice gives an empty cell.
std::string kindName(int kind) {
    for (int choice = 1; choice < textsearch::KIND_CHOICES; ++choice)
        if (textsearch::KindMaskOfChoice(choice) == kind)
            return fw::loadString(KIND_NAMES[choice]);
    return {};
}

} // namespace

// ---- the list ----

TFindDocsList::TFindDocsList(FindDocumentsDialog& page, int id)
    : ui::TCellListBox(&page, id), m_page(page) {}

void TFindDocsList::GetCellText(int row, int column, char* buffer, int size) {
    plat::copyBounded(buffer, static_cast<std::size_t>(size), m_page.CellText(row, column));
}

void TFindDocsList::DrawItem(fw::DrawItemStruct& item) {
    // The base class draws the whole row in plain type first; the code below then blanks one cell
    // and draws it again with bold text, so this call has to come before it.
    ui::TCellListBox::DrawItem(item);
    const auto& rows = m_page.Rows();
    if (item.painter == nullptr || item.itemId < 0 ||
        static_cast<std::size_t>(item.itemId) >= rows.size() || ColumnCount() < 2)
        return;
    const textsearch::Row& row = rows[static_cast<std::size_t>(item.itemId)];
    QPainter& p = *item.painter;
    QFont normal = font();
    QFont bold = normal;
    bold.setBold(true);
    const bool selected = (item.itemState & fw::DrawItemStruct::ODS_SELECTED) != 0;
    if (row.document) {
        // The document's title in bold over the first column.
        QRect cell(item.rect.left(), item.rect.top(), ColumnWidth(0), item.rect.height());
        ui::PaintCellText(p, cell, QString(), palette(), selected, false);
        p.save();
        p.setFont(bold);
        p.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
        // Bold type runs wider than the column may allow; the clip keeps a long title out of the
        // second column, and restore lifts it again for whoever uses the painter next.
        p.setClipRect(cell);
        p.drawText(cell.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                   plat::toQt(m_page.CellText(item.itemId, 0)));
        p.restore();
        return;
    }
    // The snippet over the second column, its marked words in bold.
    QRect cell(item.rect.left() + ColumnWidth(0), item.rect.top(), ColumnWidth(1),
               item.rect.height());
    ui::PaintCellText(p, cell, QString(), palette(), selected, false);
    p.save();
    p.setClipRect(cell);
    p.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    int x = cell.left() + 2;
    const SA_TEXTHIT& hit = m_page.Hits()[row.hit];
    // Each span is drawn where the one before it ended, measured in its own font because bold is
    // wider. With a cell from 100 to 299, x starts at 102 and leaves a width of 198; a span 50
    // wide moves x to 152 and leaves 148. Once x passes 299 the remaining spans could not be seen,
    // so the loop stops.
    for (const textsearch::Span& span : textsearch::SnippetSpans(plat::fieldText(hit.snippet))) {
        const QFont& f = span.marked ? bold : normal;
        QString text = plat::toQt(span.text);
        p.setFont(f);
        p.drawText(QRect(x, cell.top(), cell.right() - x + 1, cell.height()),
                   Qt::AlignLeft | Qt::AlignTop, text);
        x += QFontMetrics(f).horizontalAdvance(text);
        if (x > cell.right())
            break;
    }
    p.restore();
}

// ---- the page ----

FindDocumentsDialog::FindDocumentsDialog(TPageShell& shell, QWidget* parent)
    : TLocalDialog(shell, parent, TEMPLATE), m_list(new TFindDocsList(*this, IDC_CELL_LIST)) {
    attachControl(IDC_FINDDOCS_QUERY,
                  new fw::TEdit(this, IDC_FINDDOCS_QUERY, SA_TEXT_MAX_QUERY + 1));
    onCommand(IDC_FINDDOCS_FIND, [this] { Search(); });
    // Enter: opens the row chosen in the list, else searches.
    onCommand(fw::IDOK, [this] {
        if (m_list->hasFocus() && m_list->GetSelectedRow() >= 0) {
            if (!OpenRow(m_list->GetSelectedRow()))
                plat::beep();
        } else {
            Search();
        }
    });
    // Enter typed in the list opens its row: the list takes it before the dialog would press
    // its default button, Find, and search again.
    m_list->installEventFilter(this);
    onCommand(fw::IDCANCEL, [this] { Shell().GoBack(); });
    onNotify(IDC_CELL_LIST, ui::TListViewer::DblClk, [this](const fw::Command&) {
        if (m_list->GetSelectedRow() >= 0 && !OpenRow(m_list->GetSelectedRow()))
            plat::beep();
    });
}

FindDocumentsDialog::~FindDocumentsDialog() = default;

bool FindDocumentsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_list->GetSelectedRow() >= 0) {
            if (!OpenRow(m_list->GetSelectedRow()))
                plat::beep();
            // Returning true ends the key press here. With no row selected the key goes on to the
            // base class and its usual handling.
            return true;
        }
    }
    return TLocalDialog::eventFilter(watched, event);
}

void FindDocumentsDialog::setupWindow() {
    TLocalDialog::setupWindow();
    if (auto* kinds = control<fw::TComboBox>(IDC_FINDDOCS_KIND)) {
        kinds->clearList();
        for (unsigned name : KIND_NAMES)
            kinds->addString(fw::loadString(name));
        // Choice 0, all kinds, is selected at the start.
        kinds->setSelIndex(0);
    }
    m_list->SetRowCount(0);
}

void FindDocumentsDialog::Activate() {
    const char* model = Shell().Product().Model();
    bool hasModel = model != nullptr && model[0] != '\0';
    enableItem(IDC_FINDDOCS_MODEL_ONLY, hasModel);
    // A disabled box could otherwise stay ticked, and Search reads the tick without asking whether
    // the box is enabled.
    if (!hasModel)
        checkDlgButton(IDC_FINDDOCS_MODEL_ONLY, 0);
    DatabaseApi* engine = Shell().Database().Engine();
    bool available = engine != nullptr && engine->HasFindText();
    enableItem(IDC_FINDDOCS_FIND, available);
    enableItem(IDC_FINDDOCS_QUERY, available);
    if (!available)
        setItemText(IDC_FINDDOCS_STATUS, fw::loadString(IDS_FINDDOCS_OFF));
}

void FindDocumentsDialog::Search() {
    DatabaseApi* engine = Shell().Database().Engine();
    // Checked here as well as in Activate, since Enter reaches Search through IDOK and not just
    // through the Find button. Old rows are cleared so that they do not stand beside the message.
    if (engine == nullptr || !engine->HasFindText()) {
        Show({});
        setItemText(IDC_FINDDOCS_STATUS, fw::loadString(IDS_FINDDOCS_OFF));
        return;
    }
    std::string query = textsearch::NormaliseQuery(itemText(IDC_FINDDOCS_QUERY));
    // An empty query leaves the earlier results and m_query as they were, so their rows can still
    // be opened.
    if (query.empty()) {
        plat::beep();
        return;
    }
    int choice = 0;
    if (auto* kinds = control<fw::TComboBox>(IDC_FINDDOCS_KIND))
        choice = kinds->getSelIndex();
    const char* model =
        isDlgButtonChecked(IDC_FINDDOCS_MODEL_ONLY) != 0 ? Shell().Product().Model() : "";
    fw::WaitCursor wait;
    // The engine fills this buffer of MAX_HITS entries and reports in count how many it used; the
    // resize below cuts off the rest before the hits are shown.
    std::vector<SA_TEXTHIT> hits(textsearch::MAX_HITS);
    int count = 0;
    int rc =
        engine->FindText(query.c_str(), textsearch::KindMaskOfChoice(choice),
                         model != nullptr ? model : "", hits.data(), textsearch::MAX_HITS, &count);
    // Kept apart from the edit field, whose text may change after the search: OpenRow must look
    // for the words that produced the rows on show.
    m_query = query;
    if (rc < 0) {
        Show({});
        setItemText(IDC_FINDDOCS_STATUS, rc == SA_ERR_LIMIT ? fw::loadString(IDS_FINDDOCS_TOO_LONG)
                                                            : filled(IDS_FINDDOCS_FAILED, rc));
        return;
    }
    hits.resize(static_cast<std::size_t>(count));
    Show(std::move(hits));
    if (m_hits.empty()) {
        setItemText(IDC_FINDDOCS_STATUS, fw::loadString(IDS_FINDDOCS_NONE));
        return;
    }
    int documents = 0;
    for (const textsearch::Row& r : m_rows)
        documents += r.document ? 1 : 0;
    int pages = static_cast<int>(m_hits.size());
    // A full buffer may mean that more hits exist, so at MAX_HITS the status uses the "first" text
    // instead of the "found" one. The two numbers are the hits and the document rows, in that
    // order.
    setItemText(IDC_FINDDOCS_STATUS,
                filled(pages >= textsearch::MAX_HITS ? IDS_FINDDOCS_FIRST : IDS_FINDDOCS_FOUND,
                       pages, documents));
    m_list->SetSelectedRow(0);
}

// The rows are rebuilt before the list learns their number, because it may ask for cell texts from
// then on. The explicit update repaints the cells also when the new count equals the old one.
void FindDocumentsDialog::Show(std::vector<SA_TEXTHIT> hits) {
    m_hits = std::move(hits);
    m_rows = textsearch::GroupHits(m_hits);
    m_list->SetRowCount(static_cast<int>(m_rows.size()));
    m_list->viewport()->update();
}

// Document rows and page rows open alike, each at the page of the hit it refers to. False means a
// row out of range or a document the shell did not open; the callers answer it with a beep.
bool FindDocumentsDialog::OpenRow(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size())
        return false;
    const SA_TEXTHIT& hit = m_hits[m_rows[static_cast<std::size_t>(row)].hit];
    textsearch::TDocRefTextHit document(hit);
    std::string find = textsearch::FindTextOf(m_query);
    return Shell().OpenDocumentFinding(document, textsearch::DocumentLabel(hit).c_str(), hit.page,
                                       find.c_str());
}

std::string FindDocumentsDialog::CellText(int row, int column) const {
    if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size())
        return {};
    const textsearch::Row& r = m_rows[static_cast<std::size_t>(row)];
    const SA_TEXTHIT& hit = m_hits[r.hit];
    if (r.document)
        return column == 0 ? textsearch::DocumentLabel(hit) : kindName(hit.kind);
    if (column == 0)
        return "    " + filled(IDS_FINDDOCS_PAGE, hit.page);
    // The snippet without its marks; DrawItem paints the same snippet again over this cell with
    // the marked words in bold.
    return textsearch::PlainSnippet(plat::fieldText(hit.snippet));
}
