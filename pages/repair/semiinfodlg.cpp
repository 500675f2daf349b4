/*
 * Fills a modal sheet from one lookup and lends the pictures it reads to the sheet's bitmap
 * windows. The constructor only stores the key; the lookup runs in setupWindow while execute
 * brings the dialog up, and Run then reports what it found. The dialog owns the picture files and
 * the windows hold bare pointers to them, so a file must stay alive until its window has let go of
 * it.
 */
#include "pages/repair/semiinfodlg.h"

#include "fw/printer.h"
#include "fw/waitcursor.h"
#include "fw/winattr.h"
#include "pages/shell.h"
#include "ui/bitmapwin.h"
#include "ui/winprint.h"

SemiconductorInfoDialog::SemiconductorInfoDialog(QWidget* parent, TPageShell& shell,
                                                 std::string key)
    : ui::TLayoutDialog(parent, TEMPLATE), m_shell(shell), m_key(std::move(key)) {
    onCommand(IDC_SEMI_PRINT, [this] { Print(); });
}

SemiconductorInfoDialog::~SemiconductorInfoDialog() {
    // The bitmap windows are children and go after this body: let go of the pictures first.
    for (int id : {IDC_SEMI_PIN_LAYOUT, IDC_SEMI_REPLACEMENT_PIN_LAYOUT})
        if (auto* picture = control<ui::BitmapWindow>(id))
            picture->Load(nullptr);
}

bool SemiconductorInfoDialog::Run() {
    // The found mark is set in setupWindow, so it has no meaning before execute has run.
    execute();
    return m_details.found;
}

void SemiconductorInfoDialog::setupWindow() {
    ui::TLayoutDialog::setupWindow();
    fw::WaitCursor wait;
    m_details = semis::ReadDetails(m_shell.Database(), m_key);
    // An unknown type is not claimed to be sensitive: the warning shows only what the data say.
    showItem(IDC_SEMI_STATIC_ICON, m_details.staticSensitive);
    showItem(IDC_SEMI_STATIC_TEXT, m_details.staticSensitive);
    // The two warning items are set before this return, so they are also hidden for an unknown
    // key.
    if (!m_details.found)
        return;
    setItemText(IDC_SEMI_TYPE, m_details.type);
    setItemText(IDC_SEMI_PART_NUMBER, m_details.partNumber);
    ShowPicture(IDC_SEMI_PIN_LAYOUT, m_details.pinLayout, m_pinLayout);
    if (!m_details.replaced)
        return;
    ShowPicture(IDC_SEMI_REPLACEMENT_PIN_LAYOUT, m_details.replacementLayout, m_replacementLayout);
    setItemText(IDC_SEMI_REPLACEMENT_TYPE, m_details.replacementType);
    setItemText(IDC_SEMI_REPLACEMENT_PART, m_details.replacementPartNumber);
}

void SemiconductorInfoDialog::ShowPicture(int id, const std::string& pictureKey,
                                          std::unique_ptr<tMemFile>& file) {
    std::unique_ptr<tMemFile> picture = semis::ReadPinLayout(m_shell.Database(), pictureKey);
    // A missing picture leaves the window and the member as they were; the texts still appear.
    if (!picture)
        return;
    if (auto* window = control<ui::BitmapWindow>(id))
        window->Load(picture.get(), '#');
    // Load was given a bare pointer, and moving the owner into the member keeps the object at the
    // same address.
    file = std::move(picture);
}

void SemiconductorInfoDialog::Print() {
    ui::TWindowPrintout printout(fw::windowText(this), this, true);
    m_shell.Printer()->print(this, printout, true);
}
