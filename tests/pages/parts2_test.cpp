// The exploded-views page: its rules on a small data set built here (the view list, the exact
// parts of a view, the jump, the cells and the row commands), and the page itself on a fake of
// the shell with the real viewer showing a drawing made for the test, whose references are
// text: the views combo, a document that does not resolve, the same view not reloaded, the
// reference edit, and the live drawing both ways.
//   manual SM00001 (entry keys SM00001A1 and SM00001B2), table of contents "9":
//     level 2 EXP "Cabinet" page 1 and "Chassis" page 10 (A1), "Cabinet" page 1 (B2); a level-3
//     EXP, a level-2 INF and the level-1 EXP heading are not views
//   manual SM00002 (SM00002A1): one view without parts; manual SM00003: one view whose entry
//     key is the manual's key alone
//   parts "101": A1 page 1: 1, 2, 3A, 12; A1 page 10: 50, 51; B2 page 1: 7
//   documents "24": SM00001A1 and SM00002A1 (PAGES1\SM00001.A1, ten pages; page 1 shows 1
//     twice, 2, 3A and 12, page 10 shows 50 and 51); SM00001B2 is on no disc
#include "fake_shell.h"

#include "data/cursors.h"
#include "docs/pagearea.h"
#include "docs/pdflink.h"
#include "engine/builder.h"
#include "fw/colheader.h"
#include "fw/combobox.h"
#include "fw/command.h"
#include "fw/dialog.h"
#include "fw/msgbox.h"
#include "fw/resmodule.h"
#include "notes/notetree.h"
#include "pages/parts/parts2.h"
#include "pages/parts/prts2dlg.h"
#include "plat/beep.h"
#include "plat/paths.h"
#include "resources/ids.h"
#include "support/qtapp.h"
#include "support/tempdir.h"
#include "ui/abcedit.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using Strings = std::vector<std::string>;
using pages_test::FakeShell;

struct Drawn {
    int page;
    const char* text;
    QPointF at; // points from the top left
};
const Drawn DRAWING[] = {
    {0, "Cabinet parts", {60, 40}}, {0, "1", {100, 100}},  {0, "1", {100, 700}},
    {0, "2", {200, 200}},           {0, "3A", {300, 300}}, {0, "12", {400, 400}},
    {9, "50", {100, 100}},          {9, "51", {200, 200}},
};

QByteArray drawing() {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&writer);
    p.setFont(QFont(QStringLiteral("Liberation Sans"), 10));
    for (int page = 0; page < 10; ++page) {
        if (page > 0)
            writer.newPage();
        for (const Drawn& d : DRAWING)
            if (d.page == page) {
                p.drawEllipse(d.at + QPointF(4, 6), 10, 10); // circled, as drawings mark them
                p.drawText(QRectF(d.at, QSizeF(120, 16)), Qt::AlignLeft | Qt::AlignTop,
                           QString::fromLatin1(d.text));
            }
    }
    p.end();
    return buffer.data();
}

std::vector<std::uint8_t> bytes(const QByteArray& data) {
    return std::vector<std::uint8_t>(data.begin(), data.end());
}

