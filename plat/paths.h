// File names as the data set writes them and as this platform stores them. Names inside the
// data use '\' between their parts (PAGES3\ABCDEFG.PDF); on disk the parts are separated by
// '/', and a name on a disc is found without regard to case when the exact name is missing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plat {

// Maps the data set's separators to this platform's: every '\' becomes '/'.
std::string localName(std::string_view name);

// Finds root + relative on disk. The exact name wins; when it is missing, each part of the
// relative name is matched against the directory's entries without regard to ASCII case (a
// part spelled exactly wins, else the first match in byte order when several match). The
// relative name may use '\' or '/'. None when nothing matches.
std::optional<std::string> findFile(std::string_view root, std::string_view relative);

// The directory of the running program, ending with '/'.
std::string programDirectory();

bool fileExists(const std::string& path);
bool directoryExists(const std::string& path);

} // namespace plat
