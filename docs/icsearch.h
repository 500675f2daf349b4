// Component search: where a component of a service manual is drawn. The component location
// table holds per manual and component reference the page of each drawing (block diagram,
// board layout, circuit diagram) and six location values for the viewer. The rules are plain
// functions on a cursor of that table (icsearch::); TSearchIcDialog (dialog 7044) only shows
// them, and ComponentSearch runs the whole search for a caller. The cursor belongs to the
// caller and must outlive the dialog. Texts are CP-1252. User-interface thread only.
#pragma once

#include "data/cursors.h"
#include "data/database.h"
#include "resources/ids.h"
#include "ui/layoutdlg.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace docs {

namespace icsearch {

// The drawing kinds, in the order in which they are tested.
enum DrawingKind : int { BLOCK_DIAGRAM = 0, BOARD_LAYOUT = 1, CIRCUIT_DIAGRAM = 2 };
inline constexpr int KIND_COUNT = 3;
// The radio button of each kind.
inline constexpr std::array<int, KIND_COUNT> KIND_BUTTONS = {IDC_BLOCK_DIAGRAM, IDC_MCB_LAYOUT,
                                                             IDC_CIRCUIT_DIAGRAM};

// The longest reference searched for; a longer text is cut.
inline constexpr std::size_t REFERENCE_MAX = 254;
// The size, terminator included, of a destination: "%s,%s,%s,%s,%s,%s" of the six location
// values. A record's whole text is shorter, so the values of one record always fit.
inline constexpr std::size_t DESTINATION_SIZE = 128;

// The kind a drawing code of field 2 names ("BLK", "MCB", "CCT" in any case); -1 for others.
int KindOf(std::string_view code);

// The first record of each drawing kind of one reference (-1: none) and how many kinds.
struct ComponentKinds {
    std::array<std::int32_t, KIND_COUNT> records = {-1, -1, -1};
    int count = 0;
    bool Found(int kind) const { return records[static_cast<std::size_t>(kind)] >= 0; }
};
// Which of the radio buttons are checked, by kind.
using CheckedKinds = std::array<bool, KIND_COUNT>;

// Whether the table holds any record of manual (compared without regard to case).
bool HasComponents(CursorComploc& cursor, std::string_view manual);
// The kinds of reference in manual, both compared without regard to case; none for an empty
// reference.
ComponentKinds FindKinds(CursorComploc& cursor, std::string_view manual,
                         std::string_view reference);
// OK is enabled when exactly one kind was found, or when a found kind's button is checked.
bool OkEnabled(const ComponentKinds& kinds, const CheckedKinds& checked);
// The record OK takes: the first kind, in the order of DrawingKind, that was found and whose
// button is checked or that is the only one found; -1 when there is none.
std::int32_t ChosenRecord(const ComponentKinds& kinds, const CheckedKinds& checked);

// The page (field 3, 1-based) and the destination (fields 4-9 joined by commas, cut to
// size - 1 characters) of the record last read.
int RecordPage(CursorComploc& cursor);
void RecordDestination(CursorComploc& cursor, char* destination, std::size_t size);

} // namespace icsearch

// Dialog 7044 "Search component": the reference typed is searched at every change; each drawing
// button is enabled only when its kind was found. OK reads the chosen record into the cursor
// and ends the dialog; an OK that has no record to choose beeps and leaves it open.
class TSearchIcDialog : public ui::TLayoutDialog {
    Q_OBJECT
public:
    static constexpr unsigned TEMPLATE = IDD_SEARCH_COMPONENT;

    TSearchIcDialog(QWidget* parent, std::string_view manual, CursorComploc& cursor);

    const icsearch::ComponentKinds& Kinds() const { return m_kinds; }

protected:
    void setupWindow() override;

private:
    void Search();
    void UpdateOk();
    void Ok();
    icsearch::CheckedKinds Checked() const;

    std::string m_manual;
    CursorComploc& m_cursor;
    icsearch::ComponentKinds m_kinds;
};

// The component search on manual: "No components found" (string 5228) and false when the table
// has no record of it; otherwise the dialog, and when it ends with OK, true with the chosen
// drawing's page and, when destination is given, its location values (cut to size - 1
// characters; DESTINATION_SIZE always holds them).
bool ComponentSearch(TableComploc& table, const char* manual, int& page, char* destination,
                     std::size_t size, QWidget* owner);

} // namespace docs
