/*
 * Checks the reader of binary dialog templates, in both the classic and the extended form. One
 * template comes from the program's own resources; the others are put together byte by byte with
 * the Bytes helper, so that a test controls each field, string and padding byte. Header() gives
 * the decoded header, and Items() or NextItem() the controls that follow it. Truncated and random
 * input must end the reading early, without a read past the end.
 */
#include "fw/dlgtemplate.h"
#include "fw/resmodule.h"

#include <gtest/gtest.h>

#include "support/qtapp.h"

#include <string>
#include <vector>

namespace {

// Little-endian template bytes, written the way the published format lays them out.
struct Bytes {
    std::vector<std::uint8_t> b;
    void u8(unsigned v) { b.push_back(static_cast<std::uint8_t>(v)); }
    // Low byte first, so 0xFFFE is stored as FE FF.
    void u16(unsigned v) {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void u32(std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    // UTF-16 units closed by a zero unit; an empty string is the two zero bytes alone.
    void wstr(const std::u16string& s) {
        for (char16_t c : s)
            u16(c);
        u16(0);
    }
    // 0xFFFF where a string would begin says that a number follows in its place.
    void ordinal(unsigned v) {
        u16(0xFFFF);
        u16(v);
    }
    // Fills up with zeros to the next multiple of 4, counted from the start of the template; an
    // aligned size stays as it is. Items begin on such a boundary, so this has to run before each
    // one.
    void align() {
        while (b.size() % 4)
            u8(0);
    }
};

class DlgTemplateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing_support::qtApp(); }
};

TEST_F(DlgTemplateTest, ReadsAWindresTemplate) {
    auto tmpl = fw::TDlgTemplateResource::Load(9900);
    ASSERT_TRUE(tmpl);
    ASSERT_TRUE(tmpl->IsValid());
    const fw::DlgTemplateHeader& h = tmpl->Header();
    EXPECT_FALSE(h.extended);
    EXPECT_TRUE(h.style & 0x40); // DS_SETFONT
    EXPECT_TRUE(h.style & 0x80000000u);
    EXPECT_EQ(h.cx, 340);
    EXPECT_EQ(h.cy, 262);
    EXPECT_EQ(h.title, "Tecora controls");
    EXPECT_TRUE(h.hasFont);
    EXPECT_EQ(h.pointSize, 8);
    EXPECT_EQ(h.faceName, "MS Sans Serif");

    std::vector<fw::DlgItemTemplate> items = tmpl->Items();
    // Shows that no item was lost and guards the indexing below.
    ASSERT_EQ(static_cast<int>(items.size()), h.itemCount);
    // windres upper-cases custom class names; they compare without regard to case.
    EXPECT_EQ(items[0].className, "LAYOUT");
    EXPECT_TRUE(fw::sameClassName(items[0].className, "Layout"));
    EXPECT_EQ(items[0].title, "T0L0R0B0");
    EXPECT_EQ(items[0].y, -20);
    EXPECT_EQ(items[0].cx, 42);
    EXPECT_EQ(items[0].cy, 1);
    // The id of a classic item has 16 bits, so 0xFFFF there has to come back as -1.
    EXPECT_EQ(items[0].id, -1);
    EXPECT_EQ(items[1].className, "Button"); // the predefined ordinal 0x80
    EXPECT_EQ(items[1].title, "Buttons");
    EXPECT_EQ(items[1].id, 9901);
    bool icon = false, edit = false, combo = false, list = false;
    for (const fw::DlgItemTemplate& item : items) {
        // The low five bits of a static control's style are its type. Type 3 is an icon, and its
        // title is a resource number instead of a text.
        if (item.className == "Static" && (item.style & 0x1F) == 0x3) {
            icon = true;
            EXPECT_EQ(item.title, "#1001"); // an ordinal name
        }
        edit |= item.id == 9910 && item.className == "Edit";
        combo |= item.id == 9922 && item.className == "ComboBox" && (item.style & 3) == 3;
        list |= item.id == 2020 && item.className == "TCELLLISTBOX";
    }
    EXPECT_TRUE(icon && edit && combo && list);

    // Restarting reads the same items again.
    tmpl->Restart();
    fw::DlgItemTemplate first;
    ASSERT_TRUE(tmpl->NextItem(first));
    EXPECT_EQ(first.title, "T0L0R0B0");
}

TEST_F(DlgTemplateTest, ReadsAnExtendedTemplate) {
    Bytes t;
    // A 1 followed by 0xFFFF marks the extended form; a classic template has its style in these
    // four bytes.
    t.u16(1);
    t.u16(0xFFFF);
    t.u32(77);                        // help id
    t.u32(0x00000200);                // extended style
    t.u32(0x40000000u | 0x40 | 0x48); // WS_CHILD | DS_SETFONT | DS_FIXEDSYS
    t.u16(3);
    t.u16(1);
    t.u16(2);
    t.u16(300);
    t.u16(0xFFFE); // cy -2: read as a signed number
    t.u16(0);      // no menu
    t.wstr(u"MyClass");
    // The title is converted to one byte per character: the degree sign becomes 0xB0 and the euro
    // sign 0x80.
    t.wstr(u"Temp\u00b0rature \u20ac");
    // The font fields are there only because the style above has the DS_SETFONT bit, 0x40.
    t.u16(9);   // points
    t.u16(700); // weight
    t.u8(1);    // italic
    t.u8(0);    // charset
    t.wstr(u"Tahoma");
    t.align();
    // Item 1: an edit by ordinal, a DWORD id, 3 bytes of creation data.
    t.u32(5);
    t.u32(0);
    t.u32(0x50010080);
    t.u16(4);
    t.u16(5);
    t.u16(60);
    t.u16(12);
    // Too large for 16 bits, so it comes back whole only if the extended id is read as a DWORD.
    t.u32(70000);
    t.ordinal(0x81);
    t.wstr(u"text");
    // The count covers the data bytes alone and not itself. Three bytes leave an odd size, which
    // the padding after them has to make good before item 2.
    t.u16(3);
    t.u8(0xAA);
    t.u8(0xBB);
    t.u8(0xCC);
    t.align();
    // Item 2: a custom class by name, an ordinal title.
    t.u32(0);
    t.u32(0);
    t.u32(0x50000000);
    t.u16(0);
    t.u16(0);
    t.u16(10);
    t.u16(10);
    t.u32(0xFFFFFFFFu);
    t.wstr(u"TListViewer");
    t.ordinal(123);
    t.u16(0);
    t.align();
    // Item 3: an unknown class ordinal.
    t.u32(0);
    t.u32(0);
    t.u32(0);
    t.u16(0);
    t.u16(0);
    t.u16(1);
    t.u16(1);
    t.u32(9);
    // Not one of the predefined classes, so the name becomes the number in decimal: 0x99 is
    // "#153".
    t.ordinal(0x99);
    t.wstr(u"");
    // The template ends here without padding, and that must not count as damage.
    t.u16(0);

    fw::TDlgTemplateResource r(t.b);
    ASSERT_TRUE(r.IsValid());
    const fw::DlgTemplateHeader& h = r.Header();
    EXPECT_TRUE(h.extended);
    EXPECT_EQ(h.helpId, 77u);
    EXPECT_EQ(h.exStyle, 0x200u);
    EXPECT_EQ(h.itemCount, 3);
    EXPECT_EQ(h.cx, 300);
    EXPECT_EQ(h.cy, -2);
    EXPECT_EQ(h.className, "MyClass");
    EXPECT_EQ(h.title, "Temp\xB0rature \x80"); // CP-1252
    EXPECT_EQ(h.pointSize, 9);
    EXPECT_EQ(h.weight, 700);
    EXPECT_TRUE(h.italic);
    EXPECT_EQ(h.faceName, "Tahoma");

    std::vector<fw::DlgItemTemplate> items = r.Items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].helpId, 5u);
    EXPECT_EQ(items[0].id, 70000);
    EXPECT_EQ(items[0].className, "Edit");
    EXPECT_EQ(items[0].title, "text");
    EXPECT_EQ(items[0].creationData, (std::vector<std::uint8_t>{0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(items[1].id, -1);
    EXPECT_EQ(items[1].className, "TListViewer");
    EXPECT_EQ(items[1].title, "#123");
    EXPECT_EQ(items[2].className, "#153");
    EXPECT_FALSE(r.IsDamaged());
}

TEST_F(DlgTemplateTest, DamagedTemplatesNeverReadPastTheirBytes) {
    auto bytes = fw::ResourceModule::application().dialogTemplate(9900);
    ASSERT_TRUE(bytes);
    std::vector<std::uint8_t> whole(bytes->begin(), bytes->end());
    std::size_t total = fw::TDlgTemplateResource(whole).Items().size();
    std::size_t previous = 0;
    // Steps of 3 give odd and even lengths in turn, so some cuts fall in the middle of a 16-bit
    // field.
    for (std::size_t length = 0; length < whole.size(); length += 3) {
        // A copy of just the prefix, so that a read past it would be caught by the sanitizer.
        std::vector<std::uint8_t> cut(whole.begin(),
                                      whole.begin() + static_cast<std::ptrdiff_t>(length));
        fw::TDlgTemplateResource r(cut);
        std::size_t n = r.IsValid() ? r.Items().size() : 0;
        EXPECT_LE(n, total);
        EXPECT_GE(n, previous) << length; // a longer prefix never yields fewer items
        previous = n;
        // The fixed part of a classic header is 18 bytes: style 4, extended style 4, item count 2,
        // and position and size 8.
        if (length < 18) {
            EXPECT_FALSE(r.IsValid()) << length;
        }
    }
    EXPECT_EQ(fw::TDlgTemplateResource(whole).Items().size(), total);

    // Garbage: an item count far beyond the bytes, strings without terminators.
    std::vector<std::uint8_t> junk(64, 0x41);
    // Together with the 0x41 after it the count reads 0x41FF, which is 16895 items in a template
    // of 64 bytes.
    junk[8] = 0xFF; // itemCount low byte
    fw::TDlgTemplateResource r(junk);
    EXPECT_LE(r.Items().size(), 2u);
}

TEST_F(DlgTemplateTest, LongStringsAreCutTo255Characters) {
    Bytes t;
    t.u32(0x40000000u); // classic, no font
    t.u32(0);
    t.u16(1);
    for (int i = 0; i < 4; ++i)
        t.u16(0);
    t.u16(0);
    t.u16(0);
    // Only 255 of the 300 characters are kept, but the reader must still step over the other 45,
    // or the item behind the title would be read from the wrong place.
    t.wstr(std::u16string(300, u'x'));
    t.align();
    t.u32(0);
    t.u32(0);
    for (int i = 0; i < 4; ++i)
        t.u16(0);
    t.u16(7);
    t.ordinal(0x82);
    t.wstr(std::u16string(400, u'y'));
    t.u16(0);
    fw::TDlgTemplateResource r(t.b);
    ASSERT_TRUE(r.IsValid());
    EXPECT_FALSE(r.Header().hasFont);
    EXPECT_EQ(r.Header().title, std::string(255, 'x'));
    auto items = r.Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].className, "Static");
    EXPECT_EQ(items[0].title, std::string(255, 'y'));
}

} // namespace
