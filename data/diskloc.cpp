/*
 * Finds discs by following a configuration file to directories that hold an INFO.QZL. Scan runs
 * FindDiscs, then copies m_list into the table and the mask. FindDiscs chooses the candidate
 * directories and passes each to Examine, which reads the description through ReadInfo and merges
 * its discs into m_list, using m_best as the release to beat. FindDiscs also resets the override
 * file, m_wanted, m_best and m_list, which CdInfo and Examine depend on, so it has to come first.
 */
#include "data/diskloc.h"

#include "plat/paths.h"
#include "plat/profile.h"
#include "plat/qt/drives.h"
#include "plat/util.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// One token of a Disk list: a letter A-Z (its place in the alphabet from 0) or its leading
// decimal number. None for anything else (the token is skipped).
std::optional<int> discToken(std::string_view token) {
    token = trim(token);
    // "C" gives 2, while a single digit such as "3" falls through to the number parser and gives
    // 3.
    if (token.size() == 1) {
        char up = plat::upperAscii(token[0]);
        if (up >= 'A' && up <= 'Z')
            return up - 'A';
    }
    int value = 0;
    // Parsing stops at the first character that is not a digit, so "12x" gives 12. A minus sign is
    // accepted, which is why ReadInfo checks for negative numbers.
    auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (ec != std::errc() || end == token.data())
        return std::nullopt;
    return value;
}

// A decimal fraction times scale, rounded; 0 when the text is not a number. Independent of the
// locale, which the GUI sets from the environment.
int scaledDecimal(std::string_view text, double scale) {
    text = trim(text);
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || !std::isfinite(value))
        return 0;
    // Rounding is needed because the product can land just under a whole number: 1.15 times 100 is
    // slightly below 115 in binary, and a plain cast would give 114.
    double scaled = std::round(value * scale);
    // Checked before the cast, since converting a double outside the range of int is undefined.
    if (scaled > 2147483647.0 || scaled < -2147483648.0)
        return 0;
    return static_cast<int>(scaled);
}

// Application names are equal without regard to case, up to the first '.' of either.
bool sameApplication(std::string_view a, std::string_view b) {
    // Without a '.', find gives npos and the whole name is kept; "KORA.EXE" and "kora" are equal.
    a = a.substr(0, a.find('.'));
    b = b.substr(0, b.find('.'));
    return plat::equalsNoCase(a, b);
}

// A directory as this system names it, ending with '/'. A relative name is taken from the
// directory of the configuration file, as the engine takes it.
std::string directoryName(std::string_view path, const std::string& configFile) {
    // An unresolved path becomes an empty string, which the steps below leave empty and Examine
    // ignores.
    std::optional<std::string> resolved = plat::resolveDrivePath(path);
    std::string dir = resolved ? *resolved : std::string();
    if (!dir.empty() && dir.front() != '/') {
        // With the configuration file "/opt/app/config.ini", "data" becomes "/opt/app/data/"; with
        // a bare "config.ini" it becomes "./data/".
        std::size_t slash = configFile.find_last_of('/');
        dir = (slash == std::string::npos ? std::string("./") : configFile.substr(0, slash + 1)) +
              dir;
    }
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir;
}

} // namespace

TDiskInfo::TDiskInfo() {
    // This works only while the struct holds plain integers and character arrays. A std::string
    // member or a virtual function would be overwritten here.
    std::memset(this, 0, sizeof *this);
    // Setting each byte to 0xFF makes each signed char -1, the end mark that Examine stops at.
    std::memset(further, -1, sizeof further);
}

TVolumeLocal::TVolumeLocal(bool mayPrompt, std::string configFile, std::string overrideDirectory)
    : TVolumeAbstract(mayPrompt), m_configFile(std::move(configFile)),
      m_overrideDirectory(std::move(overrideDirectory)) {
    if (m_configFile.empty())
        m_configFile = plat::programDirectory() + "config.ini";
    if (m_overrideDirectory.empty())
        m_overrideDirectory = plat::settingsDirectory();
}

uint16_t TVolumeLocal::Scan(bool /*notify*/) {
    m_discs.Clear();
    FindDiscs("KORA", m_configFile);
    uint16_t mask = 0;
    // Discs numbered 16 or higher remain in m_list, but Store refuses them, so they reach neither
    // the table nor the mask.
    for (const TCDListEntry& entry : m_list)
        if (m_discs.Store(entry.disc, entry.root))
            mask |= static_cast<uint16_t>(1u << entry.disc);
    return mask;
}

