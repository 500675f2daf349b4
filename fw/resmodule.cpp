/*
 * Indexes the entries of a compiled resource file held in memory and decodes them on request into
 * strings, menus, accelerators, bitmaps and icons. The constructor copies the bytes and walks them
 * once, noting type, name and place of each entry; the find functions search that list, and the
 * loaders decode what they get through a bounds-checked Reader. Missing or damaged data gives an
 * empty result, not an error. The functions at the end turn decoded menus and accelerators into Qt
 * objects.
 */
#include "fw/resmodule.h"

#include "plat/qt/cp1252.h"
#include "plat/util.h"

#include <QAction>
#include <QBuffer>
#include <QByteArray>
#include <QMenu>

extern "C" {
// C linkage keeps the plain symbol names under which the embedded data is linked in.
extern const unsigned char tecora_res_data[];
extern const unsigned long tecora_res_size;
}

namespace fw {
namespace {

// Bounds-checked little-endian reading over a byte span.
class Reader {
public:
    // Once a read or seek fails, ok() stays false, so a caller may read several fields in a row
    // and test once at the end.
    Reader(std::span<const std::uint8_t> bytes, std::size_t pos = 0) : m_bytes(bytes), m_pos(pos) {}
    bool ok() const { return m_ok; }
    std::size_t pos() const { return m_pos; }
    std::size_t left() const { return m_pos <= m_bytes.size() ? m_bytes.size() - m_pos : 0; }
    // The end itself is a valid position; a seek past it fails and leaves the position where it
    // was.
    void seek(std::size_t pos) {
        if (pos > m_bytes.size())
            m_ok = false;
        else
            m_pos = pos;
    }
    // Rounds up to a multiple of 4 counted from base: with base 100, position 137 becomes 140.
    // Padding that would pass the end clears ok().
    void align4(std::size_t base = 0) { seek(base + ((m_pos - base + 3) & ~std::size_t(3))); }
    std::uint16_t u16() {
        if (left() < 2) {
            m_ok = false;
            m_pos = m_bytes.size();
            return 0;
        }
        // The low byte comes first: 34 12 reads as 0x1234.
        std::uint16_t v = static_cast<std::uint16_t>(m_bytes[m_pos] | (m_bytes[m_pos + 1] << 8));
        m_pos += 2;
        return v;
    }
    std::uint32_t u32() {
        // Two statements, because the order of two calls within one expression is not fixed.
        std::uint32_t lo = u16();
        std::uint32_t hi = u16();
        return lo | (hi << 16);
    }
    std::u16string wstring() {
        std::u16string s;
        while (m_ok) {
            // The closing zero is consumed but not stored. Text that runs out before its zero
            // clears ok().
            std::uint16_t c = u16();
            if (!m_ok || c == 0)
                break;
            s.push_back(static_cast<char16_t>(c));
        }
        return s;
    }
    ResourceName name() {
        ResourceName n;
        std::uint16_t first = u16();
        // 0xFFFF announces a number. Any other word is already the first character of a text, so
        // the reader steps back 2 bytes and reads it again as part of the string.
        if (first == 0xFFFF) {
            n.ordinal = true;
            n.id = u16();
        } else {
            n.ordinal = false;
            seek(m_pos - 2);
            n.text = wstring();
        }
        return n;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos;
    bool m_ok = true;
};

std::string narrow(const std::u16string& text, std::size_t max = std::string::npos) {
    QString q = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    // max limits the converted text, so the cut comes after the conversion.
    std::string s = plat::fromQt(q);
    if (s.size() > max)
        s.resize(max);
    return s;
}

bool sameName(const std::u16string& a, std::string_view b) {
    return plat::equalsNoCase(narrow(a), b);
}

// A .res bitmap is a DIB without its file header; Qt reads the file form.
QImage dibToImage(std::span<const std::uint8_t> dib) {
    Reader r(dib);
    std::uint32_t headerSize = r.u32();
    // 12 bytes is the smallest bitmap header there is.
    if (!r.ok() || headerSize < 12 || headerSize > dib.size())
        return {};
    std::uint32_t bitCount = 0, compression = 0, colorsUsed = 0;
    if (headerSize == 12) { // BITMAPCOREHEADER
        r.seek(10);
        bitCount = r.u16();
    } else {
        // In the longer headers the bit count is at byte 14, the compression at 16 and the number
        // of colours used at 32.
        r.seek(14);
        bitCount = r.u16();
        compression = r.u32();
        r.seek(32);
        colorsUsed = r.u32();
    }
    if (!r.ok() || bitCount == 0 || bitCount > 32)
        return {};
    // Palette entries are three bytes after the old 12-byte header and four after the newer ones.
    std::size_t paletteEntry = headerSize == 12 ? 3 : 4;
    // A colour count of 0 means the full table: 8 bits give 256 entries of 4 bytes, 1024 in all.
    std::size_t palette = bitCount <= 8 ? (colorsUsed ? colorsUsed : (1u << bitCount)) * paletteEntry : 0;
    // Compression 3 puts three 4-byte colour masks behind a 40-byte header; longer headers hold
    // the masks themselves.
    std::size_t masks = (compression == 3 && headerSize == 40) ? 12 : 0;
    // Counted from the start of the file form, whose own header takes 14 bytes. A 4-bit image with
    // a 40-byte header and a full palette has its pixels at 14 + 40 + 64 = 118.
    std::size_t bitsOffset = 14 + headerSize + masks + palette;
    if (bitsOffset - 14 > dib.size())
        return {};
    QByteArray file;
    file.reserve(static_cast<qsizetype>(14 + dib.size()));
    auto put32 = [&file](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    // The 14 bytes of the file header: signature, file size, a reserved zero and the offset of the
    // pixels.
    file.append("BM", 2);
    put32(static_cast<std::uint32_t>(14 + dib.size()));
    put32(0);
    put32(static_cast<std::uint32_t>(bitsOffset));
    file.append(reinterpret_cast<const char*>(dib.data()), static_cast<qsizetype>(dib.size()));
    QImage image;
    image.loadFromData(file, "BMP");
    return image;
}

// An icon image of a group (PNG, or a DIB with its mask) read through Qt's .ico reader.
QImage iconImage(std::span<const std::uint8_t> data, std::uint8_t width, std::uint8_t height,
                 std::uint16_t bitCount) {
    QByteArray file;
    auto put16 = [&file](std::uint16_t v) {
        file.append(static_cast<char>(v & 0xFF));
        file.append(static_cast<char>(v >> 8));
    };
    auto put32 = [&](std::uint32_t v) {
        put16(static_cast<std::uint16_t>(v & 0xFFFF));
        put16(static_cast<std::uint16_t>(v >> 16));
    };
    // An icon file with a single image: a 6-byte header, which gives type 1 and count 1, then one
    // 16-byte directory entry.
    put16(0);
    put16(1);
    put16(1);
    file.append(static_cast<char>(width));
    file.append(static_cast<char>(height));
    file.append('\0');
    file.append('\0');
    put16(1);
    put16(bitCount);
    put32(static_cast<std::uint32_t>(data.size()));
    // The image follows header and entry directly, at 6 + 16 = 22.
    put32(22);
    file.append(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
    QImage image;
    // A PNG image is a complete file already and goes to the PNG reader without the icon wrapping.
    if (data.size() >= 8 && data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G')
        image.loadFromData(QByteArray(reinterpret_cast<const char*>(data.data()),
                                      static_cast<qsizetype>(data.size())),
                           "PNG");
    else
        image.loadFromData(file, "ICO");
    return image;
}

// Reads menu items until the one flagged as the last (MF_END, 0x80).
bool readMenuItems(Reader& r, std::vector<MenuItem>& items, int depth) {
    // Bounds the recursion, so that damaged data cannot nest popups without end.
    if (depth > 8)
        return false;
    while (r.ok() && r.left() > 0) {
        MenuItem item;
        item.flags = r.u16();
        // A popup has no id in the template; reading one would swallow the first character of its
        // text.
        if (!item.isPopup())
            item.id = r.u16();
        item.text = narrow(r.wstring());
        if (!r.ok())
            return false;
        item.separator = !item.isPopup() && item.id == 0 && item.text.empty();
        bool last = (item.flags & 0x80) != 0;
        // The children follow their popup directly in the data, and their own end flag closes the
        // nested list before this one goes on.
        if (item.isPopup() && !readMenuItems(r, item.items, depth + 1))
            return false;
        items.push_back(std::move(item));
        if (last)
            return true;
    }
    // The data ended before an item with the end flag, so the list is incomplete.
    return false;
}

} // namespace

const ResourceModule& ResourceModule::application() {
    // Built at the first call and shared from then on; the embedded data is walked only once.
    static const ResourceModule module(
        std::span<const std::uint8_t>(tecora_res_data, static_cast<std::size_t>(tecora_res_size)));
    return module;
}

// The module keeps its own copy, so the caller's bytes may go away afterwards. At damage the walk
// stops with m_intact false, and entries found before it remain usable.
ResourceModule::ResourceModule(std::span<const std::uint8_t> res) : m_bytes(res.begin(), res.end()) {
    Reader r(m_bytes);
    while (r.left() > 0) {
        std::size_t start = r.pos();
        if (r.left() < 32) {
            // Trailing padding is allowed; anything else is damage.
            for (std::size_t i = start; i < m_bytes.size(); ++i)
                if (m_bytes[i] != 0)
                    m_intact = false;
            break;
        }
        std::uint32_t dataSize = r.u32();
        std::uint32_t headerSize = r.u32();
        // Compares by subtraction, not by adding the sizes to start. The header is tested first,
        // so the second subtraction cannot go below zero.
        if (headerSize < 24 || headerSize > m_bytes.size() - start ||
            dataSize > m_bytes.size() - start - headerSize) {
            m_intact = false;
            break;
        }
        Entry e;
        e.type = r.name();
        e.name = r.name();
        // The names vary in length; the fixed fields after them begin at the next multiple of 4
        // from the start of the entry.
        r.align4(start);
        r.u32(); // data version
        r.u16(); // memory flags
        e.language = r.u16();
        // Eight more header bytes follow the language. They are not read but must lie within the
        // header; with two numeric names that makes 24 + 8 = 32.
        if (!r.ok() || r.pos() + 8 > start + headerSize) {
            m_intact = false;
            break;
        }
        e.offset = start + headerSize;
        e.size = dataSize;
        // The first entry of every .res is an empty one (type 0) that marks the format.
        if (!(e.type.ordinal && e.type.id == 0))
            m_entries.push_back(std::move(e));
        r.seek(start + headerSize + dataSize);
        if (!r.ok()) {
            m_intact = false;
            break;
        }
        // Entries start at multiples of 4: data ending at 74 puts the next one at 76. The last
        // entry may lack this padding, so running past the end here stops the walk without
        // counting as damage.
        r.align4();
        if (!r.ok())
            break;
    }
}

const ResourceModule::Entry* ResourceModule::lookup(std::uint16_t type, const ResourceName& name) const {
    for (const Entry& e : m_entries) {
        if (!e.type.ordinal || e.type.id != type)
            continue;
        // A number matches only a number and a text only a text. The first match wins, whatever
        // its language.
        if (name.ordinal && e.name.ordinal && e.name.id == name.id)
            return &e;
        if (!name.ordinal && !e.name.ordinal && sameName(e.name.text, narrow(name.text)))
            return &e;
    }
    return nullptr;
}

std::optional<std::span<const std::uint8_t>> ResourceModule::find(std::uint16_t type, std::uint16_t id) const {
    ResourceName n;
    n.id = id;
    if (const Entry* e = lookup(type, n))
        return data(*e);
    return std::nullopt;
}

std::optional<std::span<const std::uint8_t>> ResourceModule::find(std::uint16_t type,
                                                                  std::string_view name) const {
    // The name is in narrow form here, so the entries are compared directly and not through
    // lookup, which takes a ResourceName.
    for (const Entry& e : m_entries)
        if (e.type.ordinal && e.type.id == type && !e.name.ordinal && sameName(e.name.text, name))
            return data(e);
    return std::nullopt;
}

std::string ResourceModule::loadString(unsigned id) const {
    // Resource ids have 16 bits; without this test the cast below would turn a larger one into a
    // different, valid id.
    if (id > 0xFFFF)
        return {};
    // Strings are stored in blocks of 16, numbered from 1. Id 1000 is in block 62 + 1 = 63, at
    // place 1000 & 15 = 8.
    auto block = find(RT_STRING, static_cast<std::uint16_t>((id >> 4) + 1));
    if (!block)
        return {};
    Reader r(*block);
    for (unsigned i = 0; i < 16 && r.ok(); ++i) {
        std::uint16_t len = r.u16();
        // Each string is a length and that many 2-byte characters, with no closing zero; the
        // length is tested before it is relied on.
        if (!r.ok() || r.left() < std::size_t(len) * 2)
            return {};
        if (i == (id & 15)) {
            std::u16string text;
            for (std::uint16_t k = 0; k < len; ++k)
                text.push_back(static_cast<char16_t>(r.u16()));
            return narrow(text, 255);
        }
        r.seek(r.pos() + std::size_t(len) * 2);
    }
    return {};
}

bool ResourceModule::hasString(unsigned id) const {
    if (id > 0xFFFF)
        return false;
    auto block = find(RT_STRING, static_cast<std::uint16_t>((id >> 4) + 1));
    if (!block)
        return false;
    Reader r(*block);
    for (unsigned i = 0; i < 16; ++i) {
        std::uint16_t len = r.u16();
        if (!r.ok())
            return false;
        // An unused place in a block has length 0, so an empty string counts as absent.
        if (i == (id & 15))
            return len > 0;
        r.seek(r.pos() + std::size_t(len) * 2);
    }
    return false;
}

std::optional<std::span<const std::uint8_t>> ResourceModule::dialogTemplate(unsigned id) const {
    if (id > 0xFFFF)
        return std::nullopt;
    return find(RT_DIALOG, static_cast<std::uint16_t>(id));
}

std::optional<std::vector<MenuItem>> ResourceModule::menu(unsigned id) const {
    if (id > 0xFFFF)
        return std::nullopt;
    auto bytes = find(RT_MENU, static_cast<std::uint16_t>(id));
    if (!bytes)
        return std::nullopt;
    Reader r(*bytes);
    std::uint16_t version = r.u16();
    std::uint16_t headerSize = r.u16();
    if (!r.ok() || version != 0) // MENUEX templates are not used by this program
        return std::nullopt;
    // The header size tells how many extra bytes lie before the first item.
    r.seek(r.pos() + headerSize);
    std::vector<MenuItem> items;
    // A menu that cannot be read to its end is dropped whole, not shown in part.
    if (!readMenuItems(r, items, 0))
        return std::nullopt;
    return items;
}

std::vector<Accelerator> ResourceModule::accelerators(unsigned id) const {
    std::vector<Accelerator> table;
    if (id > 0xFFFF)
        return table;
    auto bytes = find(RT_ACCELERATOR, static_cast<std::uint16_t>(id));
    if (!bytes)
        return table;
    Reader r(*bytes);
    // Each record is 8 bytes: flags, key, command and a filler word.
    while (r.left() >= 8) {
        Accelerator a;
        std::uint16_t flags = r.u16();
        // Bit 0x80 only marks the last record and is kept out of the stored flags.
        a.flags = flags & 0x7F;
        a.key = r.u16();
        a.command = r.u16();
        r.u16();
        table.push_back(a);
        if (flags & 0x80)
            break;
    }
    return table;
}

QImage ResourceModule::bitmap(unsigned id) const {
    if (id > 0xFFFF)
        return {};
    auto bytes = find(RT_BITMAP, static_cast<std::uint16_t>(id));
    return bytes ? dibToImage(*bytes) : QImage();
}

QIcon ResourceModule::icon(unsigned id) const {
    if (id > 0xFFFF)
        return {};
    auto group = find(RT_GROUP_ICON, static_cast<std::uint16_t>(id));
    if (!group)
        return {};
    Reader r(*group);
    r.u16();
    std::uint16_t type = r.u16();
    std::uint16_t count = r.u16();
    // Type 1 marks a group of icons.
    if (!r.ok() || type != 1)
        return {};
    QIcon icon;
    for (std::uint16_t i = 0; i < count && r.ok(); ++i) {
        // Width and height are one byte each, read as a single word with the width in the low
        // byte: 48 by 32 reads as 0x2030.
        std::uint16_t wh = r.u16();
        r.u16(); // colours, reserved
        r.u16(); // planes
        std::uint16_t bitCount = r.u16();
        r.u32(); // bytes in resource
        std::uint16_t imageId = r.u16();
        if (!r.ok())
            break;
        auto bytes = find(RT_ICON, imageId);
        // An image that is missing or cannot be decoded is left out, and the icon is made from the
        // others.
        if (!bytes)
            continue;
        QImage image = iconImage(*bytes, static_cast<std::uint8_t>(wh & 0xFF),
                                 static_cast<std::uint8_t>(wh >> 8), bitCount);
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

QMenu* buildPopupMenu(const MenuItem& popup, QWidget* parent) {
    // Each submenu gets its enclosing menu as parent, so deleting the outermost menu frees the
    // whole tree.
    auto* menu = new QMenu(plat::toQt(popup.text), parent);
    for (const MenuItem& item : popup.items) {
        if (item.separator) {
            menu->addSeparator();
        } else if (item.isPopup()) {
            menu->addMenu(buildPopupMenu(item, menu));
        } else {
            QAction* action = menu->addAction(plat::toQt(item.text));
            // The command id travels with the action, so whoever handles the chosen action can
            // read it back from there.
            action->setData(static_cast<int>(item.id));
            // Either of the two low bits, grayed or disabled, makes the item unavailable.
            action->setEnabled((item.flags & 0x03) == 0);
            // Only items marked as checked in the template become checkable.
            if (item.flags & 0x08) {
                action->setCheckable(true);
                action->setChecked(true);
            }
        }
    }
    return menu;
}

QMenu* buildPopupMenu(const std::vector<MenuItem>& items, QWidget* parent) {
    // The first popup in the list becomes the menu, and the items beside it are not used. Without
    // one, the items themselves are wrapped in an untitled popup.
    for (const MenuItem& item : items)
        if (item.isPopup())
            return buildPopupMenu(item, parent);
    MenuItem flat;
    flat.flags = 0x10;
    flat.items = items;
    return buildPopupMenu(flat, parent);
}

QKeySequence keySequence(const Accelerator& a) {
    int key = 0;
    // A virtual key names a key on the keyboard; otherwise the value is a character code.
    if (a.flags & FVIRTKEY) {
        std::uint16_t vk = a.key;
        // The function keys run in the same order in both numberings: 0x74 is 4 above the first
        // and gives F5. Digits and capital letters have equal codes in both and pass unchanged.
        if (vk >= 0x70 && vk <= 0x87) // VK_F1 .. VK_F24
            key = Qt::Key_F1 + (vk - 0x70);
        else if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
            key = vk;
        else {
            switch (vk) {
            case 0x2D: key = Qt::Key_Insert; break;
            case 0x2E: key = Qt::Key_Delete; break;
            case 0x08: key = Qt::Key_Backspace; break;
            case 0x09: key = Qt::Key_Tab; break;
            case 0x0D: key = Qt::Key_Return; break;
            case 0x1B: key = Qt::Key_Escape; break;
            case 0x21: key = Qt::Key_PageUp; break;
            case 0x22: key = Qt::Key_PageDown; break;
            case 0x23: key = Qt::Key_End; break;
            case 0x24: key = Qt::Key_Home; break;
            case 0x25: key = Qt::Key_Left; break;
            case 0x26: key = Qt::Key_Up; break;
            case 0x27: key = Qt::Key_Right; break;
            case 0x28: key = Qt::Key_Down; break;
            // A key without a counterpart here gives an empty sequence, which no key press
            // matches.
            default: return {};
            }
        }
    } else {
        // Codes 1 to 26 stand for Ctrl with a letter: 3 gives Key_A + 3 - 1, which is Ctrl+C.
        if (a.key >= 1 && a.key <= 26 && !(a.flags & FCONTROL)) // "^C" form: control letter
            return QKeySequence(Qt::CTRL | (Qt::Key_A + a.key - 1));
        // Qt numbers letter keys by their capitals, so a small letter is raised; this does not add
        // Shift.
        key = a.key >= 'a' && a.key <= 'z' ? a.key - 'a' + 'A' : a.key;
    }
    int modifiers = 0;
    if (a.flags & FSHIFT)
        modifiers |= Qt::SHIFT;
    if (a.flags & FCONTROL)
        modifiers |= Qt::CTRL;
    if (a.flags & FALT)
        modifiers |= Qt::ALT;
    return QKeySequence(key | modifiers);
}

} // namespace fw
