/*
 * Checks the reader of compiled resources against the program's own .res file. The module embedded
 * in the program is compared with the file on disk, and then strings, menus, accelerators and
 * images are looked up by number. The last test feeds shortened and altered copies of the file to
 * the same look-ups, which must neither crash nor leave the bytes they were given.
 */
#include "fw/resmodule.h"

#include <gtest/gtest.h>

#include "support/qtapp.h"

#include <fstream>
#include <iterator>
#include <random>

namespace {

// The build supplies the path as TECORA_RES_FILE. A file that can't be opened gives an empty
// vector, so callers check the size before they go on.
std::vector<std::uint8_t> compiledRes() {
    std::ifstream in(TECORA_RES_FILE, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class ResourceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing_support::qtApp(); }
};

} // namespace

TEST_F(ResourceTest, EmbeddedModuleIsTheCompiledFile) {
    std::vector<std::uint8_t> bytes = compiledRes();
    ASSERT_FALSE(bytes.empty());
    fw::ResourceModule file(bytes);
    const fw::ResourceModule& app = fw::ResourceModule::application();
    EXPECT_TRUE(file.intact());
    EXPECT_TRUE(app.intact());
    EXPECT_EQ(app.size(), file.size());
    EXPECT_GT(app.size(), 3u);
}

TEST_F(ResourceTest, Strings) {
    const fw::ResourceModule& res = fw::ResourceModule::application();
    EXPECT_EQ(res.loadString(5212), "0");
    EXPECT_EQ(res.loadString(5218), "The CD-ROM could not be found or may be unreadable");
    EXPECT_EQ(res.loadString(5215),
              "The current CD-ROM does not contain the information. Please insert CD-ROM n\xB0%d.");
    EXPECT_EQ(res.loadString(32761), "Out of memory");
    EXPECT_TRUE(res.hasString(5204));
    // String tables are stored in blocks of 16: 5200 to 5215 share one, so 5213 is found there as
    // an empty entry, and that counts as no string.
    EXPECT_EQ(res.loadString(5213), ""); // same block, no string
    EXPECT_FALSE(res.hasString(5213));
    EXPECT_EQ(res.loadString(1), "");
    EXPECT_EQ(res.loadString(70000), "");
}

TEST_F(ResourceTest, MenusKeepItemsSeparatorsAndCommands) {
    auto menu = fw::ResourceModule::application().menu(111);
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->size(), 1u);
    const fw::MenuItem& popup = menu->front();
    ASSERT_TRUE(popup.isPopup());
    ASSERT_EQ(popup.items.size(), 4u);
    EXPECT_EQ(popup.items[0].text, "Use local data (disks)");
    EXPECT_EQ(popup.items[0].id, 6008);
    EXPECT_EQ(popup.items[1].id, 6009);
    EXPECT_TRUE(popup.items[2].separator);
    EXPECT_EQ(popup.items[3].text, "Cancel");
    // The id of a menu item stays the unsigned 65535, whereas a dialog item reads 0xFFFF as -1.
    EXPECT_EQ(popup.items[3].id, 65535);
    EXPECT_FALSE(fw::ResourceModule::application().menu(99));
}

TEST_F(ResourceTest, AcceleratorTable) {
    auto table = fw::ResourceModule::application().accelerators(100);
    ASSERT_EQ(table.size(), 11u);
    EXPECT_EQ(table[0].command, 24323);
    EXPECT_EQ(fw::keySequence(table[0]), QKeySequence(Qt::CTRL | Qt::Key_Insert));
    EXPECT_EQ(fw::keySequence(table[1]), QKeySequence(Qt::SHIFT | Qt::Key_Insert));
    EXPECT_EQ(table[2].command, 4008);
    EXPECT_EQ(fw::keySequence(table[2]), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(table[9].command, 4001);
    EXPECT_EQ(fw::keySequence(table[9]), QKeySequence(Qt::Key_F12));
}

TEST_F(ResourceTest, BitmapsAndIcons) {
    const fw::ResourceModule& res = fw::ResourceModule::application();
    QImage check = res.bitmap(2510);
    ASSERT_FALSE(check.isNull());
    EXPECT_EQ(check.size(), QSize(16, 16));
    EXPECT_TRUE(res.bitmap(9999).isNull());
    QIcon icon = res.icon(1001);
    ASSERT_FALSE(icon.isNull());
    EXPECT_FALSE(icon.availableSizes().isEmpty());
}

TEST_F(ResourceTest, DamagedImagesNeverCrash) {
    std::vector<std::uint8_t> good = compiledRes();
    ASSERT_GT(good.size(), 200u);

    fw::ResourceModule empty(std::span<const std::uint8_t>{});
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.loadString(5212), "");

    // Cut anywhere: what precedes the cut stays readable, nothing crashes.
    for (std::size_t cut : {std::size_t(1), std::size_t(31), std::size_t(33), good.size() / 2, good.size() - 1}) {
        // A copy of exactly this length, so the vector holds nothing behind the cut that a look-up
        // could read by mistake.
        std::vector<std::uint8_t> part(good.begin(), good.begin() + static_cast<long>(cut));
        fw::ResourceModule res(part);
        (void)res.loadString(5218);
        (void)res.menu(111);
        (void)res.accelerators(100);
        (void)res.bitmap(2510);
        (void)res.icon(1001);
    }
    // A header whose size runs past the end is damage.
    std::vector<std::uint8_t> bad = good;
    // A .res file opens with an empty entry of 32 bytes, so the first real header starts at 32.
    // Its bytes 4 and 5 are the low half of the header size, which becomes at least 65535.
    bad[32 + 4] = 0xFF;
    bad[32 + 5] = 0xFF;
    EXPECT_FALSE(fw::ResourceModule(bad).intact());

    // Random flips inside the data: look-ups stay inside the image.
    std::mt19937 rng(12345);
    for (int round = 0; round < 200; ++round) {
        // Starts again from the good bytes, so damage does not add up and at most eight bytes
        // differ in a round. The fixed seed makes a failing round repeatable.
        std::vector<std::uint8_t> noisy = good;
        for (int k = 0; k < 8; ++k)
            noisy[rng() % noisy.size()] = static_cast<std::uint8_t>(rng());
        // The results are dropped because the changed bytes may have hit the very text or image
        // that is asked for.
        fw::ResourceModule res(noisy);
        (void)res.loadString(5215);
        (void)res.loadString(32761);
        (void)res.menu(111);
        (void)res.accelerators(100);
        (void)res.bitmap(2510);
        (void)res.icon(1004);
    }
}
