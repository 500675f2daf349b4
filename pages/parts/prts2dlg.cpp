/*
 * Turns a chosen exploded view into two linked displays, a manual page in the viewer and a list of
 * parts, and keeps their highlights in step. Activate fills the combo, and ShowSelectedView opens
 * the page, selects the parts and builds m_rowOf. The words of the page are announced by a signal,
 * and TakeWords matches them against m_rowOf to fill m_places. Changes of the highlighted row go
 * through PublishRow, which sets the annotation key and then the marks. The steps share the cursor
 * m_parts, so a row has to be read before its fields are taken.
 */
#include "pages/parts/prts2dlg.h"

#include "data/datamgr.h"
#include "data/docref.h"
#include "docs/pagearea.h"
#include "docs/pdflink.h"
#include "docs/pdfview.h"
#include "docs/viewerplugin.h"
#include "fw/colheader.h"
#include "fw/combobox.h"
#include "fw/command.h"
#include "fw/msgbox.h"
#include "fw/printer.h"
#include "fw/waitcursor.h"
#include "fw/winattr.h"
#include "notes/annotate.h"
#include "notes/notetree.h"
#include "pages/parts/ordering.h"
#include "pages/parts/prncell.h"
#include "pages/prodctx.h"
#include "pages/repair/bulletins.h"
#include "pages/repair/semiinfo.h"
#include "plat/beep.h"
#include "plat/qt/cp1252.h"
#include "plat/util.h"
#include "ui/abcedit.h"

#include <algorithm>

// ---- the list ----

TParts2ListBox::TParts2ListBox(Parts2Dialog& page, int id)
    : ui::TCellListBox(&page, id), m_page(page) {}

void TParts2ListBox::GetCellText(int row, int column, char* buffer, int size) {
    m_page.CellText(row, column, buffer, size);
}

// ---- the page ----

Parts2Dialog::Parts2Dialog(TPageShell& shell, QWidget* parent)
    : TLocalDialog(shell, parent, TEMPLATE), m_toc(shell.Database().Mantoc()),
      m_parts(shell.Database().Modplst()), m_categories(shell.Database().Prtcat()),
      m_list(new TParts2ListBox(*this, IDC_CELL_LIST)),
      m_reference(new ui::TABCEdit(this, IDC_EXPLODED_REFERENCE,
                                   static_cast<int>(parts2::REFERENCE_LIMIT) + 1)),
      m_viewer(new docs::TExternWindow(this, IDC_EXPLODED_DRAWING)) {
    m_viewer->SetPathSource(&shell.DataManager().PathMoniker());
    attachControl(IDC_EXPLODED_DRAWING, m_viewer);

    onNotify(IDC_EXPLODED_VIEWS, fw::CBN_SELCHANGE,
             [this](const fw::Command&) { ShowSelectedView(); });
    onNotify(IDC_EXPLODED_REFERENCE, ui::TABCEdit::kSearchNow,
             [this](const fw::Command&) { JumpToReference(); });
    onNotify(IDC_CELL_LIST, ui::TListViewer::SelChange,
             [this](const fw::Command&) { PublishRow(); });
    onNotify(IDC_CELL_LIST, ui::TListViewer::DblClk,
             [this](const fw::Command&) { OrderHighlighted(); });
    onCommand(fw::IDOK, [this] { OrderHighlighted(); });
    onCommand(fw::IDCANCEL, [this] { Shell().GoBack(); });

    // Evaluated at each call, so the answer follows the row highlighted at that moment. The
    // handlers below copy this lambda by value, because it is a local that ends with the
    // constructor.
    auto rowCommands = [this] { return parts2::Commands(m_parts, m_list->GetSelectedRow()); };
    onCommand(CM_PART_ORDER, [this] { OrderHighlighted(); });
    onEnable(CM_PART_ORDER,
             [rowCommands](fw::TCommandEnabler& ce) { ce.enable(rowCommands().order); });
    onCommand(CM_SEMICONDUCTOR_DETAILS, [this] { SemiconductorDetails(); });
    onEnable(CM_SEMICONDUCTOR_DETAILS,
             [rowCommands](fw::TCommandEnabler& ce) { ce.enable(rowCommands().semiconductor); });
    onCommand(CM_VIEW_BULLETIN, [this, rowCommands] {
        // The rule is checked again when the command runs, and ReadRow then puts the cursor on the
        // highlighted row for the field read below.
        if (!rowCommands().bulletin || !parts2::ReadRow(m_parts, m_list->GetSelectedRow())) {
            plat::beep();
            return;
        }
        std::string part = m_parts.TextField(parts2::PART_NUMBER);
        // At most 31 characters are passed on: a 40-character number is cut to its first 31, a
        // 10-character one goes whole.
        ShowBulletins(Shell(), this, part.substr(0, std::min<std::size_t>(part.size(), 31)));
    });
    onEnable(CM_VIEW_BULLETIN,
             [rowCommands](fw::TCommandEnabler& ce) { ce.enable(rowCommands().bulletin); });
    onCommand(CM_ANNOTATE, [this] { notes::Annotate(this, notes::KIND_PARTS_EXPLODED); });
    onEnable(CM_ANNOTATE, [rowCommands](fw::TCommandEnabler& ce) {
        notes::EnableAnnotate(ce, rowCommands().annotate);
    });
    onCommand(CM_PRINT, [this] { Print(); });
    onEnable(CM_PRINT, [](fw::TCommandEnabler& ce) { ce.enable(true); });
}