std::string TVolumeLocal::CdInfo(const char* key, const char* defaultValue,
                                 std::size_t maxLength) const {
    // An empty value in the override file counts as not set, so that file can replace a value of
    // the main configuration but cannot blank it.
    if (!m_overrideFile.empty()) {
        std::string value =
            plat::ProfileFile(m_overrideFile).readString("CDInfo", key, "", maxLength);
        if (!value.empty())
            return value;
    }
    return plat::ProfileFile(m_configFile).readString("CDInfo", key, defaultValue, maxLength);
}

int TVolumeLocal::CdInfoInt(const char* key, int defaultValue) const {
    if (!m_overrideFile.empty()) {
        std::string value = plat::ProfileFile(m_overrideFile).readString("CDInfo", key);
        // An override text that does not parse gives defaultValue; the main configuration file is
        // not consulted in that case.
        if (!value.empty())
            return plat::parseProfileInt(value).value_or(defaultValue);
    }
    return plat::ProfileFile(m_configFile).readInt("CDInfo", key, defaultValue);
}

void TVolumeLocal::FindDiscs(const char* name, const std::string& configFile) {
    // CdInfo reads m_configFile, so it is set before the first lookup. Scan passes the member
    // itself, which makes this a harmless self-assignment.
    m_configFile = configFile;
    m_overrideFile.clear();
    std::string program = plat::ProfileFile(configFile).readString("Info32", "Program", "", 259);
    if (!program.empty()) {
        std::string file = program + ".INI";
        std::optional<std::string> found = plat::findFile(m_overrideDirectory, file);
        // When the search finds nothing the plain joined name is kept, so CdInfo still tries the
        // override first.
        m_overrideFile = found ? *found : plat::joinPath(m_overrideDirectory, file);
    }

    m_best = TDiskInfo();
    plat::copyField(m_best.appName, name);
    m_wanted = name;
    m_list.clear();
    bool found = false;

    // Network drives: the outcome of each connection is not checked.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        char key[8];
        std::snprintf(key, sizeof key, "MAP%c", letter);
        std::string resource = CdInfo(key, "");
        if (!resource.empty()) {
            // Any MAP value counts as found, which on its own is enough to skip the drive letter
            // search below.
            found = true;
            plat::mapDrive(letter, resource);
        }
    }

    if (CdInfoInt("DirectPath", 1) != 0) {
        // Gaps in the numbering are allowed: DISK1 and DISK5 alone are both examined.
        for (int n = 1; n <= 20; ++n) {
            char key[12];
            std::snprintf(key, sizeof key, "DISK%d", n);
            std::string path = CdInfo(key, "");
            if (path.empty())
                continue;
            // Set before the directory is examined, so a DISK entry that leads to no disc still
            // suppresses the drive letter search.
            found = true;
            if (path.back() != '\\' && path.back() != '/')
                path += '\\';
            Examine(directoryName(path, configFile), true);
        }
    }
    if (found)
        return;

    bool scanAll = CdInfoInt("ScanAllDrives", 0) != 0;
    std::string letters;
    // With UseDrives 0 the Drives value is not read, and the full alphabet is used.
    if (CdInfoInt("UseDrives", 1) != 0)
        letters = plat::upperAscii(CdInfo("Drives", "", 49));
    // A Drives list does two things: it limits the letters, and it lets removable and RAM drives
    // be examined as if ScanAllDrives were set.
    if (!letters.empty())
        scanAll = true;
    else
        letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

    for (char letter : letters) {
        // Skips separators, so "C,D" and "CD" name the same drives.
        if (letter < 'A' || letter > 'Z')
            continue;
        std::optional<plat::Drive> drive = plat::drive(letter);
        if (!drive)
            continue;
        switch (drive->type) {
        case plat::DriveType::Fixed:
        case plat::DriveType::Remote:
            Examine(drive->root, true);
            break;
        // Without force, a disc already listed keeps its earlier place; a fixed or remote drive
        // examined later takes it over.
        case plat::DriveType::CdRom:
            Examine(drive->root, false);
            break;
        case plat::DriveType::Removable:
        case plat::DriveType::RamDisk:
            if (scanAll)
                Examine(drive->root, false);
            break;
        default:
            break;
        }
    }
}

