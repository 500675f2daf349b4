/*
 * Decodes binary dialog templates, in both the classic and the extended layout, into a header and
 * a sequence of items. The constructor reads the header once and notes where the items begin;
 * NextItem() then moves forward through them and Restart() goes back to the first. All reading
 * goes through Reader, whose failure flag stays set, so a whole record can be read and checked
 * once at its end.
 */
#include "fw/dlgtemplate.h"

#include "fw/resmodule.h"
#include "plat/qt/cp1252.h"
#include "plat/util.h"

#include <QString>

namespace fw {
namespace {

constexpr std::uint32_t kSetFont = 0x40;
constexpr std::uint32_t kShellFont = 0x48; // DS_SETFONT | DS_FIXEDSYS: also carries a font
constexpr std::size_t kMaxText = 255;

// Little-endian reading that stops, and says so, at the end of the bytes.
class Reader {
public:
    Reader(std::span<const std::uint8_t> bytes, std::size_t pos) : m_bytes(bytes), m_pos(pos) {}
    bool ok() const { return m_ok; }
    std::size_t pos() const { return m_pos; }

    std::uint16_t u16() {
        // Moving to the end on failure makes later non-empty reads fail too, with zeros, so
        // callers need no check per field.
        if (m_pos + 2 > m_bytes.size()) {
            m_ok = false;
            m_pos = m_bytes.size();
            return 0;
        }
        auto v = static_cast<std::uint16_t>(m_bytes[m_pos] | (m_bytes[m_pos + 1] << 8));
        m_pos += 2;
        return v;
    }
    std::uint32_t u32() {
        // Two statements fix the order, low word first; inside one expression the order of the two
        // calls would be unspecified.
        std::uint32_t lo = u16();
        std::uint32_t hi = u16();
        return lo | (hi << 16);
    }
    int s16() { return static_cast<std::int16_t>(u16()); }
    std::uint8_t u8() {
        if (m_pos + 1 > m_bytes.size()) {
            m_ok = false;
            return 0;
        }
        return m_bytes[m_pos++];
    }

    // A terminated UTF-16 string as CP-1252 text, cut to 255 characters.
    std::string text() {
        std::u16string s;
        for (;;) {
            std::uint16_t c = u16();
            if (!m_ok || c == 0)
                break;
            s.push_back(static_cast<char16_t>(c));
        }
        std::string narrow =
            plat::fromQt(QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())));
        // The cut comes after the whole string was consumed, so the position is right for the next
        // field however long the text is.
        if (narrow.size() > kMaxText)
            narrow.resize(kMaxText);
        return narrow;
    }

    // A name field: 0 (none), 0xFFFF and an ordinal, or a string.
    std::string name(bool isClass) {
        std::uint16_t first = u16();
        if (!m_ok || first == 0)
            return {};
        if (first == 0xFFFF) {
            std::uint16_t ordinal = u16();
            if (isClass) {
                static const char* const predefined[] = {"Button",  "Edit",      "Static",
                                                         "ListBox", "ScrollBar", "ComboBox"};
                // 0x80 gives "Button" and 0x82 "Static"; an ordinal outside the table becomes text
                // such as "#101".
                if (ordinal >= 0x80 && ordinal <= 0x85)
                    return predefined[ordinal - 0x80];
            }
            return "#" + std::to_string(ordinal);
        }
        // The word just read was the string's first character, so it is given back before text()
        // starts.
        m_pos -= 2;
        return text();
    }

    void skip(std::size_t n) {
        if (m_pos + n > m_bytes.size()) {
            m_ok = false;
            m_pos = m_bytes.size();
        } else {
            m_pos += n;
        }
    }
    // Counted from the start of the bytes: position 30 skips 2, position 32 skips none.
    void align4() { skip(((m_pos + 3) & ~std::size_t(3)) - m_pos); }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos;
    bool m_ok = true;
};

} // namespace

bool sameClassName(const std::string& a, const std::string& b) {
    return plat::equalsNoCase(a, b);
}

