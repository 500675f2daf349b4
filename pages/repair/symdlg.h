// The symptom code picker (IDD_SYMPTOM_CODES): the symptom code table as a tree in the outline
// viewer, with OK and Cancel. Modal, lives for one showing, runs through fw::execModal. OK takes
// the code of the viewer's current entry (the first entry until the user moves it). With an
// empty table the tree is empty and OK is disabled: the picker can only be cancelled, and the
// caller's field is left as it was.
// User-interface thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ui/layoutdlg.h"

class TDatabase;
class TSymFile;

class SymptomDialog : public ui::TLayoutDialog {
    Q_OBJECT
public:
    // The table must outlive the dialog.
    SymptomDialog(QWidget* parent, TDatabase& database);
    ~SymptomDialog() override;

    // The code chosen with OK, whole; empty before.
    const std::string& Code() const { return m_code; }
    const TSymFile& Outline() const { return *m_file; }

protected:
    void setupWindow() override;

private:
    void Choose();

    std::unique_ptr<TSymFile> m_file;
    std::string m_code;
};

// Runs the picker: the chosen code, none when it was cancelled.
std::optional<std::string> PickSymptomCode(QWidget* parent, TDatabase& database);
