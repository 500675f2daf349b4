// INFO.QZL, the description file at the root of every disc: which application the disc
// belongs to, its disc number (and further numbers when one directory stands for several
// discs), its release, date and flags. Reading never fails hard: a missing or unreadable file,
// or one without a name, gives none. Pure functions over files; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kordata {

struct InfoFile {
    static constexpr int MAX_NUMBERS = 20;

    std::string name;       // [Info32] Name, at most 31 characters
    std::string program;    // [Info32] Program, at most 259
    std::string addin;      // [Info32] Addin, at most 259
    int version = 0;        // [Info32] Version x 100, rounded
    std::vector<int> discs; // [Info] Disk: the disc's number (0-based) first, then the others
    int release = 0;        // [Info] Release x 10, rounded
    int date = 0;
    int indexYear = 0;
    int flags = 0;
};

// Reads directory/INFO.QZL (the name found without regard to case).
std::optional<InfoFile> readInfoFile(const std::string& directory);
// Reads the description from a file of that form at path; none when it is not a regular file.
std::optional<InfoFile> readInfoPath(const std::string& path);

// Whether path names a regular file (or a link to one), found out by opening it without
// blocking (O_NONBLOCK) and asking the descriptor: a FIFO as a disc's file would hold the
// reader until some writer came, a device would give endless or no bytes. The disc's files
// (INFO.QZL, KORDATA.DB, config.ini) are read only when this holds.
bool isRegularFile(const std::string& path);

// The disc numbers of a Disk value: tokens separated by ','; a single letter A-Z is its place
// in the alphabet counted from 0, anything else its leading decimal number. At most
// MAX_NUMBERS; a token that is neither is skipped.
std::vector<int> parseDiskList(std::string_view value);

// A decimal fraction times scale, rounded to the nearest integer (locale-independent);
// none when the text does not start with a number.
std::optional<int> parseScaled(std::string_view text, int scale);

// Whether the file's application name is the wanted one: without regard to case, each
// compared only up to its first '.'.
bool sameApplication(std::string_view fileName, std::string_view wanted);

} // namespace kordata
