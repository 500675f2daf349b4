/*
 * Lists the notes whose titles match the typed text and lets the user edit, delete or follow the
 * selected one. Activation copies the summaries from the store into m_summaries; a filter run
 * builds m_bits over them, and the rows of the list stand for the set bits in turn. The two have
 * to stay in step, so whatever changes the number or order of the summaries must filter again
 * before rows are read. A change of selection publishes the note's key as the current key, by
 * which the annotate command's check mark is looked up. Stores are opened for a single operation
 * and not kept.
 */
#include "pages/notes/notesearch.h"

#include "fw/colheader.h"
#include "fw/combobox.h"
#include "fw/command.h"
#include "fw/msgbox.h"
#include "fw/waitcursor.h"
#include "notes/notedlg.h"
#include "pages/notes/notelist.h"
#include "pages/shell.h"
#include "plat/beep.h"
#include "plat/util.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

// ---- the list ----

TNoteSearchListBox::TNoteSearchListBox(NoteSearchDialog& page, int id)
    : ui::TCellListBox(&page, id), m_page(page) {}

void TNoteSearchListBox::GetCellText(int row, int column, char* buffer, int size) {
    m_page.CellText(row, column, buffer, size);
}

// ---- the page ----

NoteSearchDialog::NoteSearchDialog(TPageShell& shell, QWidget* parent)
    : TLocalDialog(shell, parent, TEMPLATE),
      m_list(new TNoteSearchListBox(*this, IDC_NOTE_SEARCH_LIST)) {
    onNotify(IDC_NOTE_SEARCH_TEXT, fw::CBN_EDITCHANGE, [this](const fw::Command&) { Filter(); });
    onNotify(IDC_NOTE_SEARCH_LIST, ui::TListViewer::SelChange,
             [this](const fw::Command&) { PublishKey(); });
    onNotify(IDC_NOTE_SEARCH_LIST, ui::TListViewer::DblClk,
             [this](const fw::Command&) { GoToTopic(); });
    onCommand(IDC_NOTE_SEARCH_MODIFY, [this] { Modify(); });
    onCommand(IDC_NOTE_SEARCH_DELETE, [this] { Delete(); });
    onCommand(fw::IDOK, [this] { GoToTopic(); });
    onCommand(fw::IDCANCEL, [this] { Shell().GoBack(); });
    onCommand(CM_ANNOTATE, [this] { Modify(); });
    onEnable(CM_ANNOTATE, [this](fw::TCommandEnabler& ce) { EnableAnnotate(ce); });
}

NoteSearchDialog::~NoteSearchDialog() = default;

void NoteSearchDialog::setupWindow() {
    TLocalDialog::setupWindow();
    if (auto* text = control<fw::TComboBox>(IDC_NOTE_SEARCH_TEXT)) {
        text->setTextLimit(static_cast<int>(notesearch::TYPED_LIMIT));
        if (QLineEdit* edit = text->lineEdit())
            edit->installEventFilter(this);
        if (QComboBox* combo = text->comboBox())
            combo->installEventFilter(this);
    }
    EnableButtons(false);
}

bool NoteSearchDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            // The list gets its own copy of the key, so the selection can be moved while the focus
            // stays in the text field. Returning true then keeps the combo box from acting on the
            // same key.
            QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
            QCoreApplication::sendEvent(m_list, &copy);
            return true;
        }
        default:
            break;
        }
    }
    return TLocalDialog::eventFilter(watched, event);
}

std::string NoteSearchDialog::TypedText() const {
    std::string text = itemText(IDC_NOTE_SEARCH_TEXT);
    if (text.size() > notesearch::TYPED_LIMIT)
        text.resize(notesearch::TYPED_LIMIT);
    return text;
}

void NoteSearchDialog::Load() {
    fw::WaitCursor wait;
    // Emptied before the store is tried, so that a failed opening leaves an empty list and not the
    // summaries of an earlier load.
    m_summaries.clear();
    TNoteTree store(true, true);
    if (!store.IsOpen()) {
        fw::messageBoxId(this, IDS_FILE_IN_USE);
        return;
    }
    m_summaries = notesearch::LoadSummaries(store);
}

void NoteSearchDialog::Activate() {
    Load();
    Filter();
}

void NoteSearchDialog::Filter() {
    m_bits = notesearch::Filter(m_summaries, TypedText());
    ShowMatches();
}

void NoteSearchDialog::ShowMatches() {
    int matches = static_cast<int>(m_bits.Count());
    EnableButtons(matches > 0);
    m_list->SetRowCount(matches);
    if (matches > 0)
        m_list->SetSelectedRow(0);
    m_list->viewport()->update();
    // Called even with no matches, since the key of a row that is no longer shown has to be
    // withdrawn.
    PublishKey();
}

void NoteSearchDialog::EnableButtons(bool enabled) {
    for (int id : {IDC_NOTE_SEARCH_MODIFY, IDC_NOTE_SEARCH_DELETE, static_cast<int>(fw::IDOK)})
        enableItem(id, enabled);
}