void buildDisc(const std::string& dir) {
    kordata::DiscInfo info;
    info.disk = "0";
    kordata::DiscBuilder b(info);
    b.defineTable("1", 100, 137, 9);
    b.addRecord("1", std::vector<std::uint8_t>(9, 0), "XY-1\tTV\t01\tSet\t\t\t");
    b.defineTable("2", 101, 65, 1);
    b.addRecord("2", std::vector<std::uint8_t>{1}, "TV01\tTelevisions");

    b.defineTable("9", 108, 256, 1);
    auto toc = [&](int level, const char* text) {
        b.addRecord("9", std::vector<std::uint8_t>{static_cast<std::uint8_t>(level)}, text);
    };
    toc(1, "SM00001A1\t1\t\tEXP\tEXP");
    toc(2, "SM00001A1\t1\ta\tEXP\tCabinet");
    toc(3, "SM00001A1\t2\te\tEXP\tDetail");
    toc(2, "SM00001A1\t3\ta\tINF\tSpecifications");
    toc(2, "SM00001A1\t10\ta\tEXP\tChassis");
    toc(2, "SM00001B2\t1\ta\tEXP\tCabinet");
    toc(2, "SM00002A1\t1\ta\tEXP\tEmpty view");
    toc(2, "SM00003\t1\ta\tEXP\tPlain");

    b.defineTable("101", 501, 256, 1);
    auto part = [&](int flags, const char* text) {
        b.addRecord("101", std::vector<std::uint8_t>{static_cast<std::uint8_t>(flags)}, text);
    };
    part(1, "SM00001A1\t1\t0001\t1\tP-101\tCABINET FRONT\t000\tCAB\t");
    part(0, "SM00001A1\t1\t0002\t2\tP-102\tSCREW 3X8\t\tSCR\t");
    part(2, "SM00001A1\t1\t0003\t3A\tP-103\tKNOB\t\tXXX\tIC-55");
    part(0, "SM00001A1\t1\t0004\t12\tP-112-LONG-NUMBER-X\tFOOT\t\tCAB\t");
    part(0, "SM00001A1\t10\t0001\t50\tP-150\tCHASSIS\t\tMEC\t");
    part(0, "SM00001A1\t10\t0002\t51\tP-151\tBRACKET\t\tMEC\t");
    part(0, "SM00001B2\t1\t0001\t7\tP-107\tBACK COVER\t\tCAB\t");

    b.defineTable("13", 112, 128, 0);
    b.addRecord("13", "CAB\tCabinet\t\tGehaeuse\t\t");
    b.addRecord("13", "SCR\tScrew\t\t\t\t");
    b.addRecord("13", "MEC\tMechanism\t\t\t\t");

    b.defineTable("24", 122, 66, 2);
    b.addRecord("24", std::vector<std::uint8_t>{1, 0}, "SM00001A1");
    b.addRecord("24", std::vector<std::uint8_t>{1, 0}, "SM00002A1");
    b.addFile("PAGES1\\SM00001.A1", bytes(drawing()));
    b.addFile("PAGES1\\SM00002.A1", bytes(drawing()));
    std::string error;
    ASSERT_TRUE(b.write(dir, error)) << error;
}

const std::string& Disc() {
    static testing_support::TempDir root;
    static std::string disc = [] {
        std::string dir = root.path() + "/disc1";
        buildDisc(dir);
        return dir;
    }();
    return disc;
}

