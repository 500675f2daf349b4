// SemiconductorInfoDialog: the detail sheet of one semiconductor (IDD_SEMICONDUCTOR_INFO,
// "Semiconductor Detail Info"): its type, part number and pin layout, those of its replacement
// when the data give one, and the static-sensitivity warning. The sheet is filled when its
// window is made, from cursors of its own (semis::ReadDetails); a key that is not in the table
// leaves every field and picture empty and the warning hidden. "Print..." prints the sheet
// under its caption. Run shows it modally through the one modal entry. Made on the stack for
// one showing; the shell and its data must outlive it. User-interface thread only.
#pragma once

#include "data/memfile.h"
#include "pages/repair/semis.h"
#include "resources/ids.h"
#include "ui/layoutdlg.h"

#include <memory>
#include <string>

class TPageShell;

class SemiconductorInfoDialog : public ui::TLayoutDialog {
    Q_OBJECT
public:
    static constexpr unsigned TEMPLATE = IDD_SEMICONDUCTOR_INFO;

    SemiconductorInfoDialog(QWidget* parent, TPageShell& shell, std::string key);
    ~SemiconductorInfoDialog() override;

    // Shows the sheet until it is closed; true when the key was found.
    bool Run();

    // What the sheet shows (after set-up).
    const semis::Details& Shown() const { return m_details; }

    void Print();

protected:
    void setupWindow() override;

private:
    void ShowPicture(int id, const std::string& pictureKey, std::unique_ptr<tMemFile>& file);

    TPageShell& m_shell;
    std::string m_key;
    semis::Details m_details;
    // The pictures the bitmap windows read; they outlive the windows' use of them.
    std::unique_ptr<tMemFile> m_pinLayout;
    std::unique_ptr<tMemFile> m_replacementLayout;
};
