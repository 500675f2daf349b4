// The message boundary between the link and the viewer's plug-in: the hidden windows and the
// copy-data message that stand in for the window manager's, the payload bytes, and the rules of
// the name that carries the file and a destination.
#include "docs/pluginmsg.h"
#include "fw/msgwindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace docs;

// A receiving window that keeps what it was sent and answers with a fixed number, by which the
// test can tell which window was reached.
class Recorder : public fw::TMessageWindow {
public:
    Recorder(std::string cls, std::string title, std::intptr_t reply)
        : fw::TMessageWindow(std::move(cls), std::move(title)), m_reply(reply) {}
    std::vector<unsigned char> received;
    const void* receivedAt = nullptr;
    QWidget* sender = nullptr;
    std::uintptr_t command = 0;

protected:
    // The bytes are copied first and wiped afterwards. The wipe shows whether the receiver was
    // working on the sender's memory.
    std::intptr_t CopyData(QWidget* from, const fw::CopyDataRecord& record) override {
        const auto* bytes = static_cast<const unsigned char*>(record.lpData);
        received.assign(bytes, bytes + record.cbData);
        receivedAt = record.lpData;
        // Writing into what was received never reaches the sender's bytes.
        std::memset(const_cast<void*>(record.lpData), 0, record.cbData);
        sender = from;
        command = record.dwData;
        return m_reply;
    }

private:
    std::intptr_t m_reply;
};

TEST(MessageWindow, IsFoundByClassWithoutCaseAndByExactTitleUntilItGoes) {
    // Same class, but a title that differs only in case. It is made first, so a search that
    // ignored case in titles could find it instead.
    auto other = std::make_unique<Recorder>("TECORA_PI32_BY_QZL", "ef", 5);
    auto viewer = std::make_unique<Recorder>("TECORA_PI32_BY_QZL", "EF", 7);
    const fw::WindowHandle found = fw::FindMessageWindow("tecora_pi32_by_qzl", "EF");
    ASSERT_EQ(found, viewer->Handle());
    // The beginning of a class name is not enough for a match; 0 means no window.
    EXPECT_EQ(fw::FindMessageWindow("TECORA_PI32", "EF"), 0u);

    unsigned char bytes[3] = {1, 2, 3};
    // An invented address that is compared but never dereferenced.
    auto* window = reinterpret_cast<QWidget*>(0x1000); // only passed through
    // The receiver's own answer comes back to the sender, here the 7 given to viewer.
    EXPECT_EQ(fw::SendCopyData(found, window, {0x10001, 3, bytes}), 7);
    EXPECT_EQ(viewer->received, (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_NE(viewer->receivedAt, static_cast<const void*>(bytes));
    EXPECT_EQ(bytes[0], 1) << "the receiver worked on the sender's bytes";
    EXPECT_EQ(viewer->sender, window);
    EXPECT_EQ(viewer->command, 0x10001u);

    viewer.reset();
    // Sending to a window that has gone gives 0 and touches nothing, so a sender may keep an old
    // handle.
    EXPECT_EQ(fw::SendCopyData(found, window, {0x10001, 3, bytes}), 0);
    EXPECT_EQ(fw::FindMessageWindow("TECORA_PI32_BY_QZL", "EF"), 0u);
    // A window made later never takes over the old handle.
    Recorder again("TECORA_PI32_BY_QZL", "EF", 9);
    EXPECT_NE(again.Handle(), found);
    EXPECT_EQ(fw::SendCopyData(found, window, {0x10001, 3, bytes}), 0);
}

// The record is four bytes of page with the low byte first, one byte of mode and a name field of
// 260: 4 + 1 + 260 = 265.
TEST(PluginPayload, IsThe265PackedBytesOfPageModeAndName) {
    const TPayload p = PackPayload(0x01020304, 'e', "ABC");
    ASSERT_EQ(p.size(), 265u);
    EXPECT_EQ(std::vector<unsigned char>(p.begin(), p.begin() + 9),
              (std::vector<unsigned char>{0x04, 0x03, 0x02, 0x01, 'e', 'A', 'B', 'C', 0}));
    // The rest of the field must be zero, not whatever was in memory.
    for (std::size_t i = 9; i < p.size(); ++i)
        ASSERT_EQ(p[i], 0) << "byte " << i;

    const TPayload negative = PackPayload(-1, ':', "");
    EXPECT_EQ(std::vector<unsigned char>(negative.begin(), negative.begin() + 6),
              (std::vector<unsigned char>{0xFF, 0xFF, 0xFF, 0xFF, ':', 0}));

    // The longest name has 259 characters and takes bytes 5 to 263, which leaves byte 264, the
    // last one, for the terminator.
    const std::string longest(MAX_NAME, 'n');
    const TPayload full = PackPayload(3, 0, longest);
    EXPECT_EQ(full[5 + MAX_NAME], 0) << "the terminator stays inside the field";
    const auto parsed = ParsePayload(full.data(), full.size());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->page, 3);
    EXPECT_EQ(parsed->mode, 0);
    EXPECT_EQ(parsed->name, longest);
}

// The size must match exactly and the name must end inside its field; otherwise there is no result
// at all.
TEST(PluginPayload, OnlyAWholeRecordWithATerminatedNameIsACommand) {
    TPayload good = PackPayload(-7, 'a', ":1:2:PAGES2\\X.PDF");
    const auto parsed = ParsePayload(good.data(), good.size());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->page, -7);
    EXPECT_EQ(parsed->mode, 'a');
    EXPECT_EQ(parsed->name, ":1:2:PAGES2\\X.PDF");

    EXPECT_FALSE(ParsePayload(nullptr, PAYLOAD_SIZE));
    EXPECT_FALSE(ParsePayload(good.data(), PAYLOAD_SIZE - 1));
    std::vector<unsigned char> longer(good.begin(), good.end());
    // One byte too many is refused even though it is zero and the record before it is complete.
    longer.push_back(0);
    EXPECT_FALSE(ParsePayload(longer.data(), longer.size()));
    TPayload unterminated = good;
    // The whole name field is filled, so the size is right but no terminator is left.
    std::memset(unterminated.data() + 5, 'x', NAME_FIELD);
    EXPECT_FALSE(ParsePayload(unterminated.data(), unterminated.size()));
}

