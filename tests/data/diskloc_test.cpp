/*
 * Lays out disc directories and a config.ini under a temporary directory, runs TVolumeLocal on
 * them, and checks which discs it finds, from which root, and which one becomes current. Scan
 * returns a mask in which bit n stands for the number n in a disc's INFO.QZL, and RequireDisc
 * takes a mask of the same form. CurrentDisc counts from 1, so a disc written with Disk=0 is bit 0
 * and current disc 1, and 0 means no disc. Drives come from the fixture's volume list and prompts
 * from a responder, both installed through free functions, so the fixture has to remove them after
 * each test.
 */
#include "data/diskloc.h"
#include "fw/msgbox.h"
#include "plat/qt/drives.h"
#include "support/qtapp.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so it is flushed and closed at the end of its statement and the
// locator can read the file as soon as this returns. An existing file is replaced whole, which
// lets a test rewrite config.ini between two scans.
void writeText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A disc directory: INFO.QZL as the data set writes it.
std::string makeDisc(const std::string& dir, const std::string& disk,
                     const std::string& release = "2.1", const std::string& name = "KORA") {
    // The Disk value is written as given, so it may be one number or a list such as "2,3", which
    // puts several discs in one directory.
    writeText(dir + "/INFO.QZL", "[Info32]\r\nName=" + name + "\r\nVersion=2.2\r\n[Info]\r\nDisk=" +
                                     disk + "\r\nRelease=" + release + "\r\n");
    return dir;
}

// config.ini with [CDInfo] keys (and any extra text before).
std::string makeConfig(const std::string& path, const std::map<std::string, std::string>& cdInfo,
                       const std::string& before = "") {
    // The section header follows the extra text, so that text can hold whole sections of its own
    // without taking in the [CDInfo] keys.
    std::string text = before + "[CDInfo]\r\n";
    for (const auto& [k, v] : cdInfo)
        text += k + "=" + v + "\r\n";
    writeText(path, text);
    return path;
}

// Flattens the found list in its own order, so a comparison also checks the order of discovery.
// Unlike the mask, the list can hold numbers too high for the table, such as 101.
std::vector<std::pair<int, std::string>> found(const TVolumeLocal& v) {
    std::vector<std::pair<int, std::string>> out;
    for (const TCDListEntry& e : v.Found())
        out.emplace_back(e.disc, e.root);
    return out;
}

// Locator tests must not see this machine's volumes or letters mapped by another test.
class Locator : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::qtApp();
        plat::clearDriveMappings();
        // The source reads the member at each call, so a test may fill m_volumes after SetUp has
        // run. It holds a pointer to this fixture and must not outlive it.
        plat::setVolumeSource([this] { return m_volumes; });
    }
    void TearDown() override {
        plat::setVolumeSource(nullptr);
        plat::clearDriveMappings();
        // Responders in these tests capture locals of the test body by reference. Those are gone
        // by now, so the responder must not stay for a later test to call.
        fw::setMessageBoxResponder(nullptr);
    }
    std::string dir(const std::string& name) { return m_tmp.path() + "/" + name; }
    std::string slashed(const std::string& name) { return dir(name) + "/"; }
    // The second path is the directory where the override files are looked for. It need not exist:
    // only the override test puts a file there.
    TVolumeLocal locator(bool mayPrompt = true) {
        return TVolumeLocal(mayPrompt, m_tmp.file("config.ini"), m_tmp.path() + "/settings");
    }

    testing_support::TempDir m_tmp;
    std::vector<plat::MountedVolume> m_volumes;
};

} // namespace

