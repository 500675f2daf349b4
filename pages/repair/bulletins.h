// The bulletin sheet and the bulletin list of a part number.
// ServiceInfoDialog (IDD_SERVICE_INFO, "Bulletin Info / Repair Tip") shows one bulletin record
// as text: its fields, its text without trailing blanks in an 8-point fixed font, and the models
// it concerns (service::ReadSheet); "Print..." prints the sheet under its caption.
// BulletinList (IDD_BULLETIN_LIST, "Service Bulletins") lists the bulletins of a part number;
// "Detail Info" or a double click opens the sheet of the selected one.
// Both are modal, live for one showing and run through the one modal entry; the shell and its
// data must outlive them. User-interface thread only.
#pragma once

#include "data/cursors.h"
#include "pages/repair/service.h"
#include "resources/ids.h"
#include "ui/layoutdlg.h"

#include <QFont>

#include <string>
#include <vector>

class TPageShell;

class ServiceInfoDialog : public ui::TLayoutDialog {
    Q_OBJECT
public:
    static constexpr unsigned TEMPLATE = IDD_SERVICE_INFO;

    // bulletins: positioned on the record to show (its record read); it must outlive the sheet.
    ServiceInfoDialog(QWidget* parent, TPageShell& shell, CursorSvrep& bulletins);

    // What the sheet shows (after set-up).
    const service::Sheet& Shown() const { return m_sheet; }

    void Print();

protected:
    void setupWindow() override;

private:
    TPageShell& m_shell;
    CursorSvrep& m_bulletins;
    service::Sheet m_sheet;
    QFont m_bodyFont;
};

class BulletinList : public ui::TLayoutDialog {
    Q_OBJECT
public:
    static constexpr unsigned TEMPLATE = IDD_BULLETIN_LIST;

    BulletinList(QWidget* parent, TPageShell& shell, std::string partNumber);

    const std::string& PartNumber() const { return m_partNumber; }
    // The lines listed (after set-up).
    const std::vector<service::BulletinLine>& Lines() const { return m_lines; }

    // Opens the sheet of the selected line; nothing without one.
    void DetailInfo();

protected:
    void setupWindow() override;

private:
    TPageShell& m_shell;
    std::string m_partNumber;
    CursorSvrep m_bulletins;
    std::vector<service::BulletinLine> m_lines;
};

// Lists the bulletins and tips of partNumber in a BulletinList over owner.
void ShowBulletins(TPageShell& shell, QWidget* owner, const std::string& partNumber);