Parts2Dialog::~Parts2Dialog() {
    // Cuts the signals while the members their handlers use still exist; the QObject base would
    // drop the connections only after those members are destroyed.
    DetachDrawing();
}

fw::TComboBox* Parts2Dialog::ViewCombo() const {
    return control<fw::TComboBox>(IDC_EXPLODED_VIEWS);
}

void Parts2Dialog::setupWindow() {
    TLocalDialog::setupWindow();
    m_reference->SetTarget(m_list);
    m_list->SetContextMenu(IDM_PART);
}

void Parts2Dialog::Activate() {
    // The old drawing and rows go first, so nothing of the previous product can be marked or
    // listed while the combo is refilled.
    DetachDrawing();
    m_rows = 0;
    m_list->SetRowCount(0);
    fw::TComboBox* combo = ViewCombo();
    if (combo == nullptr)
        return;
    combo->clearList();
    // Each entry carries its table of contents row as item data, from which ShowSelectedView reads
    // the view; the text is for display only.
    for (const parts2::ViewChoice& view : parts2::ViewList(m_toc, Shell().Product().ManualRef()))
        combo->setItemData(combo->addString(view.text), view.tocRow);
    // No combo index equals -1. Without this reset, coming back to the page with entry 0 shown
    // before would make ShowSelectedView return at once.
    m_shownView = -1;
    if (combo->count() == 0) {
        // No exploded view: an empty page, the drawing of another product gone too.
        m_viewer->CloseDocument();
        notes::SetCurrentKey("");
        plat::beep();
        return;
    }
    combo->setSelIndex(0);
    ShowSelectedView();
}

void Parts2Dialog::ShowSelectedView() {
    fw::TComboBox* combo = ViewCombo();
    if (combo == nullptr)
        return;
    const int index = combo->getSelIndex();
    if (index < 0 || index == m_shownView)
        return;
    // Recorded before the page is looked up, so choosing a view whose page was not found a second
    // time does nothing until another view or Activate changes this value.
    m_shownView = index;
    DetachDrawing();

    parts2::ViewPlace view;
    // After a failed read the place goes back to its defaults, so nothing half read is used for
    // the lookup or the parts selection.
    if (!parts2::ReadView(m_toc, combo->getItemData(index), view))
        view = parts2::ViewPlace{};
    TDocRefPages document(view.entryKey);
    std::optional<std::string> path;
    if (!view.entryKey.empty())
        path = Shell().DataManager().GetDocumentPath(document);
    if (path) {
        // Zero means the page is on display. Only then are its words read and its clicks followed.
        if (m_viewer->ShowDocument(path->c_str(), view.pageIndex, DRAWING_MODE, nullptr) == 0)
            AttachDrawing(view.pageIndex);
        else
            m_viewer->CloseDocument(); // the link has told the user why
    } else {
        fw::messageBoxId(this, IDS_PAGE_NOT_FOUND);
        m_viewer->CloseDocument();
    }

    {
        fw::WaitCursor wait;
        // The parts are selected whether or not the drawing could be shown. m_rowOf holds row
        // numbers of this selection, so both must be renewed together.
        m_rows = parts2::SelectViewParts(m_parts, view);
        m_rowOf = parts2::ReferenceRows(m_parts, m_rows);
    }
    // Set after m_rows, because CellText answers with blanks for rows at or beyond m_rows.
    m_list->SetRowCount(static_cast<int>(m_rows));
    if (m_rows > 0)
        m_list->SetSelectedRow(0);
    // Called for an empty list too, where it empties the annotation key left by the previous view.
    PublishRow();
}

void Parts2Dialog::CellText(int row, int column, char* buffer, int size) {
    if (buffer == nullptr || size <= 0)
        return;
    // Written first, so that the early returns below leave a blank cell.
    buffer[0] = '\0';
    if (row < 0 || static_cast<std::uint32_t>(row) >= m_rows)
        return;
    // The rows from this one to the bottom of the visible part, this one included: top row 10 with
    // 20 visible rows gives 18 for row 12.
    const int ahead = m_list->GetTopRow() + m_list->GetVisibleRows() - row;
    if (!parts2::ReadRow(m_parts, row, ahead))
        return;
    plat::copyBounded(
        buffer, static_cast<std::size_t>(size),
        parts2::CellText(m_parts, m_categories, column, Shell().Database().Language()));
}

void Parts2Dialog::PublishRow() {
    const int row = m_list->GetSelectedRow();
    // ReadRow comes last in the test because AnnotationKey works on the row the cursor stands on.
    if (row >= 0 && static_cast<std::uint32_t>(row) < m_rows && parts2::ReadRow(m_parts, row))
        notes::SetCurrentKey(parts2::AnnotationKey(m_parts));
    else
        notes::SetCurrentKey("");
    MarkHighlighted();
}