// A destination may be shortened, but a file may not, since a cut path would name another file.
TEST(CommandName, CutsTheDestinationToTheFieldAndRefusesAFileThatDoesNotFit) {
    const std::string dest300(300, 'd');
    struct Case {
        // A dash stands for a null file pointer, which is how a destination within the open
        // document is sent.
        std::string file; // "-" for none
        const char* destination;
        std::optional<std::string> expected;
    } cases[] = {
        {"/d/A.PDF", nullptr, "/d/A.PDF"},
        {"/d/A.PDF", "", "/d/A.PDF"},
        {"/d/A.PDF", "named", "/d/A.PDF:named"},
        {"-", "12,30,40,50,842,595", ":12,30,40,50,842,595"},
        {"-", nullptr, ""},
        {std::string(259, 'f'), nullptr, std::string(259, 'f')},
        {std::string(260, 'f'), nullptr, std::nullopt},
        {std::string(300, 'f'), "x", std::nullopt},
        {std::string(200, 'f'), dest300.c_str(),
         std::string(200, 'f') + ":" + std::string(58, 'd')},
        {"-", dest300.c_str(), ":" + std::string(258, 'd')},
        {std::string(257, 'f'), "abc", std::string(257, 'f') + ":a"},
        {std::string(258, 'f'), "abc", std::string(258, 'f')},
    };
    // The limit of 259 covers file, colon and destination: 200 + 1 leaves 58 characters of the
    // 300. A file of 257 leaves room for the colon and one letter. With 258 only the colon would
    // fit, so it is dropped as well.
    for (const Case& c : cases) {
        const auto name = CommandName(c.file == "-" ? nullptr : c.file.c_str(), c.destination);
        // An empty name and no name are different results: neither file nor destination gives the
        // first, a file that is too long the second.
        EXPECT_EQ(name, c.expected) << c.file.size() << " characters and destination "
                                    << (c.destination ? c.destination : "(none)");
        if (name) {
            EXPECT_LE(name->size(), MAX_NAME);
        }
    }
}

