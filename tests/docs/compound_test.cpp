// The document page: a manual beside its outline or a document alone, the go-to kept until the
// document is open, the outline following a page without going there twice, the switch between
// compound and full view, the annotation item, and the commands it offers or refuses.
#include "manual_fixture.h"
#include "viewer_fixture.h"

#include "data/database.h"
#include "data/dbapi.h"
#include "docs/compound.h"
#include "docs/pdflink.h"
#include "docs/pdfview.h"
#include "docs/tocfile.h"
#include "docs/tocpane.h"
#include "fw/command.h"
#include "notes/notetree.h"
#include "plat/beep.h"
#include "resources/ids.h"

#include <QApplication>
#include <QSplitter>

namespace docs_test {
namespace {

using docs::TCompoundViewer;

class CompoundViewer : public ViewerHome {
protected:
    void SetUp() override {
        ViewerHome::SetUp();
        if (!plat::fileExists(plat::programDirectory() + "libkordata.so"))
            GTEST_SKIP() << "libkordata.so is not built yet";
        ::setenv("KORDATA_CONFIG", "", 1);
        ::setenv("KORDATA_DISCS", outline_test::manualDisc().c_str(), 1);
        m_engine.Open("kordata.dll", 0, "", "", "", "KORA", "");
        ASSERT_TRUE(m_engine.IsLoaded());
        m_db.Bind(1, 0, 1);
        StartViewer();
        m_pdf = File("manual.pdf");
        std::vector<Word> words;
        for (int p = 0; p < 30; ++p)
            words.push_back({p, "Page" + std::to_string(p + 1), {72, 72}});
        ASSERT_TRUE(WriteFile(m_pdf, DrawPdf(30, words)));
        plat::resetBeepCount();
        notes::ResetKeys();
    }
    void TearDown() override {
        m_viewer.reset();
        ViewerHome::TearDown();
    }

    // A viewer on the test's PDF, with the outline of manual SM1 when outlined is set.
    TCompoundViewer& Make(bool outlined, bool componentSearch = false) {
        TCompoundViewer::Document d;
        d.file = m_pdf;
        d.title = "SM1";
        d.key = "SM1";
        d.annotationKind = '6';
        d.componentSearch = componentSearch;
        std::unique_ptr<docs::TTOCFile> outline;
        if (outlined)
            outline = std::make_unique<docs::TTOCFile>(m_db.Mantoc(), "SM1");
        m_viewer = std::make_unique<TCompoundViewer>(nullptr, d, std::move(outline), &m_source,
                                                     &m_db.Comploc());
        m_viewer->resize(1000, 700);
        return *m_viewer;
    }
    void Show() {
        m_viewer->show();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        if (docs::TPdfView* view = View())
            WaitIdle(*view);
    }
    docs::TPdfView* View() {
        return qobject_cast<docs::TPdfView*>(m_viewer->DocumentPane().Child());
    }
    int ShownPage() { return View() != nullptr ? View()->Area().CurrentPage() : -1; }
    bool Enabled(int command) {
        fw::TCommandEnabler ce(command);
        return m_viewer->commandEnable(ce) && ce.isEnabled();
    }