TEST(ReadInfo, ReadsTheDescription) {
    testing_support::TempDir tmp;
    std::string file = tmp.file("INFO.QZL");
    writeText(file, "[Info32]\nName=KORA.EXE\nProgram=setup.exe\nVersion=2.25\n"
                    "[Info]\nName=old\nVersion=3\nDisk=A,3, c ,?,12\nRelease=2.14\nDate=19990401\n"
                    "IndexYear=1999\nFlags=5\n");
    TDiskInfo info;
    // The first entry of the Disk list is the return value and the others go to further, whose
    // next slot holds -1 after the last one. Letters count from A = 0 in either case, and blanks
    // around an entry do not matter.
    EXPECT_EQ(TVolumeLocal::ReadInfo(file, true, info), 0); // A is disc 0
    EXPECT_STREQ(info.appName, "KORA.EXE");
    EXPECT_STREQ(info.program, "setup.exe");
    EXPECT_EQ(info.further[0], 3);
    EXPECT_EQ(info.further[1], 2);  // c
    EXPECT_EQ(info.further[2], 12); // "?" is neither a letter nor a number: skipped
    EXPECT_EQ(info.further[3], -1);
    // Release keeps one decimal, so 2.14 becomes 21, while Version keeps two, so 2.25 becomes 225.
    EXPECT_EQ(info.release, 21);
    EXPECT_EQ(info.version, 225);
    EXPECT_EQ(info.date, 19990401);
    EXPECT_EQ(info.indexYear, 1999);
    EXPECT_EQ(info.flags, 5);

    // The 16-bit form reads [Info] for the name and takes the version as an integer.
    EXPECT_EQ(TVolumeLocal::ReadInfo(file, false, info), 0);
    EXPECT_STREQ(info.appName, "old");
    EXPECT_EQ(info.version, 3);
}

// Failure is -1 because 0 is a valid disc number. The noname file has a good Disk and the nodisk
// file a good Name, so each is refused for one reason alone.
TEST(ReadInfo, RefusesFilesWithoutNameOrDisc) {
    testing_support::TempDir tmp;
    TDiskInfo info;
    EXPECT_EQ(TVolumeLocal::ReadInfo(tmp.file("missing"), true, info), -1);
    writeText(tmp.file("noname"), "[Info32]\nVersion=2\n[Info]\nDisk=1\n");
    EXPECT_EQ(TVolumeLocal::ReadInfo(tmp.file("noname"), true, info), -1);
    writeText(tmp.file("nodisk"), "[Info32]\nName=KORA\n[Info]\nDisk=\n");
    EXPECT_EQ(TVolumeLocal::ReadInfo(tmp.file("nodisk"), true, info), -1);
    // The explicit length keeps the leading NUL, at which a plain C string would end. The 10
    // covers the nine bytes written and the literal's own terminator.
    writeText(tmp.file("garbage"), std::string("\0\xff\x01[[[=\n\n", 10));
    EXPECT_EQ(TVolumeLocal::ReadInfo(tmp.file("garbage"), true, info), -1);
}

TEST_F(Locator, DirectPathsFindTheirDiscs) {
    makeDisc(dir("one"), "0");
    makeDisc(dir("three"), "2");
    makeDisc(dir("drive"), "5");
    // A fixed drive with a disc that must not be looked at: DISK values are set.
    m_volumes = {{dir("drive"), "ext4", "/dev/sda1", false}};
    makeDisc(dir("rel/four"), "3");
    makeConfig(m_tmp.file("config.ini"), {{"DISK1", dir("one")},
                                          {"DISK2", dir("three") + "\\"},
                                          {"DISK3", "rel\\four"}}); // beside config.ini
    TVolumeLocal v = locator();
    // Bits 0, 2 and 3 are the three DISK directories. Had the fixed drive been scanned as well,
    // its disc 5 would add bit 5.
    EXPECT_EQ(v.Scan(false), 0b1101);
    EXPECT_EQ(found(v), (std::vector<std::pair<int, std::string>>{
                            {0, slashed("one")}, {2, slashed("three")}, {3, slashed("rel/four")}}));
    EXPECT_STREQ(v.Discs().entries[2].root, slashed("three").c_str());
    EXPECT_EQ(v.Best().entryCount, 3);
    EXPECT_EQ(v.Best().release, 21);
}

// The result depends on the discs being examined in the order DISK1 to DISK5. Disc 0 from a sets
// the release to 21, b at 20 is ignored, c is taken as 101, d at 22 drops disc 0 but not 101, and
// e at the same 22 adds disc 0 again.
TEST_F(Locator, ReleaseAndHundredRules) {
    makeDisc(dir("a"), "0", "2.1");
    makeDisc(dir("b"), "1", "2.0");   // older than what was found: ignored
    makeDisc(dir("c"), "101", "1.0"); // numbers above 100 are taken whatever their release
    makeDisc(dir("d"), "2,3", "2.2"); // newer: drops the discs up to 100 found before
    makeDisc(dir("e"), "0", "2.2");
    makeConfig(m_tmp.file("config.ini"), {{"DISK1", dir("a")},
                                          {"DISK2", dir("b")},
                                          {"DISK3", dir("c")},
                                          {"DISK4", dir("d")},
                                          {"DISK5", dir("e")}});
    TVolumeLocal v = locator();
    EXPECT_EQ(v.Scan(false), 0b1101); // discs 0, 2, 3; 101 is beyond the table
    EXPECT_EQ(found(v),
              (std::vector<std::pair<int, std::string>>{
                  {101, slashed("c")}, {2, slashed("d")}, {3, slashed("d")}, {0, slashed("e")}}));
    EXPECT_EQ(v.Best().release, 22);
}

