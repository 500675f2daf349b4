// The outlines of the manuals: the shown-state bits, the level bytes and section names, the
// outline of a manual read from the table of contents (filter, bounds, pages) with its tree
// operations, and the outline pane (the choice of a page, double clicks, the quiet selection
// of the page shown, the tool tips).
#include "manual_fixture.h"

#include "docs/tocfile.h"
#include "docs/tocpane.h"
#include "ui/listviewer.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTextDocument>

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using docs::TResultSet;
using docs::TTOCFile;

// The shown entries as their numbers, for comparing states.
std::string shown(TTOCFile& toc) {
    std::string out;
    for (int i = 0; i < toc.Length(); ++i)
        if (toc.IsShown(i))
            out += (out.empty() ? "" : " ") + std::to_string(i);
    return out;
}

std::string text(TTOCFile& toc, int i, int size = 512) {
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1, '#');
    toc.Text(i, buffer.data(), size);
    EXPECT_EQ(buffer[static_cast<std::size_t>(size)], '#') << "wrote past the buffer";
    return buffer.data();
}

TEST(ResultSet, KeepsEachEntryInItsBitAndCountsThem) {
    TResultSet set(20);
    EXPECT_EQ(set.Bytes(), (std::vector<std::uint8_t>{0, 0, 0}));
    for (int i : {0, 9, 19, 20, -1}) // the last two are outside and change nothing
        set.Set(i);
    EXPECT_EQ(set.Bytes(), (std::vector<std::uint8_t>{0x80, 0x40, 0x10}));
    EXPECT_EQ(set.Count(), 3);
    EXPECT_TRUE(set.Test(9));
    EXPECT_FALSE(set.Test(8) || set.Test(20) || set.Test(-1));

    struct Case {
        int from;
        int next, prev;
    };
    for (Case c :
         {Case{-1, 0, -1}, Case{0, 9, 0}, Case{9, 19, 0}, Case{19, 19, 9}, Case{20, 20, 19}})
        EXPECT_EQ(std::make_pair(set.Next(c.from), set.Prev(c.from)),
                  std::make_pair(c.next, c.prev))
            << c.from;

    // A whole zero byte is stepped over in both directions.
    set.Clear(9);
    EXPECT_EQ(set.Bytes()[1], 0);
    EXPECT_EQ(set.Next(0), 19);
    EXPECT_EQ(set.Prev(19), 0);
    EXPECT_EQ(set.Count(), 2);

    // Counts over whole bytes only, a partial last byte, and no bytes at all.
    for (int n : {16, 13, 1, 0}) {
        TResultSet all(n);
        for (int i = 0; i < n; ++i)
            all.Set(i);
        EXPECT_EQ(all.Count(), n) << n;
        EXPECT_EQ(all.Bytes().size(), static_cast<std::size_t>((n + 7) / 8));
    }
    TResultSet none(0);
    EXPECT_EQ(none.Next(0), 0);
    EXPECT_EQ(none.Prev(0), 0);
}

TEST(OutlineRules, SectionCodesHaveTheirNames) {
    const std::pair<const char*, const char*> names[] = {
        {"FRP", "Front Page"},
        {"SVC", "Service Notes"},
        {"OPE", "Operating Instructions"},
        {"DES", "Circuit Description"},
        {"DIS", "Disassembly"},
        {"INT", "Internal Views"},
        {"LOC", "Circuit Board Location"},
        {"WIR", "Wiring Diagrams"},
        {"BLK", "Block Diagrams"},
        {"LSI", "LSI Pin Function Tables"},
        {"SYS", "System Control Tables"},
        {"PIN", "Semiconductor Pin Layout"},
        {"SBL", "Semiconductor Block Diag"},
        {"WAV", "Waveforms"},
        {"ADJ", "Adjustment - general"},
        {"SAD", "Set-up Adjustment"},
        {"MAD", "Mechanical Adjustment"},
        {"CAD", "Camera Adjustment"},
        {"VAD", "VTR Electrical Adjustmen"},
        {"MCB", "MCB Layouts"},
        {"CCT", "Circuit Diagrams"},
        {"EXP", "Exploded Views"},
        {"MEC", "Mechanical Parts Lists"},
        {"ELE", "Electrical Parts Lists"},
        {"HWR", "Hardware List"},
        {"TEM", "Templates"},
        {"CCA", "Circuit Adjustment"},
        {"INF", "General Information"},
    };
    for (auto [code, name] : names) {
        ASSERT_NE(docs::SectionName(code), nullptr) << code;
        EXPECT_STREQ(docs::SectionName(code), name);
        EXPECT_LE(std::strlen(name), 24u);
    }
    for (const char* other : {"frp", "FRPX", "FR", "", "XYZ"})
        EXPECT_EQ(docs::SectionName(other), nullptr) << other;
}