TDlgTemplateResource::TDlgTemplateResource(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {
    Reader r(m_bytes, 0);
    DlgTemplateHeader& h = m_header;
    std::uint16_t first = r.u16();
    std::uint16_t second = r.u16();
    // A classic template has its style in these four bytes, so the words already read are joined
    // again below. The extended form also stores exStyle before style.
    h.extended = first == 1 && second == 0xFFFF;
    if (h.extended) {
        h.helpId = r.u32();
        h.exStyle = r.u32();
        h.style = r.u32();
    } else {
        h.style = first | (static_cast<std::uint32_t>(second) << 16);
        h.exStyle = r.u32();
    }
    h.itemCount = r.u16();
    h.x = r.s16();
    h.y = r.s16();
    h.cx = r.s16();
    h.cy = r.s16();
    h.menu = r.name(false);
    h.className = r.name(true);
    h.title = r.text();
    // Without these style bits the font fields are absent altogether, and reading them would shift
    // the items.
    if ((h.style & kSetFont) || (h.style & kShellFont) == kShellFont) {
        h.hasFont = true;
        h.pointSize = r.u16();
        if (h.extended) {
            h.weight = r.u16();
            h.italic = r.u8() != 0;
            h.charSet = r.u8();
        }
        h.faceName = r.text();
    }
    // Validity is settled before the alignment, so missing padding after the header does not count
    // against it.
    m_valid = r.ok();
    if (!m_valid)
        return;
    r.align4();
    m_firstItem = r.pos();
    Restart();
}

std::optional<TDlgTemplateResource> TDlgTemplateResource::Load(unsigned id,
                                                               const ResourceModule& module) {
    // An unknown id gives nullopt, but a damaged header still gives an object; callers test
    // IsValid() as well.
    auto bytes = module.dialogTemplate(id);
    if (!bytes)
        return std::nullopt;
    return TDlgTemplateResource(*bytes);
}

std::optional<TDlgTemplateResource> TDlgTemplateResource::Load(unsigned id) {
    return Load(id, ResourceModule::application());
}

void TDlgTemplateResource::Restart() {
    m_pos = m_firstItem;
    m_index = 0;
}

bool TDlgTemplateResource::NextItem(DlgItemTemplate& item) {
    if (!m_valid || m_index >= m_header.itemCount || m_pos >= m_bytes.size())
        return false;
    Reader r(m_bytes, m_pos);
    // Fields that the classic layout lacks, such as helpId, must not keep the previous item's
    // values.
    item = DlgItemTemplate();
    if (m_header.extended) {
        item.helpId = r.u32();
        item.exStyle = r.u32();
        item.style = r.u32();
    } else {
        item.style = r.u32();
        item.exStyle = r.u32();
    }
    item.x = r.s16();
    item.y = r.s16();
    item.cx = r.s16();
    item.cy = r.s16();
    if (m_header.extended) {
        item.id = static_cast<std::int32_t>(r.u32());
    } else {
        std::uint16_t id = r.u16();
        // The 16-bit 0xFFFF is widened to -1, the same value an extended item gets from
        // 0xFFFFFFFF.
        item.id = id == 0xFFFF ? -1 : id;
    }
    item.className = r.name(true);
    item.title = r.name(false);
    std::uint16_t extra = r.u16();
    std::size_t dataStart = r.pos();
    r.skip(extra);
    // Checked before the copy, since its iterators would otherwise run past the end. Damage also
    // ends the iteration for later calls.
    if (!r.ok()) {
        m_damaged = true;
        m_pos = m_bytes.size();
        return false;
    }
    item.creationData.assign(m_bytes.begin() + static_cast<std::ptrdiff_t>(dataStart),
                             m_bytes.begin() + static_cast<std::ptrdiff_t>(dataStart + extra));
    r.align4();
    m_pos = r.pos();
    ++m_index;
    return true;
}

std::vector<DlgItemTemplate> TDlgTemplateResource::Items() const {
    // Working on a copy leaves the caller's position in NextItem() where it was.
    TDlgTemplateResource copy = *this;
    copy.Restart();
    std::vector<DlgItemTemplate> items;
    DlgItemTemplate item;
    while (copy.NextItem(item))
        items.push_back(item);
    return items;
}

} // namespace fw
