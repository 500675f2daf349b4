#include "notes/notedlg.h"

#include "fw/controls.h"
#include "fw/date.h"
#include "fw/msgbox.h"
#include "fw/resmodule.h"
#include "notes/notetree.h"
#include "plat/beep.h"
#include "plat/profile.h"
#include "plat/util.h"

namespace {

constexpr int NOTE_TITLE_BUFFER = 256; // the title field with its terminator

std::string Today() {
    return fw::TDate::Today().AsString(fw::TDate::Numbers);
}

} // namespace

std::string NoteUserName() {
    return plat::ProfileFile(plat::koraIniPath()).readString("Settings", "USERNAME", "", 254);
}

// ---- the editor ----

NoteEditDialog::NoteEditDialog(QWidget* parent, std::string key, std::string kind, bool newNote)
    : ui::TLayoutDialog(parent, IDD_NOTE_EDITOR), m_key(std::move(key)),
      m_kindGiven(std::move(kind)), m_newNote(newNote) {
    onCommand(fw::IDOK, [this] { Save(); });
    onNotify(IDC_NOTE_TITLE, fw::EN_CHANGE, [this](const fw::Command&) { Changed(); });
    onNotify(IDC_NOTE_TEXT, fw::EN_CHANGE, [this](const fw::Command&) { Changed(); });
}

void NoteEditDialog::setupWindow() {
    ui::TLayoutDialog::setupWindow();
    if (auto* title = control<fw::TEdit>(IDC_NOTE_TITLE))
        title->setTextLimit(TITLE_LIMIT + 1);
    if (auto* text = control<fw::TMultiLineEdit>(IDC_NOTE_TEXT))
        text->setTextLimit(TEXT_LIMIT + 1);
    Load();
}

void NoteEditDialog::Load() {
    m_loading = true;
    setItemText(IDC_NOTE_DATE, Today());
    setItemText(IDC_NOTE_USER, NoteUserName());
    enableItem(fw::IDOK, false);

    TNoteTree store(false, true);
    if (!store.IsOpen()) {
        std::string message = fw::loadString(IDS_FILE_IN_USE);
        setItemText(IDC_NOTE_TITLE, message);
        setItemText(IDC_NOTE_TEXT, message);
        // What is shown is not the note: saving it could replace a note nobody has seen.
        m_editable = false;
        for (int id : {IDC_NOTE_TITLE, IDC_NOTE_TEXT}) {
            if (auto* edit = control<fw::TEdit>(id))
                edit->setReadOnly(true);
            if (auto* edit = control<fw::TMultiLineEdit>(id))
                edit->setReadOnly(true);
        }
        m_loading = false;
        return;
    }
    if (std::optional<std::string> record = store.Fetch(m_key)) {
        TNoteRecord note = TNoteRecord::Split(*record);
        setItemText(IDC_NOTE_TITLE, note.title);
        setItemText(IDC_NOTE_TEXT, note.text);
        setItemText(IDC_NOTE_USER, note.userName);
        setItemText(IDC_NOTE_DATE, note.date);
        plat::copyField(m_kind, note.kind);
    }
    m_loading = false;
}

void NoteEditDialog::Changed() {
    if (!m_loading && m_editable)
        enableItem(fw::IDOK, true);
}

void NoteEditDialog::Save() {
    if (!m_editable)
        return;
    TNoteRecord note;
    note.title = itemText(IDC_NOTE_TITLE);
    note.text = itemText(IDC_NOTE_TEXT);
    note.userName = NoteUserName();
    note.date = Today();
    note.kind =
        plat::equalsNoCase(m_kindGiven, "SN") ? std::string(plat::fieldText(m_kind)) : m_kindGiven;

    bool stored = false;
    bool full = false;
    std::string key;
    {
        // The store is held only for finding the key and writing: no box waits on its lock.
        TNoteTree store(false, false);
        if (store.IsOpen()) {
            if (m_newNote) {
                full = true;
                for (int n = 0; n < MAX_NOTES; ++n) {
                    std::string candidate = NoteKey(m_key, n);
                    if (candidate.size() > NOTE_KEY_LENGTH)
                        break; // an item this long holds no more notes
                    if (!store.Contains(candidate)) {
                        key = candidate;
                        full = false;
                        break;
                    }
                }
            } else {
                key = m_key;
            }
            if (!full)
                stored = store.Store(key, note.Join());
        }
    }
    if (full) {
        fw::messageBoxId(this, IDS_NOTES_LIMIT);
        return;
    }
    if (!stored) {
        // Not open, or the write failed: the typed note stays in the editor.
        fw::messageBoxId(this, IDS_FILE_IN_USE);
        return;
    }
    m_savedKey = key;
    closeDialog(fw::IDOK);
}

// ---- the manager ----

