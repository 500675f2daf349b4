/*
 * Shows the models that a wildcard search on the key components finds for one part number. The
 * constructor only stores the number and wires the double click; the search runs in setupWindow,
 * once the list control exists.
 */
#include "pages/product/modellst.h"

#include "data/cursors.h"
#include "data/datamgr.h"
#include "data/fsiutil.h"
#include "fw/controls.h"
#include "fw/msgbox.h"
#include "fw/waitcursor.h"

#include <cstdio>

ModelList::ModelList(QWidget* parent, TDatabase& database, std::string partNumber)
    : ui::TLayoutDialog(parent, TEMPLATE), m_database(database),
      m_partNumber(std::move(partNumber)) {
    onNotify(IDC_SELECTION_LIST, fw::LBN_DBLCLK,
             [this](const fw::Command&) { closeDialog(fw::IDOK); });
}

void ModelList::setupWindow() {
    ui::TLayoutDialog::setupWindow();
    if (auto* list = control<fw::TListBox>(IDC_SELECTION_LIST))
        list->setTabStops({TAB_STOP}, baseUnits().x);
    Fill();
}

void ModelList::Fill() {
    auto* list = control<fw::TListBox>(IDC_SELECTION_LIST);
    if (list == nullptr)
        return;
    fw::WaitCursor wait;
    TDatabase& database = m_database;
    CursorReplg components(database.Replg());
    std::string value = Pattern(m_partNumber, true, true);
    // A search without a result leaves the list empty, with no message.
    if (!components.SearchWildcard(database.IndexName(3).c_str(), value.c_str(), true, false))
        return;
    const long n = static_cast<long>(components.Count());
    components.SetPosition(0);
    // With 130 matches, rows 0 to 99 are added here and the closing row reads "... (30)"; a failed
    // read ends the loop early.
    for (long i = 0; i < n && i < MAX_MODELS && components.ReadAhead(30, 10); ++i)
        list->addString(components.TextField(0));
    if (n > MAX_MODELS) {
        char more[32];
        std::snprintf(more, sizeof more, "... (%ld)", n - MAX_MODELS);
        list->addString(more);
    }
}
