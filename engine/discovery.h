// Finds the local discs: the directories named in config.ini beside the program ([CDInfo]
// DISK1 ... DISK20, unless DirectPath = 0) and in KORDATA_DISCS (paths separated by ':'),
// each with an INFO.QZL of the wanted application. KORDATA_CONFIG, when set, names the
// configuration file to use instead (empty: none), so that tests and tools are not affected
// by a file beside them. Pure functions of the file system and environment; any thread.
#pragma once

#include "engine/infofile.h"

#include <string>
#include <vector>

namespace kordata {

struct FoundDirectory {
    std::string root; // ends with '/'
    InfoFile info;
};

// The configuration file in use; empty when there is none.
std::string discConfigPath();

// Candidate directories in order: config.ini first, then KORDATA_DISCS. Relative names in
// config.ini are taken from its own directory.
std::vector<std::string> discCandidates();

// The candidates that hold an INFO.QZL of application appName (compared as INFO.QZL names
// are), each once.
std::vector<FoundDirectory> findDiscDirectories(const std::string& appName);

} // namespace kordata
