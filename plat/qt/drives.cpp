/*
 * Presents the mounted file systems as lettered drives and turns paths with a drive letter into
 * local ones. Volumes are listed, filtered and sorted, then classified and given letters; explicit
 * mappings are laid over the result. Nothing is cached: each lookup by letter builds the whole
 * table again, so it follows mounts as they change. The replaceable volume source and the 26
 * mappings are the state that lasts between calls.
 */
#include "plat/qt/drives.h"

#include "plat/paths.h"
#include "plat/util.h"

#include <QStorageInfo>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>

namespace plat {
namespace {

std::function<std::vector<MountedVolume>()>& volumeSource() {
    static std::function<std::vector<MountedVolume>()> source;
    return source;
}

// Slot 0 is A and slot 25 is Z. An empty string means unmapped; a mapped directory ends with '/'.
std::array<std::string, 26>& mappings() {
    static std::array<std::string, 26> mapped;
    return mapped;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The added slash keeps the match to whole path components: "/dev/shm" is under "/dev", "/devel"
// is not.
bool underDirectory(std::string_view path, std::string_view dir) {
    return path == dir || startsWith(path, std::string(dir) + "/");
}

bool isPseudo(const std::string& type, const std::string& root) {
    static const char* const pseudo[] = {
        "proc",    "sysfs",   "devtmpfs",    "devpts",   "cgroup",     "cgroup2",   "securityfs",
        "debugfs", "tracefs", "configfs",    "fusectl",  "mqueue",     "hugetlbfs", "pstore",
        "bpf",     "autofs",  "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs",      "selinuxfs"};
    for (const char* p : pseudo)
        if (type == p)
            return true;
    if (underDirectory(root, "/proc") || underDirectory(root, "/sys") ||
        underDirectory(root, "/dev"))
        return true;
    // Desktop systems mount removable media below /run/media, so that subtree stays while the rest
    // of /run is dropped.
    if (underDirectory(root, "/run") && !underDirectory(root, "/run/media"))
        return true;
    return false;
}

// Whether the block device (or the disc its partition is on) is marked removable.
bool blockDeviceRemovable(const std::string& device) {
    if (!startsWith(device, "/dev/"))
        return false;
    // Resolving links gives the kernel's own device name, for instance /dev/dm-0 for an entry in
    // /dev/mapper, and sysfs lists devices by that name.
    std::error_code ec;
    std::filesystem::path dev = std::filesystem::canonical(device, ec);
    if (ec)
        return false;
    std::filesystem::path sys =
        std::filesystem::canonical(std::filesystem::path("/sys/class/block") / dev.filename(), ec);
    if (ec)
        return false;
    // For a partition, sys ends in something like sda/sda1. The partition has no "removable" file,
    // so its read fails and the parent, the disc sda, supplies the flag.
    for (const auto& dir : {sys, sys.parent_path()}) {
        std::ifstream in(dir / "removable");
        char flag = 0;
        if (in.get(flag))
            return flag == '1';
    }
    return false;
}

std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

void sortByRoot(std::vector<MountedVolume>& volumes) {
    std::stable_sort(
        volumes.begin(), volumes.end(),
        [](const MountedVolume& a, const MountedVolume& b) { return a.root < b.root; });
}

int letterIndex(char letter) {
    char up = upperAscii(letter);
    return (up >= 'A' && up <= 'Z') ? up - 'A' : -1;
}

} // namespace

std::vector<MountedVolume> mountedVolumes() {
    // An installed source replaces the system's list completely; its volumes skip the pseudo and
    // removable checks below.
    if (volumeSource())
        return volumeSource()();
    std::vector<MountedVolume> volumes;
    for (const QStorageInfo& info : QStorageInfo::mountedVolumes()) {
        if (!info.isValid() || !info.isReady())
            continue;
        MountedVolume v;
        v.root = info.rootPath().toStdString();
        v.fileSystemType = info.fileSystemType().toStdString();
        v.device = info.device().toStdString();
        if (isPseudo(v.fileSystemType, v.root))
            continue;
        v.removable = blockDeviceRemovable(v.device);
        volumes.push_back(std::move(v));
    }
    sortByRoot(volumes);
    return volumes;
}

// The order of the tests decides: a removable medium with iso9660 or udf counts as CdRom, and a
// network type wins over the removable flag. A type not listed here ends as Fixed.
DriveType classifyVolume(const MountedVolume& volume) {
    const std::string& type = volume.fileSystemType;
    if (type == "iso9660" || type == "udf")
        return DriveType::CdRom;
    static const char* const network[] = {"nfs",  "nfs4",  "cifs",  "smb", "smb2",
                                          "smb3", "smbfs", "ncpfs", "afs", "9p"};
    for (const char* n : network)
        if (type == n)
            return DriveType::Remote;
    static const char* const networkFuse[] = {"fuse.sshfs", "fuse.smbnetfs", "fuse.curlftpfs",
                                              "fuse.davfs", "fuse.rclone",   "fuse.gvfsd-fuse"};
    for (const char* n : networkFuse)
        if (type == n)
            return DriveType::Remote;
    if (type == "davfs")
        return DriveType::Remote;
    if (volume.removable)
        return DriveType::Removable;
    if (type == "tmpfs" || type == "ramfs")
        return DriveType::RamDisk;
    return DriveType::Fixed;
}

// Letters follow the byte order of the mount points, not the order of mounting. With "/", "/home"
// and "/media/usb" they are C, D and E; mounting "/data" later makes that D and moves the others
// up by one. A and B appear only through mapDrive.
std::vector<Drive> drives() {
    std::array<Drive, 26> byLetter{};
    std::vector<MountedVolume> volumes = mountedVolumes();
    // Sorted here too, because an installed source may return its volumes in any order.
    sortByRoot(volumes);
    auto root = std::find_if(volumes.begin(), volumes.end(),
                             [](const MountedVolume& v) { return v.root == "/"; });
    if (root != volumes.end()) {
        // The root volume is classified before it is erased, and erased so that the loop below
        // does not give it a second letter.
        byLetter[2] = {'C', "/", classifyVolume(*root)};
        volumes.erase(root);
    }
    int next = 3; // D
    for (const MountedVolume& v : volumes) {
        // D to Z hold 23 volumes; further ones get no letter.
        if (next >= 26)
            break;
        byLetter[static_cast<std::size_t>(next)] = {static_cast<char>('A' + next),
                                                    withSlash(v.root), classifyVolume(v)};
        ++next;
    }
    // Mappings come last so that they override. A volume whose letter is taken this way is hidden,
    // not moved to another letter.
    for (int i = 0; i < 26; ++i)
        if (!mappings()[static_cast<std::size_t>(i)].empty())
            byLetter[static_cast<std::size_t>(i)] = {static_cast<char>('A' + i),
                                                     mappings()[static_cast<std::size_t>(i)],
                                                     DriveType::Remote};
    std::vector<Drive> result;
    // Slots that were never filled still have letter 0.
    for (const Drive& d : byLetter)
        if (d.letter != 0)
            result.push_back(d);
    return result;
}

std::optional<Drive> drive(char letter) {
    int index = letterIndex(letter);
    if (index < 0)
        return std::nullopt;
    for (Drive& d : drives())
        if (d.letter == 'A' + index)
            return d;
    return std::nullopt;
}

DriveType driveType(char letter) {
    std::optional<Drive> d = drive(letter);
    return d ? d->type : DriveType::NoRootDir;
}

// The directory must exist now; it is not checked again when the drive is used. A failed call
// keeps the letter's earlier mapping.
bool mapDrive(char letter, std::string_view directory) {
    int index = letterIndex(letter);
    if (index < 0 || directory.empty())
        return false;
    std::string dir = localName(directory);
    if (!directoryExists(dir))
        return false;
    mappings()[static_cast<std::size_t>(index)] = withSlash(dir);
    return true;
}

void unmapDrive(char letter) {
    int index = letterIndex(letter);
    if (index >= 0)
        mappings()[static_cast<std::size_t>(index)].clear();
}

void clearDriveMappings() {
    for (std::string& m : mappings())
        m.clear();
}

// With D at "/home/", "D:\notes.txt" becomes "/home/notes.txt". A letter without a drive gives no
// result, while a path without a drive prefix is only passed through localName.
std::optional<std::string> resolveDrivePath(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':' && letterIndex(path[0]) >= 0) {
        std::optional<Drive> d = drive(path[0]);
        if (!d)
            return std::nullopt;
        std::string_view rest = path.substr(2);
        // The root already ends with '/'. Dropping the separators also makes "D:x" the same as
        // "D:\x", since there is no current directory per drive.
        while (!rest.empty() && (rest.front() == '\\' || rest.front() == '/'))
            rest.remove_prefix(1);
        std::string joined = d->root + localName(rest);
        // An exact match wins over the search. When the search finds nothing either, the joined
        // name is still returned, so a caller can use it for a file that does not exist yet.
        if (!rest.empty() && !fileExists(joined) && !directoryExists(joined)) {
            if (std::optional<std::string> found = findFile(d->root, rest))
                return *found; // spelled differently on disc
        }
        return joined;
    }
    return localName(path);
}

// An empty function restores the system's own list.
void setVolumeSource(std::function<std::vector<MountedVolume>()> source) {
    volumeSource() = std::move(source);
}

} // namespace plat
