/*
 * Shows a model's waveforms through four linked lists, and in a second dialog one picture alone. A
 * change in a list goes to the cascade, which decides what the lists below it hold, and Show then
 * copies the result into the controls. Revision numbers tell Show which lists were rebuilt. The
 * dialog owns the memory of the pin layout while the bitmap window only uses it, which fixes the
 * order of steps when the layout is replaced or the dialog goes.
 */
#include "pages/repair/wavedlg.h"

#include "data/datamgr.h"
#include "data/memfile.h"
#include "docs/pdflink.h"
#include "fw/combobox.h"
#include "fw/controls.h"
#include "fw/printer.h"
#include "fw/waitcursor.h"
#include "fw/winattr.h"
#include "pages/repair/waveform.h"
#include "pages/shell.h"
#include "plat/beep.h"
#include "ui/bitmapwin.h"
#include "ui/winprint.h"

namespace {

// Indexed by level, so the order must match waves::SECTION, DEVICE, PIN and MODE; the same number
// selects the list in the cascade.
constexpr int LIST_IDS[waves::LISTS] = {IDC_WAVE_SECTION, IDC_WAVE_DEVICE, IDC_WAVE_PIN,
                                        IDC_WAVE_MODE};

// The heading is the window's caption, which for the waveform viewer already includes the model
// added in setupWindow.
void PrintWindow(TPageShell& shell, QWidget* window) {
    ui::TWindowPrintout printout(fw::windowText(window), window, true);
    shell.Printer()->print(window, printout, true);
}

} // namespace

TWaveFormDialog::TWaveFormDialog(QWidget* parent, TPageShell& shell, std::string model)
    : ui::TLayoutDialog(parent, TEMPLATE), m_shell(shell), m_modelText(std::move(model)),
      m_cascade(shell.Database(), shell.DataManager().Language()),
      m_viewer(new docs::TExternWindow(this, IDC_WAVE_PICTURE)) {
    m_viewer->SetPathSource(&shell.DataManager().PathMoniker());
    attachControl(IDC_WAVE_PICTURE, m_viewer);
    // Each handler captures its level by value, because the loop variable is gone when a list
    // changes.
    for (int level = 0; level < waves::LISTS; ++level)
        onNotify(LIST_IDS[level], fw::CBN_SELCHANGE,
                 [this, level](const fw::Command&) { SelectionChanged(level); });
    onCommand(CM_WAVE_ENLARGE, [this] { Enlarge(); });
    onCommand(IDC_WAVE_PRINT, [this] { Print(); });
}

TWaveFormDialog::~TWaveFormDialog() {
    // The bitmap window lets go of the picture before the picture goes.
    if (ui::BitmapWindow* layout = PinLayout())
        layout->Load(nullptr);
}

fw::TComboBox* TWaveFormDialog::List(int level) const {
    return control<fw::TComboBox>(LIST_IDS[level]);
}

ui::BitmapWindow* TWaveFormDialog::PinLayout() const {
    return control<ui::BitmapWindow>(IDC_WAVE_PIN_LAYOUT);
}

void TWaveFormDialog::setupWindow() {
    ui::TLayoutDialog::setupWindow();
    fw::setWindowText(this, fw::windowText(this) + " - " + m_modelText);
    // The revisions must be noted before Open, which raises every one of them; Show then sees all
    // the lists as changed and fills them. Noted afterwards they would match, and the lists would
    // stay empty.
    for (int level = 0; level < waves::LISTS; ++level)
        m_shownRevision[level] = m_cascade.Revision(level);
    if (m_cascade.Open(m_modelText))
        Show();
}

void TWaveFormDialog::SelectionChanged(int level) {
    fw::TComboBox* combo = List(level);
    if (combo == nullptr)
        return;
    const int index = combo->getSelIndex();
    if (index < 0)
        return;
    // The item is put together again from the control: its text and the record number that Show
    // stored as item data.
    const waves::Item item{combo->getString(index), combo->getItemData(index)};
    switch (level) {
    case waves::SECTION:
        m_cascade.ChooseSection(item);
        break;
    case waves::DEVICE:
        m_cascade.ChooseDevice(item);
        break;
    case waves::PIN:
        m_cascade.ChoosePin(item);
        break;
    default:
        m_cascade.ChooseMode(item);
        break;
    }
    Show();
}