void TVolumeLocal::Examine(const std::string& directory, bool force) {
    if (directory.empty())
        return;
    std::optional<std::string> file = plat::findFile(directory, "INFO.QZL");
    if (!file)
        return;
    TDiskInfo info;
    int first = ReadInfo(*file, true, info);
    if (first < 0)
        return;

    // One description can stand for several discs; all of them get this directory as their root.
    std::vector<int> discs{first};
    for (signed char further : info.further) {
        if (further == -1)
            break;
        discs.push_back(further);
    }

    for (int d : discs) {
        if (!sameApplication(info.appName, m_wanted))
            continue;
        // Disc numbers above 100 are exempt from the release comparison, both here and in the
        // erase below.
        if (!(info.release >= m_best.release || d > 100))
            continue;
        // With discs 0 and 101 listed at release 20, a description of release 21 for disc 1
        // removes disc 0 and keeps 101. Disc 1 then sets m_best to 21, so the other discs of that
        // description do not trigger the erase again.
        if (!m_list.empty() && m_best.release < info.release)
            std::erase_if(m_list, [](const TCDListEntry& e) { return e.disc <= 100; });
        // Searched after the erase, which would have invalidated the iterator that is written
        // through below.
        auto it = std::find_if(m_list.begin(), m_list.end(),
                               [d](const TCDListEntry& e) { return e.disc == d; });
        bool absent = it == m_list.end();
        if (!absent && !force)
            continue;
        // m_best follows the lowest disc number: with disc 2 listed, disc 1 replaces the
        // description and disc 3 leaves it alone.
        bool lowerListed = std::any_of(m_list.begin(), m_list.end(),
                                       [d](const TCDListEntry& e) { return e.disc < d; });
        if (!lowerListed) {
            // entryCount belongs to the running search; info carries 0 there, so the copy would
            // lose the count.
            int count = m_best.entryCount;
            m_best = info;
            m_best.entryCount = count;
        }
        TCDListEntry entry{};
        entry.disc = d;
        plat::copyField(entry.root, directory);
        if (absent) {
            m_list.push_back(entry);
            ++m_best.entryCount;
        } else {
            *it = entry;
        }
    }
}

int TVolumeLocal::ReadInfo(const std::string& file, bool is32, TDiskInfo& info) {
    {
        // Opened and closed once first: a file that cannot be read counts as missing.
        std::ifstream probe(file, std::ios::binary);
        if (!probe)
            return -1;
    }
    plat::ProfileFile profile(file);
    const char* section = is32 ? "Info32" : "Info";
    // Cleared only once the file has proved readable. A later failure return leaves info reset or
    // partly filled, so callers must check the result first.
    info = TDiskInfo();
    std::string name = profile.readString(section, "Name", "", 31);
    if (name.empty())
        return -1;
    plat::copyField(info.appName, name);
    plat::copyField(info.program, profile.readString(section, "Program", "", 259));
    plat::copyField(info.addin, profile.readString(section, "Addin", "", 259));

    // The disc list, release, date, index year and flags come from "Info" for both forms; only the
    // name, program, add-in and version depend on is32.
    std::string disk = profile.readString("Info", "Disk", "", 31);
    std::vector<std::string_view> tokens;
    // The tokens are views into disk, which must stay unchanged until they are parsed. "1,,2"
    // yields an empty token, which discToken rejects.
    std::string_view rest = disk;
    while (true) {
        std::size_t comma = rest.find(',');
        tokens.push_back(rest.substr(0, comma));
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    // The first number is the disc's own; the others (as signed bytes) follow it.
    std::optional<int> first;
    std::size_t further = 0;
    // "A,3,?,200" gives 0 as the first disc and 3 as a further one; "?" is no number and 200 does
    // not fit a signed byte. Negative further numbers are dropped too, so none can pass for the -1
    // end mark.
    for (std::string_view token : tokens) {
        std::optional<int> d = discToken(token);
        if (!d)
            continue;
        if (!first) {
            first = d;
        } else if (further < std::size(info.further) && *d >= 0 && *d <= 127) {
            info.further[further++] = static_cast<signed char>(*d);
        }
    }
    if (!first || *first < 0)
        return -1;

    info.release = scaledDecimal(profile.readString("Info", "Release"), 10.0);
    info.date = profile.readInt("Info", "Date", 0);
    info.indexYear = profile.readInt("Info", "IndexYear", 0);
    info.flags = profile.readInt("Info", "Flags", 0);
    std::string version = profile.readString(section, "Version");
    // The 32-bit form stores hundredths, so "1.15" gives 115; the other form takes the integer as
    // written.
    info.version =
        is32 ? scaledDecimal(version, 100.0) : plat::parseProfileInt(version).value_or(0);
    return *first;
}
