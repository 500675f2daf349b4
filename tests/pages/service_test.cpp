/*
 * Tests the service bulletin search from its rules up to its page. The first tests check how typed
 * values, words and bits are treated, then how tips held in memory are searched. The ServiceSearch
 * tests share one path: a cursor on the bulletins table, a set of criteria, a search that narrows
 * the cursor, and the rows read back from it. ServicePage stores two local tips before it creates
 * the page, then drives the page through its fields and commands while a responder records each
 * dialog's template id and cancels it.
 */
#include "service_fixture.h"

#include "data/database.h"
#include "fw/command.h"
#include "notes/notetree.h"
#include "pages/repair/bulletins.h"
#include "pages/repair/service.h"
#include "pages/repair/srchsis.h"
#include "plat/profile.h"

#include "fw/dialog.h"
#include "fw/fonts.h"
#include "fw/listbox.h"
#include "fw/msgbox.h"
#include "fw/winattr.h"

#include <QFontInfo>
#include <QLineEdit>

#include <cstring>
#include <map>

namespace service_test {
namespace {

using service::Criteria;

std::vector<std::string> References(CursorSvrep& bulletins) {
    std::vector<std::string> references;
    // Rewinds, because the search tests may leave the cursor on a later row. Next has to be called
    // before the first record is read, and the loop leaves the cursor at the end.
    bulletins.SetPosition(0);
    while (bulletins.Next())
        references.push_back(bulletins.TextField(0));
    return references;
}

TEST(ServiceValues, CriteriaAreSentStrippedFramedAndWildcardOnlyWithAStar) {
    struct Case {
        service::Criterion criterion;
        const char* typed;
        const char* pattern;
        bool exact;
    };
    // A star makes the value inexact, whether typed or put in for a symptom group: "120" loses its
    // 0 and becomes "$12*$". The 17 letters of the last model are cut to 14 before the frame is
    // added.
    const Case cases[] = {
        {service::REFERENCE, "P-12 3/4", "$P1234$", true},
        {service::SYMPTOM, "120", "$12*$", false}, // a code ending in 0 is its group
        {service::SYMPTOM, "125", "$125$", true},
        {service::MODEL, "kv-1*", "$KV1*$", false},
        {service::TEXT, "0", "$0$", true}, // only symptoms lose their final 0
        {service::MODEL, "ABCDEFGHIJKLMNOPQ", "$ABCDEFGHIJKLMN$", true}, // cut to the edit
    };
    for (const Case& c : cases) {
        service::SearchValue value = service::MakeSearchValue(c.criterion, c.typed);
        EXPECT_EQ(value.pattern, c.pattern) << c.typed;
        EXPECT_EQ(value.exact, c.exact) << c.typed;
    }
}

TEST(ServiceValues, TypingChecksAndClearingUnchecksAndAnEmptyCheckedEditIsIgnored) {
    Criteria criteria;
    criteria.Set(service::MODEL, "KV-100");
    EXPECT_TRUE(criteria.Active(service::MODEL));
    criteria.Set(service::MODEL, "");
    EXPECT_FALSE(criteria.checked[service::MODEL]);
    // Checked by hand with no text: a criterion takes part in a search when it has both the check
    // and a value.
    criteria.checked[service::TEXT] = true;
    EXPECT_FALSE(criteria.Active(service::TEXT));
}

TEST(ServiceWords, WholeWordsOrPrefixesWithoutCaseHyphensOrLineBreaks) {
    struct Case {
        const char* typed;
        const char* field;
        bool match;
    };
    // Hyphens are dropped on both sides, so "kv100" finds KV-100 and "kv-200" finds KV200. Tabs,
    // line breaks and vertical tabs separate words. A return with a line feed makes two blanks,
    // which the single blank in "power board" does not match.
    const Case cases[] = {
        {"supply", "Power supply fails", true},
        {"sup*", "Power supply fails", true},
        {"upply", "Power supply fails", false},
        {"pow*", "POWER BOARD", true},
        {"board", "POWER BOARD", true},
        {"oard", "POWER BOARD", false},
        {"power board", "power\nboard", true},
        {"power board", "power\r\nboard", false}, // each break is a blank
        {"kv100", "KV-100\tKV-200", true},
        {"kv-200", "KV-100\vKV200", true},
        {"fails", "Power supply fails", true}, // the last word of the field
        {"supply fails", "Power supply", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(service::WordMatch(c.typed, c.field), c.match) << c.typed << " in " << c.field;
}

TEST(ServiceBits, RowsAreTheSetBitsInVectorOrder) {
    // With bits 1 and 3 cleared, rows 0, 1 and 2 stand for positions 0, 2 and 4. Asking for row 3
    // gives an empty value and not a position.
    service::TipBits bits(5, true);
    bits.SetBit(1, false);
    bits.SetBit(3, false);
    EXPECT_EQ(bits.Count(), 3u);
    EXPECT_EQ(bits.Position(0), 0u);
    EXPECT_EQ(bits.Position(1), 2u);
    EXPECT_EQ(bits.Position(2), 4u);
    EXPECT_FALSE(bits.Position(3));
    bits.Clear();
    EXPECT_EQ(bits.Count(), 0u);
}

// Local tips: reference -> record text.
const std::map<std::string, std::string>& Tips() {
    // A record holds subject, symptom code, date, name, models and text, separated by tabs, and
    // the models may span several lines. In LT-4 the 600 letters push "hum" past the part of the
    // text that is searched.
    static const std::map<std::string, std::string> tips = {
        {"LT-1", "POWER BOARD\t121\t20260101\tAnn\tKV-100\nKV-200\tReplace the fuse"},
        {"LT-2", "picture noise\t125\t20260102\tBob\tKV-300\tCheck the tuner board"},
        {"LOCAL-REFERENCE1", "Power board dead\t300\t20260103\tCyd\tKV-100\tsee LT-1"},
        {"LT-4", "audio\t121\t20260104\tDan\tKV-900\t" + std::string(600, 'x') + " hum"},
    };
    return tips;
}

// The map yields the tips by reference, LOCAL-REFERENCE1 first; the sort then puts them in the
// order of their subjects, which is the order of the bits in Matching.
std::vector<TTipRef> Summaries() {
    std::vector<TTipRef> tips;
    for (const auto& [reference, record] : Tips()) {
        TTipRef tip;
        tip.Fill(reference, record);
        tips.push_back(tip);
    }
    return service::SortBySubject(tips);
}

// Runs a local search and turns its bits back into references: the n-th set bit is an index into
// the sorted tips. The summaries lack the full record, so the search fetches it by reference
// through the callback, where an unknown reference gives nullopt.
std::vector<std::string> Matching(const Criteria& criteria) {
    std::vector<TTipRef> tips = Summaries();
    service::TipBits bits = service::SearchLocal(tips, criteria, [](const char* reference) {
        auto it = Tips().find(reference);
        return it == Tips().end() ? std::nullopt : std::optional<std::string>(it->second);
    });
    std::vector<std::string> references;
    for (std::size_t n = 0; n < bits.Count(); ++n)
        references.push_back(tips[*bits.Position(n)].reference);
    return references;
}

TEST(ServiceLocal, TipsAreListedBySubjectAndNarrowedByEveryCriterion) {
    using V = std::vector<std::string>;
    // Without criteria all the tips stay. Case plays no part in the order: by character codes
    // "POWER BOARD" would come before "audio".
    EXPECT_EQ(Matching({}), (V{"LT-4", "LT-2", "LT-1", "LOCAL-REFERENCE1"}));
    struct Case {
        service::Criterion criterion;
        const char* typed;
        V found;
    };
    const Case cases[] = {
        {service::MODEL, "KV-200", {"LT-1"}}, // a models line after a line break
        {service::REFERENCE, "local-ref*", {"LOCAL-REFERENCE1"}},
        {service::TEXT, "board", {"LT-2", "LT-1", "LOCAL-REFERENCE1"}}, // subject or text
        {service::TEXT, "hum", {}}, // beyond the text's first 512 characters
        {service::SYMPTOM, "121", {"LT-4", "LT-1"}},
        {service::SYMPTOM, "120", {}}, // a local code is used as typed
    };
    for (const Case& c : cases) {
        // Starts from fresh criteria for each case, so a value from the case before cannot narrow
        // this one.
        Criteria criteria;
        criteria.Set(c.criterion, c.typed);
        EXPECT_EQ(Matching(criteria), c.found) << c.typed;
    }
    Criteria both;
    both.Set(service::TEXT, "pow*");
    both.Set(service::MODEL, "kv-100");
    EXPECT_EQ(Matching(both), (V{"LT-1", "LOCAL-REFERENCE1"}));
}

TEST(ServiceLocal, CellsShowReferenceSubjectAndTheFirstModelsLine) {
    std::vector<TTipRef> tips = Summaries();
    // Index 2 in subject order, after "audio" and "picture noise". LT-1 has two models lines, so
    // the models cell can show that the second is left out.
    const TTipRef& tip = tips[2];
    EXPECT_STREQ(tip.reference, "LT-1");
    EXPECT_EQ(service::TipCell(tip, service::TITLE_COLUMN), "POWER BOARD");
    EXPECT_EQ(service::TipCell(tip, service::MODELS_COLUMN), "KV-100");
}

TEST(ServiceRows, DoubleClickViewsOnlyLetteredDataSetRowsOnADisc) {
    // The arguments are the data set mode, the reference and the disc number. The first case meets
    // all three conditions and each of the others breaks one: a leading digit, disc 0, and local
    // mode.
    EXPECT_TRUE(service::DoubleClickViews(true, "SB-001", 1));
    EXPECT_FALSE(service::DoubleClickViews(true, "1234", 1));
    EXPECT_FALSE(service::DoubleClickViews(true, "SB-001", 0));
    EXPECT_FALSE(service::DoubleClickViews(false, "SB-001", 1));
    EXPECT_EQ(service::AnnotationKey("SB 001 A"), "SB001A");
    // With no document name given, the reference is used without its blank and cut to 11
    // characters. A given name is taken instead of the reference.
    EXPECT_EQ(service::DocumentName("", "SB 0012345678901"), "SB001234567");
    EXPECT_EQ(service::DocumentName("DOC9", "SB-001"), "DOC9");
}

TEST(ServiceSheet, TrailingBlanksGoBeforeReturnsAndAtTheEnd) {
    EXPECT_EQ(service::TrimTrailingBlanks("a  \t\r\nb \t"), "a\r\nb");
    // Blanks inside a line and at the start of the next line are kept; what goes is the run before
    // a return and the run at the very end.
    EXPECT_EQ(service::TrimTrailingBlanks("a b\n c"), "a b\n c");
    EXPECT_EQ(service::TrimTrailingBlanks("  "), "");
}

class ServiceSearch : public ServiceTest {};

TEST_F(ServiceSearch, EachCriterionAloneAndTogetherNarrowsTheBulletins) {
    using V = std::vector<std::string>;
    CursorSvrep bulletins(m_shell->Database().Svrep());
    struct Case {
        service::Criterion criterion;
        const char* typed;
        V found;
    };
    // The rows come back by reference and not in the order in which the fixture adds them, so
    // "1234" is first. Symptom "120" searches for "12*" and so finds both codes 121 and 125.
    const Case cases[] = {
        {service::MODEL, "kv-100", {"SB-001", "SB-002"}},
        {service::REFERENCE, "P-12 3/4", {"P-12 3/4"}},
        {service::TEXT, "supply", {"P-12 3/4", "SB-001"}}, // in the table's order
        {service::SYMPTOM, "120", {"1234", "SB-001", "SB-002"}},
        {service::SYMPTOM, "125", {"SB-002"}},
    };
    for (const Case& c : cases) {
        Criteria criteria;
        criteria.Set(c.criterion, c.typed);
        // Each search starts from the whole table although the cursor is shared: P-12 3/4 is found
        // right after a search for kv-100, a model it is not listed under.
        service::DataSetResult result =
            service::SearchDataSet(m_shell->Database(), bulletins, criteria);
        EXPECT_FALSE(result.failed) << c.typed;
        EXPECT_EQ(References(bulletins), c.found) << c.typed;
        EXPECT_EQ(result.count, c.found.size());
    }
    // The model leaves SB-001 and SB-002, the word "power" leaves SB-001, and symptom 121 keeps
    // it. Bulletin 1234 has the word and the symptom but not the model.
    Criteria all;
    all.Set(service::MODEL, "KV-100");
    all.Set(service::TEXT, "power");
    all.Set(service::SYMPTOM, "121");
    EXPECT_FALSE(service::SearchDataSet(m_shell->Database(), bulletins, all).failed);
    EXPECT_EQ(References(bulletins), V{"SB-001"});

    // Empty criteria lift the narrowing of the search before and give all four bulletins.
    EXPECT_EQ(service::SearchDataSet(m_shell->Database(), bulletins, {}).count, 4u);
}

TEST_F(ServiceSearch, ACriterionThatFindsNothingKeepsTheResultBeforeIt) {
    CursorSvrep bulletins(m_shell->Database().Svrep());
    Criteria first;
    first.Set(service::MODEL, "XX-999");
    first.Set(service::SYMPTOM, "125");
    service::DataSetResult none = service::SearchDataSet(m_shell->Database(), bulletins, first);
    // The search stops at the first criterion that finds nothing and names it. Symptom 125 is not
    // tried after that, or the count would be 1.
    EXPECT_EQ(none.failed, service::MODEL);
    EXPECT_EQ(none.count, 4u); // the whole table stays listed

    // KV-200 leaves P-12 3/4 and SB-002, and "noise" leaves SB-002. Symptom 300 finds nothing
    // among these, so it is reported and SB-002 stays.
    Criteria later;
    later.Set(service::MODEL, "KV-200");
    later.Set(service::TEXT, "noise");
    later.Set(service::SYMPTOM, "300"); // would have matched P-12 3/4 alone
    service::DataSetResult partial = service::SearchDataSet(m_shell->Database(), bulletins, later);
    EXPECT_EQ(partial.failed, service::SYMPTOM);
    EXPECT_EQ(References(bulletins), std::vector<std::string>{"SB-002"});
}

TEST_F(ServiceSearch, CellsShowTheModelsSummaryOnlyWithItsFlag) {
    CursorSvrep bulletins(m_shell->Database().Svrep());
    Criteria criteria;
    criteria.Set(service::MODEL, "KV-100");
    service::SearchDataSet(m_shell->Database(), bulletins, criteria);
    // After a search the cursor stands before the first result, so Next is needed before a cell
    // can be read.
    ASSERT_TRUE(bulletins.Next());
    EXPECT_EQ(service::BulletinCell(bulletins, 0, service::REFERENCE_COLUMN), "SB-001");
    EXPECT_EQ(service::BulletinCell(bulletins, 0, service::TITLE_COLUMN), "Power supply fails");
    EXPECT_EQ(service::BulletinCell(bulletins, 0, service::MODELS_COLUMN), "KV-100");
    EXPECT_EQ(bulletins.CurrentRecord().DiscNumber(), 1);
    ASSERT_TRUE(bulletins.Next());
    // The record of SB-002 does hold a models text, KV-100 KV-200, but its flag is not set and the
    // cell stays blank.
    EXPECT_EQ(service::BulletinCell(bulletins, 0, service::MODELS_COLUMN), "");
}

TEST_F(ServiceSearch, TheSheetListsTwoHundredModelsAndHowManyMore) {
    CursorSvrep bulletins(m_shell->Database().Svrep());
    Criteria criteria;
    criteria.Set(service::MODEL, "KV-100");
    service::SearchDataSet(m_shell->Database(), bulletins, criteria);
    ASSERT_TRUE(bulletins.Next());
    service::Sheet sheet = service::ReadSheet(m_shell->Database(), bulletins);
    EXPECT_EQ(sheet.reference, "SB-001");
    EXPECT_EQ(sheet.iris, "121");
    EXPECT_EQ(sheet.date, "20260101");
    // The stored body has blanks and a tab before the return and at its end; the sheet shows it
    // without them.
    EXPECT_EQ(sheet.body, "Check C12.\r\nok");
    // Of the 250 models 200 are listed, and one more line gives the number left out, 250 - 200 =
    // 50. Raising the fixture's count changes that last line but not the size of the list.
    ASSERT_EQ(sheet.models.size(), service::MODELS_LISTED + 1);
    EXPECT_EQ(sheet.models.front(), "M000");
    EXPECT_EQ(sheet.models.back(), "... (50)");
    ASSERT_TRUE(bulletins.Next());
    // No product is indexed under SB-002, so there are no names and no line for a remainder
    // either.
    EXPECT_TRUE(service::ReadSheet(m_shell->Database(), bulletins).models.empty());
}

TEST_F(ServiceSearch, TheBulletinsOfAPartNumberAreListedWithTheirPositions) {
    CursorSvrep bulletins(m_shell->Database().Svrep());
    // The part number is found without regard to case and hyphen: "p-100" matches the index term
    // P100.
    auto lines = service::BulletinLines(m_shell->Database(), bulletins, "p-100");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "SB-001\tPower supply fails");
    EXPECT_EQ(lines[1].text, "SB-002\tPicture noise");
    // The position kept with a line leads back to its record. SetPosition places the cursor before
    // that record, and Next then reads it.
    ASSERT_TRUE(bulletins.SetPosition(lines[1].position) && bulletins.Next());
    EXPECT_STREQ(bulletins.TextField(0), "SB-002");
    EXPECT_TRUE(service::BulletinLines(m_shell->Database(), bulletins, "X-1").empty());
    // An empty part number finds nothing, although bulletin 1234 has no part number.
    EXPECT_TRUE(service::BulletinLines(m_shell->Database(), bulletins, "").empty());
}

TEST_F(ServiceSearch, ThePartsBulletinListOpensTheSheetOfTheSelectedLine) {
    std::vector<unsigned> dialogs;
    std::vector<std::string> models;
    std::string body;
    // DetailInfo opens the sheet from inside the list's turn, so this responder is entered a
    // second time before the first call returns. The ids are therefore pushed at the top, which
    // gives the order list, then sheet.
    fw::setModalResponder([&](QDialog& dialog) -> std::optional<int> {
        if (auto* own = dynamic_cast<fw::TDialog*>(&dialog))
            dialogs.push_back(own->templateId());
        auto* list = dynamic_cast<BulletinList*>(&dialog);
        // The part number keeps these checks off the second list, the empty one for NO-SUCH.
        if (list != nullptr && list->PartNumber() == "P-100") {
            auto* box = list->control<fw::TListBox>(IDC_SERVICE_LIST);
            EXPECT_EQ(box->count(), 2);
            EXPECT_EQ(box->getString(0), "SB-001\tPower supply fails");
            list->DetailInfo();
        } else if (auto* sheet = dynamic_cast<ServiceInfoDialog*>(&dialog)) {
            body = sheet->itemText(IDC_SERVICE_BODY);
            auto* box = sheet->control<fw::TListBox>(IDC_SERVICE_LIST);
            for (int i = 0; i < box->count(); ++i)
                models.push_back(box->getString(i));
            QFont font = sheet->control<QWidget>(IDC_SERVICE_BODY)->font();
            EXPECT_EQ(font.family(), fw::substituteFace("Courier New"));
            // The body is laid out in columns: a fixed-pitch face even where Courier New is
            // not installed.
            EXPECT_TRUE(QFontInfo(font).fixedPitch()) << QFontInfo(font).family().toStdString();
            // Eight points in pixels, rounded to the nearest by adding half of 72: at 96 pixels
            // per inch (768 + 36) / 72 gives 11.
            EXPECT_EQ(font.pixelSize(), (fw::screenLogPixelsY() * 8 + 36) / 72);
        }
        return fw::IDCANCEL;
    });
    ShowBulletins(*m_shell, nullptr, "P-100");
    EXPECT_EQ(dialogs, (std::vector<unsigned>{IDD_BULLETIN_LIST, IDD_SERVICE_INFO}));
    EXPECT_EQ(body, "Check C12.\r\nok");
    ASSERT_EQ(models.size(), service::MODELS_LISTED + 1);
    EXPECT_EQ(models.back(), "... (50)"); // after the sorted names
    EXPECT_EQ(models[0], "M000");

    dialogs.clear();
    // A part without bulletins still brings up the list dialog, and no sheet follows.
    ShowBulletins(*m_shell, nullptr, "NO-SUCH");
    EXPECT_EQ(dialogs, std::vector<unsigned>{IDD_BULLETIN_LIST});
}

} // namespace
} // namespace service_test

namespace service_test {
namespace {

// Sets up the page on the data set together with two local tips. The order in SetUp matters: the
// tips path is written to the settings first, then the tips are stored, and the page is created
// last so that it finds both.
class ServicePage : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // Without the library the base SetUp skips the test and there is no shell to build a page
        // on.
        if (IsSkipped() || HasFatalFailure())
            return;
        plat::ProfileFile ini(m_dir.file("KORA.INI"));
        // Must come before the tips are stored, as FilePath below is to lead to this test's own
        // directory and not to a shared one.
        ASSERT_TRUE(ini.writeString("Settings", "TIPSPATH", m_dir.path()));
        {
            // Each store lives in its own block, so it is closed before the file is opened again
            // for the next tip and by the page.
            TTipTree store(TTipTree::FilePath(), false);
            ASSERT_TRUE(store.Store("LT-1", "Power board\t121\t20260101\tAnn\tKV-100\tfuse"));
        }
        {
            TTipTree store(TTipTree::FilePath(), false);
            ASSERT_TRUE(store.Store("LT-2", "Noise\t125\t20260101\tAnn\tKV-200\ttuner"));
        }
        // Replaces the fixture's responder before the page exists, so dialogs raised while it is
        // created or activated would be recorded too.
        fw::setModalResponder([this](QDialog& dialog) -> std::optional<int> {
            if (auto* own = dynamic_cast<fw::TDialog*>(&dialog))
                m_dialogs.push_back(own->templateId());
            return fw::IDCANCEL;
        });
        m_page = std::make_unique<ServiceDialog>(*m_shell);
        m_page->create();
        m_page->Activate();
    }
    void TearDown() override {
        // Destroyed first, since the page refers to the shell that the base class is about to
        // release.
        m_page.reset();
        ServiceTest::TearDown();
    }
    // Setting the text from code reaches the page as typing does: it checks the criterion's box,
    // or unchecks it for an empty text.
    void Type(int id, const char* text) { m_page->setItemText(id, text); }
    std::vector<std::string> Listed() {
        std::vector<std::string> rows;
        char cell[64];
        for (int r = 0; r < m_page->List().GetRowCount(); ++r) {
            m_page->List().GetCellText(r, 0, cell, sizeof cell);
            rows.push_back(cell);
        }
        return rows;
    }