TEST(OutlineRules, LevelBytesFollowTheRecordLevel) {
    struct Case {
        int level;
        bool filtered;
        std::optional<std::uint8_t> byte;
    };
    const Case cases[] =
        {
            {1, false, 0x00},  {2, false, 0x81}, {3, false, 0x82},  {16, false, 0x8F},
            {1, true, {}},     {2, true, 0x80},  {3, true, 0x81},   {17, true, 0x8F},
            {0, false, 0x00},  {0, true, {}},    {17, false, 0x8F}, {255, false, 0x8F},
            {255, true, 0x8F}, // damaged levels: 0 is top, depths stop at 15
        };
    for (const Case& c : cases)
        EXPECT_EQ(docs::EntryLevel(c.level, c.filtered), c.byte)
            << c.level << (c.filtered ? " filtered" : "");
}

class ManualOutline : public outline_test::ManualTest {};

TEST_F(ManualOutline, TakesTheRecordsOfOneManual) {
    struct Case {
        const char* key;
        const char* filter;
        int length;
        std::uint32_t first; // table record of entry 0
        const char* firstText;
        const char* lastText;
    };
    const Case cases[] = {
        {"SM1", nullptr, 32, 1, "Front Page", "Appendix"},
        {"sm1", nullptr, 32, 1, "Front Page", "Appendix"},
        // Before the first taken record (the section's own top entry) the records are skipped;
        // the first one not taken ends the outline, the later "Appendix" is not taken.
        {"SM1", "OPE", 4, 6, "Controls", "Remote"},
        {"SM1", "EXP", 18, 13, "View 01", "View 18"},
        {"SM1", "FRP", 0, 0, "", ""}, // only a top record
        {"SM1", "ope", 0, 0, "", ""},
        {"SM10", nullptr, 1, 33, "Front Page", "Front Page"},
        {"SM", nullptr, 0, 0, "", ""},
        {"SM2", nullptr, 0, 0, "", ""},
        {"ZZZ", nullptr, 0, 0, "", ""}, // after the last record
        {"", nullptr, 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "/" + (c.filter ? c.filter : "-"));
        TTOCFile toc(db.Mantoc(), c.key, c.filter);
        ASSERT_EQ(toc.Length(), c.length);
        EXPECT_EQ(toc.ShownCount(), 0); // nothing shown until the pane sets it up
        if (c.length == 0)
            continue;
        EXPECT_EQ(toc.First(), c.first);
        EXPECT_EQ(text(toc, 0), c.firstText);
        EXPECT_EQ(text(toc, c.length - 1), c.lastText);
    }

    TTOCFile all(db.Mantoc(), "SM1");
    std::vector<unsigned char> levels;
    for (int i = 0; i < all.Length(); ++i)
        levels.push_back(all.LevelByte(i));
    std::vector<unsigned char> expected = {0, 0, 0x81, 0x81, 0, 0x81, 0x82, 0x82, 0x81, 0, 0x81, 0};
    expected.insert(expected.end(), 18, 0x81);
    expected.insert(expected.end(), {0, 0x81});
    EXPECT_EQ(levels, expected);

    TTOCFile ope(db.Mantoc(), "SM1", "OPE");
    EXPECT_EQ(ope.Depth(0), 0);
    EXPECT_EQ(ope.Depth(1), 1);
    EXPECT_TRUE(ope.Mark(0) && ope.Mark(1) && ope.Mark(3));
}

