// TDlgTemplateResource reads a dialog template of the published Windows format: the classic
// DLGTEMPLATE (what windres writes for DIALOG) and the extended DLGTEMPLATEEX. It yields the
// header and then the items one at a time, and can restart at the first item. Strings become
// CP-1252 text of at most 255 characters; ordinal names become "#" and the number, the
// predefined class ordinals 0x80-0x85 their class names. Damaged bytes never read past the
// template: the header is then invalid, or the items end early.
// The reader refers to the template's bytes without copying them: they must outlive it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fw {

class ResourceModule;

struct DlgTemplateHeader {
    bool extended = false; // DLGTEMPLATEEX
    std::uint32_t helpId = 0;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    int itemCount = 0;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
    std::string menu;
    std::string className;
    std::string title;
    bool hasFont = false; // style has DS_SETFONT (0x40)
    int pointSize = 0;
    int weight = 0;      // DLGTEMPLATEEX only; 0 otherwise
    bool italic = false; // DLGTEMPLATEEX only
    int charSet = 0;     // DLGTEMPLATEEX only
    std::string faceName;
};

struct DlgItemTemplate {
    std::uint32_t helpId = 0;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
    int id = 0;                       // 0xFFFF of a classic template reads as -1
    std::string className;            // "Button", "Edit", ... or the custom class as stored
    std::string title;
    std::vector<std::uint8_t> creationData;
};

class TDlgTemplateResource {
public:
    explicit TDlgTemplateResource(std::span<const std::uint8_t> bytes);

    // The template of dialog resource id, or none when the module has no such dialog.
    static std::optional<TDlgTemplateResource> Load(unsigned id, const ResourceModule& module);
    static std::optional<TDlgTemplateResource> Load(unsigned id);

    // False when even the header could not be read.
    bool IsValid() const { return m_valid; }
    const DlgTemplateHeader& Header() const { return m_header; }

    // True when an item could not be read whole; the items before it were read.
    bool IsDamaged() const { return m_damaged; }

    // Reads the next item; false after the last one (or at damage).
    bool NextItem(DlgItemTemplate& item);
    // Back to the first item.
    void Restart();

    // All items from the first, for callers that want them at once.
    std::vector<DlgItemTemplate> Items() const;

private:
    std::span<const std::uint8_t> m_bytes;
    DlgTemplateHeader m_header;
    bool m_valid = false;
    bool m_damaged = false;
    std::size_t m_firstItem = 0;
    std::size_t m_pos = 0;
    int m_index = 0;
};

// Class names compare as Windows compares them: without regard to case.
bool sameClassName(const std::string& a, const std::string& b);

} // namespace fw
