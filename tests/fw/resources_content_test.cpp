// What the program's compiled resources hold: the texts other code loads by number, the
// popup menus with their commands, the accelerator table, and every bitmap at its size.
#include "fw/resmodule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QMenu>

#include "support/qtapp.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// Creates the Qt application before handing out the module, so the tests below need no fixture as
// long as they reach the resources through this function.
const fw::ResourceModule& res() {
    testing_support::qtApp();
    return fw::ResourceModule::application();
}

// Compared byte for byte, so the newline that opens texts such as "\nGo back" is part of what is
// expected.
struct StringCase {
    unsigned id;
    // One byte per character: the degree sign in 5215 is \xB0 alone, not the two bytes of UTF-8.
    const char* text; // CP-1252
};

// Exact texts: message boxes, captions, file names and tool tips compare or show them as they are.
const StringCase kStrings[] = {
    {427, "System settings"},
    {428, "Remote connection"},
    {430, "Remote data"},
    {431, "Miscellaneous"},
    {432, "Destination company"},
    {433, "Your company"},
    {434, "User"},
    {438, "Too Long 'Tips & Notes' Path"},
    {439, "Invalid 'Tips & Notes' Path"},
    {440, "Please fill in the user name and the account number"},
    {443, "Remedy:"},
    {444, "Diagnosis:"},
    {445, "Symptom:"},
    {447, "Read Local Tip"},
    {448, "Delete note"},
    {449, "Delete tip"},
    {450, "Are you sure ?"},
    {463, "Limited to 100 notes"},
    {475, "KORATIP.DAT"},
    {476, "Can't save without a reference"},
    {2024, "Launch a wildcard search"},
    {2071, "Edit current line..."},
    {2072, "Erase current line"},
    {2073, "Erase the shopping list..."},
    {2170, "RIDAZ Ordering System..."},
    {5002, "\nSearch notes"},
    {5003, "\nAnnotates the current element"},
    {5202, "KORANOTE.DAT"},
    {5203, "SHOPPING.TXT"},
    {5204, "*** The file is in use by someone else - please try later ***"},
    {5206, "Do you really want to erase this item?"},
    {5212, "0"},
    {5215, "The current CD-ROM does not contain the information. Please insert CD-ROM n\xB0%d."},
    {5216, "Do you really want to erase all the items?"},
    {5218, "The CD-ROM could not be found or may be unreadable"},
    {5221, "Part is not available"},
    {5222, "Options:"},
    {5223, "Press CONTINUE when ready..."},
    {5224, "=> Finished."},
    {5227, "There is no support for this action on your PC"},
    {5228, "No components found"},
    {5229, "Document not handled by Acrobat"},
    {5230, "Acrobat is not running"},
    {5231, "Page not found"},
    {5232, "Could not launch Acrobat Reader."},
    {5233, "Could not launch Acrobat Reader. Do you want to install it now?"},
    {5234, "Click Ok here when setup of Acrobat Reader is terminated."},
    {5235, "Terminate application"},
    {6001, "\nGo back"},
    {6002, "\nProduct information"},
    {6003, "\nService information"},
    {6004, "\nParts information"},
    {6006, "\nVarious Info"},
    {6007, "\nLocal/remote"},
    {24310, "\nQuits the Kora application"},
    {24337, "\nPrint the document"},
    {32761, "Out of memory"},
};

} // namespace

TEST(ResourceContent, StringTableHoldsEveryNumberedText) {
    for (const StringCase& c : kStrings) {
        SCOPED_TRACE(c.id);
        // Asked separately because loadString() returns an empty text for a missing number and
        // raises no error.
        EXPECT_TRUE(res().hasString(c.id));
        EXPECT_EQ(res().loadString(c.id), c.text);
    }
    // The language index is the integer value of 5212.
    EXPECT_EQ(std::stoi(res().loadString(5212)), 0);
}

