/*
 * Checks how mounted volumes become drive letters. A volume is first classified by its file
 * system, its device and its removable flag; the volumes then get letters from C on in the order
 * of their mount points, and a mapping can put a directory in place of a letter's volume. The
 * volume source and the mappings are state shared by the whole process, so the test that sets them
 * puts them back at its end.
 */
#include "plat/qt/drives.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using plat::DriveType;
using plat::MountedVolume;

TEST(Drives, TypesFromFileSystemAndDevice) {
    // The first match has to be the specific one: a udf disc is flagged removable and is still a
    // CD drive, and sshfs is remote while another fuse file system counts as fixed.
    struct Case {
        MountedVolume volume;
        DriveType type;
    } cases[] = {
        {{"/media/cd", "iso9660", "/dev/sr0", false}, DriveType::CdRom},
        {{"/media/dvd", "udf", "/dev/sr1", true}, DriveType::CdRom}, // a CD drive is no stick
        {{"/mnt/nfs", "nfs4", "server:/export", false}, DriveType::Remote},
        {{"/mnt/smb", "cifs", "//server/share", false}, DriveType::Remote},
        {{"/mnt/ssh", "fuse.sshfs", "user@host:", false}, DriveType::Remote},
        {{"/media/usb", "vfat", "/dev/sdb1", true}, DriveType::Removable},
        {{"/tmp", "tmpfs", "tmpfs", false}, DriveType::RamDisk},
        {{"/ram", "ramfs", "ramfs", false}, DriveType::RamDisk},
        {{"/", "ext4", "/dev/nvme0n1p2", false}, DriveType::Fixed},
        {{"/", "overlay", "overlay", false}, DriveType::Fixed},
        {{"/home", "fuse.encfs", "encfs", false}, DriveType::Fixed}, // a local fuse file system
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::classifyVolume(c.volume), c.type)
            << c.volume.root << " " << c.volume.fileSystemType;
}

TEST(Drives, LettersInAStableOrderAndMappedLetters) {
    testing_support::TempDir tmp;
    std::filesystem::create_directories(tmp.file("Share/Sub"));
    std::ofstream(tmp.file("Share/Sub/x.pdf")) << "%PDF";
    // Given out of order on purpose. Sorted by mount point they are "/", "/media/cd", "/srv/a" and
    // "/srv/b", and so become C, D, E and F.
    std::vector<MountedVolume> volumes = {{"/srv/b", "ext4", "/dev/sda3", false},
                                          {"/media/cd", "iso9660", "/dev/sr0", false},
                                          {"/", "ext4", "/dev/sda1", false},
                                          {"/srv/a", "nfs", "host:/a", false}};
    // Makes 34 volumes in all for the 24 letters from C to Z. The added ones sort behind the
    // others and leave their letters alone.
    for (int i = 0; i < 30; ++i)
        volumes.push_back({"/zz/" + std::to_string(100 + i), "ext4", "", false});
    // The source refers to the local list, so it must be replaced before this test returns.
    plat::setVolumeSource([&] { return volumes; });
    plat::clearDriveMappings();

    auto letters = plat::drives();
    ASSERT_EQ(letters.size(), 24u); // C ... Z; the volumes beyond Z get no letter
    EXPECT_EQ(letters[0].letter, 'C');
    EXPECT_EQ(letters[0].root, "/");
    EXPECT_EQ(plat::drive('d')->root,
              "/media/cd/"); // order of the mount points, any case of letter
    EXPECT_EQ(plat::driveType('D'), DriveType::CdRom);
    EXPECT_EQ(plat::drive('E')->root, "/srv/a/");
    EXPECT_EQ(plat::driveType('E'), DriveType::Remote);
    EXPECT_EQ(plat::drive('F')->root, "/srv/b/");
    EXPECT_EQ(plat::driveType('A'), DriveType::NoRootDir);
    EXPECT_EQ(plat::driveType('1'), DriveType::NoRootDir);

    // A mapping names what the letter stands for, over a volume too.
    EXPECT_FALSE(plat::mapDrive('Q', tmp.file("missing")));
    // A mapping needs a real letter and an existing directory, and each of these two calls lacks
    // one of them.
    EXPECT_FALSE(plat::mapDrive('#', tmp.path()));
    EXPECT_TRUE(plat::mapDrive('e', tmp.path()));
    EXPECT_EQ(plat::drive('E')->root, tmp.path() + "/");
    EXPECT_EQ(plat::driveType('E'), DriveType::Remote);
    // The rest of the path is matched without regard to case and comes back as spelled on disk:
    // share\SUB becomes Share/Sub.
    EXPECT_EQ(plat::resolveDrivePath("E:\\share\\SUB\\x.pdf"), tmp.path() + "/Share/Sub/x.pdf");
    EXPECT_EQ(plat::resolveDrivePath("e:"), tmp.path() + "/");
    EXPECT_EQ(plat::resolveDrivePath("B:\\x"), std::nullopt); // B stands for nothing
    // Without a drive letter nothing is looked up and only the backslashes are turned.
    EXPECT_EQ(plat::resolveDrivePath("/abs\\dir\\"), "/abs/dir/");
    plat::unmapDrive('E');
    // The mapping only covered the volume, which shows again once it is removed.
    EXPECT_EQ(plat::drive('E')->root, "/srv/a/");

    plat::setVolumeSource(nullptr);
    plat::clearDriveMappings();
}

TEST(Drives, TheSystemsVolumesHaveLetters) {
    // Whatever this machine mounts: no pseudo file system gets a letter, and the root is C.
    plat::setVolumeSource(nullptr);
    for (const MountedVolume& v : plat::mountedVolumes()) {
        EXPECT_NE(v.fileSystemType, "proc");
        EXPECT_NE(v.fileSystemType, "sysfs");
        // A result of 0 from this search means that the root begins with "/proc".
        EXPECT_NE(v.root.rfind("/proc", 0), 0u) << v.root;
    }
    auto letters = plat::drives();
    for (const plat::Drive& d : letters) {
        if (d.root == "/") {
            EXPECT_EQ(d.letter, 'C');
        }
    }
}