    std::unique_ptr<ServiceDialog> m_page;
    std::vector<unsigned> m_dialogs;
};

using Rows = std::vector<std::string>;

TEST_F(ServicePage, TypingChecksTheBoxAndSearchesTheDataSet) {
    EXPECT_EQ(Listed().size(), 4u);
    Type(IDC_SERVICE_MODEL, "kv-100");
    EXPECT_TRUE(m_page->isDlgButtonChecked(IDC_SERVICE_MODEL_CHECK));
    Type(IDC_SERVICE_MODEL, "");
    EXPECT_FALSE(m_page->isDlgButtonChecked(IDC_SERVICE_MODEL_CHECK));
    Type(IDC_SERVICE_MODEL, "kv-100");
    fw::dispatchCommand(m_page.get(), fw::Command{IDC_SERVICE_SEARCH, 0, nullptr, 0});
    EXPECT_EQ(Listed(), (Rows{"SB-001", "SB-002"}));
    EXPECT_EQ(notes::CurrentKey(), "SB-001");
    EXPECT_TRUE(m_dialogs.empty());

    // The model is still set, so the text is looked for among its two bulletins, and its failure
    // leaves them listed.
    Type(IDC_SERVICE_TEXT, "nothing");
    m_page->Search();
    EXPECT_EQ(m_dialogs, std::vector<unsigned>{IDD_NOT_FOUND});
    EXPECT_EQ(Listed(), (Rows{"SB-001", "SB-002"})); // what the model found stays
}

TEST_F(ServicePage, SwitchingModesRepeatsASearchOnlyWhenOneWasMadeSince) {
    Type(IDC_SERVICE_MODEL, "kv-200");
    m_page->Search();
    EXPECT_EQ(Listed(), (Rows{"P-12 3/4", "SB-002"}));
    // The search made on the data set has not yet been made on the tips, so the switch runs it
    // there; LT-2 is the tip for KV-200.
    m_page->SetLocalMode(true);
    EXPECT_EQ(Listed(), Rows{"LT-2"}); // the same criteria on the local tips
    EXPECT_TRUE(m_page->control(IDC_SERVICE_MODIFY_TIP)->isEnabled());
    m_page->SetLocalMode(false);
    EXPECT_EQ(Listed(), (Rows{"P-12 3/4", "SB-002"})); // unchanged, not searched again
    EXPECT_FALSE(m_page->control(IDC_SERVICE_MODIFY_TIP)->isEnabled());
    EXPECT_FALSE(m_page->control(IDC_SERVICE_ADD_TIP)->isEnabled());
    EXPECT_TRUE(m_dialogs.empty());
}

TEST_F(ServicePage, NoLocalTipLeftSaysSoAndDisablesModify) {
    m_page->SetLocalMode(true);
    EXPECT_EQ(Listed(), (Rows{"LT-2", "LT-1"})); // by subject
    EXPECT_TRUE(m_page->control(IDC_SERVICE_MODIFY_TIP)->isEnabled());
    Type(IDC_SERVICE_SYMPTOM, "120"); // used as typed on local tips: no group
    m_page->Search();
    EXPECT_EQ(m_dialogs, std::vector<unsigned>{IDD_NOT_FOUND});
    EXPECT_TRUE(Listed().empty());
    EXPECT_FALSE(m_page->control(IDC_SERVICE_MODIFY_TIP)->isEnabled());
    // A new search starts from all the tips and not from the empty list before it, so LT-1 can be
    // found again.
    Type(IDC_SERVICE_SYMPTOM, "121");
    m_page->Search();
    EXPECT_EQ(Listed(), Rows{"LT-1"});
}

TEST_F(ServicePage, GoToReferenceSearchesItOnceAndKeepsWhatIsTypedAfter) {
    m_page->SetLocalMode(true);
    // Leaves local mode at once, but the search itself waits for the next activation.
    m_page->GoToReference("P-12 3/4");
    EXPECT_FALSE(m_page->LocalMode());
    // Typed before the waiting search runs, so it is dropped: the activation unchecks the model
    // and searches by reference alone. With kv-100 added, P-12 3/4 could not have been found.
    Type(IDC_SERVICE_MODEL, "kv-100");
    m_page->Activate();
    EXPECT_FALSE(m_page->isDlgButtonChecked(IDC_SERVICE_MODEL_CHECK));
    EXPECT_EQ(Listed(), Rows{"P-12 3/4"});
    Type(IDC_SERVICE_REFERENCE_EDIT, "");
    Type(IDC_SERVICE_MODEL, "KV-100");
    m_page->Search();
    // The reference was used up by the first activation, so this one keeps the result of the model
    // search.
    m_page->Activate();
    EXPECT_EQ(Listed(), (Rows{"SB-001", "SB-002"}));
}

// Going to a bulletin from the local tips searches the reference only: the search the local
// criteria left pending for the data set is not run first, so no "not found" box comes
// before the bulletin.
TEST_F(ServicePage, GoToReferenceFromLocalTipsRunsNoSearchOfTheOldCriteria) {
    m_page->SetLocalMode(true);
    Type(IDC_SERVICE_TEXT, "nothing like this");
    m_page->Search();
    // Removes the box raised by the local search above, so that the check below sees just what the
    // jump to the bulletin brings up.
    m_dialogs.clear();
    m_page->GoToReference("SB-001");
    m_page->Activate();
    EXPECT_TRUE(m_dialogs.empty());
    EXPECT_EQ(Listed(), Rows{"SB-001"});
}

TEST_F(ServicePage, DoubleClickReadsDigitReferencesAndLocalTipsAsText) {
    // Row 0 is "1234": on a disc, but a reference starting with a digit opens as text.
    m_page->List().SetSelectedRow(0);
    m_page->DoubleClick();
    EXPECT_EQ(m_dialogs, std::vector<unsigned>{IDD_SERVICE_INFO});
    // Row 1 is "P-12 3/4", on no disc: the text sheet too.
    m_page->List().SetSelectedRow(1);
    m_page->DoubleClick();
    EXPECT_EQ(m_dialogs.size(), 2u);
    EXPECT_TRUE(m_shell->documents.empty());
    // Row 2 is "SB-001", lettered and on disc 1: its document opens under its key.
    m_page->List().SetSelectedRow(2);
    m_page->DoubleClick();
    EXPECT_EQ(m_shell->documents, std::vector<std::string>{"SB-001|0|"});
    // The count has not moved, so the document was opened in place of the text sheet and not in
    // addition to it.
    EXPECT_EQ(m_dialogs.size(), 2u);
    m_page->Read(); // Read always shows the text
    EXPECT_EQ(m_dialogs.size(), 3u);
    m_page->SetLocalMode(true);
    m_page->List().SetSelectedRow(0);
    m_page->DoubleClick();
    // A local tip opens in the dialog for tips and not in the bulletin sheet, whatever its
    // reference starts with.
    EXPECT_EQ(m_dialogs.back(), static_cast<unsigned>(IDD_ADD_TIP));
}

} // namespace
TEST_F(ServicePage, EachCriterionHasOneEditWhereTheTemplatePlacesIt) {
    for (int id :
         {IDC_SERVICE_MODEL, IDC_SERVICE_REFERENCE_EDIT, IDC_SERVICE_TEXT, IDC_SERVICE_SYMPTOM}) {
        int edits = 0;
        // Searches all the line edits below the page by control id, because looking up a single
        // control would not reveal a second edit with the same id.
        for (QLineEdit* edit : m_page->findChildren<QLineEdit*>())
            if (fw::controlId(edit) == id) {
                ++edits;
                // An edit that was not laid out stays at the origin, so a corner at 0, 0 means
                // that the template's position was not applied.
                EXPECT_NE(edit->geometry().topLeft(), QPoint(0, 0)) << id;
            }
        EXPECT_EQ(edits, 1) << id;
    }
}

} // namespace service_test