TEST_F(Locator, ForceMovesADiscAndOtherApplicationsAreSkipped) {
    makeDisc(dir("first"), "0");
    makeDisc(dir("second"), "0");
    makeDisc(dir("other"), "1", "2.1", "OTHERAPP");
    // A disc belongs to the application if its name matches without regard to case or the .exe
    // ending, so this one counts and gives bit 2. The one named OTHERAPP would have given bit 1.
    makeDisc(dir("dotted"), "2", "2.1", "kora.exe");
    makeConfig(m_tmp.file("config.ini"), {{"DISK1", dir("first")},
                                          {"DISK2", dir("second")},
                                          {"DISK3", dir("other")},
                                          {"DISK4", dir("dotted")}});
    TVolumeLocal v = locator();
    EXPECT_EQ(v.Scan(false), 0b101);
    EXPECT_STREQ(v.Discs().entries[0].root,
                 slashed("second").c_str()); // direct paths examine with force
}

TEST_F(Locator, OverrideFileWinsOverConfig) {
    makeDisc(dir("cfg"), "0");
    makeDisc(dir("ovr"), "1");
    makeDisc(dir("two"), "2");
    // Program names the override file: Site here leads to site.ini in the settings directory. Its
    // DISK1 hides the one above, so disc 0 is not found, and the mask has bit 1 from the override
    // and bit 2 from config.ini.
    makeConfig(m_tmp.file("config.ini"), {{"DISK1", dir("cfg")}, {"DISK2", dir("two")}},
               "[Info32]\r\nProgram=Site\r\n");
    // The override's empty DISK2 falls back to config.ini.
    makeConfig(dir("settings") + "/site.ini", {{"DISK1", dir("ovr")}, {"DISK2", ""}});
    TVolumeLocal v = locator();
    EXPECT_EQ(v.Scan(false), 0b110);
}

TEST_F(Locator, MapConnectsALetterAndStopsTheDriveScan) {
    makeDisc(dir("share/KORA"), "3");
    makeDisc(dir("fixed"), "0");
    m_volumes = {{dir("fixed"), "ext4", "/dev/sda1", false}};

    // A MAP alone counts as found: no drive is scanned, nothing is examined.
    makeConfig(m_tmp.file("config.ini"), {{"MAPX", dir("share")}});
    TVolumeLocal v = locator();
    // The fixed drive holds disc 0, so a drive scan would have returned 1 here.
    EXPECT_EQ(v.Scan(false), 0);
    EXPECT_EQ(plat::driveType('X'), plat::DriveType::Remote);

    // A DISK value on the mapped letter.
    makeConfig(m_tmp.file("config.ini"), {{"MAPX", dir("share")}, {"DISK1", "x:\\kora"}});
    // The same locator sees the new DISK1, so config.ini is read again by each scan. The value is
    // in lower case, but the root comes back with the directory's real spelling, KORA.
    EXPECT_EQ(v.Scan(false), 0b1000);
    EXPECT_STREQ(v.Discs().entries[3].root, (slashed("share") + "KORA/").c_str());
}