void TWaveFormDialog::Show() {
    for (int level = 0; level < waves::LISTS; ++level) {
        fw::TComboBox* combo = List(level);
        // A list whose revision has not moved keeps its entries and the user's selection. Choosing
        // a device, for example, rebuilds only the pin and mode lists, so the section and device
        // lists are skipped here.
        if (combo == nullptr || m_cascade.Revision(level) == m_shownRevision[level])
            continue;
        m_shownRevision[level] = m_cascade.Revision(level);
        combo->clearList();
        for (const waves::Item& item : m_cascade.Items(level))
            combo->setItemData(combo->addString(item.text), item.record);
        combo->setSelIndex(combo->findStringExact(-1, m_cascade.Selected(level)));
    }
    const waves::Details& shown = m_cascade.Shown();
    setItemText(IDC_WAVE_DESCRIPTION, shown.description);
    setItemText(IDC_WAVE_COMMENTS, shown.comments);
    setItemText(IDC_WAVE_GROUND, shown.ground);
    ShowPicture();
    ShowPinLayout();
}

void TWaveFormDialog::ShowPicture() {
    const std::string& picture = m_cascade.Shown().picture;
    // The name alone is not enough to skip the work: m_shownPicture also remembers a picture that
    // failed to show, and the view is closed after a failure. Without a document the same name is
    // therefore tried again.
    if (picture == m_shownPicture && m_viewer->HasDocument())
        return;
    m_shownPicture = picture;
    fw::WaitCursor wait;
    // A waveform whose picture cannot be shown empties the view: the picture of the waveform
    // shown before must not stand beside this one's description.
    if (std::optional<std::string> path = waves::PicturePath(m_shell.DataManager(), picture)) {
        // Only a result of 0 counts as shown; any other falls through to CloseDocument.
        if (m_viewer->ShowDocument(path->c_str(), 0, PICTURE_MODE, nullptr) == 0)
            return;
    }
    m_viewer->CloseDocument();
}

void TWaveFormDialog::ShowPinLayout() {
    std::unique_ptr<tMemFile> picture =
        waves::PinLayout(m_shell.Database(), m_cascade.Shown().partNumber);
    if (ui::BitmapWindow* layout = PinLayout()) {
        // The pointer is null when the part has no layout, which empties the window just as the
        // destructor does.
        layout->Load(picture.get());
        layout->viewport()->update();
    }
    m_pinLayout = std::move(picture); // after the window has let go of the old one
}

void TWaveFormDialog::Enlarge() {
    if (!m_cascade.HasRecords() || m_cascade.Shown().picture.empty()) {
        plat::beep();
        return;
    }
    // The picture name is resolved again in there, and a missing file is reported to the user
    // there too.
    ShowWaveform(m_shell, this, m_cascade.Shown().picture);
}

void TWaveFormDialog::Print() {
    PrintWindow(m_shell, this);
}

TSimpleWaveFormDialog::TSimpleWaveFormDialog(QWidget* parent, TPageShell& shell, std::string path)
    : ui::TLayoutDialog(parent, TEMPLATE), m_shell(shell), m_path(std::move(path)),
      m_viewer(new docs::TExternWindow(this, IDC_WAVE_SINGLE)) {
    m_viewer->SetPathSource(&shell.DataManager().PathMoniker());
    attachControl(IDC_WAVE_SINGLE, m_viewer);
    onCommand(IDC_WAVE_PRINT, [this] { Print(); });
}

void TSimpleWaveFormDialog::setupWindow() {
    ui::TLayoutDialog::setupWindow();
    fw::WaitCursor wait;
    // The same mode as in the viewer with the lists, so the page is shown whole here as well.
    m_viewer->ShowDocument(m_path.c_str(), 0, TWaveFormDialog::PICTURE_MODE, nullptr);
}

void TSimpleWaveFormDialog::Print() {
    PrintWindow(m_shell, this);
}