const TLinkRef* NoteSearchDialog::Selected() const {
    int row = m_list->GetSelectedRow();
    if (row < 0)
        return nullptr;
    // With the bits 0 1 1 0 1, row 0 is summary 1 and row 2 is summary 4.
    std::optional<std::size_t> position = m_bits.Position(static_cast<std::size_t>(row));
    if (!position || *position >= m_summaries.size())
        return nullptr;
    return &m_summaries[*position];
}

void NoteSearchDialog::PublishKey() {
    // Without a selected note no item is current: a key left by another page must not be
    // taken for one.
    const TLinkRef* selected = Selected();
    notes::SetCurrentKey(selected != nullptr ? selected->key : "");
}

void NoteSearchDialog::CellText(int row, int column, char* buffer, int size) const {
    if (buffer == nullptr || size <= 0)
        return;
    buffer[0] = '\0';
    std::optional<std::size_t> position =
        row >= 0 ? m_bits.Position(static_cast<std::size_t>(row)) : std::nullopt;
    if (!position || *position >= m_summaries.size())
        return;
    const TLinkRef& summary = m_summaries[*position];
    const char* text = column == 0   ? summary.title
                       : column == 1 ? summary.userName
                       : column == 2 ? summary.date
                                     : "";
    plat::copyBounded(buffer, static_cast<std::size_t>(size), text);
}

void NoteSearchDialog::EnableAnnotate(fw::TCommandEnabler& ce) {
    // A filter that hides every row leaves no note to edit, whatever the current key says.
    ce.enable(Selected() != nullptr);
    // The store is opened only when a check is due, not at each enabling. If it cannot be opened
    // the check stays due, because MarkChecked comes after that test.
    if (!notes::NeedsCheck())
        return;
    TNoteTree store(false, true);
    if (!store.IsOpen())
        return;
    notes::MarkChecked();
    ce.setCheck(store.Contains(notes::CurrentKey()) ? 1 : 0);
}

void NoteSearchDialog::Modify() {
    const TLinkRef* selected = Selected();
    if (selected == nullptr) {
        plat::beep();
        return;
    }
    PublishKey();
    // Copied, so that fetching the record, finding the summary and publishing the key again all
    // use the note chosen here, whatever becomes the current key while the editor is open.
    std::string key = notes::CurrentKey();
    NoteEditDialog editor(this, key, "SN", false);
    editor.execute();
    notes::ForceCheck();

    TNoteTree store(false, true);
    if (!store.IsOpen()) {
        fw::messageBoxId(this, IDS_FILE_IN_USE);
        return;
    }
    std::optional<std::string> record = store.Fetch(key);
    if (!record)
        return; // removed meanwhile; the row stays as it was until the page is shown again
    for (TLinkRef& summary : m_summaries)
        if (key == summary.key) {
            // The summary is replaced where it stands, without sorting or filtering: a changed
            // title keeps its place until the next load, and stays listed until the filter next
            // runs even if it no longer matches.
            summary = notesearch::Rebuilt(key, *record);
            break;
        }
    notes::SetCurrentKey(key);
    m_list->viewport()->update();
}

void NoteSearchDialog::Delete() {
    const TLinkRef* selected = Selected();
    if (selected == nullptr) {
        plat::beep();
        return;
    }
    if (fw::messageBoxId(this, IDS_ARE_YOU_SURE, fw::loadString(IDS_DELETE_NOTE),
                         fw::MB_YESNO | fw::MB_ICONQUESTION) != fw::IDYES)
        return;
    // A copy is needed, as erasing the summary below leaves selected pointing at a removed or
    // shifted element.
    std::string key = selected->key;
    notes::SetCurrentKey(key);
    {
        // A note that is already gone counts as deleted: Remove fails, but Contains does too, and
        // the row goes.
        TNoteTree store(false, false);
        // A store that could not be opened, or a note it could not remove, keeps its row: the
        // note is still there.
        if (!store.IsOpen() || (!store.Remove(key) && store.Contains(key))) {
            fw::messageBoxId(this, IDS_FILE_IN_USE);
            return;
        }
    }
    for (auto it = m_summaries.begin(); it != m_summaries.end(); ++it)
        if (key == it->key) {
            m_summaries.erase(it);
            break;
        }
    notes::ForceCheck();
    // The bits still count the erased summary, so they have to be rebuilt; if rows remain, this
    // also selects the first one and publishes its key.
    Filter();
}

void NoteSearchDialog::GoToTopic() {
    const TLinkRef* selected = Selected();
    if (selected == nullptr) {
        plat::beep();
        return;
    }
    std::optional<int> kind = notesearch::Kind(*selected);
    if (!kind) {
        plat::beep();
        return;
    }
    if (!notesearch::Dispatched(*kind))
        return;
    // For the key "CONN12/4#2" the shell gets "CONN12/4", with the page still in it.
    std::string item = notesearch::ItemKey(selected->key);
    Shell().GoToElement(item.c_str(), *kind);
}