namespace {

// A menu item as the table below writes it; "-" stands for a separator.
struct ItemCase {
    const char* text;
    // Not compared for a separator.
    unsigned id;
};
const ItemCase kSep{"-", 0};

// The items are a flat list: the test expects that none of them opens a popup of its own.
struct MenuCase {
    unsigned id;
    std::vector<ItemCase> items;
};

// Closes each popup in the table below. Its command needs no handler to stay enabled, and choosing
// it does nothing.
const ItemCase kCancel{"Cancel", 65535};
// The text after the tab is the shortcut shown in the menu; it belongs to the item's text and is
// compared with it.
const ItemCase kNewProduct{"Select new product...\tF12", 4001};

// Built on the first call and kept for the rest of the run, so the returned reference stays valid.
const std::vector<MenuCase>& menuCases() {
    static const std::vector<MenuCase> cases = {
        {101,
         {{"Parts by criteria...\tF3", 4006},
          {"Parts by exploded views...\tF4", 4005},
          kSep,
          {"Parts &Master...\tF5", 4004},
          {"Semiconductor &Guide...", 4003},
          kSep,
          {"Parts Details/&Ordering...", 3010},
          {"&Semiconductor Details...", 3012},
          {"&View Bulletin/Tip...", 3013},
          {"&Read Bulletin/Tip (text)...", 3018},
          kSep,
          {"&Edit Shopping List...", 4007},
          kSep,
          kNewProduct,
          kSep,
          kCancel}},
        {102, {{"Zoom &out", 3005}, {"&Reset", 3004}, {"&Print...", 3009}, kCancel}},
        {103,
         {{"Specifications...\tF2", 4014},
          {"Document List...", 4015},
          {"Accessories...", 4016},
          {"Systems...", 4017},
          {"Photograph...", 4018},
          {"Operating Instructions...", 4019},
          {"Connections...", 4020},
          kSep,
          kNewProduct,
          kSep,
          kCancel}},
        {104,
         {{"Search Service &Data...\tF6", 4002},
          {"Service Manual...\tF7", 4010},
          {"Search component...\tF8", 4021},
          {"&Miscellaneous Documents...", 4011},
          kSep,
          {"Troubleshooting...", 4012},
          {"Waveforms...", 4013},
          kSep,
          kNewProduct,
          kSep,
          kCancel}},
        {105, {{"View...", 3011}, {"Parts &info/Shopping list...", 3010}, kCancel}},
        {106, {{"Use as model...", 3017}, {"View models...", 3016}, kCancel}},
        {107,
         {{"&Edit line...", 3020},
          {"Erase &Line...", 3021},
          {"Erase &All...", 3022},
          {"&Print list...", 24337},
          kCancel}},
        {108,
         {{"Product Info...\tF2", 4008},
          {"Service Manual...\tF7", 4010},
          {"Search component...\tF8", 4021},
          {"Parts by criteria...\tF3", 4006},
          {"Parts by exploded views...\tF4", 4005},
          {"Service data...\tF6", 4009},
          {"Troubleshooting...", 4012},
          {"Waveforms...", 4013},
          kNewProduct,
          kCancel}},
        {109,
         {{"Parts Details/&Ordering...", 3010},
          {"&Edit Shopping List...", 4007},
          {"&Semiconductor Details...", 3012},
          {"&View Bulletin/Tip...", 3013},
          {"&Read Bulletin/Tip (text)...", 3018},
          {"View associated &models...", 3014},
          {"Parts &Master...", 4004},
          {"Semiconductor &Guide...", 4003},
          kCancel}},
        {110,
         {{"Help...\tF1", 2001},
          {"Miscellaneous Info...", 2010},
          {"Find in Documents...\tCtrl+Shift+F", 4030},
          {"System Setup...", 5001},
          kSep,
          kCancel}},
        {111,
         {{"Use local data (disks)", 6008}, {"Use remote data (network)", 6009}, kSep, kCancel}},
    };
    return cases;
}

} // namespace

