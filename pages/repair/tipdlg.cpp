/*
 * Runs the editor for one local tip. Load fills the fields from the store, Changed enables OK once
 * something is edited and the reference is not empty, and Save or Delete opens the store again for
 * its own short step. Three flags steer the handlers: m_loading mutes change notices while fields
 * are filled, m_readOnly turns OK into a plain close, and m_available blocks saving and deleting
 * when the store could not be read.
 */
#include "pages/repair/tipdlg.h"

#include "fw/date.h"
#include "fw/edits.h"
#include "fw/msgbox.h"
#include "fw/printer.h"
#include "fw/resmodule.h"
#include "fw/waitcursor.h"
#include "fw/winattr.h"
#include "notes/notedlg.h"
#include "notes/tiptree.h"
#include "pages/repair/symdlg.h"
#include "pages/shell.h"
#include "resources/ids.h"
#include "ui/winprint.h"

namespace {

// The single-line edits take at most 254 characters, the reference its key length.
constexpr int LINE_LIMIT = 255;

// The fields that SetEditable locks and that show the message when the store cannot be opened; the
// date is not among them.
constexpr int EDITS[] = {IDC_TIP_REFERENCE, IDC_TIP_SUBJECT, IDC_TIP_IRIS,
                         IDC_TIP_MODELS,    IDC_TIP_TEXT,    IDC_TIP_USER};

std::string Today() {
    return fw::TDate::Today().AsString(fw::TDate::Numbers);
}

} // namespace

AddTipDialog::AddTipDialog(QWidget* parent, TPageShell& shell, std::string reference, bool readOnly)
    : ui::TLayoutDialog(parent, IDD_ADD_TIP), m_shell(shell), m_reference(std::move(reference)),
      m_readOnly(readOnly) {
    onCommand(fw::IDOK, [this] { Save(); });
    onCommand(IDC_TIP_DELETE, [this] { Delete(); });
    onCommand(IDC_TIP_SYMPTOM_PICKER, [this] { PickSymptom(); });
    onCommand(IDC_TIP_PRINT, [this] { Print(); });
    // The user name is not watched, so a change to it alone leaves OK as it is.
    for (int id : {IDC_TIP_REFERENCE, IDC_TIP_SUBJECT, IDC_TIP_IRIS, IDC_TIP_MODELS, IDC_TIP_TEXT})
        onNotify(id, fw::EN_CHANGE, [this](const fw::Command&) { Changed(); });
}

std::string AddTipDialog::TextTemplate() {
    std::string text;
    for (unsigned id : {IDS_TIP_SYMPTOM, IDS_TIP_DIAGNOSIS, IDS_TIP_REMEDY})
        text += fw::loadString(id) + "\r\n\r\n";
    return text;
}

void AddTipDialog::setupWindow() {
    ui::TLayoutDialog::setupWindow();
    if (auto* reference = control<fw::TEdit>(IDC_TIP_REFERENCE))
        reference->setTextLimit(static_cast<int>(TIP_KEY_LENGTH) + 1);
    for (int id : {IDC_TIP_SUBJECT, IDC_TIP_IRIS, IDC_TIP_USER})
        if (auto* edit = control<fw::TEdit>(id))
            edit->setTextLimit(LINE_LIMIT);
    Load();
}

void AddTipDialog::SetEditable(bool editable) {
    // The list mixes single-line and multi-line edits, so each id is tried as both kinds and a
    // lookup that finds nothing is skipped.
    for (int id : EDITS) {
        if (auto* edit = control<fw::TEdit>(id))
            edit->setReadOnly(!editable);
        if (auto* edit = control<fw::TMultiLineEdit>(id))
            edit->setReadOnly(!editable);
    }
}

void AddTipDialog::Load() {
    fw::WaitCursor wait;
    // Filling the fields below can raise change notices; without this flag they would enable OK
    // before the user has edited anything.
    m_loading = true;
    enableItem(IDC_TIP_DELETE, false);
    enableItem(fw::IDOK, false);
    SetEditable(!m_readOnly);
    if (m_readOnly) {
        showItem(fw::IDCANCEL, false);
        showItem(IDC_TIP_DELETE, false);
        setItemText(fw::IDOK, "OK");
        enableItem(fw::IDOK, true);
        fw::setWindowText(this, fw::loadString(IDS_READ_TIP));
    }

    TTipTree store(true);
    if (!store.IsOpen()) {
        std::string message = fw::loadString(IDS_FILE_IN_USE);
        for (int id : EDITS)
            setItemText(id, message);
        // What is shown is not the tip: saving it could replace a tip nobody has seen.
        m_available = false;
        SetEditable(false);
        m_loading = false;
        return;
    }
    // Defaults for a new tip. They stay when Fetch finds nothing, which is also what it returns
    // for an empty reference; a stored tip overwrites them.
    setItemText(IDC_TIP_DATE, Today());
    setItemText(IDC_TIP_TEXT, TextTemplate());
    setItemText(IDC_TIP_USER, NoteUserName());
    if (std::optional<std::string> record = store.Fetch(m_reference)) {
        // Whole fields: the editor takes texts of any length, so a save never stores a cut one.
        TTipRecord tip = TTipRecord::Split(*record);
        if (!m_readOnly)
            enableItem(IDC_TIP_DELETE, true);
        setItemText(IDC_TIP_REFERENCE, m_reference);
        setItemText(IDC_TIP_SUBJECT, tip.subject);
        setItemText(IDC_TIP_IRIS, tip.iris);
        setItemText(IDC_TIP_DATE, tip.date);
        setItemText(IDC_TIP_USER, tip.userName);
        setItemText(IDC_TIP_MODELS, tip.models);
        setItemText(IDC_TIP_TEXT, tip.text);
    }
    m_loading = false;
}

