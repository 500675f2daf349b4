/*
 * Gathers candidate disc directories from the configuration file and the environment, then keeps
 * those whose information file names the wanted application. The candidates are plain text,
 * neither checked nor freed of duplicates, until findDiscDirectories resolves and reads each in
 * turn. Order is kept throughout, so of two spellings of one directory the first is used.
 */
#include "engine/discovery.h"

#include "plat/paths.h"
#include "plat/profile.h"
#include "plat/util.h"

#include <climits>
#include <cstdlib>
#include <set>

namespace kordata {
namespace {

std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

std::string directoryOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    // A bare file name gives "./", so the result can be put straight before a relative name.
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

} // namespace

std::string discConfigPath() {
    if (const char* over = std::getenv("KORDATA_CONFIG"))
        return over;
    return plat::findFile(plat::programDirectory(), "config.ini").value_or("");
}

std::vector<std::string> discCandidates() {
    std::vector<std::string> candidates;
    std::string config = discConfigPath();
    if (!config.empty() && isRegularFile(config)) {
        plat::ProfileFile file(config);
        if (file.readInt("CDInfo", "DirectPath", 1) != 0) {
            for (int n = 1; n <= 20; ++n) {
                std::string value = file.readString("CDInfo", "DISK" + std::to_string(n), "", 259);
                // A gap does not end the list: DISK3 is still read when DISK2 is empty.
                if (value.empty())
                    continue;
                std::string path = plat::localName(value);
                if (path.front() != '/')
                    path = directoryOf(config) + path;
                candidates.push_back(withSlash(path));
            }
        }
    }
    if (const char* env = std::getenv("KORDATA_DISCS")) {
        std::string_view list(env);
        std::size_t pos = 0;
        // Empty pieces are skipped: "/a::/b" gives "/a/" and "/b/".
        while (pos <= list.size()) {
            std::size_t colon = list.find(':', pos);
            std::size_t end = colon == std::string_view::npos ? list.size() : colon;
            if (end > pos)
                candidates.push_back(withSlash(std::string(list.substr(pos, end - pos))));
            if (colon == std::string_view::npos)
                break;
            pos = colon + 1;
        }
    }
    return candidates;
}

std::vector<FoundDirectory> findDiscDirectories(const std::string& appName) {
    std::vector<FoundDirectory> found;
    std::set<std::string> seen;
    for (const std::string& candidate : discCandidates()) {
        char resolved[PATH_MAX];
        // Resolving links and dots lets the set recognise one directory under several names; a
        // path that does not resolve is dropped.
        if (::realpath(candidate.c_str(), resolved) == nullptr)
            continue;
        if (!seen.insert(resolved).second)
            continue;
        std::optional<InfoFile> info = readInfoFile(candidate);
        if (!info || !sameApplication(info->name, appName))
            continue;
        // The root keeps the candidate's own spelling; the resolved path serves only for
        // comparison.
        found.push_back(FoundDirectory{withSlash(candidate), std::move(*info)});
    }
    return found;
}

} // namespace kordata
