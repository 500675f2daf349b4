// ModelList: the related models dialog (template IDD_RELATED_MODELS, "Related Models"). Opened
// modally with a key component's part number, it lists the models whose key components include that
// part: at most 100 of them, and a row "... (n)" counting the rest; the list box sorts the rows. A
// part number no key component has gives an empty list. Double click or "Close" closes it; it
// hands nothing back. It reads the key components of database, which must outlive it. Made on
// the stack for one showing; user-interface thread only.
#pragma once

#include "resources/ids.h"

#include "ui/layoutdlg.h"

#include <string>

class TDatabase;

class ModelList : public ui::TLayoutDialog {
    Q_OBJECT
public:
    static constexpr unsigned TEMPLATE = IDD_RELATED_MODELS;
    static constexpr int TAB_STOP = 70;
    // The most models read; the rest are only counted.
    static constexpr int MAX_MODELS = 100;

    ModelList(QWidget* parent, TDatabase& database, std::string partNumber);

    const std::string& PartNumber() const { return m_partNumber; }

protected:
    void setupWindow() override;

private:
    void Fill();

    TDatabase& m_database;
    std::string m_partNumber;
};
