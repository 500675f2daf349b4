// PartsOrder: the part information dialog (template IDD_PART_INFO, "Part Information"). It
// shows what the parts master says of a part number (description, price, stock mark and the
// replacement parts, see partinfo.h), looked up again on every change of the part number and of
// the quantity, and asks "Do you want to order this part?". Yes is enabled only for a part that
// was found and a quantity above 0; a double click on a replacement makes its number the part
// number. Run shows it modally through the one modal entry; when it closes, the edits go back
// into the order record, and with the append flag an answer Yes appends the order to the
// shopping list file (message IDS_FILE_IN_USE when that fails). The caller reads the record
// afterwards. Made on the stack for one order; the table set must outlive it. User-interface
// thread only.
#pragma once

#include "pages/parts/partinfo.h"
#include "pages/parts/shopfile.h"
#include "resources/ids.h"
#include "ui/layoutdlg.h"

#include <optional>
#include <string>

class TDatabase;

class PartsOrder : public ui::TLayoutDialog {
    Q_OBJECT
public:
    static constexpr unsigned TEMPLATE = IDD_PART_INFO;
    // Tab stops of the replacement list, in dialog units.
    static constexpr int TAB_STOP_PRICE_CODE = 45;
    static constexpr int TAB_STOP_PRICE = 150;

    // date and user: none gives today's date and the user name of the system setup. The
    // shopping list file is shopfile::FilePath() unless listPath is given; prices come from
    // KORA.INI unless price is given.
    PartsOrder(QWidget* parent, TDatabase& database, bool append, std::string partNumber,
               std::string quantity, std::string comment, std::optional<std::string> date = {},
               std::optional<std::string> user = {}, std::string listPath = {},
               partinfo::PriceText price = {});

    // Runs the dialog and closes it as above; fw::IDOK for Yes, fw::IDCANCEL for No.
    int Run();

    // The order record: the edits as the dialog closed, the description of the part found.
    const shopfile::OrderFields& Order() const { return m_order; }
    bool Append() const { return m_append; }
    // Whether the answer Yes wrote an order line to the file.
    bool Written() const { return m_written; }
    // What the dialog shows now.
    const partinfo::PartFacts& Part() const { return m_part; }

    void LookUp();

protected:
    void setupWindow() override;

private:
    void ReplacementChosen();
    void Close(int result);

    TDatabase& m_database;
    bool m_append;
    shopfile::OrderFields m_order;
    std::string m_listPath;
    partinfo::PriceText m_price;
    partinfo::PartFacts m_part;
    bool m_written = false;
};