// Each volume holds the disc whose bit matches its place after C: D is bit 0, E bit 1, F bit 2 and
// G bit 3. "fg" therefore gives 0b1100, and "1E?" leaves only E, 0b0010. The prefixes a- to d- in
// the directory names fix the letters, so renaming one can change the expected masks.
TEST_F(Locator, DriveScanByDriveType) {
    // Letters: C = "/", then D, E, F, G in the order of the mount points.
    m_volumes = {{"/", "ext4", "/dev/sda1", false},
                 {dir("a-fixed"), "ext4", "/dev/sda2", false},
                 {dir("b-cd"), "iso9660", "/dev/sr0", false},
                 {dir("c-ram"), "tmpfs", "tmpfs", false},
                 {dir("d-usb"), "vfat", "/dev/sdb1", true}};
    makeDisc(dir("a-fixed"), "0");
    makeDisc(dir("b-cd"), "1");
    makeDisc(dir("c-ram"), "2");
    makeDisc(dir("d-usb"), "3");
    struct Case {
        std::map<std::string, std::string> cdInfo;
        uint16_t mask;
    } cases[] = {
        {{}, 0b0011},                                    // fixed and CD-ROM only
        {{{"ScanAllDrives", "1"}}, 0b1111},              // removable and RAM too
        {{{"Drives", "fg"}}, 0b1100},                    // a list sets scan-all
        {{{"Drives", "F"}, {"UseDrives", "0"}}, 0b0011}, // ignored: all letters, no scan-all
        {{{"Drives", "1E?"}}, 0b0010},                   // characters outside A-Z skipped
        {{{"DirectPath", "0"}, {"DISK1", dir("nowhere")}}, 0b0011}, // DISK ignored: drives scanned
    };
    for (const Case& c : cases) {
        makeConfig(m_tmp.file("config.ini"), c.cdInfo);
        TVolumeLocal v = locator();
        EXPECT_EQ(v.Scan(false), c.mask) << ::testing::PrintToString(c.cdInfo);
    }
}

// Both drives hold disc 0 at the same release, and the first in letter order keeps it. This is the
// opposite of direct paths, where the later directory takes the disc over.
TEST_F(Locator, ACdDriveDoesNotTakeADiscFoundBefore) {
    m_volumes = {{dir("cd1"), "iso9660", "/dev/sr0", false},
                 {dir("cd2"), "udf", "/dev/sr1", false}};
    makeDisc(dir("cd1"), "0");
    makeDisc(dir("cd2"), "0");
    makeConfig(m_tmp.file("config.ini"), {});
    TVolumeLocal v = locator();
    EXPECT_EQ(v.Scan(false), 0b1);
    EXPECT_STREQ(v.Discs().entries[0].root, slashed("cd1").c_str());
}

namespace {

// Counts the scans of a local locator.
class CountingLocator : public TVolumeLocal {
public:
    using TVolumeLocal::TVolumeLocal;
    // RequireDisc reaches this override through the virtual call, so scans counts the ones it
    // starts itself as well as those a test asks for.
    uint16_t Scan(bool notify) override {
        ++scans;
        return TVolumeLocal::Scan(notify);
    }
    int scans = 0;
};

} // namespace

TEST_F(Locator, RequireDiscChoosesAndPrompts) {
    makeDisc(dir("d1"), "0");
    makeDisc(dir("d3"), "2");
    // DISK2 points to a directory that is never made, so disc 2 is configured but stays out of
    // reach for the whole test.
    makeConfig(m_tmp.file("config.ini"),
               {{"DISK1", dir("d1")}, {"DISK2", dir("d2")}, {"DISK3", dir("d3")}});
    CountingLocator v(true, m_tmp.file("config.ini"), dir("settings"));
    std::vector<fw::MessageBoxRequest> prompts;
    int answer = fw::IDCANCEL;
    fw::setMessageBoxResponder([&](const fw::MessageBoxRequest& r) {
        prompts.push_back(r);
        return answer;
    });

    EXPECT_EQ(v.CurrentRoot(), nullptr);
    EXPECT_TRUE(v.RequireDisc(ALL_DISCS)); // a fresh locator scans once, the lowest disc wins
    EXPECT_EQ(v.scans, 1);
    EXPECT_EQ(v.CurrentDisc(), 1);
    EXPECT_STREQ(v.CurrentRoot(), slashed("d1").c_str());
    EXPECT_TRUE(v.RequireDisc(ALL_DISCS));
    EXPECT_EQ(v.scans, 1); // no rescan on a repeated request

    EXPECT_TRUE(v.RequireDisc(0b100));
    EXPECT_EQ(v.CurrentDisc(), 3);
    EXPECT_TRUE(v.RequireDisc(0b110)); // disc 3 is in the set: it stays
    EXPECT_EQ(v.CurrentDisc(), 3);
    EXPECT_TRUE(v.RequireDisc(0b011)); // discs 1 or 2: disc 1, the one reachable
    EXPECT_EQ(v.CurrentDisc(), 1);
    EXPECT_TRUE(prompts.empty());

    // Goes back to disc 3 first, so that the check after the cancel can tell keeping the current
    // disc from falling back to the lowest, disc 1.
    v.RequireDisc(0b100);
    EXPECT_FALSE(v.RequireDisc(0b010)); // disc 2 alone: asked for, cancelled
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].text,
              "The current CD-ROM does not contain the information. Please insert CD-ROM n\xb0"
              "2.");
    EXPECT_EQ(prompts[0].caption, "Tecora");
    EXPECT_EQ(prompts[0].type, fw::MB_OKCANCEL | fw::MB_ICONERROR);
    EXPECT_EQ(v.CurrentDisc(), 3);
    EXPECT_EQ(v.scans, 2); // scanned again after the cancel too

    EXPECT_FALSE(v.RequireDisc(0));
    EXPECT_EQ(v.CurrentDisc(), 3);
}