TEST_F(ManualOutline, TextsArePagesAndBoundedTitles) {
    TTOCFile toc(db.Mantoc(), "SM1");
    EXPECT_EQ(text(toc, 1), "Service Notes");
    EXPECT_EQ(text(toc, 2), "Safety");
    EXPECT_EQ(text(toc, 7), outline_test::longTitle()); // whole
    EXPECT_EQ(text(toc, 0, 5), "Fron");
    EXPECT_EQ(text(toc, 2, 4), "Saf");
    EXPECT_EQ(text(toc, 0, 1), "");
    EXPECT_EQ(text(toc, 32), "");
    EXPECT_EQ(text(toc, -1), "");

    struct PageCase {
        int entry;
        std::optional<std::pair<int, char>> page;
    };
    for (PageCase c : {PageCase{0, {{1, 0}}}, PageCase{2, {{2, 'a'}}}, PageCase{6, {{4, 'e'}}},
                       PageCase{31, {{28, 'a'}}}, PageCase{32, {}}, PageCase{-1, {}}}) {
        std::optional<TTOCFile::EntryPage> page = toc.Page(c.entry);
        ASSERT_EQ(page.has_value(), c.page.has_value()) << c.entry;
        if (page) {
            EXPECT_EQ(std::make_pair(page->page, page->mode), *c.page) << c.entry;
        }
    }

    // The last entry whose page is at most the one asked for; entry 0 when none is.
    struct EntryCase {
        int page, entry;
    };
    for (EntryCase c : {EntryCase{-5, 0}, EntryCase{0, 0}, EntryCase{1, 0}, EntryCase{2, 2},
                        EntryCase{3, 3}, EntryCase{5, 7}, EntryCase{6, 8}, EntryCase{9, 12},
                        EntryCase{28, 31}, EntryCase{100, 31}})
        EXPECT_EQ(toc.EntryForPage(c.page), c.entry) << c.page;
    TTOCFile ope(db.Mantoc(), "SM1", "OPE");
    EXPECT_EQ(ope.EntryForPage(3), 0);
    EXPECT_EQ(ope.EntryForPage(5), 2);
}

TEST_F(ManualOutline, OpensClosesAndRevealsOverTheShownBits) {
    TTOCFile toc(db.Mantoc(), "SM1");
    const std::string top = "0 1 4 9 11 30";
    const std::string views = "12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29";
    toc.TopLevelOnly();
    EXPECT_EQ(shown(toc), top);
    EXPECT_EQ(toc.ShownCount(), 6);

    struct Op {
        const char* op;
        int entry;
        bool result;
        std::string shown;
    };
    const Op ops[] = {
        {"expand", 4, true, "0 1 4 5 8 9 11 30"}, // direct children only
        {"expand", 4, false, "0 1 4 5 8 9 11 30"},
        {"expand-all", 4, true, "0 1 4 5 6 7 8 9 11 30"},
        {"collapse", 4, true, top}, // the whole subtree
        {"collapse", 4, false, top},
        {"collapse", 0, false, top}, // no children
        {"expand", 9, true, "0 1 4 9 10 11 30"},
        {"toggle", 9, true, top},
        {"expand", 11, true, "0 1 4 9 11 " + views + " 30"},
        {"toggle", 11, true, top},
        {"reveal", 7, true, "0 1 4 5 6 7 8 9 11 30"}, // its branch and the siblings on the way
        {"reveal", 7, false, "0 1 4 5 6 7 8 9 11 30"},
        {"reveal", 31, true, "0 1 4 5 6 7 8 9 11 30 31"},
    };
    for (const Op& o : ops) {
        std::string op = o.op;
        bool r = op == "expand"       ? toc.Expand(o.entry, false)
                 : op == "expand-all" ? toc.Expand(o.entry, true)
                 : op == "collapse"   ? toc.Collapse(o.entry)
                 : op == "toggle"     ? toc.Toggle(o.entry, false)
                                      : toc.Reveal(o.entry);
        EXPECT_EQ(r, o.result) << o.op << " " << o.entry;
        EXPECT_EQ(shown(toc), o.shown) << o.op << " " << o.entry;
        EXPECT_EQ(toc.ShownCount(), toc.ShownSet().Count()) << o.op << " " << o.entry;
    }

    // Children partly shown: one level opens nothing, all of them opens every deeper entry.
    toc.TopLevelOnly();
    toc.Show(5);
    EXPECT_FALSE(toc.Expand(4, false));
    EXPECT_TRUE(toc.Expand(4, true));
    EXPECT_EQ(shown(toc), "0 1 4 5 6 7 8 9 11 30");

    // Steps and distances cross the whole zero bytes of the hidden views.
    toc.TopLevelOnly();
    struct StepCase {
        int from, k, to;
    };
    for (StepCase c :
         {StepCase{0, 2, 4}, StepCase{11, 1, 30}, StepCase{30, -1, 11}, StepCase{12, 0, 30},
          StepCase{30, 1, 30}, StepCase{0, -1, 0}, StepCase{0, 40, 30}})
        EXPECT_EQ(toc.Step(c.from, c.k), c.to) << c.from << " " << c.k;
    struct DistanceCase {
        int a, b, d;
    };
    for (DistanceCase c : {DistanceCase{0, 30, 5}, DistanceCase{30, 0, -5}, DistanceCase{9, 30, 2},
                           DistanceCase{13, 30, 0}, DistanceCase{0, 12, 0}})
        EXPECT_EQ(toc.Distance(c.a, c.b), c.d) << c.a << " " << c.b;
    EXPECT_EQ(toc.PrevShown(toc.Length()), 30);
    toc.ShowAll();
    EXPECT_EQ(toc.ShownCount(), 32);
}

