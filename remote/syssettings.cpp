/*
 * Moves the settings record between memory and INI files. One table ties each text field to its
 * section, key and array size, and both loading and saving walk it, so the two stay in step. The
 * beep number is no text and is handled beside the table. Saving can go on to a second file with
 * the three server texts, and PluginSettingsMatch compares that file with the record.
 */
#include "remote/syssettings.h"

#include "plat/paths.h"
#include "plat/profile.h"
#include "plat/util.h"

#include <cstring>

namespace {

constexpr const char* kSettings = "Settings";
constexpr const char* kRemote = "Remote Access";

// One text of the record. The function returns the start of the array inside a given record, and
// width must equal the declared size of that array: loading copies up to this bound, so a larger
// number would write into the next field. A new text field needs a row here to be loaded and
// saved.
struct TextKey {
    const char* section;
    const char* key;
    char* (*field)(TSystemSettings&);
    std::size_t width;
};

// Keys in the order they are written.
const TextKey kTextKeys[] = {
    {kSettings, "USERNAME", [](TSystemSettings& s) { return s.user.userName; }, 255},
    {kSettings, "ACCOUNT", [](TSystemSettings& s) { return s.user.account; }, 255},
    {kSettings, "COMPANY1", [](TSystemSettings& s) { return s.yourCompany.name; }, 255},
    {kSettings, "CONTACT", [](TSystemSettings& s) { return s.yourCompany.contact; }, 255},
    {kSettings, "ADDRESS1", [](TSystemSettings& s) { return s.yourCompany.address; }, 255},
    {kSettings, "CITY1", [](TSystemSettings& s) { return s.yourCompany.city; }, 255},
    {kSettings, "TEL1", [](TSystemSettings& s) { return s.yourCompany.telephone; }, 255},
    {kSettings, "FAX1", [](TSystemSettings& s) { return s.yourCompany.fax; }, 255},
    {kSettings, "COMPANY2", [](TSystemSettings& s) { return s.destinationCompany.name; }, 255},
    {kSettings, "CONTACT2", [](TSystemSettings& s) { return s.destinationCompany.contact; }, 255},
    {kSettings, "ADDRESS2", [](TSystemSettings& s) { return s.destinationCompany.address; }, 255},
    {kSettings, "CITY2", [](TSystemSettings& s) { return s.destinationCompany.city; }, 255},
    {kSettings, "TEL2", [](TSystemSettings& s) { return s.destinationCompany.telephone; }, 255},
    {kSettings, "FAX2", [](TSystemSettings& s) { return s.destinationCompany.fax; }, 255},
    {kSettings, "TIPSPATH", [](TSystemSettings& s) { return s.misc.tipsPath; }, 260},
    {kRemote, "PROTOCOL", [](TSystemSettings& s) { return s.remote.protocol; }, 255},
    {kRemote, "HOST", [](TSystemSettings& s) { return s.remote.host; }, 255},
    {kRemote, "PORT", [](TSystemSettings& s) { return s.remote.port; }, 255},
    {kRemote, "RAS", [](TSystemSettings& s) { return s.rasEntry; }, 255},
};

// The width bounds the search for the terminator, so a completely filled array is not read past
// its end. The view points into the record and is valid only as long as the record is.
std::string_view text(const char* field, std::size_t width) {
    return std::string_view(field, ::strnlen(field, width));
}

} // namespace

TSystemSettings::TSystemSettings() {
    // Clearing the bytes works because the record consists of character arrays and one integer. A
    // member such as std::string would be destroyed by this. The beep default has to follow, or it
    // would be wiped too.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    misc.beep = 1;
}

// At most width - 1 characters are asked for, which leaves room for the terminator: 254 for most
// texts, 259 for the tips path.
void LoadSystemSettings(TSystemSettings& settings, const std::string& iniPath) {
    plat::ProfileFile ini(iniPath);
    for (const TextKey& k : kTextKeys)
        plat::copyBounded(k.field(settings), k.width,
                          ini.readString(k.section, k.key, "", k.width - 1));
    settings.misc.beep = ini.readInt(kSettings, "BEEP", 1);
}

std::string PluginSettingsPath(const std::string& pluginDirectory) {
    return plat::joinPath(plat::joinPath(pluginDirectory, "PLUG_INS"), "QZLKOR32.INI");
}

bool SaveSystemSettings(const TSystemSettings& constSettings, const std::string& iniPath,
                        const std::string& pluginDirectory) {
    // The field accessors hand out writable pointers; nothing is written through them here.
    auto& settings = const_cast<TSystemSettings&>(constSettings);
    plat::ProfileFile ini(iniPath);
    bool ok = true;
    for (const TextKey& k : kTextKeys) {
        // BEEP is written just before the first key of the remote section, so that it follows
        // TIPSPATH at the end of the Settings keys. It hangs on the PROTOCOL row: if that row were
        // renamed or removed, BEEP would no longer be saved.
        if (std::strcmp(k.section, kRemote) == 0 && std::strcmp(k.key, "PROTOCOL") == 0)
            ok = ini.writeInt(kSettings, "BEEP", settings.misc.beep) && ok;
        // The write stands to the left of "&& ok", so the remaining keys are still written after
        // one has failed, and one failure is enough to make the result false.
        ok = ini.writeString(k.section, k.key, text(k.field(settings), k.width)) && ok;
    }
    if (!pluginDirectory.empty())
        ok = SavePluginSettings(settings, pluginDirectory) && ok;
    return ok;
}

bool SavePluginSettings(const TSystemSettings& constSettings, const std::string& pluginDirectory) {
    auto& settings = const_cast<TSystemSettings&>(constSettings);
    // The folder has to exist before the file in it can be written.
    plat::makeDirectories(plat::joinPath(pluginDirectory, "PLUG_INS"));
    plat::ProfileFile plugin(PluginSettingsPath(pluginDirectory));
    bool ok = plugin.writeString(kRemote, "PROTOCOL", text(settings.remote.protocol, 255));
    ok = plugin.writeString(kRemote, "HOST", text(settings.remote.host, 255)) && ok;
    ok = plugin.writeString(kRemote, "PORT", text(settings.remote.port, 255)) && ok;
    return ok;
}

// The texts must agree exactly, including upper and lower case. A missing file is no match even if
// the record's three texts are empty.
bool PluginSettingsMatch(const TSystemSettings& constSettings, const std::string& pluginDirectory) {
    auto& settings = const_cast<TSystemSettings&>(constSettings);
    std::string path = PluginSettingsPath(pluginDirectory);
    if (!plat::fileExists(path))
        return false;
    plat::ProfileFile plugin(path);
    return plugin.readString(kRemote, "PROTOCOL") == text(settings.remote.protocol, 255) &&
           plugin.readString(kRemote, "HOST") == text(settings.remote.host, 255) &&
           plugin.readString(kRemote, "PORT") == text(settings.remote.port, 255);
}
