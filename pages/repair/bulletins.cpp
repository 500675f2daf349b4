/*
 * Shows the bulletins of one part number in a modal list and opens a printable sheet for the
 * chosen one. ShowBulletins runs the list, whose set-up reads the lines and stores each record's
 * position as the item data of its row. To open a sheet, the list moves its own cursor to that
 * position, reads the record and lends the cursor to the sheet. The sheet takes its contents from
 * the record the cursor stands on, so the cursor has to be positioned and read before the sheet is
 * made.
 */
#include "pages/repair/bulletins.h"

#include "data/database.h"
#include "fw/fonts.h"
#include "fw/listbox.h"
#include "fw/printer.h"
#include "fw/waitcursor.h"
#include "fw/winattr.h"
#include "pages/shell.h"
#include "ui/winprint.h"

namespace {

// The tab stop of the bulletin list, in dialog units: the reference column's width.
constexpr int LIST_TAB_STOP = 70;

} // namespace

ServiceInfoDialog::ServiceInfoDialog(QWidget* parent, TPageShell& shell, CursorSvrep& bulletins)
    : ui::TLayoutDialog(parent, TEMPLATE), m_shell(shell), m_bulletins(bulletins) {
    onCommand(IDC_SERVICE_PRINT, [this] { Print(); });
}

void ServiceInfoDialog::setupWindow() {
    ui::TLayoutDialog::setupWindow();
    fw::WaitCursor wait;
    // Everything below is filled from this one copy, so the sheet does not go back to the cursor
    // after set-up.
    m_sheet = service::ReadSheet(m_shell.Database(), m_bulletins);
    setItemText(IDC_SERVICE_BODY, m_sheet.body);
    setItemText(IDC_SERVICE_SUBJECT, m_sheet.subject);
    setItemText(IDC_SERVICE_DATE, m_sheet.date);
    setItemText(IDC_SERVICE_IRIS, m_sheet.iris);
    setItemText(IDC_SERVICE_REFERENCE, m_sheet.reference);
    if (auto* models = control<fw::TListBox>(IDC_SERVICE_LIST)) {
        // The count line goes after the sorted names, not among them.
        models->setSorted(false);
        for (const std::string& model : m_sheet.models)
            models->addString(model);
    }
    fw::LogFont font;
    font.face = "Courier New";
    // Converts 8 points to pixels at 72 points to the inch; the 36 is half the divisor and rounds
    // to the nearest pixel. At 96 pixels per inch, 768 + 36 = 804 gives -11. The negative sign
    // asks for a character height, not a cell height.
    font.height = -(fw::screenLogPixelsY() * 8 + 36) / 72;
    m_bodyFont = fw::makeFont(font);
    if (auto* body = control<QWidget>(IDC_SERVICE_BODY))
        body->setFont(m_bodyFont);
}

void ServiceInfoDialog::Print() {
    ui::TWindowPrintout printout(fw::windowText(this), this, true);
    m_shell.Printer()->print(this, printout, true);
}

BulletinList::BulletinList(QWidget* parent, TPageShell& shell, std::string partNumber)
    : ui::TLayoutDialog(parent, TEMPLATE), m_shell(shell), m_partNumber(std::move(partNumber)),
      m_bulletins(shell.Database().Svrep()) {
    onCommand(IDC_SERVICE_DETAIL_INFO, [this] { DetailInfo(); });
    onNotify(IDC_SERVICE_LIST, fw::LBN_DBLCLK, [this](const fw::Command&) { DetailInfo(); });
}

void BulletinList::setupWindow() {
    ui::TLayoutDialog::setupWindow();
    auto* list = control<fw::TListBox>(IDC_SERVICE_LIST);
    if (list == nullptr)
        return;
    list->setTabStops({LIST_TAB_STOP}, baseUnits().x);
    {
        fw::WaitCursor wait;
        m_lines = service::BulletinLines(m_shell.Database(), m_bulletins, m_partNumber);
    }
    // The position is attached to the index addString returns, so text and record stay paired
    // wherever the list puts the line.
    for (const service::BulletinLine& line : m_lines)
        list->setItemData(list->addString(line.text), line.position);
    if (list->count() > 0)
        list->setSelIndex(0);
}

void BulletinList::DetailInfo() {
    auto* list = control<fw::TListBox>(IDC_SERVICE_LIST);
    int selected = list != nullptr ? list->getSelIndex() : -1;
    if (selected < 0)
        return;
    // SetPosition chooses the record and Next reads it; if either fails, no sheet opens.
    if (!m_bulletins.SetPosition(list->getItemData(selected)) || !m_bulletins.Next())
        return;
    // The sheet holds a reference to m_bulletins. Being modal, it is closed before the list can
    // move that cursor for another line.
    ServiceInfoDialog sheet(this, m_shell, m_bulletins);
    sheet.execute();
}

void ShowBulletins(TPageShell& shell, QWidget* owner, const std::string& partNumber) {
    BulletinList list(owner, shell, partNumber);
    list.execute();
}