TEST_F(Locator, PromptUntilTheDiscIsInserted) {
    makeDisc(dir("d1"), "0");
    makeConfig(m_tmp.file("config.ini"), {{"DISK1", dir("d1")}, {"DISK2", dir("d2")}});
    CountingLocator v(true, m_tmp.file("config.ini"), dir("settings"));
    ASSERT_TRUE(v.RequireDisc(ALL_DISCS));
    int asked = 0;
    fw::setMessageBoxResponder([&](const fw::MessageBoxRequest&) {
        // The first OK comes with the directory still missing, so the rescan finds nothing new and
        // the box shows again. The second creates the disc while the box is open, and the scan
        // after it succeeds. DISK2 was configured from the start, so only the disc itself was
        // lacking.
        if (++asked == 2)
            makeDisc(dir("d2"), "1"); // the disc goes in before the second OK
        return fw::IDOK;
    });
    EXPECT_TRUE(v.RequireDisc(0b010));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(v.CurrentDisc(), 2);
    EXPECT_STREQ(v.CurrentRoot(), slashed("d2").c_str());
}

TEST_F(Locator, AVanishedCurrentDiscGivesWayToTheLowest) {
    makeDisc(dir("d1"), "0");
    makeDisc(dir("d3"), "2");
    makeConfig(m_tmp.file("config.ini"), {{"DISK1", dir("d1")}, {"DISK3", dir("d3")}});
    TVolumeLocal v = locator();
    v.RequireDisc(0b100);
    ASSERT_EQ(v.CurrentDisc(), 3);
    fw::setMessageBoxResponder([&](const fw::MessageBoxRequest&) {
        fs::remove(dir("d3") + "/INFO.QZL"); // disc 3 taken out while the box shows
        return fw::IDCANCEL;
    });
    // The request fails because of the cancel, yet the scan that follows it notices that disc 3 is
    // gone. The current disc then moves to disc 1 rather than keep a root that can no longer be
    // read.
    EXPECT_FALSE(v.RequireDisc(0b010));
    EXPECT_EQ(v.CurrentDisc(), 1);
}

TEST_F(Locator, WithoutPromptsAMissingDiscIsRefused) {
    makeDisc(dir("d1"), "0");
    makeConfig(m_tmp.file("config.ini"), {{"DISK1", dir("d1")}});
    TVolumeLocal v = locator(false);
    int asked = 0;
    // Would answer OK if it were asked, so the count of 0 shows that the refusal came without a
    // box.
    fw::setMessageBoxResponder([&](const fw::MessageBoxRequest&) { return ++asked, fw::IDOK; });
    EXPECT_FALSE(v.RequireDisc(0b1000));
    EXPECT_EQ(asked, 0);
    // The refused request still scanned and made the lowest disc current, although nothing was
    // current before it.
    EXPECT_EQ(v.CurrentDisc(), 1);
}

// A missing disc is refused with false as long as another one is there, but with no disc at all
// RequireDisc throws, even when prompts are off.
TEST_F(Locator, NoDiscAtAllThrows) {
    makeConfig(m_tmp.file("config.ini"), {{"DISK1", dir("empty")}});
    TVolumeLocal v = locator(false);
    try {
        v.RequireDisc(ALL_DISCS);
        FAIL() << "no exception";
    } catch (const TDataException& e) {
        EXPECT_STREQ(e.what(), "The CD-ROM could not be found or may be unreadable");
    }
    EXPECT_EQ(v.CurrentDisc(), 0);
    EXPECT_EQ(TVolumeAbstract::LowestDisc(0), 0);
    // The mask has 16 bits, so its top bit is disc 16, the highest that can be requested. An empty
    // mask gives 0, the same value as no current disc.
    EXPECT_EQ(TVolumeAbstract::LowestDisc(0x8000), 16);
    EXPECT_EQ(TVolumeAbstract::LowestDisc(0b0110), 2);
}
