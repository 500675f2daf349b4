// The waveform viewer's rules without any widget: a model's waveform records narrowed by four
// lists (section, device, pin, measuring mode), each offering only the choices that agree with
// the selections above it, the details of the record shown, and the look-ups of its waveform
// picture and of its device's pin layout. WaveCascade owns its cursors and keeps nothing of
// the table set beyond them; the table set must outlive it. Texts are CP-1252.
// User-interface thread only.
#pragma once

#include "data/cursors.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TDatabase;
class TDataManagerAbstract;
class tMemFile;

namespace waves {

// The four lists, top to bottom; DETAILS is the level of a mode choice, which changes no list.
enum Level : int { SECTION = 0, DEVICE = 1, PIN = 2, MODE = 3, DETAILS = 4 };
inline constexpr int LISTS = 4;

// The first entry of the section list, which lets every section's devices through.
inline constexpr const char* ALL_SECTIONS = " All...";

// The waveform record's text fields.
enum Field : int {
    F_MODEL = 0,
    F_DEVICE = 2,
    F_PIN = 3,
    F_MODE = 4,
    F_PART_NUMBER = 5,
    F_COMMENTS = 6,
    F_PIN_DESCRIPTION = 7,
    F_GROUND = 8,
    F_DESCRIPTION = 9,
    F_PICTURE = 10,
    F_SECTION = 11, // plus the language index, falling back to this one
};

// A list entry: its text and the position of the waveform record it stands for.
struct Item {
    std::string text;
    std::uint32_t record = 0;
    bool operator==(const Item&) const = default;
};

// What the dialog shows of the record last filled.
struct Details {
    std::uint32_t record = 0;
    std::string comments;
    std::string ground;
    std::string description;
    std::string picture;    // the waveform picture's document name
    std::string partNumber; // the device's part number, for its pin layout
};

// The model key of the waveform records: up to the first tab, without hyphens, spaces and
// slashes, in capitals ("ab-12 x1" -> "AB12X1").
std::string NormalModel(std::string_view model);

// The text a pin is listed with: pin number, " - ", pin description.
std::string PinText(std::string_view pin, std::string_view description);

class WaveCascade {
public:
    WaveCascade(TDatabase& database, int language);
    WaveCascade(const WaveCascade&) = delete;
    WaveCascade& operator=(const WaveCascade&) = delete;

    // Looks the model up (normalised) and fills the lists from its first record; false, with
    // every list empty, when the model has no waveform.
    bool Open(std::string_view model);

    // The user's choices, each with the chosen entry. A section narrows the devices to its own
    // (" All..." to every section's); a device rebuilds the pins and modes, a pin the modes;
    // a mode shows its record and changes no list.
    void ChooseSection(const Item& item);
    void ChooseDevice(const Item& item);
    void ChoosePin(const Item& item);
    void ChooseMode(const Item& item);

    const std::string& Model() const { return m_model; }
    bool HasRecords() const { return m_open; }
    // The entries of a list in the order they were added (" All..." first).
    const std::vector<Item>& Items(int level) const { return m_lists[level].items; }
    // The entry of a list that is selected.
    const std::string& Selected(int level) const { return m_lists[level].selected; }
    // Counts the rebuilds of a list, so that a view refills only the lists that changed.
    unsigned Revision(int level) const { return m_lists[level].revision; }
    // The current section (" All..." or a section's text), device, pin and mode code.
    const std::string& Section() const { return m_section; }
    const std::string& Device() const { return m_device; }
    const std::string& Pin() const { return m_pin; }
    const std::string& Mode() const { return m_mode; }
    const Details& Shown() const { return m_details; }

private:
    struct List {
        std::vector<Item> items;
        std::vector<std::string> keys; // what makes two entries the same choice
        std::string selected;
        unsigned revision = 0;
    };
    // Reads the waveform record at position record; false when it cannot be read.
    bool Read(std::uint32_t record);
    void Choose(int level, std::uint32_t record);
    bool Fill(int level, std::uint32_t record);
    void AddAlternatives(int level, std::uint32_t record);
    void Add(int level, std::string text, std::string key, std::uint32_t record);
    std::string SectionOfCurrent();
    std::string ModeDescription(const std::string& code);

    CursorWaveform m_waves;
    CursorWavemode m_modes;
    int m_language;
    std::string m_model;
    bool m_open = false;
    List m_lists[LISTS];
    std::string m_section;
    std::string m_device;
    std::string m_pin;
    std::string m_mode;
    Details m_details;
};

// The file of the waveform picture document name, or none when it is not in the data set (a
// file missing from a local disc counts as not there; a remote name is left to the viewer).
std::optional<std::string> PicturePath(TDataManagerAbstract& manager, std::string_view name);

// The pin layout picture of the device with partNumber: parts master -> semiconductor type ->
// picture key -> the picture record's blob. None when any of them is unknown.
std::unique_ptr<tMemFile> PinLayout(TDatabase& database, std::string_view partNumber);

} // namespace waves