TEST(ResourceContent, EveryMenuHasOnePopupWithItsItemsInOrder) {
    for (const MenuCase& c : menuCases()) {
        SCOPED_TRACE(c.id);
        auto menu = res().menu(c.id);
        ASSERT_TRUE(menu);
        // The resource is a menu bar with a single entry, and the popup's items lie one level
        // below it.
        ASSERT_EQ(menu->size(), 1u);
        const fw::MenuItem& popup = menu->front();
        ASSERT_TRUE(popup.isPopup());
        // The loop indexes both lists with i, so they must have the same length. A failure here
        // leaves the whole test, and the menus after this one go unchecked.
        ASSERT_EQ(popup.items.size(), c.items.size());
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            SCOPED_TRACE(i);
            const fw::MenuItem& item = popup.items[i];
            const ItemCase& want = c.items[i];
            // Wrapped in a std::string to compare the characters; == on two const char pointers
            // would compare addresses.
            if (std::string(want.text) == "-") {
                EXPECT_TRUE(item.separator);
                continue;
            }
            EXPECT_FALSE(item.separator);
            EXPECT_FALSE(item.isPopup());
            // The ampersand of the mnemonic is kept too, as in "Parts &Master...\tF5".
            EXPECT_EQ(item.text, want.text);
            EXPECT_EQ(item.id, want.id);
        }
    }
}

TEST(ResourceContent, BuiltPopupCarriesCommandsAndShortcutText) {
    // The Qt popup keeps separators and the key text after the tab, and every action its command.
    auto menu = res().menu(104);
    ASSERT_TRUE(menu);
    // Built without a parent, so the test owns the popup and has to delete it.
    std::unique_ptr<QMenu> popup(fw::buildPopupMenu(*menu, nullptr));
    ASSERT_NE(popup, nullptr);
    std::vector<int> commands;
    int separators = 0;
    for (QAction* action : popup->actions()) {
        if (action->isSeparator())
            ++separators;
        else
            commands.push_back(action->data().toInt());
    }
    // Menu 104 has eleven entries, which split into these eight commands and three separators. The
    // order is that of the resource.
    EXPECT_EQ(commands, (std::vector<int>{4002, 4010, 4021, 4011, 4012, 4013, 4001, 65535}));
    EXPECT_EQ(separators, 3);
    // Compares only the end, since the shortcut text is what matters here and not the words in
    // front of it.
    EXPECT_TRUE(popup->actions().front()->text().endsWith("\tF6"));
}

TEST(ResourceContent, AcceleratorTableOfTheFrame) {
    const std::pair<QKeySequence, unsigned> keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Insert), 24323},
        {QKeySequence(Qt::SHIFT | Qt::Key_Insert), 24324},
        {QKeySequence(Qt::Key_F2), 4008},
        {QKeySequence(Qt::Key_F3), 4006},
        {QKeySequence(Qt::Key_F4), 4005},
        {QKeySequence(Qt::Key_F5), 4004},
        {QKeySequence(Qt::Key_F6), 4002},
        {QKeySequence(Qt::Key_F7), 4010},
        {QKeySequence(Qt::Key_F8), 4021},
        {QKeySequence(Qt::Key_F12), 4001},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), 4030},
    };
    std::vector<fw::Accelerator> table = res().accelerators(100);
    // The table is compared entry by entry, so its order counts; the length is checked first to
    // keep the index inside keys.
    ASSERT_EQ(table.size(), std::size(keys));
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        // The flag says that the entry holds a virtual key code and not a character, which
        // function keys and Insert need.
        EXPECT_TRUE(table[i].flags & fw::FVIRTKEY);
        EXPECT_EQ(fw::keySequence(table[i]), keys[i].first);
        EXPECT_EQ(table[i].command, keys[i].second);
    }
    // F1 is the application's own key, never an accelerator.
    for (const fw::Accelerator& a : table)
        EXPECT_NE(fw::keySequence(a), QKeySequence(Qt::Key_F1));
}

namespace {

// Judges only pixels that can be seen, so an image that is transparent all over passes as grey.
bool isGrey(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            // Neighbouring channels may differ by 2, which leaves room for rounding: (100, 102,
            // 104) passes and (100, 103, 103) does not.
            if (qAlpha(c) > 0 && (qAbs(qRed(c) - qGreen(c)) > 2 || qAbs(qGreen(c) - qBlue(c)) > 2))
                return false;
        }
    return true;
}