TEST_F(ManualOutline, AManualWithoutRecordsHasAnEmptyOutline) {
    TTOCFile toc(db.Mantoc(), "SM2");
    EXPECT_EQ(toc.Length(), 0);
    toc.TopLevelOnly();
    toc.ShowAll();
    EXPECT_EQ(toc.ShownCount(), 0);
    EXPECT_FALSE(toc.IsShown(0));
    EXPECT_EQ(toc.NextShown(0), 0);
    EXPECT_EQ(toc.PrevShown(0), 0);
    EXPECT_FALSE(toc.Page(0).has_value());
    EXPECT_EQ(toc.EntryForPage(10), 0);
    EXPECT_EQ(text(toc, 0), "");
    EXPECT_EQ(TTOCFile(db.Mantoc(), nullptr).Length(), 0); // no manual at all
}

// The outline pane over the outline of SM1, six lines high, recording the pages it goes to.
class OutlinePane : public outline_test::ManualTest {
protected:
    void SetUp() override {
        ManualTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        toc.emplace(db.Mantoc(), "SM1");
        pane = new docs::TLocalTocViewer(
            &host, &*toc, [this](int page, char mode) { pages.emplace_back(page, mode); });
        host.resize(300, 400);
        host.show();
        SizeToLines(6);
    }
    void TearDown() override { delete pane; }

    void SizeToLines(int lines) {
        int frame = pane->height() - pane->contentsRect().height();
        pane->resize(240, lines * pane->LineHeight() + frame);
        Settle();
    }
    void Settle() {
        QApplication::processEvents();
        QApplication::processEvents();
    }
    std::vector<std::pair<int, char>> Take() {
        Settle();
        return std::exchange(pages, {});
    }
    QPoint RowPoint(int row) const {
        return QPoint(200, row * pane->LineHeight() + pane->LineHeight() / 2);
    }
    void Mouse(QEvent::Type type, QPoint p) {
        Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(p), QPointF(pane->viewport()->mapToGlobal(p)), Qt::LeftButton,
                      held, Qt::NoModifier);
        QApplication::sendEvent(pane->viewport(), &e);
    }

    QWidget host;
    std::optional<TTOCFile> toc;
    docs::TLocalTocViewer* pane = nullptr;
    std::vector<std::pair<int, char>> pages;
};