    DatabaseApi m_engine;
    TDatabase m_db{&m_engine};
    FakePathSource m_source{"/nonexistent"};
    std::string m_pdf;
    std::unique_ptr<TCompoundViewer> m_viewer;
};

TEST_F(CompoundViewer, AManualOpensAtItsFirstEntryBesideItsOutline) {
    TCompoundViewer& viewer = Make(true);
    ASSERT_NE(viewer.OutlinePane(), nullptr);
    EXPECT_FALSE(viewer.Opened());
    Show();
    ASSERT_NE(View(), nullptr);
    EXPECT_TRUE(viewer.Opened());
    EXPECT_EQ(ShownPage(), 0); // entry 0, the front page, is page 1
    EXPECT_TRUE(viewer.OutlineOpen());
    EXPECT_EQ(notes::CurrentKey(), "SM1");
}

TEST_F(CompoundViewer, AGoToBeforeTheDocumentIsOpenWaitsForIt) {
    TCompoundViewer& viewer = Make(false);
    EXPECT_EQ(viewer.OutlinePane(), nullptr);
    viewer.GoTo(12, 0, nullptr);
    viewer.GoTo(17, 0, nullptr); // the last request is the one kept
    Show();
    EXPECT_EQ(ShownPage(), 16);
    // Afterwards a go-to is carried out at once.
    viewer.GoTo(3, 0, nullptr);
    EXPECT_EQ(ShownPage(), 2);
}

TEST_F(CompoundViewer, AFindAskedBeforeTheDocumentIsOpenMarksItsHitsOnThePageGoneTo) {
    TCompoundViewer& viewer = Make(false);
    viewer.GoTo(9, 0, nullptr);
    viewer.Find("Page9");
    EXPECT_EQ(View(), nullptr) << "nothing is shown before the viewer is";
    Show();
    ASSERT_NE(View(), nullptr);
    WaitIdle(*View());
    EXPECT_TRUE(View()->FindOpen());
    EXPECT_EQ(View()->Area().HitCount(), 1);
    EXPECT_EQ(ShownPage(), 8);
    // Once open, a find is carried out at once; an empty one changes nothing.
    viewer.Find("");
    EXPECT_EQ(View()->Area().HitCount(), 1);
    viewer.GoTo(20, 0, nullptr);
    viewer.Find("Page2");
    WaitIdle(*View());
    EXPECT_GE(View()->Area().HitCount(), 1);
}

TEST_F(CompoundViewer, ALocationKeptForLaterIsBoundedAndMarkedWhenOpened) {
    TCompoundViewer& viewer = Make(false);
    viewer.GoTo(5, ':', "72,72,200,100,595,842");
    Show();
    EXPECT_EQ(ShownPage(), 4);
    ASSERT_TRUE(View()->Area().Highlight().has_value());
    EXPECT_EQ(View()->Area().Highlight()->first, 4);

    // A destination longer than the bound is cut, not written past it.
    Make(false).GoTo(2, ':', std::string(300, '7').c_str());
    Show();
    EXPECT_EQ(ShownPage(), 1);
}

TEST_F(CompoundViewer, TheOutlineFollowsAPageWithoutGoingThereAgain) {
    TCompoundViewer& viewer = Make(true);
    Show();
    viewer.GoTo(20, 0, nullptr);
    viewer.SelectPageEntry(20);
    EXPECT_EQ(ShownPage(), 19);
    ASSERT_NE(viewer.OutlinePane(), nullptr);
    int entry = viewer.OutlinePane()->GetCurrent();
    ASSERT_GE(entry, 0);
    std::optional<docs::TTOCFile::EntryPage> page = viewer.Outline()->Page(entry);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->page, 20); // "View 12" starts on page 20
}

TEST_F(CompoundViewer, TheSwitchClosesAndReopensTheOutline) {
    TCompoundViewer& viewer = Make(true);
    Show();
    ASSERT_TRUE(Enabled(CM_SWITCH_VIEW));
    fw::dispatchCommand(&viewer, fw::Command{CM_SWITCH_VIEW, 0, nullptr, 0});
    EXPECT_FALSE(viewer.OutlineOpen());
    fw::dispatchCommand(&viewer, fw::Command{CM_SWITCH_VIEW, 0, nullptr, 0});
    EXPECT_TRUE(viewer.OutlineOpen());
    QSplitter* splitter = viewer.findChild<QSplitter*>();
    ASSERT_NE(splitter, nullptr);
    EXPECT_NEAR(splitter->sizes().value(0), splitter->width() * 0.3, 12);

    // A document without an outline has no switch.
    Make(false);
    EXPECT_FALSE(Enabled(CM_SWITCH_VIEW));
}

TEST_F(CompoundViewer, CommandsOfferedByTheDocumentKind) {
    Make(true, true);
    EXPECT_TRUE(Enabled(CM_COMPONENT_SEARCH));
    Make(true, false);
    EXPECT_FALSE(Enabled(CM_COMPONENT_SEARCH));
    // Parts ordering beeps until something takes it.
    EXPECT_TRUE(Enabled(CM_PART_ORDER));
    fw::dispatchCommand(m_viewer.get(), fw::Command{CM_PART_ORDER, 0, nullptr, 0});
    EXPECT_EQ(plat::beepCount(), 1);
    int ordered = 0;
    TCompoundViewer::SetOrderHandler([&ordered](QWidget*) { ++ordered; });
    fw::dispatchCommand(m_viewer.get(), fw::Command{CM_PART_ORDER, 0, nullptr, 0});
    TCompoundViewer::SetOrderHandler(nullptr);
    EXPECT_EQ(ordered, 1);
    EXPECT_EQ(plat::beepCount(), 1);
}

} // namespace
} // namespace docs_test