void AddTipDialog::Changed() {
    if (m_loading || m_readOnly || !m_available)
        return;
    // Clearing the reference disables OK again, since a tip cannot be stored without its key.
    enableItem(fw::IDOK, !itemText(IDC_TIP_REFERENCE).empty());
}

void AddTipDialog::PickSymptom() {
    std::optional<std::string> code = PickSymptomCode(this, m_shell.Database());
    // The picker may be opened in read-only mode too, but its code is then dropped.
    if (code && !m_readOnly && m_available)
        setItemText(IDC_TIP_IRIS, *code);
}

void AddTipDialog::Save() {
    if (m_readOnly) {
        closeDialog(fw::IDOK);
        return;
    }
    if (!m_available)
        return;
    std::string reference = itemText(IDC_TIP_REFERENCE);
    if (reference.empty()) {
        fw::messageBoxId(this, IDS_TIP_WITHOUT_REFERENCE);
        return;
    }
    if (!TTipTree::IsValidReference(reference)) {
        fw::messageBoxId(this, IDS_TIP_REFERENCE_TOO_LONG);
        return;
    }
    TTipRecord tip;
    tip.subject = itemText(IDC_TIP_SUBJECT);
    tip.iris = itemText(IDC_TIP_IRIS);
    // A save stamps the tip with today's date, replacing the one shown from the stored record.
    tip.date = Today();
    tip.userName = itemText(IDC_TIP_USER);
    tip.models = itemText(IDC_TIP_MODELS);
    tip.text = itemText(IDC_TIP_TEXT);
    std::string record = tip.Join();
    // The limit applies to the joined record, so the other fields and their five tabs count as
    // well as the text. Checking here gives the user the real reason; Store would only return
    // false, which is reported below as a file in use.
    if (record.size() > TIP_TEXT_LIMIT) {
        fw::messageBoxId(this, IDS_TIP_TEXT_TOO_LONG);
        return;
    }
    bool stored;
    {
        // The inner block closes the store before a message box can appear, so the write lock is
        // not held while the user reads it.
        TTipTree store(false);
        stored = store.IsOpen() && store.Store(reference, record);
    }
    if (!stored) {
        // Not open, or the write failed: the file is as it was and the typed tip stays here.
        fw::messageBoxId(this, IDS_FILE_IN_USE);
        return;
    }
    closeDialog(fw::IDOK);
}

void AddTipDialog::Delete() {
    if (m_readOnly || !m_available)
        return;
    {
        // Whether the tip can be removed at all, before asking; the file is let go of again so
        // that the question does not hold other workstations.
        TTipTree store(false);
        if (!store.IsOpen()) {
            fw::messageBoxId(this, IDS_FILE_IN_USE);
            return;
        }
    }
    // The store was closed above, so another workstation may change the file during the question;
    // the removal below opens it afresh.
    if (fw::messageBoxId(this, IDS_ARE_YOU_SURE, fw::loadString(IDS_DELETE_TIP),
                         fw::MB_YESNO | fw::MB_ICONQUESTION) != fw::IDYES)
        return;
    bool gone;
    {
        // The key is the reference the editor was opened with, not what the reference field holds
        // now.
        TTipTree store(false);
        // Removed now, or already removed by another workstation: either way it is gone.
        gone = store.IsOpen() && (store.Remove(m_reference) || !store.Fetch(m_reference));
    }
    if (!gone) {
        fw::messageBoxId(this, IDS_FILE_IN_USE);
        return;
    }
    closeDialog(fw::IDOK);
}

void AddTipDialog::Print() {
    ui::TWindowPrintout printout(fw::windowText(this), this, true);
    if (fw::TPrinter* printer = m_shell.Printer())
        printer->print(this, printout, true);
}

bool EditLocalTip(QWidget* parent, TPageShell& shell, const std::string& reference, bool readOnly) {
    AddTipDialog editor(parent, shell, reference, readOnly);
    return editor.execute() == fw::IDOK;
}
