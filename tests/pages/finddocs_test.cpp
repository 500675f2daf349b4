// Find in documents: the page's rules as tables (the query, the word the viewer finds, the
// grouping, the marked words, a hit's document reference), and the page itself on a small
// built disc of real PDF files: searching under its filters, the grouped rows, opening a row at
// its page with the query's word to find, and an engine without the text search.
#include "fake_shell.h"

#include "data/database.h"
#include "data/dbapi.h"
#include "engine/builder.h"
#include "fw/combobox.h"
#include "fw/command.h"
#include "fw/msgbox.h"
#include "fw/resmodule.h"
#include "pages/finddocs/finddocs.h"
#include "pages/finddocs/textsearch.h"
#include "plat/beep.h"
#include "plat/paths.h"
#include "plat/util.h"
#include "resources/ids.h"
#include "support/qtapp.h"
#include "support/tempdir.h"
#include "support/textpdf.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <cstdlib>

namespace {

// Value-initialising the struct leaves zero in whatever isn't set here, so a test states only what
// its rule looks at.
SA_TEXTHIT hit(int disc, int kind, const char* file, int page, const char* title = "",
               const char* snippet = "") {
    SA_TEXTHIT h{};
    h.disc = disc;
    h.kind = kind;
    h.page = page;
    plat::copyField(h.file, file);
    plat::copyField(h.title, title);
    plat::copyField(h.snippet, snippet);
    return h;
}

// Two results come from one typed text. The query keeps its quotes and stars but loses outer
// blanks, and a tab with a blank becomes one blank. The text to find is the first phrase or word
// with something left once quotes and stars are gone: "regulat* board" is searched as typed, while
// the viewer looks for "regulat".
TEST(FindDocsRules, NormalisesTheQueryAndPicksTheTextToFind) {
    struct Case {
        const char* typed;
        const char* query;
        const char* find;
    };
    const Case cases[] = {
        {"  capacitor  ", "capacitor", "capacitor"},
        {"power\t supply", "power supply", "power"},
        {"\"picture tube\" replace", "\"picture tube\" replace", "picture tube"},
        {"regulat* board", "regulat* board", "regulat"},
        {"\"unclosed phrase", "\"unclosed phrase", "unclosed"},
        {"\" \" word", "\" \" word", "word"},
        {"* \"\" **", "", ""},
        {"   ", "", ""},
    };
    // A quote that is never closed makes no phrase, so only the first word after it is looked for.
    // A phrase holding just a blank is passed over for the next word, and stars with empty quotes
    // leave both results empty.
    for (const Case& c : cases) {
        EXPECT_EQ(textsearch::NormaliseQuery(c.typed), c.query) << c.typed;
        EXPECT_EQ(textsearch::FindTextOf(c.typed), c.find) << c.typed;
    }
}

// A document is a disc and a file together, so A.PDF on disc 1 gets a group of its own. Each group
// stands where its best page ranked, with its other pages pulled up under it: hits 0 and 2 are the
// same file on disc 0, so hit 2 moves ahead of the bulletin's hit 1. A row carries the index of a
// hit, a document row that of its best page.
TEST(FindDocsRules, GroupsThePagesUnderTheirDocumentsInTheOrderOfTheBest) {
    // Ranked: A#3, B#1, A#1, (disc 1) A#2, B#4.
    std::vector<SA_TEXTHIT> hits = {
        hit(0, SA_TEXT_MANUAL, "PAGES1/A.PDF", 3), hit(0, SA_TEXT_BULLETIN, "SBE1/B.PDF", 1),
        hit(0, SA_TEXT_MANUAL, "PAGES1/A.PDF", 1), hit(1, SA_TEXT_MANUAL, "PAGES1/A.PDF", 2),
        hit(0, SA_TEXT_BULLETIN, "SBE1/B.PDF", 4)};
    std::vector<std::string> rows;
    for (const textsearch::Row& r : textsearch::GroupHits(hits))
        rows.push_back((r.document ? "doc " : "page ") + std::to_string(r.hit));
    EXPECT_EQ(rows, (std::vector<std::string>{"doc 0", "page 0", "page 2", "doc 1", "page 1",
                                              "page 4", "doc 3", "page 3"}));
    EXPECT_TRUE(textsearch::GroupHits({}).empty());
}

TEST(FindDocsRules, SplitsASnippetAtItsMarks) {
    using Spans = std::vector<std::pair<std::string, bool>>;
    struct Case {
        std::string snippet;
        Spans spans;
    };
    // Byte 1 opens a marked word and byte 2 closes it. An opening mark without its partner marks
    // the rest of the text, a stray closing one merely splits it, and marks that touch give no
    // empty span between them. When adding cases, note that a C++ hex escape takes in the hex
    // digits after it: a marked word starting with a to f needs its literal split after the mark.
    const Case cases[] = {
        {"plain", {{"plain", false}}},
        {"a \x01word\x02 b", {{"a ", false}, {"word", true}, {" b", false}}},
        {"\x01one\x02\x01two\x02", {{"one", true}, {"two", true}}},
        {"open \x01to the end", {{"open ", false}, {"to the end", true}}},
        {"stray\x02 end", {{"stray", false}, {" end", false}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        Spans got;
        for (const textsearch::Span& s : textsearch::SnippetSpans(c.snippet))
            got.emplace_back(s.text, s.marked);
        EXPECT_EQ(got, c.spans) << c.snippet;
    }
    EXPECT_EQ(textsearch::PlainSnippet("a \x01word\x02 b"), "a word b");
}

TEST(FindDocsRules, NamesAHitsDocumentForTheViewer) {
    struct Case {
        int kind;
        const char* file;
        const char* key;
        char annotation;
    };
    // The key is the file name without its directory, and the kind decides about the extension:
    // bulletins and waveforms drop it, manuals, connections and instructions keep it without the
    // dot, and the remaining kind keeps the name whole. SM00001.A1 as a manual thus gives
    // SM00001A1.
    const Case cases[] = {
        {SA_TEXT_BULLETIN, "SBE1/SBTV00001.PDF", "SBTV00001", '0'},
        {SA_TEXT_MANUAL, "PAGES2/SM00001.A1", "SM00001A1", '6'},
        {SA_TEXT_CONNECTIONS, "SECONN1/CN00001.PDF", "CN00001PDF", '9'},
        {SA_TEXT_INSTRUCTIONS, "PAGES1/MI00001.PDF", "MI00001PDF", 0},
        {SA_TEXT_WAVEFORM, "WAVEPICT/WAU10200.pdf", "WAU10200", 0},
        {SA_TEXT_OTHER, "HELP/TECORAE.PDF", "TECORAE.PDF", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textsearch::DocumentKey(c.kind, c.file), c.key) << c.file;
        EXPECT_EQ(textsearch::AnnotationKindOf(c.kind), c.annotation) << c.file;
    }
    // No engine stands behind this database, so the mask has to come from the hit alone: disc 1
    // gives 1 << 1 = 0b10. A hit without a file gives 0, although its disc number 0 would
    // otherwise set bit 0.
    TDatabase none(nullptr);
    textsearch::TDocRefTextHit second(hit(1, SA_TEXT_MANUAL, "PAGES2/SM00001.A1", 4));
    EXPECT_EQ(second.DiscMask(none), 0b10);
    EXPECT_EQ(second.RelativePath(3, 2), "PAGES2/SM00001.A1") << "the hit's own file";
    EXPECT_STREQ(second.Key(), "SM00001A1");
    EXPECT_EQ(textsearch::TDocRefTextHit(hit(0, SA_TEXT_MANUAL, "", 1)).DiscMask(none), 0);
    EXPECT_EQ(textsearch::DocumentLabel(hit(0, SA_TEXT_MANUAL, "PAGES1/X.PDF", 1, "Title")),
              "Title");
    EXPECT_EQ(textsearch::DocumentLabel(hit(0, SA_TEXT_MANUAL, "PAGES1/X.PDF", 1)), "X.PDF");
    // Choice 0 puts no limit on the kind and is the mask 0, not a mask with all bits set. The
    // others set one bit each: choice 3 gives 1 << 2 = 4.
    for (int choice = 0; choice < textsearch::KIND_CHOICES; ++choice)
        EXPECT_EQ(textsearch::KindMaskOfChoice(choice), choice == 0 ? 0 : 1 << (choice - 1));
}

// ---- the page ----

std::vector<std::uint8_t> pdf(const std::vector<std::string>& pages) {
    std::string bytes = testing_support::textPdf(pages);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Disc 1: a bulletin of KV-1200 and a manual of KV-1250; disc 2: the manual's supplement.
std::string writeDiscs(const std::string& root) {
    std::string list;
    // Directory names count from 1 but disc numbers from 0, so disc2 is disc 1 in a hit and has
    // the value 2 in a disc mask.
    for (int number = 0; number < 2; ++number) {
        kordata::DiscInfo info;
        info.disk = std::to_string(number);
        kordata::DiscBuilder b(info);
        b.defineTable("1", 100, 137, 9);
        b.addRecord("1", "KV-1200\tTV");
        b.defineTable("2", 101, 65, 1);
        b.addRecord("2", std::vector<std::uint8_t>{1}, "TV\tTelevisions");
        if (number == 0) {
            // The word "common" is on page 2 of this bulletin and on page 1 of the manual below,
            // under different kinds and models, so one query can show the effect of either filter.
            b.addFile("SBE1/SB00001.PDF",
                      pdf({"Picture tube flickers.\nReplace capacitor C501 near the tube.",
                           "Capacitor capacitor capacitor: check each capacitor.\nCommon"}),
                      kordata::DocumentText{SA_TEXT_BULLETIN, "Picture tube flicker", {"KV-1200"}});
            b.addFile("PAGES1/SM00001.A1", pdf({"Service manual. Common", "Power regulator"}),
                      kordata::DocumentText{SA_TEXT_MANUAL, "Manual KV-1250", {"KV-1250"}});
        } else {
            b.addFile("PAGES2/SM00002.B1", pdf({"Supplement: regulator capacitor"}),
                      kordata::DocumentText{SA_TEXT_MANUAL, "Supplement", {"KV-1250"}});
        }
        std::string dir = root + "/disc" + std::to_string(number + 1);
        std::string error;
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(b.write(dir, error)) << error;
        list += (list.empty() ? "" : ":") + dir;
    }
    return list;
}

// A shell that keeps what the page asked to open.
class OpeningShell : public pages_test::FakeShell {
public:
    using FakeShell::FakeShell;
    bool OpenDocumentFinding(const TDocRef& document, const char* title, int page,
                             const char* findText) override {
        // What the document answers is written out during the call, so no reference to it is kept.
        // An annotation type of 0 becomes '-', as a NUL character inside the string would be hard
        // to see in a failure message.
        opened.push_back(
            document.RelativePath(0, 0) + "|" + std::to_string(document.DiscMask(Database())) +
            "|" + document.Key() + "|" +
            std::string(1, document.AnnotationType() ? document.AnnotationType() : '-') + "|" +
            title + "|" + std::to_string(page) + "|" + findText);
        return true;
    }
    std::vector<std::string> opened;
};

// Each test gets its own discs, shell and page. The page is created and activated but stays
// hidden; a test that sends mouse or key events has to show it first.
class FindDocsPage : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::qtApp();
        // Skipping here keeps the test body from running, but TearDown still runs; its resets do
        // nothing on the pointers that are still null.
        if (!plat::fileExists(plat::programDirectory() + "libkordata.so"))
            GTEST_SKIP() << "libkordata.so is not built";
        ASSERT_TRUE(m_dir.ok());
        ::setenv("TECORA_INI_DIR", m_dir.path().c_str(), 1);
        ::setenv("KORDATA_CONFIG", "", 1);
        ::setenv("KORDATA_DISCS", writeDiscs(m_dir.path()).c_str(), 1);
        fw::setModalResponder([](QDialog&) -> std::optional<int> { return fw::IDCANCEL; });
        plat::resetBeepCount();
        // Has to follow the environment settings above, because the constructor starts the data
        // manager on the discs they name.
        m_shell = std::make_unique<OpeningShell>(true);
        m_page = std::make_unique<FindDocumentsDialog>(*m_shell);
        m_page->create();
        m_page->resize(800, 500);
        m_page->Activate();
    }
    void TearDown() override {
        // The page was built on a reference to the shell, so it goes first.
        m_page.reset();
        m_shell.reset();
        fw::setModalResponder(nullptr);
    }

    // Fills in the controls, raises the find command and returns the rows as "first cell | second
    // cell". The kind is the index in the combo box, where 0 is no limit. The command goes
    // straight to the page, so it arrives even when the find button is disabled.
    std::vector<std::string> Search(const char* query, int kind = 0, bool modelOnly = false) {
        m_page->setItemText(IDC_FINDDOCS_QUERY, query);
        m_page->control<fw::TComboBox>(IDC_FINDDOCS_KIND)->setSelIndex(kind);
        m_page->checkDlgButton(IDC_FINDDOCS_MODEL_ONLY, modelOnly ? 1 : 0);
        fw::dispatchCommand(m_page.get(), fw::Command{IDC_FINDDOCS_FIND, 0, nullptr, 0});
        std::vector<std::string> rows;
        for (int r = 0; r < m_page->List().GetRowCount(); ++r)
            rows.push_back(m_page->CellText(r, 0) + " | " + m_page->CellText(r, 1));
        return rows;
    }
    std::string Status() { return m_page->itemText(IDC_FINDDOCS_STATUS); }

    testing_support::TempDir m_dir;
    std::unique_ptr<OpeningShell> m_shell;
    std::unique_ptr<FindDocumentsDialog> m_page;
};

TEST_F(FindDocsPage, ListsThePagesFoundUnderTheirDocumentsBestFirst) {
    // Page 2 of the bulletin mentions the word four times and page 1 once, so page 2 leads. Page
    // rows are indented by four blanks, and the line break in the PDF text shows as a blank in the
    // snippet.
    EXPECT_EQ(Search("capacitor"),
              (std::vector<std::string>{
                  "Picture tube flicker | Service bulletins",
                  "    Page 2 | Capacitor capacitor capacitor: check each capacitor. Common",
                  "    Page 1 | Picture tube flickers. Replace capacitor C501 near the tube.",
                  "Supplement | Service manuals", "    Page 1 | Supplement: regulator capacitor"}));
    EXPECT_EQ(Status(), "3 pages found in 2 documents");
    EXPECT_EQ(m_page->List().GetSelectedRow(), 0);

    EXPECT_EQ(Search("common", 2),
              (std::vector<std::string>{"Manual KV-1250 | Service manuals",
                                        "    Page 1 | Service manual. Common"}))
        << "manuals only";
    m_shell->Product().Highlight("KV-1200");
    m_page->Activate();
    // Two rows are one document and its one page. Without the model filter the manual's page would
    // match as well and make it four.
    EXPECT_EQ(Search("common", 0, true).size(), 2u) << "the bulletin of KV-1200 alone";
    EXPECT_EQ(m_page->CellText(0, 0), "Picture tube flicker");
    EXPECT_TRUE(Search("nowhere").empty());
    EXPECT_EQ(Status(), fw::loadString(IDS_FINDDOCS_NONE));
    std::string words;
    // The loop runs to the limit inclusive, which makes one word more than the engine takes.
    for (int i = 0; i <= SA_TEXT_MAX_TERMS; ++i)
        words += "capacitor ";
    EXPECT_TRUE(Search(words.c_str()).empty());
    EXPECT_EQ(Status(), fw::loadString(IDS_FINDDOCS_TOO_LONG));
    // The count is compared with its value just before, so only the beep of this blank query
    // matters.
    int beeps = plat::beepCount();
    EXPECT_TRUE(Search("  ").empty());
    EXPECT_EQ(plat::beepCount(), beeps + 1) << "nothing to look for";
}

TEST_F(FindDocsPage, OpensARowAtItsPageWithTheWordToFind) {
    // Both the phrase and the word must be on a page. Page 2 of the bulletin has only the word,
    // which leaves one document row and one page row. The phrase comes first in the query, so it
    // is the text handed to the viewer.
    Search("\"picture tube\" capacitor");
    ASSERT_EQ(m_page->List().GetRowCount(), 2);
    ASSERT_TRUE(m_page->OpenRow(1));
    ASSERT_TRUE(m_page->OpenRow(0)) << "a document row opens its best page";
    EXPECT_EQ(m_shell->opened,
              (std::vector<std::string>{
                  "SBE1/SB00001.PDF|1|SB00001|0|Picture tube flicker|1|picture tube",
                  "SBE1/SB00001.PDF|1|SB00001|0|Picture tube flicker|1|picture tube"}));

    m_shell->opened.clear();
    // The double click below is aimed at the rectangle of a row, which needs a page that is laid
    // out and on show.
    m_page->show();
    Search("supplement");
    ASSERT_EQ(m_page->List().GetRowCount(), 2);
    QTest::mouseDClick(m_page->List().viewport(), Qt::LeftButton, {},
                       m_page->List().RowRect(1).center());
    QApplication::processEvents();
    // Enter with the list in focus opens the row chosen; elsewhere it searches.
    Search("power");
    ASSERT_EQ(m_page->List().GetRowCount(), 2);
    // A widget gets the focus only in the active window, and the page goes by the focus to tell
    // what Enter means. The assertion below stops the test here if the focus was not granted,
    // rather than at a puzzling result later.
    QApplication::setActiveWindow(m_page.get());
    m_page->List().setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(m_page->List().hasFocus());
    m_page->List().SetSelectedRow(1);
    QTest::keyClick(&m_page->List(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(m_shell->opened,
              (std::vector<std::string>{"PAGES2/SM00002.B1|2|SM00002B1|6|Supplement|1|supplement",
                                        "PAGES1/SM00001.A1|1|SM00001A1|6|Manual KV-1250|2|power"}));
    // The same key in the query field must start a search and open nothing, so the two entries
    // recorded above stay the only ones.
    m_page->control(IDC_FINDDOCS_QUERY)->setFocus();
    QApplication::processEvents();
    m_page->setItemText(IDC_FINDDOCS_QUERY, "capacitor");
    QTest::keyClick(m_page->control(IDC_FINDDOCS_QUERY), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(m_page->Query(), "capacitor") << "Enter elsewhere searches";
    EXPECT_EQ(m_shell->opened.size(), 2u);
}

TEST_F(FindDocsPage, AnEngineWithoutTheTextSearchLeavesThePageSayingSo) {
    DatabaseApi* engine = m_shell->Database().Engine();
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(engine->HasFindText());
    // Taking the entry point away makes the engine look like one without the text search. The page
    // was already activated with it present, so it must be activated again to notice.
    engine->EntryPoints().SA_FindText = nullptr;
    m_page->Activate();
    EXPECT_EQ(Status(), fw::loadString(IDS_FINDDOCS_OFF));
    EXPECT_FALSE(m_page->control(IDC_FINDDOCS_FIND)->isEnabled());
    // The helper bypasses the disabled button, so this shows that the command itself finds nothing
    // and leaves the message standing.
    EXPECT_TRUE(Search("capacitor").empty());
    EXPECT_EQ(Status(), fw::loadString(IDS_FINDDOCS_OFF));
}

} // namespace