// A single pixel is enough, if it is more than half opaque and its saturation is above 100 of 255.
// (200, 100, 100) has about 127 and counts; (200, 150, 150) has about 63 and does not, though
// isGrey() rejects it too. The two functions are therefore not opposites.
bool hasColour(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128 && QColor(image.pixel(x, y)).hsvSaturation() > 100)
                return true;
    return false;
}

// One colour all over: nothing drawn.
bool isBlank(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0))
                return false;
    // An image without pixels also ends up here, so a null image counts as blank.
    return true;
}

// The same outline: a pixel is see-through in one image exactly when it is in the other.
bool sameShape(const QImage& a, const QImage& b) {
    // The loop reads b at the coordinates of a, which is valid only when the sizes agree.
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((qAlpha(a.pixel(x, y)) == 0) != (qAlpha(b.pixel(x, y)) == 0))
                return false;
    // Only zero against non-zero alpha was compared, so a disabled image may be fainter than the
    // enabled one and still have its shape.
    return true;
}

// The whole bitmap measures the cell size times the number of cells: 437 has 16 cells of 32 by 32
// side by side, which makes 512 by 32.
struct StripCase {
    unsigned id;
    int cellWidth, cellHeight;
    int across, down; // cells side by side and stacked
    // Whether the decoded image must have an alpha channel; the test requires it to be absent
    // where this is false.
    bool transparent;
};

const StripCase kBitmaps[] = {
    // Control-bar buttons, enabled and disabled.
    {24310, 32, 32, 1, 1, true},
    {6010, 32, 32, 1, 1, true},
    {6001, 32, 32, 1, 1, true},
    {6011, 32, 32, 1, 1, true},
    {6002, 32, 32, 1, 1, true},
    {6012, 32, 32, 1, 1, true},
    {6004, 32, 32, 1, 1, true},
    {6014, 32, 32, 1, 1, true},
    {6003, 32, 32, 1, 1, true},
    {6013, 32, 32, 1, 1, true},
    {6005, 32, 32, 1, 1, true},
    {6015, 32, 32, 1, 1, true},
    {6006, 32, 32, 1, 1, true},
    {6016, 32, 32, 1, 1, true},
    {5003, 32, 32, 1, 1, true},
    {5013, 32, 32, 1, 1, true},
    {5002, 32, 32, 1, 1, true},
    {5012, 32, 32, 1, 1, true},
    {6007, 32, 32, 1, 1, true},
    {6017, 32, 32, 1, 1, true},
    // Title band: as high as the band; the indicators are strips of 16 and 2 images.
    {2505, 120, 32, 1, 1, false},
    {437, 32, 32, 16, 1, true},
    {436, 32, 32, 2, 1, true},
    {2504, 420, 260, 1, 1, false},
    // Outline glyphs: two cells side by side.
    {50, 16, 16, 2, 1, true},
    {51, 16, 16, 2, 1, true},
    {52, 16, 16, 2, 1, true},
    {53, 16, 16, 2, 1, true},
    {54, 16, 16, 2, 1, true},
    // Bitmap buttons: enabled image above the disabled one.
    {2024, 24, 24, 1, 2, true},
    {2071, 24, 24, 1, 2, true},
    {2072, 24, 24, 1, 2, true},
    {2073, 24, 24, 1, 2, true},
    {2170, 24, 24, 1, 2, true},
    // List cells AND it into their window colour: opaque black on white.
    {2510, 16, 16, 1, 1, false},
};

// Cuts row by row from the top left, so a bitmap button gives its enabled image at index 0 and the
// disabled one at index 1. QImage::copy() does not fail on a rectangle outside the image, so a
// wrong size has to be caught separately.
std::vector<QImage> cells(const QImage& image, const StripCase& c) {
    std::vector<QImage> out;
    for (int j = 0; j < c.down; ++j)
        for (int i = 0; i < c.across; ++i)
            out.push_back(image.copy(i * c.cellWidth, j * c.cellHeight, c.cellWidth, c.cellHeight));
    return out;
}

} // namespace