class Parts2Test : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::qtApp();
        if (!plat::fileExists(plat::programDirectory() + "libkordata.so"))
            GTEST_SKIP() << "libkordata.so is not built";
        ASSERT_TRUE(m_dir.ok());
        ::setenv("TECORA_INI_DIR", m_dir.path().c_str(), 1);
        ::setenv("KORDATA_CONFIG", "", 1);
        ::setenv("XDG_DATA_HOME", m_dir.file("data").c_str(), 1);
        ::setenv("KORDATA_DISCS", Disc().c_str(), 1);
        fw::setMessageBoxResponder([this](const fw::MessageBoxRequest& r) {
            m_messages.push_back(r.text);
            return int(fw::IDOK);
        });
        plat::resetBeepCount();
        notes::ResetKeys();
        m_shell = std::make_unique<FakeShell>(true);
    }
    void TearDown() override {
        m_page.reset();
        m_shell.reset();
        docs::StopViewer();
        fw::setMessageBoxResponder(nullptr);
    }

    // The page made and shown on the current product with manualRef as its service manual.
    Parts2Dialog& Open(const char* manualRef) {
        m_shell->Product().SetDocuments(manualRef, "");
        m_page = std::make_unique<Parts2Dialog>(*m_shell);
        m_page->create();
        m_page->resize(900, 700);
        m_page->show();
        m_shell->ShowPage(m_page.get());
        return *m_page;
    }
    Strings ComboTexts() {
        Strings texts;
        fw::TComboBox* combo = m_page->ViewCombo();
        for (int i = 0; i < combo->count(); ++i)
            texts.push_back(combo->getString(i));
        return texts;
    }
    void Choose(int index) {
        m_page->ViewCombo()->setSelIndex(index);
        m_page->ShowSelectedView(); // what the combo's selection change runs
    }
    std::string Cell(int row, int column) {
        char text[256];
        m_page->List().GetCellText(row, column, text, sizeof text);
        return text;
    }
    bool Enabled(int command) {
        fw::TCommandEnabler ce(command);
        fw::routeCommandEnable(m_page.get(), ce);
        return ce.isHandled() && ce.isEnabled();
    }
    // Waits until the drawing's references are known.
    bool WaitForDrawing() {
        QElapsedTimer clock;
        clock.start();
        while (!m_page->DrawingReady() && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return m_page->DrawingReady();
    }
    int Selected() { return m_page->List().GetSelectedRow(); }
    // Types text into the reference edit and presses Enter; the search report is posted.
    void Search(const QString& text) {
        ui::TABCEdit& edit = m_page->ReferenceEdit();
        edit.clear();
        QTest::keyClicks(&edit, text);
        QTest::keyClick(&edit, Qt::Key_Return);
        Settle();
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    testing_support::TempDir m_dir;
    std::unique_ptr<FakeShell> m_shell;
    std::unique_ptr<Parts2Dialog> m_page;
    Strings m_messages;
};

// ---- the rules ----

TEST(Parts2Rules, TheDrawingsWordsByReferenceLeaveOutTheFootersPageNumber) {
    using Index = std::map<std::string, std::vector<int>>;
    EXPECT_EQ(parts2::WordIndex({"17", "a1", "Exploded", "-", "17", "-", "A1"}),
              (Index{{"17", {0}}, {"A1", {1, 6}}, {"EXPLODED", {2}}, {"-", {3, 5}}}));
    // A reference beside one dash only is still one.
    EXPECT_EQ(parts2::WordIndex({"-", "17", "x"}), (Index{{"-", {0}}, {"17", {1}}, {"X", {2}}}));
}

TEST_F(Parts2Test, TheViewListOffersTheLevelTwoExplodedViewsToldApartByTheirCodes) {
    CursorMantoc toc(m_shell->Database().Mantoc());
    auto texts = [&](const char* manual) {
        Strings out;
        for (const parts2::ViewChoice& v : parts2::ViewList(toc, manual))
            out.push_back(v.text);
        return out;
    };
    struct Case {
        const char* manual;
        Strings views;
    };
    const Case cases[] = {
        {"SM00001A1", {"Cabinet [A1]", "Chassis [A1]", "Cabinet [B2]"}},
        {"SM00001", {"Cabinet [A1]", "Chassis [A1]", "Cabinet [B2]"}},
        {"SM00003", {"Plain"}},
        {"SM00009A1", {}},
        {"", {}}, // no manual: not every manual's views
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts(c.manual), c.views) << c.manual;
    // Each row's data is its entry in the table of contents.
    const auto views = parts2::ViewList(toc, "SM00001");
    parts2::ViewPlace place;
    ASSERT_TRUE(parts2::ReadView(toc, views[1].tocRow, place));
    EXPECT_EQ(place.entryKey, "SM00001A1");
    EXPECT_EQ(place.pageText, "10");
    EXPECT_EQ(place.pageIndex, 9);
}

TEST_F(Parts2Test, AViewHasExactlyThePartsOfItsEntryAndPage) {
    CursorModplst parts(m_shell->Database().Modplst());
    struct Case {
        const char* key;
        const char* page;
        Strings references;
    };
    const Case cases[] = {
        {"SM00001A1", "1", {"1", "2", "3A", "12"}}, // not page 10's
        {"SM00001A1", "10", {"50", "51"}},
        {"SM00001B2", "1", {"7"}},
        {"SM00001A", "1", {}}, // an entry key is a whole field too
        {"SM00002A1", "1", {}},
    };
    for (const Case& c : cases) {
        const std::uint32_t n = parts2::SelectViewParts(parts, {c.key, c.page, 0});
        Strings refs;
        for (int row = 0; row < static_cast<int>(n); ++row) {
            ASSERT_TRUE(parts2::ReadRow(parts, row));
            refs.push_back(parts.TextField(parts2::PART_REFERENCE));
        }
        EXPECT_EQ(refs, c.references) << c.key << " " << c.page;
    }
}

TEST_F(Parts2Test, TheJumpFindsTheFirstReferenceBeginningWithTheText) {
    CursorModplst parts(m_shell->Database().Modplst());
    const std::uint32_t n = parts2::SelectViewParts(parts, {"SM00001A1", "1", 0});
    struct Case {
        const char* text;
        int row;
    };
    const Case cases[] = {{"3", 2}, {"3a", 2}, {"1", 0},   {"12", 3},
                          {"", 0},  {"9", -1}, {"3AB", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(parts2::JumpRow(parts, n, c.text), c.row) << c.text;
    EXPECT_EQ(parts2::JumpRow(parts, 0, ""), -1); // a view without parts
}

TEST_F(Parts2Test, CellsOrderNumbersAndRowCommands) {
    CursorModplst parts(m_shell->Database().Modplst());
    CursorPrtcat categories(m_shell->Database().Prtcat());
    parts2::SelectViewParts(parts, {"SM00001A1", "1", 0});
    auto cells = [&](int row, int language) {
        Strings out;
        EXPECT_TRUE(parts2::ReadRow(parts, row));
        for (int column = 0; column < parts2::COLUMN_COUNT; ++column)
            out.push_back(parts2::CellText(parts, categories, column, language));
        return out;
    };
    EXPECT_EQ(cells(0, 0), (Strings{"P-101", "1", "CABINET FRONT", "Cabinet", "*0", ""}));
    EXPECT_EQ(cells(0, 2), (Strings{"P-101", "1", "CABINET FRONT", "Gehaeuse", "*0", ""}));
    EXPECT_EQ(cells(1, 2)[3], "Screw"); // no text in the language: the first one
    EXPECT_EQ(cells(2, 0), (Strings{"P-103", "3A", "KNOB", "", "", "*1"})); // unknown category

    EXPECT_EQ(parts2::OrderNumber("P-112-LONG-NUMBER-X"), "P-112-LONG-NUMB");
    EXPECT_EQ(parts2::OrderNumber("P-101"), "P-101");

    struct Case {
        int row;
        bool order, semiconductor, bulletin, annotate;
    };
    const Case cases[] = {{-1, false, false, false, false},
                          {0, true, false, true, false},
                          {2, true, true, false, true},
                          {3, true, false, false, false},
                          {4, false, false, false, false}};
    for (const Case& c : cases) {
        const parts2::RowCommands r = parts2::Commands(parts, c.row);
        EXPECT_EQ(r.order, c.order) << c.row;
        EXPECT_EQ(r.semiconductor, c.semiconductor) << c.row;
        EXPECT_EQ(r.bulletin, c.bulletin) << c.row;
        EXPECT_EQ(r.annotate, c.annotate) << c.row;
    }
}

// ---- the page ----

TEST_F(Parts2Test, ThePageShowsTheFirstViewAndItsParts) {
    Parts2Dialog& page = Open("SM00001A1");
    EXPECT_EQ(ComboTexts(), (Strings{"Cabinet [A1]", "Chassis [A1]", "Cabinet [B2]"}));
    EXPECT_EQ(page.ViewCombo()->getSelIndex(), 0);
    EXPECT_EQ(page.ShownView(), 0);
    EXPECT_EQ(page.List().GetRowCount(), 4);
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(notes::CurrentKey(), "P-101");
    EXPECT_EQ(Cell(3, parts2::COL_PART_NUMBER), "P-112-LONG-NUMBER-X");
    EXPECT_EQ(page.OrderNumberOf(3), "P-112-LONG-NUMB");
    ASSERT_TRUE(page.Viewer().HasDocument());
    ASSERT_NE(page.Drawing(), nullptr);
    EXPECT_EQ(page.Drawing()->Area().FitMode(), docs::TPageArea::Fit::Width);
    EXPECT_EQ(page.Drawing()->Area().CurrentPage(), 0);
    EXPECT_TRUE(m_messages.empty());

    Choose(1);
    EXPECT_EQ(page.List().GetRowCount(), 2);
    EXPECT_EQ(notes::CurrentKey(), "P-150");
    EXPECT_EQ(page.Drawing()->Area().CurrentPage(), 9);
}

TEST_F(Parts2Test, ChoosingTheShownViewAgainDoesNotReloadTheViewer) {
    Parts2Dialog& page = Open("SM00001A1");
    docs::TPdfView* shown = page.Drawing();
    ASSERT_NE(shown, nullptr);
    page.List().SetSelectedRow(2);
    Choose(0);
    EXPECT_EQ(page.Drawing(), shown);
    EXPECT_EQ(page.Viewer().Child(), shown);
    EXPECT_EQ(Selected(), 2); // the list is not rebuilt either
    // Another view loads, and so does an activation, even of the same product.
    Choose(1);
    EXPECT_NE(page.Viewer().Child(), shown);
    shown = page.Drawing();
    m_shell->ShowPage(&page);
    EXPECT_EQ(page.ShownView(), 0);
    EXPECT_NE(page.Viewer().Child(), shown);
}

TEST_F(Parts2Test, AViewWhoseDocumentDoesNotResolveShowsItsPartsOverAnEmptyViewer) {
    Parts2Dialog& page = Open("SM00001A1");
    ASSERT_TRUE(page.Viewer().HasDocument());
    Choose(2);
    EXPECT_EQ(m_messages, Strings{fw::loadString(IDS_PAGE_NOT_FOUND)});
    EXPECT_FALSE(page.Viewer().HasDocument());
    EXPECT_EQ(page.Viewer().Child(), nullptr);
    EXPECT_EQ(page.Drawing(), nullptr);
    EXPECT_EQ(page.List().GetRowCount(), 1);
    EXPECT_EQ(Cell(0, parts2::COL_DESCRIPTION), "BACK COVER");
}

TEST_F(Parts2Test, AProductWithoutViewsOrManualBeepsOverAnEmptyPage) {
    for (const char* manual : {"", "SM00009A1"}) {
        plat::resetBeepCount();
        Parts2Dialog& page = Open(manual);
        EXPECT_EQ(plat::beepCount(), 1) << manual;
        EXPECT_TRUE(ComboTexts().empty()) << manual;
        EXPECT_EQ(page.List().GetRowCount(), 0) << manual;
        EXPECT_FALSE(page.Viewer().HasDocument()) << manual;
        EXPECT_TRUE(m_messages.empty()) << manual;
        EXPECT_FALSE(Enabled(CM_PART_ORDER)) << manual;
    }
}

TEST_F(Parts2Test, RowCommandsNeedAHighlightedRow) {
    Parts2Dialog& page = Open("SM00002A1");
    ASSERT_EQ(ComboTexts(), Strings{"Empty view [A1]"});
    EXPECT_EQ(page.List().GetRowCount(), 0);
    for (int command : {CM_PART_ORDER, CM_SEMICONDUCTOR_DETAILS, CM_VIEW_BULLETIN, CM_ANNOTATE})
        EXPECT_FALSE(Enabled(command)) << command;
    EXPECT_TRUE(Enabled(CM_PRINT));
    EXPECT_EQ(page.OrderNumberOf(-1), "");
    EXPECT_EQ(page.OrderNumberOf(0), "");

    // On the first manual: row 2 has a semiconductor code and the PM mark, row 0 bulletins.
    Open("SM00001A1");
    EXPECT_TRUE(Enabled(CM_PART_ORDER));
    EXPECT_TRUE(Enabled(CM_VIEW_BULLETIN));
    EXPECT_FALSE(Enabled(CM_SEMICONDUCTOR_DETAILS));
    m_page->List().SetSelectedRow(2);
    EXPECT_TRUE(Enabled(CM_SEMICONDUCTOR_DETAILS));
    EXPECT_FALSE(Enabled(CM_VIEW_BULLETIN));
    plat::resetBeepCount();
    std::vector<unsigned> dialogs;
    fw::setModalResponder([&dialogs](QDialog& dialog) -> std::optional<int> {
        if (auto* own = dynamic_cast<fw::TDialog*>(&dialog))
            dialogs.push_back(own->templateId());
        return fw::IDCANCEL;
    });
    fw::dispatchCommand(m_page.get(), fw::Command{CM_SEMICONDUCTOR_DETAILS, 0, nullptr, 0});
    fw::setModalResponder(nullptr);
    EXPECT_EQ(dialogs, std::vector<unsigned>{IDD_SEMICONDUCTOR_INFO});
    EXPECT_EQ(plat::beepCount(), 0);
}

TEST_F(Parts2Test, TypingAReferenceJumpsToItsRow) {
    Parts2Dialog& page = Open("SM00001A1");
    ui::TABCEdit& edit = page.ReferenceEdit();
    EXPECT_EQ(edit.Target(), &page.List());
    Search(QStringLiteral("3"));
    EXPECT_EQ(Selected(), 2);
    EXPECT_EQ(notes::CurrentKey(), "P-103");
    Search(QStringLiteral("39")); // nothing: the highlight stays
    EXPECT_EQ(Selected(), 2);
    Search(QString());
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(notes::CurrentKey(), "P-101");
}

TEST_F(Parts2Test, TheDrawingMarksTheHighlightedReferenceAndAClickHighlightsItsRow) {
    Parts2Dialog& page = Open("SM00001A1");
    ASSERT_TRUE(WaitForDrawing());
    docs::TPageArea& area = page.Drawing()->Area();
    // Row 0 is reference 1, drawn twice; "12" is another reference, not a third place of 1.
    EXPECT_EQ(area.MarksPage(), 0);
    ASSERT_EQ(area.Marks().size(), 2);
    for (const QRectF& mark : area.Marks())
        EXPECT_TRUE(QRectF(90, 90, 30, 30).contains(mark) || QRectF(90, 690, 30, 30).contains(mark))
            << mark.x() << "," << mark.y();
    page.List().SelectAndShow(3); // as the user's choice of the row
    Settle();
    ASSERT_EQ(area.Marks().size(), 1);
    EXPECT_TRUE(QRectF(390, 390, 40, 30).contains(area.Marks()[0]));

    // A click on 3A on the drawing highlights its row.
    const QList<docs::TPageWord>* words = area.Words(0);
    ASSERT_NE(words, nullptr);
    QRectF place;
    for (const docs::TPageWord& w : *words)
        if (w.text == QLatin1String("3A"))
            place = w.place;
    ASSERT_FALSE(place.isEmpty());
    area.SetMarks(0, {place}); // brings it into view for the click
    QTest::mouseClick(area.viewport(), Qt::LeftButton, {},
                      area.ToViewport(0, place).center().toPoint());
    EXPECT_EQ(Selected(), 2);
    EXPECT_EQ(notes::CurrentKey(), "P-103");
    ASSERT_EQ(area.Marks().size(), 1);
    EXPECT_EQ(area.Marks()[0], place);

    // A word that is no reference changes nothing.
    for (const docs::TPageWord& w : *words)
        if (w.text == QLatin1String("Cabinet"))
            place = w.place;
    area.SetMarks(0, {place});
    QTest::mouseClick(area.viewport(), Qt::LeftButton, {},
                      area.ToViewport(0, place).center().toPoint());
    EXPECT_EQ(Selected(), 2);

    // The next view has references of its own on its own page.
    Choose(1);
    ASSERT_TRUE(WaitForDrawing());
    EXPECT_EQ(page.Drawing()->Area().MarksPage(), 9);
    EXPECT_EQ(page.Drawing()->Area().Marks().size(), 1);
}

} // namespace