NoteDialog::NoteDialog(QWidget* parent, std::string item, std::string kind)
    : ui::TLayoutDialog(parent, IDD_NOTES_MANAGER), m_item(std::move(item)),
      m_kind(std::move(kind)) {
    onNotify(IDC_NOTE_LIST, fw::LBN_SELCHANGE,
             [this](const fw::Command&) { EnableRowButtons(true); });
    onNotify(IDC_NOTE_LIST, fw::LBN_DBLCLK, [this](const fw::Command&) { Modify(); });
    onCommand(IDC_NOTE_ADD, [this] { Add(); });
    onCommand(IDC_NOTE_MODIFY, [this] { Modify(); });
    onCommand(IDC_NOTE_DELETE, [this] { Delete(); });
    onCommand(IDC_NOTE_CLOSE, [this] { closeDialog(fw::IDCANCEL); });
}

void NoteDialog::setupWindow() {
    ui::TLayoutDialog::setupWindow();
    EnableRowButtons(false);
    // An empty list goes straight to a new note; a store that cannot be opened has been
    // reported already and offers nothing to add to.
    if (FillList() && m_rowNumbers.empty())
        Add();
}

void NoteDialog::EnableRowButtons(bool enabled) {
    enableItem(IDC_NOTE_DELETE, enabled);
    enableItem(IDC_NOTE_MODIFY, enabled);
}

bool NoteDialog::FillList() {
    auto* list = control<fw::TListBox>(IDC_NOTE_LIST);
    TNoteTree store(false, true);
    if (!store.IsOpen()) {
        fw::messageBoxId(this, IDS_FILE_IN_USE);
        return false;
    }
    m_rowNumbers.clear();
    if (list) {
        list->clearList();
        list->setTabStops({64}, baseUnits().x);
    }
    for (int n = 0; n < MAX_NOTES; ++n) {
        std::optional<std::string> record = store.Fetch(NoteKey(m_item, n));
        if (!record)
            continue;
        char title[NOTE_TITLE_BUFFER];
        plat::copyField(title, plat::nthField(*record, '\t', 0));
        if (list)
            list->setItemData(list->addString(title), static_cast<std::uint32_t>(n));
        m_rowNumbers.push_back(n);
    }
    return true;
}

std::string NoteDialog::SelectedKey(const TNoteTree& store) {
    auto* list = control<fw::TListBox>(IDC_NOTE_LIST);
    int row = list ? list->getSelIndex() : -1;
    if (row < 0 || row >= static_cast<int>(m_rowNumbers.size()))
        return {};
    // Row r is the (r + 1)-th note number that exists; the scan stops at the last number.
    int seen = -1;
    for (int n = 0; n < MAX_NOTES; ++n) {
        std::string key = NoteKey(m_item, n);
        std::optional<std::string> record = store.Fetch(key);
        if (!record || ++seen != row)
            continue;
        // The note must be the one the row shows, or the store changed under the list.
        char title[NOTE_TITLE_BUFFER];
        plat::copyField(title, plat::nthField(*record, '\t', 0));
        if (n == m_rowNumbers[static_cast<std::size_t>(row)] && list->getString(row) == title)
            return key;
        return {};
    }
    return {};
}

void NoteDialog::Add() {
    // The first note of an item is asked for before the manager is on screen: the editor then
    // belongs to the manager's owner, so that it is placed over a window that is shown.
    NoteEditDialog editor(isVisible() ? this : parentWidget(), m_item, m_kind, true);
    editor.execute();
    FillList();
    EnableRowButtons(false);
}

void NoteDialog::Modify() {
    std::string key;
    bool opened;
    {
        TNoteTree store(false, true);
        opened = store.IsOpen();
        if (opened)
            key = SelectedKey(store);
    }
    if (!opened) {
        fw::messageBoxId(this, IDS_FILE_IN_USE);
        return;
    }
    if (key.empty()) {
        plat::beep();
    } else {
        NoteEditDialog editor(this, key, m_kind, false);
        editor.execute();
    }
    FillList();
    EnableRowButtons(false);
}

void NoteDialog::Delete() {
    bool opened;
    std::string key;
    bool removed = false;
    {
        TNoteTree store(false, false);
        opened = store.IsOpen();
        if (opened) {
            key = SelectedKey(store);
            removed = !key.empty() && store.Remove(key);
        }
    }
    if (!opened) {
        // Nothing changed; reading the list again would only wait for the lock once more.
        fw::messageBoxId(this, IDS_FILE_IN_USE);
        return;
    }
    if (!key.empty() && !removed) {
        // The removal could not be written: the note is still there.
        fw::messageBoxId(this, IDS_FILE_IN_USE);
    } else if (key.empty()) {
        plat::beep();
    }
    FillList();
    EnableRowButtons(false);
}