void Parts2Dialog::JumpToReference() {
    fw::WaitCursor wait;
    const std::string text = m_reference->text8();
    // A negative row means no reference begins with the text; the highlight then stays where it
    // was.
    const int row = parts2::JumpRow(m_parts, m_rows, text);
    if (row < 0)
        return;
    m_list->SetSelectedRow(row);
    PublishRow();
}

std::string Parts2Dialog::OrderNumberOf(int row) {
    if (row < 0 || static_cast<std::uint32_t>(row) >= m_rows)
        return {};
    char cell[ui::TCellListBox::kCellTextSize + 1];
    // The number is taken from the cell as the list shows it, so it passes through the same
    // formatting and length limit before OrderNumber reduces it.
    CellText(row, parts2::COL_PART_NUMBER, cell, sizeof cell);
    return parts2::OrderNumber(cell);
}

void Parts2Dialog::OrderHighlighted() {
    // Empty both when no row is highlighted and when the row yields no order number.
    const std::string partNumber = OrderNumberOf(m_list->GetSelectedRow());
    if (partNumber.empty()) {
        plat::beep();
        return;
    }
    OrderPart(Shell(), this, partNumber);
}

void Parts2Dialog::SemiconductorDetails() {
    // The order matters: HasText looks at the row that ReadRow has just fetched.
    if (!parts2::ReadRow(m_parts, m_list->GetSelectedRow()) ||
        !m_parts.HasText(parts2::PART_SEMICONDUCTOR)) {
        plat::beep();
        return;
    }
    ShowSemiconductorDetails(Shell(), this, m_parts.TextField(parts2::PART_SEMICONDUCTOR));
}

void Parts2Dialog::Print() {
    PrnCellLOut printout(fw::windowText(this), *m_list);
    Shell().Printer()->print(this, printout, true);
}

// ---- the live drawing ----

void Parts2Dialog::AttachDrawing(int page) {
    docs::TPdfView* view = docs::TViewerPlugin::ViewOf(m_viewer);
    if (view == nullptr)
        return;
    m_drawing = view;
    m_drawingPage = page;
    docs::TPageArea& area = view->Area();
    // Both connections are made before ReadWords, so the signal is caught even if the words are
    // announced during that call.
    connect(&area, &docs::TPageArea::WordsKnown, this, [this](int known) { TakeWords(known); });
    connect(&area, &docs::TPageArea::WordClicked, this,
            [this](int clicked, const QString& word) { DrawingClicked(clicked, word); });
    area.ReadWords(page);
}

void Parts2Dialog::DetachDrawing() {
    // The QPointer becomes null when the viewer destroys its view, so only a living area is
    // disconnected. Left connected, an area attached again would run each handler twice.
    if (m_drawing)
        m_drawing->Area().disconnect(this);
    m_drawing.clear();
    m_drawingPage = -1;
    m_wordsKnown = false;
    m_places.clear();
}

void Parts2Dialog::TakeWords(int page) {
    // Words of a page other than the attached one are ignored.
    if (!m_drawing || page != m_drawingPage)
        return;
    const QList<docs::TPageWord>* words = m_drawing->Area().Words(page);
    if (words == nullptr)
        return;
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(words->size()));
    for (const docs::TPageWord& word : *words)
        texts.push_back(plat::fromQt(word.text));
    m_places.clear();
    // The index groups word positions by key: a reference standing at words 4 and 9 gets two
    // rectangles under one key.
    for (const auto& [key, indexes] : parts2::WordIndex(texts)) {
        if (m_rowOf.count(key) == 0)
            continue; // a word that is no part's reference
        QList<QRectF>& places = m_places[key];
        for (int i : indexes)
            places.append((*words)[i].place);
    }
    m_wordsKnown = true;
    // Until now MarkHighlighted returned without marking, so the row highlighted in the meantime
    // is marked here.
    MarkHighlighted();
}

void Parts2Dialog::MarkHighlighted() {
    if (!m_drawing || !m_wordsKnown)
        return;
    docs::TPageArea& area = m_drawing->Area();
    const int row = m_list->GetSelectedRow();
    if (row < 0 || static_cast<std::uint32_t>(row) >= m_rows || !parts2::ReadRow(m_parts, row)) {
        area.ClearMarks();
        return;
    }
    // The list's reference and the drawing's words go through key functions of the same rules,
    // which lets differently written forms meet in m_places.
    auto it = m_places.find(parts2::ReferenceKey(m_parts.TextField(parts2::PART_REFERENCE)));
    if (it == m_places.end())
        area.ClearMarks();
    else
        area.SetMarks(m_drawingPage, it->second);
}

void Parts2Dialog::DrawingClicked(int page, const QString& word) {
    if (page != m_drawingPage)
        return;
    // When several parts share a reference, the click goes to the first of their rows, the one
    // m_rowOf keeps.
    auto it = m_rowOf.find(parts2::ReferenceKey(plat::fromQt(word)));
    if (it == m_rowOf.end())
        return;
    m_list->SetSelectedRow(it->second);
    PublishRow();
}
