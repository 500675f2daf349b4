/*
 * Finds the drawings of a component by manual and reference and lets the user pick one. The plain
 * functions and the dialog share one cursor, and its position carries the result: seeks and reads
 * move it, and the field readers take whatever record was read last. A change of the text runs a
 * new search, which sets the drawing buttons and OK. Accepting reads the chosen record again, so
 * that its page and destination can be taken from the cursor once the dialog has ended.
 */
#include "docs/icsearch.h"

#include "fw/buttons.h"
#include "fw/edits.h"
#include "fw/msgbox.h"
#include "fw/waitcursor.h"
#include "plat/beep.h"
#include "plat/util.h"

#include <cstdlib>

namespace docs {

namespace icsearch {

namespace {

constexpr int TEXT_MANUAL = 0;
constexpr int TEXT_REFERENCE = 1;
constexpr int TEXT_KIND = 2;
constexpr int TEXT_PAGE = 3;
constexpr int TEXT_LOCATION = 4;
constexpr int LOCATION_COUNT = 6;

constexpr std::array<std::string_view, KIND_COUNT> KIND_CODES = {"BLK", "MCB", "CCT"};

constexpr int READ_AHEAD = 30;
constexpr int READ_EXTRA = 10;

} // namespace

int KindOf(std::string_view code) {
    for (int kind = 0; kind < KIND_COUNT; ++kind)
        if (plat::equalsNoCase(code, KIND_CODES[static_cast<std::size_t>(kind)]))
            return kind;
    return -1;
}

// A seek that succeeds is not yet a match: the next record is read and its manual compared as
// well.
bool HasComponents(CursorComploc& cursor, std::string_view manual) {
    std::string key(manual);
    return cursor.Seek(key.c_str()) && cursor.Next() &&
           plat::equalsNoCase(cursor.TextField(TEXT_MANUAL), manual);
}

ComponentKinds FindKinds(CursorComploc& cursor, std::string_view manual,
                         std::string_view reference) {
    ComponentKinds kinds;
    // Cut before both the seek and the comparison, so that they use the same text: of 300
    // characters the first 254 count.
    reference = reference.substr(0, REFERENCE_MAX);
    if (reference.empty())
        return kinds;
    std::string key(manual), text(reference);
    if (!cursor.Seek(key.c_str(), text.c_str()))
        return kinds;
    // Relies on matching records standing together: the first one with another manual or reference
    // ends the search.
    while (cursor.ReadAhead(READ_AHEAD, READ_EXTRA)) {
        if (!plat::equalsNoCase(cursor.TextField(TEXT_MANUAL), manual) ||
            !plat::equalsNoCase(cursor.TextField(TEXT_REFERENCE), reference))
            break;
        int kind = KindOf(cursor.TextField(TEXT_KIND));
        // Other codes are passed over, and a later record of a kind does not replace the first.
        // BLK at 10, CCT at 11 and CCT at 12 give records 10, -1, 11 and a count of 2.
        if (kind < 0 || kinds.Found(kind))
            continue;
        // CurrentIndex is one past the record just read; one less is the position from which Ok
        // reads it again.
        kinds.records[static_cast<std::size_t>(kind)] =
            static_cast<std::int32_t>(cursor.CurrentIndex() - 1);
        ++kinds.count;
    }
    return kinds;
}

bool OkEnabled(const ComponentKinds& kinds, const CheckedKinds& checked) {
    if (kinds.count == 1)
        return true;
    for (int kind = 0; kind < KIND_COUNT; ++kind)
        if (kinds.Found(kind) && checked[static_cast<std::size_t>(kind)])
            return true;
    return false;
}

// Gives a record exactly when OkEnabled is true for the same arguments. Records -1, 40, 41 with
// the first and third buttons checked give 41: the first kind was not found, the second is not
// checked.
std::int32_t ChosenRecord(const ComponentKinds& kinds, const CheckedKinds& checked) {
    for (int kind = 0; kind < KIND_COUNT; ++kind)
        if (kinds.Found(kind) && (checked[static_cast<std::size_t>(kind)] || kinds.count == 1))
            return kinds.records[static_cast<std::size_t>(kind)];
    return -1;
}

// Text that does not begin with a number gives 0.
int RecordPage(CursorComploc& cursor) {
    return static_cast<int>(std::strtol(cursor.TextField(TEXT_PAGE), nullptr, 10));
}

void RecordDestination(CursorComploc& cursor, char* destination, std::size_t size) {
    // Empty values keep their commas, so a value's place in the list stays fixed.
    std::string text = cursor.TextField(TEXT_LOCATION);
    for (int i = 1; i < LOCATION_COUNT; ++i)
        text.append(",").append(cursor.TextField(TEXT_LOCATION + i));
    plat::copyBounded(destination, size, text);
}

} // namespace icsearch

TSearchIcDialog::TSearchIcDialog(QWidget* parent, std::string_view manual, CursorComploc& cursor)
    : ui::TLayoutDialog(parent, TEMPLATE), m_manual(manual), m_cursor(cursor) {
    onNotify(IDC_COMPONENT_REF, fw::EN_CHANGE, [this](const fw::Command&) { Search(); });
    for (int id : icsearch::KIND_BUTTONS)
        onNotify(id, fw::BN_CLICKED, [this](const fw::Command&) { UpdateOk(); });
    onCommand(fw::IDOK, [this] { Ok(); });
}

void TSearchIcDialog::setupWindow() {
    ui::TLayoutDialog::setupWindow();
    if (auto* edit = control<fw::TEdit>(IDC_COMPONENT_REF))
        edit->setTextLimit(static_cast<int>(icsearch::REFERENCE_MAX) + 1);
    // Sets the buttons and OK before the first keystroke.
    Search();
}

icsearch::CheckedKinds TSearchIcDialog::Checked() const {
    icsearch::CheckedKinds checked{};
    for (int kind = 0; kind < icsearch::KIND_COUNT; ++kind)
        checked[static_cast<std::size_t>(kind)] =
            isDlgButtonChecked(icsearch::KIND_BUTTONS[static_cast<std::size_t>(kind)]) != 0;
    return checked;
}

void TSearchIcDialog::Search() {
    fw::WaitCursor wait;
    m_kinds = icsearch::FindKinds(m_cursor, m_manual, itemText(IDC_COMPONENT_REF));
    for (int kind = 0; kind < icsearch::KIND_COUNT; ++kind)
        enableItem(icsearch::KIND_BUTTONS[static_cast<std::size_t>(kind)], m_kinds.Found(kind));
    UpdateOk();
}

void TSearchIcDialog::UpdateOk() {
    enableItem(fw::IDOK, icsearch::OkEnabled(m_kinds, Checked()));
}

void TSearchIcDialog::Ok() {
    // OK is disabled without a record to take, but a command can still come (an accelerator,
    // another window): refuse it, as a disabled button would.
    std::int32_t rec = icsearch::ChosenRecord(m_kinds, Checked());
    // SetPosition only places the cursor; Next loads the record whose fields ComponentSearch takes
    // afterwards.
    if (rec < 0 || !m_cursor.SetPosition(static_cast<std::uint32_t>(rec)) || !m_cursor.Next()) {
        plat::beep();
        return;
    }
    closeDialog(fw::IDOK);
}

bool ComponentSearch(TableComploc& table, const char* manual, int& page, char* destination,
                     std::size_t size, QWidget* owner) {
    CursorComploc cursor(table);
    if (manual == nullptr || !icsearch::HasComponents(cursor, manual)) {
        fw::messageBoxId(owner, IDS_NO_COMPONENTS);
        return false;
    }
    TSearchIcDialog dialog(owner != nullptr ? owner : fw::mainWindow(), manual, cursor);
    if (dialog.execute() != fw::IDOK)
        return false;
    // The caller's page and destination are written only after OK; a cancelled search leaves them
    // as they were.
    page = icsearch::RecordPage(cursor);
    if (destination != nullptr)
        icsearch::RecordDestination(cursor, destination, size);
    return true;
}

} // namespace docs