TEST_F(OutlinePane, ChoosingAPageEntryGoesToItsPage) {
    EXPECT_EQ(shown(*toc), "0 1 4 9 11 30");
    EXPECT_EQ(pane->LeftMargin(), docs::TLocalTocViewer::MARGIN);
    EXPECT_EQ(pane->FullLines(), 6);
    SizeToLines(9);
    EXPECT_EQ(pane->FullLines(), 9);

    pane->setFocus();
    pane->SetCurrent(4, true); // a chapter: nothing to go to
    EXPECT_TRUE(Take().empty());
    QTest::keyClick(pane, Qt::Key_Return); // opens it
    QTest::keyClick(pane, Qt::Key_Down);
    EXPECT_EQ(pane->GetCurrent(), 5);
    using Pages = std::vector<std::pair<int, char>>;
    EXPECT_EQ(Take(), (Pages{{4, 'a'}}));
    QTest::keyClick(pane, Qt::Key_Up);
    EXPECT_TRUE(Take().empty());

    // A click on a page entry's text chooses it at the release; the second click of a double
    // click chooses nothing more.
    QTest::keyClick(pane, Qt::Key_Home);
    EXPECT_TRUE(Take().empty());                  // Front Page is a top entry: a chapter
    Mouse(QEvent::MouseButtonPress, RowPoint(4)); // "Remote" on the fifth line
    Mouse(QEvent::MouseButtonRelease, RowPoint(4));
    Mouse(QEvent::MouseButtonDblClick, RowPoint(4));
    Mouse(QEvent::MouseButtonRelease, RowPoint(4));
    EXPECT_EQ(pane->GetCurrent(), 8);
    EXPECT_EQ(Take(), (Pages{{6, 'a'}}));
}

TEST_F(OutlinePane, FollowingThePageShownSelectsQuietly) {
    struct Case {
        int page;
        int current;
        std::string shown;
    };
    const Case cases[] = {
        {5, 7, "0 1 4 5 6 7 8 9 11 30"}, // hidden: the way to it opens
        {27, 30, "0 1 4 5 6 7 8 9 11 30"},
        {0, 0, "0 1 4 5 6 7 8 9 11 30"},
        {9, 12, "0 1 4 9 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30"},
    };
    for (const Case& c : cases) {
        pane->SelectPageEntry(c.page);
        EXPECT_EQ(pane->GetCurrent(), c.current) << c.page;
        EXPECT_EQ(shown(*toc), c.shown) << c.page;
        EXPECT_TRUE(Take().empty()) << c.page; // no second go-to over the caller's
    }
    // The entry stays on screen.
    EXPECT_GE(toc->Distance(pane->GetTop(), 12), 0);
    EXPECT_LT(toc->Distance(pane->GetTop(), 12), pane->FullLines());
}

TEST_F(OutlinePane, EveryRowHasItsWholeTextAsTip) {
    auto tipAt = [this](QPoint p) {
        QHelpEvent e(QEvent::ToolTip, p, pane->viewport()->mapToGlobal(p));
        QApplication::sendEvent(pane->viewport(), &e);
        return pane->TipEntry();
    };
    pane->SelectPageEntry(5); // shows entries 0 1 4 5 6 7 8 ...
    pane->VScroll(ui::TListViewer::SB_TOP);
    EXPECT_EQ(tipAt(RowPoint(5)), 7);
    EXPECT_EQ(tipAt(QPoint(3, RowPoint(0).y())), 0); // the margin belongs to the row too
    toc->TopLevelOnly();
    pane->VScroll(ui::TListViewer::SB_TOP);
    EXPECT_EQ(tipAt(RowPoint(5)), 30);
    SizeToLines(9);
    EXPECT_EQ(tipAt(RowPoint(7)), -1); // below the last entry

    QTextDocument tip;
    tip.setHtml(pane->RowTip(7));
    EXPECT_EQ(tip.toPlainText().toStdString(), outline_test::longTitle());
    tip.setHtml(pane->RowTip(1));
    EXPECT_EQ(tip.toPlainText().toStdString(), "Service Notes");
}

} // namespace