TEST(ResourceContent, EveryBitmapDecodesAtItsSizeWithDistinctCells) {
    for (const StripCase& c : kBitmaps) {
        SCOPED_TRACE(c.id);
        const QImage image = res().bitmap(c.id);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(c.cellWidth * c.across, c.cellHeight * c.down));
        EXPECT_EQ(image.hasAlphaChannel(), c.transparent);
        const std::vector<QImage> parts = cells(image, c);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_FALSE(isBlank(parts[i])) << "cell " << i;
            // Starts at i + 1 so that a pair is compared once: the 16 cells of 437 make 120
            // comparisons. Two equal cells would show two states that nobody could tell apart.
            for (std::size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_NE(parts[i], parts[j]) << "cells " << i << " and " << j;
        }
    }
}

TEST(ResourceContent, DisabledImagesAreGreyFormsOfTheEnabledOnes) {
    // Control-bar buttons: the disabled image has its own number.
    const std::pair<unsigned, unsigned> pairs[] = {
        {24310, 6010}, {6001, 6011}, {6002, 6012}, {6004, 6014}, {6003, 6013},
        {6005, 6015},  {6006, 6016}, {5003, 5013}, {5002, 5012}, {6007, 6017}};
    // The pairs are written out because the numbers follow no single rule: 6001 goes with 6011,
    // ten higher, but 24310 goes with 6010.
    for (const auto& [on, off] : pairs) {
        SCOPED_TRACE(on);
        const QImage enabled = res().bitmap(on), disabled = res().bitmap(off);
        // Without this check a pair of two grey images would pass the other two.
        EXPECT_TRUE(hasColour(enabled));
        EXPECT_TRUE(isGrey(disabled));
        EXPECT_TRUE(sameShape(enabled, disabled));
    }
    // Bitmap buttons: the lower image.
    for (unsigned id : {2024u, 2071u, 2072u, 2073u, 2170u}) {
        SCOPED_TRACE(id);
        const QImage both = res().bitmap(id);
        // An image of 48 rows gives 24, so rows 0 to 23 are the enabled image and rows 24 to 47
        // the disabled one.
        const int h = both.height() / 2;
        const QImage enabled = both.copy(0, 0, both.width(), h);
        const QImage disabled = both.copy(0, h, both.width(), h);
        EXPECT_TRUE(hasColour(enabled));
        EXPECT_TRUE(isGrey(disabled));
        EXPECT_TRUE(sameShape(enabled, disabled));
    }
}

TEST(ResourceContent, CheckMarkLeavesTheCellColourAroundTheMark) {
    const QImage check = res().bitmap(2510);
    // Reading a pixel of a null image is invalid, so the test stops here if the bitmap is missing.
    ASSERT_FALSE(check.isNull());
    // ANDed into the window colour: white keeps the cell, black draws the mark.
    for (QPoint corner : {QPoint(0, 0), QPoint(15, 0), QPoint(0, 15), QPoint(15, 15)})
        EXPECT_EQ(check.pixel(corner), qRgb(255, 255, 255));
    // A tint in the bitmap would mask out some channels of the window colour and stain the cell.
    EXPECT_TRUE(isGrey(check));
    // A sample point on the mark itself. Grey value 0 means all three channels are 0, and ANDing
    // with that gives black on any window colour.
    EXPECT_EQ(qGray(check.pixel(6, 10)), 0);
}

TEST(ResourceContent, IconsHoldTheirSizes) {
    const std::pair<unsigned, std::vector<int>> icons[] = {
        {1001, {32, 48}}, {1004, {16}}, {2123, {16, 32}}};
    for (const auto& [id, sizes] : icons) {
        SCOPED_TRACE(id);
        const QIcon icon = res().icon(id);
        // A failure leaves the whole test, so the icons listed after this one are not looked at.
        ASSERT_FALSE(icon.isNull());
        for (int size : sizes) {
            // Asks for the listed sizes only; an icon may hold others besides.
            EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
            // A size can be listed although its picture shows nothing, so the pixels are looked at
            // as well.
            EXPECT_FALSE(isBlank(icon.pixmap(size).toImage())) << size;
        }
    }
}
