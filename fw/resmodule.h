// The program's resources: dialogs, strings, menus, accelerators, bitmaps and icons compiled
// from resources/tecora.rc into the Windows .res format and embedded in the program. The
// module parses the .res once and answers look-ups by type and number. A damaged .res never
// crashes it: what cannot be read is missing, and the look-ups report it so.
// Read-only after construction; look-ups may come from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <QIcon>
#include <QImage>
#include <QKeySequence>

class QMenu;
class QWidget;

namespace fw {

// Standard resource types of the .res format.
enum ResourceType : std::uint16_t {
    RT_CURSOR = 1,
    RT_BITMAP = 2,
    RT_ICON = 3,
    RT_MENU = 4,
    RT_DIALOG = 5,
    RT_STRING = 6,
    RT_ACCELERATOR = 9,
    RT_GROUP_CURSOR = 12,
    RT_GROUP_ICON = 14,
};

// A resource type or name: a number (ordinal) or a text (stored as windres wrote it).
struct ResourceName {
    bool ordinal = true;
    std::uint16_t id = 0;
    std::u16string text;
};

struct MenuItem {
    std::string text; // CP-1252, with '&' mnemonics and "\t" before the key text
    std::uint16_t id = 0;
    std::uint16_t flags = 0; // MF_ flags as stored: 0x01 grayed, 0x08 checked, 0x10 popup, ...
    bool separator = false;
    std::vector<MenuItem> items; // a popup's items
    bool isPopup() const { return (flags & 0x10) != 0; }
};

enum AcceleratorFlags : std::uint16_t {
    FVIRTKEY = 0x01,
    FNOINVERT = 0x02,
    FSHIFT = 0x04,
    FCONTROL = 0x08,
    FALT = 0x10,
};

struct Accelerator {
    std::uint16_t flags = 0;   // FVIRTKEY and the modifier bits
    std::uint16_t key = 0;     // a virtual-key code with FVIRTKEY, else a character
    std::uint16_t command = 0;
};

class ResourceModule {
public:
    // The resources embedded in this program.
    static const ResourceModule& application();

    // Parses a .res image; the bytes are copied.
    explicit ResourceModule(std::span<const std::uint8_t> res);

    // False when the image was damaged; the resources before the damage stay available.
    bool intact() const { return m_intact; }
    std::size_t size() const { return m_entries.size(); }

    std::optional<std::span<const std::uint8_t>> find(std::uint16_t type, std::uint16_t id) const;
    std::optional<std::span<const std::uint8_t>> find(std::uint16_t type, std::string_view name) const;

    // String number id as CP-1252 text, at most 255 characters; "" when there is none.
    std::string loadString(unsigned id) const;
    bool hasString(unsigned id) const;

    // The bytes of a dialog template (DLGTEMPLATE or DLGTEMPLATEEX).
    std::optional<std::span<const std::uint8_t>> dialogTemplate(unsigned id) const;

    // A menu resource as a tree: its top-level items (each menu of this program has one popup).
    std::optional<std::vector<MenuItem>> menu(unsigned id) const;

    std::vector<Accelerator> accelerators(unsigned id) const;

    // A bitmap resource; a null image when missing or undecodable.
    QImage bitmap(unsigned id) const;

    // An icon group with all its sizes; a null icon when missing.
    QIcon icon(unsigned id) const;

private:
    struct Entry {
        ResourceName type;
        ResourceName name;
        std::uint16_t language = 0;
        std::size_t offset = 0;
        std::size_t size = 0;
    };
    const Entry* lookup(std::uint16_t type, const ResourceName& name) const;
    std::span<const std::uint8_t> data(const Entry& e) const {
        return std::span<const std::uint8_t>(m_bytes).subspan(e.offset, e.size);
    }

    std::vector<std::uint8_t> m_bytes;
    std::vector<Entry> m_entries;
    bool m_intact = true;
};

// Convenience for the application's own resources.
inline std::string loadString(unsigned id) { return ResourceModule::application().loadString(id); }

// Builds the first popup of a menu resource as a Qt menu owned by parent; each action carries
// its command number as data (QAction::data().toInt()). Separators stay separators.
QMenu* buildPopupMenu(const std::vector<MenuItem>& menu, QWidget* parent);
QMenu* buildPopupMenu(const MenuItem& popup, QWidget* parent);

// The key sequence of an accelerator entry (virtual keys of the function-key range, letters,
// digits, Insert, Delete, ...); an empty sequence when it has no Qt equivalent.
QKeySequence keySequence(const Accelerator& accelerator);

} // namespace fw
