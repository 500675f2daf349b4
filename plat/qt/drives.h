// Drive letters on a system that has none. The discs of the data set and config.ini name
// places by letter ("D:\", "MAPX"); here a letter stands for a mounted volume or for a
// directory that a MAP<L> setting connected to it:
//   - the root file system is C; the other mounted volumes (QStorageInfo, without the
//     system's pseudo file systems and the mounts under /proc, /sys, /dev and /run other than
//     /run/media) take D, E, ... Z in the byte order of their mount points; A and B stay free;
//   - mapDrive(L, directory) makes L stand for that directory (or mounted share) until the
//     program ends, in place of whatever L stood for; a mapped letter is a network drive;
//   - drive types: iso9660/udf = CD-ROM; nfs, cifs, smb and network fuse file systems =
//     network; removable block devices = removable; tmpfs/ramfs = RAM disk; others fixed.
// The values are those of the classic drive-type call. User-interface thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class DriveType : int {
    Unknown = 0,
    NoRootDir = 1, // the letter stands for nothing
    Removable = 2,
    Fixed = 3,
    Remote = 4,
    CdRom = 5,
    RamDisk = 6,
};

// A mounted volume as the system reports it.
struct MountedVolume {
    std::string root;           // mount point
    std::string fileSystemType; // "ext4", "iso9660", "fuse.sshfs", ...
    std::string device;         // "/dev/sr0", "server:/export", ...
    bool removable = false;     // a block device the system marks removable
};

struct Drive {
    char letter = 0;
    std::string root; // the directory the letter stands for, ending with '/'
    DriveType type = DriveType::Unknown;
};

// The mounted volumes now, without pseudo file systems, in the order of their mount points.
std::vector<MountedVolume> mountedVolumes();

// The drive type of a volume by its file system and device.
DriveType classifyVolume(const MountedVolume& volume);

// Every letter that stands for something now, in letter order.
std::vector<Drive> drives();
std::optional<Drive> drive(char letter);
// NoRootDir for a letter that stands for nothing (or that is not a letter).
DriveType driveType(char letter);

// Makes letter (A-Z, either case) stand for directory. False, and nothing changed, when the
// letter is not one or the directory does not exist.
bool mapDrive(char letter, std::string_view directory);
void unmapDrive(char letter);
void clearDriveMappings();

// A name as the data set's settings write it, for this system: "X:\dir\name" becomes the
// letter's root joined with dir/name, as the volume spells it when only the case differs
// (none when the letter stands for nothing); any other
// name only has its '\' turned into '/'.
std::optional<std::string> resolveDrivePath(std::string_view path);

// Replaces the system's list of mounted volumes (tests); an empty function restores it.
void setVolumeSource(std::function<std::vector<MountedVolume>()> source);

} // namespace plat
