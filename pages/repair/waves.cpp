/*
 * Narrows a model's waveform records by section, device, pin and mode, and finds the picture file
 * and pin layout that go with a record. A choice at one level rebuilds the levels below from the
 * chosen item's record, then scans forward for other entries. The scan ends at the first record of
 * another model, so it relies on a model's records lying together. All steps share one waveform
 * cursor, so a field read depends on which record was read last.
 */
#include "pages/repair/waves.h"

#include "data/database.h"
#include "data/datamgr.h"
#include "data/docref.h"
#include "data/memfile.h"
#include "fw/waitcursor.h"
#include "plat/paths.h"
#include "plat/util.h"

#include <algorithm>

namespace waves {

namespace {

// Records read in one engine call while the alternatives are gathered.
constexpr int READ_AHEAD = 20;

} // namespace

// Keeps what stands before the first tab, drops hyphens, spaces and slashes, and raises the case:
// "ab-12/c", a tab and "note" give "AB12C". Without a tab, find returns npos and substr keeps the
// whole text.
std::string NormalModel(std::string_view model) {
    model = model.substr(0, model.find('\t'));
    std::string key;
    for (char c : model)
        if (c != '-' && c != ' ' && c != '/')
            key += plat::upperAscii(c);
    return key;
}

std::string PinText(std::string_view pin, std::string_view description) {
    std::string text(pin);
    text += " - ";
    text += description;
    return text;
}

WaveCascade::WaveCascade(TDatabase& database, int language)
    : m_waves(database.Waveform()), m_modes(database.Wavemode()), m_language(language) {}

bool WaveCascade::Open(std::string_view model) {
    m_model = NormalModel(model);
    // While this is false the Choose methods for single levels do nothing, so a failed look-up
    // leaves an empty cascade that ignores selections.
    m_open = false;
    for (List& list : m_lists) {
        list.items.clear();
        list.keys.clear();
        list.selected.clear();
        // Raised even if the look-up then fails, because the entries have been emptied either way.
        ++list.revision;
    }
    m_details = Details{};
    if (m_model.empty() || !m_waves.SeekExact(m_model.c_str()))
        return false;
    m_open = true;
    Choose(SECTION, m_waves.CurrentIndex());
    return true;
}

void WaveCascade::ChooseSection(const Item& item) {
    if (!m_open)
        return;
    // The section is taken before the devices are gathered, so that they are that section's;
    // " All..." chosen again lets every section's devices back in.
    if (item.text == ALL_SECTIONS) {
        m_section = ALL_SECTIONS;
    } else {
        if (!Read(item.record))
            return;
        m_section = SectionOfCurrent();
    }
    // Choose(DEVICE) rebuilds only the lists below, so the section's own selection has to be
    // recorded here.
    m_lists[SECTION].selected = item.text;
    Choose(DEVICE, item.record);
}

void WaveCascade::ChooseDevice(const Item& item) {
    if (!m_open)
        return;
    // Set before Choose(PIN), which does not touch m_device; the scan compares records with it and
    // would otherwise gather the pins of the previous device.
    m_device = item.text;
    m_lists[DEVICE].selected = item.text;
    Choose(PIN, item.record);
}

void WaveCascade::ChoosePin(const Item& item) {
    if (!m_open)
        return;
    if (!Read(item.record))
        return;
    // Taken from the record because the item's text joins the pin with its description, while the
    // scan compares the bare pin field.
    m_pin = m_waves.TextField(F_PIN);
    m_lists[PIN].selected = item.text;
    Choose(MODE, item.record);
}

void WaveCascade::ChooseMode(const Item& item) {
    if (!m_open)
        return;
    if (!Read(item.record))
        return;
    m_mode = m_waves.TextField(F_MODE);
    m_lists[MODE].selected = item.text;
    // Fill is called without AddAlternatives, since there is no list below the mode to gather
    // entries for.
    Fill(DETAILS, item.record);
}

bool WaveCascade::Read(std::uint32_t record) {
    m_waves.SetPosition(record);
    return m_waves.Next();
}

void WaveCascade::Choose(int level, std::uint32_t record) {
    if (Fill(level, record))
        AddAlternatives(level, record);
}

// Rebuilds level and everything below it from one record, whose values become the default
// selections. For PIN the pin and mode lists are replaced and the section and device stand. A
// failed read returns before anything is cleared.
bool WaveCascade::Fill(int level, std::uint32_t record) {
    fw::WaitCursor wait;
    if (!Read(record))
        return false;
    for (int l = std::max(level, 0); l < LISTS; ++l) {
        m_lists[l].items.clear();
        m_lists[l].keys.clear();
        m_lists[l].selected.clear();
        ++m_lists[l].revision;
    }
    if (level == SECTION) {
        const std::string section = SectionOfCurrent();
        // Both entries carry the same record, since " All..." also needs a starting point for the
        // scan when it is chosen later.
        m_lists[SECTION].items = {{ALL_SECTIONS, record}, {section, record}};
        m_lists[SECTION].keys = {ALL_SECTIONS, section};
        m_lists[SECTION].selected = ALL_SECTIONS;
        m_section = ALL_SECTIONS;
    }
    if (level <= DEVICE) {
        m_device = m_waves.TextField(F_DEVICE);
        Add(DEVICE, m_device, m_device, record);
        m_lists[DEVICE].selected = m_device;
    }
    if (level <= PIN) {
        m_pin = m_waves.TextField(F_PIN);
        const std::string text = PinText(m_pin, m_waves.TextField(F_PIN_DESCRIPTION));
        Add(PIN, text, text, record);
        m_lists[PIN].selected = text;
    }
    if (level <= MODE) {
        m_mode = m_waves.TextField(F_MODE);
        const std::string text = ModeDescription(m_mode);
        Add(MODE, text, m_mode, record);
        m_lists[MODE].selected = text;
    }
    // The details are renewed at every level, because the default selections below a choice
    // already settle on this one record.
    m_details.record = record;
    m_details.comments = m_waves.TextField(F_COMMENTS);
    m_details.ground = m_waves.TextField(F_GROUND);
    m_details.description = m_waves.TextField(F_DESCRIPTION);
    m_details.picture = m_waves.TextField(F_PICTURE);
    m_details.partNumber = m_waves.TextField(F_PART_NUMBER);
    return true;
}

// Scans the records after the one Fill entered. A record that differs at some level can add an
// entry there but is not looked at below it: with device A chosen, a record of device B can add B
// to the device list, yet its pins are left out. An item keeps the record where it was first met,
// and choosing it later starts the next scan from there.
void WaveCascade::AddAlternatives(int level, std::uint32_t record) {
    fw::WaitCursor wait;
    m_waves.SetPosition(record + 1);
    // x keeps step with the cursor and is the record number stored in the items. It is advanced in
    // the loop header so that the continue statements below cannot skip it.
    for (std::uint32_t x = record + 1; m_waves.ReadAhead(READ_AHEAD, 0); ++x) {
        if (plat::upperAscii(m_waves.TextField(F_MODEL)) != m_model)
            break;
        const std::string section = SectionOfCurrent();
        if (section != m_section) {
            if (level == SECTION)
                Add(SECTION, section, section, x);
            // Under " All..." a record of any section goes on to the device comparison; with one
            // section chosen, records of the others are passed over.
            if (m_section != ALL_SECTIONS)
                continue;
        }
        const std::string device = m_waves.TextField(F_DEVICE);
        if (device != m_device) {
            if (level <= DEVICE)
                Add(DEVICE, device, device, x);
            continue;
        }
        const std::string pin = m_waves.TextField(F_PIN);
        if (pin != m_pin) {
            if (level <= PIN) {
                const std::string text = PinText(pin, m_waves.TextField(F_PIN_DESCRIPTION));
                Add(PIN, text, text, x);
            }
            continue;
        }
        const std::string mode = m_waves.TextField(F_MODE);
        // A mode is one entry per code: two codes sharing a description (or both missing from
        // the mode table) are still two measurements the user must be able to pick.
        if (mode != m_mode && level < DETAILS)
            Add(MODE, ModeDescription(mode), mode, x);
    }
}

void WaveCascade::Add(int level, std::string text, std::string key, std::uint32_t record) {
    List& list = m_lists[level];
    // Duplicates are recognised by key, not by text, and the first record met for a key is kept.
    if (std::find(list.keys.begin(), list.keys.end(), key) != list.keys.end())
        return;
    list.keys.push_back(std::move(key));
    list.items.push_back({std::move(text), record});
}

std::string WaveCascade::SectionOfCurrent() {
    // Language 0 reads F_SECTION itself and language 2 the column two places on, with F_SECTION as
    // the alternative.
    return m_waves.TextOr(F_SECTION + m_language, F_SECTION);
}

std::string WaveCascade::ModeDescription(const std::string& code) {
    if (code.empty() || !m_modes.SeekExact(code.c_str()) || !m_modes.Next())
        return {};
    // The descriptions start at column 1 for language 0, so language 2 reads column 3. An empty or
    // unknown code has already returned an empty text.
    return m_modes.TextField(1 + m_language);
}

std::optional<std::string> PicturePath(TDataManagerAbstract& manager, std::string_view name) {
    if (name.empty())
        return std::nullopt;
    std::optional<std::string> path = manager.GetDocumentPath(TDocRefWavepict(name));
    // A local disc is asked whether the file is there; a remote name is left to the viewer.
    if (path && path->rfind(":1:", 0) != 0 && !plat::fileExists(*path))
        return std::nullopt;
    return path;
}

// Follows a chain of look-ups: the part number gives a type from Prtmstr, the type a key from
// Semicon, and the key a picture record from Semipic. An empty value or missing record at any link
// ends it with null. The caller owns the picture returned.
std::unique_ptr<tMemFile> PinLayout(TDatabase& database, std::string_view partNumber) {
    if (partNumber.empty())
        return nullptr;
    const std::string number(partNumber);
    CursorPrtmstr parts(database.Prtmstr());
    if (!parts.SeekExact(number.c_str()) || !parts.Next())
        return nullptr;
    const std::string type = parts.TextField(6);
    if (type.empty())
        return nullptr;
    CursorSemicon semis(database.Semicon());
    if (!semis.SeekExact(type.c_str()) || !semis.Next())
        return nullptr;
    const std::string key = semis.TextField(2);
    if (key.empty())
        return nullptr;
    CursorPictures pictures(database.Semipic());
    if (!pictures.SeekExact(key.c_str()) || !pictures.Next())
        return nullptr;
    // The size comes from the current record, so this depends on the successful Next just above.
    return pictures.ReadBlobCurrent(database.Semipic().PictureField(),
                                    pictures.CurrentRecord().PictureSize());
}

} // namespace waves