TEST(CommandName, SplitsADestinationOffOnlyWhereOneFollowsTheFile) {
    // Static, so that the lambda can use it without a capture. Only a lambda without captures
    // converts to the plain function pointer that the plus sign below asks for.
    static const std::string existing = "/media/cd:1/PAGES1/A.PDF";
    auto exists = [](const std::string& path) { return path == existing; };
    struct Case {
        std::string name, file, destination;
    } cases[] = {
        {":1:2:PAGES2\\S100024.A1", ":1:2:PAGES2\\S100024.A1", ""},
        {":1:2:PAGES2\\S100024.A1:120,80,160,92,842,595", ":1:2:PAGES2\\S100024.A1",
         "120,80,160,92,842,595"},
        {":1:12:SBE12\\B100.PDF:Chapter 3", ":1:12:SBE12\\B100.PDF", "Chapter 3"},
        {"/discs/1/PAGES1/A.PDF", "/discs/1/PAGES1/A.PDF", ""},
        {"/discs/1/PAGES1/A.PDF:toc", "/discs/1/PAGES1/A.PDF", "toc"},
        {existing, existing, ""},
        {existing + ":toc", existing, "toc"},
    };
    // In a remote name the colons of the prefix belong to the file, and only a further one starts
    // the destination. A local name that exists is kept whole, colons included; otherwise the part
    // after its last colon is split off, so /media/cd:1 survives in both cases.
    for (const Case& c : cases) {
        const TTarget t = SplitOpenName(c.name, +exists);
        EXPECT_EQ(t.file, c.file) << c.name;
        EXPECT_EQ(t.destination, c.destination) << c.name;
    }
    // The leading colon is required and removed; a name without one holds no destination and gives
    // an empty string.
    EXPECT_EQ(SplitGotoName(":12,30,40,50,842,595"), "12,30,40,50,842,595");
    EXPECT_EQ(SplitGotoName(""), "");
    EXPECT_EQ(SplitGotoName("no colon first"), "");
}

// Besides the range of the disc, the name needs the leading :1:, a disc number that is not empty
// and something after the last colon.
TEST(CommandName, RemoteNamesNameADiscFrom1To16) {
    struct Case {
        const char* name;
        bool remote;
        int disc;
        const char* relative;
    } cases[] = {
        {":1:3:PAGES3\\ABCDEFG.PDF", true, 3, "PAGES3\\ABCDEFG.PDF"},
        {":1:16:WAVEPICT\\W.PDF", true, 16, "WAVEPICT\\W.PDF"},
        {":1:0:PAGES\\A.PDF", false, 0, ""},
        {":1:17:PAGES\\A.PDF", false, 0, ""},
        {":1::PAGES\\A.PDF", false, 0, ""},
        {":1:3:", false, 0, ""},
        {":2:3:PAGES3\\A.PDF", false, 0, ""},
        {"/discs/1/PAGES1/A.PDF", false, 0, ""},
    };
    for (const Case& c : cases) {
        int disc = 0;
        std::string relative;
        EXPECT_EQ(ParseRemoteName(c.name, disc, relative), c.remote) << c.name;
        // The disc and the path are looked at only after a success; what a refused name leaves in
        // them is not laid down here.
        if (c.remote) {
            EXPECT_EQ(disc, c.disc) << c.name;
            EXPECT_EQ(relative, c.relative) << c.name;
        }
    }
}

} // namespace
