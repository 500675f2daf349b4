#include "pages/repair/symdlg.h"

#include "data/database.h"
#include "fw/msgbox.h"
#include "pages/repair/symfile.h"
#include "plat/beep.h"
#include "resources/ids.h"
#include "ui/tocviewer.h"

SymptomDialog::SymptomDialog(QWidget* parent, TDatabase& database)
    : ui::TLayoutDialog(parent, IDD_SYMPTOM_CODES),
      m_file(std::make_unique<TSymFile>(database.Symcodes(), database.Language())) {
    onCommand(fw::IDOK, [this] { Choose(); });
}

SymptomDialog::~SymptomDialog() {
    // The viewer goes with the dialog's children, after this destructor: it must not be left
    // looking at a freed outline.
    if (auto* tree = control<ui::TTOCViewer>(IDC_TIP_SYMPTOM_TREE))
        tree->SetModel(nullptr);
}

void SymptomDialog::setupWindow() {
    ui::TLayoutDialog::setupWindow();
    if (auto* tree = control<ui::TTOCViewer>(IDC_TIP_SYMPTOM_TREE))
        tree->SetModel(m_file.get());
    enableItem(fw::IDOK, m_file->Length() > 0);
}

void SymptomDialog::Choose() {
    auto* tree = control<ui::TTOCViewer>(IDC_TIP_SYMPTOM_TREE);
    if (tree == nullptr || m_file->Length() == 0)
        return;
    std::string code = m_file->Code(tree->GetCurrent());
    if (code.empty()) {
        plat::beep(); // the record could not be read: nothing to return
        return;
    }
    m_code = std::move(code);
    closeDialog(fw::IDOK);
}

std::optional<std::string> PickSymptomCode(QWidget* parent, TDatabase& database) {
    SymptomDialog picker(parent, database);
    if (picker.execute() != fw::IDOK || picker.Code().empty())
        return std::nullopt;
    return picker.Code();
}
