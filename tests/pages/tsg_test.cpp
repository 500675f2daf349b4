// The troubleshooting guide: the rules of charts, steps, answers and the followed path on a small
// data set, and the page through its real controls on the offscreen platform.

#include "tsg_fixture.h"

#include "data/database.h"
#include "fw/buttons.h"
#include "fw/command.h"
#include "fw/dialog.h"
#include "fw/listbox.h"
#include "fw/msgbox.h"
#include "fw/printer.h"
#include "fw/winattr.h"
#include "notes/notetree.h"
#include "pages/product/listsel.h"
#include "pages/repair/flows.h"
#include "pages/repair/tsgdlg.h"
#include "plat/beep.h"
#include "resources/ids.h"

#include <QAbstractButton>
#include <QPdfDocument>
#include <QPrinter>

#include <optional>
#include <utility>

namespace tsg_test {
namespace {

using flows::NOT_A_STEP;
using Lines = std::vector<std::pair<std::string, long>>;

// Turns a path into plain pairs, so that one comparison covers the texts, the step numbers and the
// order of the lines. Answers and end lines carry NOT_A_STEP in place of a number.
Lines LinesOf(const flows::FollowedPath& path) {
    Lines lines;
    for (const flows::FollowedPath::Line& line : path.Lines())
        lines.emplace_back(line.text, line.number);
    return lines;
}

TEST(FlowRules, ModelNamesAreKeyedWithoutSeparatorsInCapitals) {
    // Hyphens, blanks and slashes drop out, letters become capitals, and the text from a tab
    // onwards is ignored. A name made of separators alone gives an empty key, just as an empty
    // name does.
    const std::pair<const char*, const char*> cases[] = {
        {"ab-100", "AB100"}, {"KV 29/B-X", "KV29BX"}, {"AB-100\tsomething", "AB100"}, {"", ""},
        {"-/ ", ""},
    };
    for (const auto& [model, key] : cases)
        EXPECT_EQ(flows::ChartModel(model), key) << model;
}

TEST(FlowRules, DocumentKeysAndInfoKinds) {
    // Padding to four and three digits gives the same form as the step and option columns of the
    // data set, so the key can be matched there. The widths are minimums: 12345 stays whole and
    // makes the key longer.
    EXPECT_EQ(flows::DocumentKey("AB1", 12, 3), "AB1\t0012\t003");
    EXPECT_EQ(flows::DocumentKey("X", 12345, 6), "X\t12345\t006");
    // Two letters, B and T, share the bulletin kind. Case matters, as 'b' gives None, and so does
    // the zero character.
    const std::pair<char, flows::InfoKind> kinds[] = {
        {'B', flows::InfoKind::Bulletin},   {'T', flows::InfoKind::Bulletin},
        {'M', flows::InfoKind::ManualPage}, {'O', flows::InfoKind::Beep},
        {'W', flows::InfoKind::Waveform},   {'b', flows::InfoKind::None},
        {'\0', flows::InfoKind::None},
    };
    for (const auto& [letter, kind] : kinds)
        EXPECT_EQ(flows::InfoKindOf(letter), kind) << letter;
}

TEST(FlowRules, PathCutsBackToAStepAndKnowsItsTargets) {
    flows::FollowedPath path;
    path.EnterStep(1, "one");
    path.AddAnswer("Yes");
    path.EnterStep(2, "two");
    path.AddAnswer("Done");
    path.EnterStep(5, "five");
    // The target of Back is the step line before the last step line, whatever answers stand
    // between: the path ends in step 5, so it is 2.
    EXPECT_EQ(path.BackTarget(), 2);
    EXPECT_EQ(path.StepAt(0), 1);
    EXPECT_EQ(path.StepAt(1), std::nullopt); // an answer
    EXPECT_EQ(path.StepAt(9), std::nullopt);
    EXPECT_EQ(path.StepAt(-1), std::nullopt);
    // Step 2 is already on the path, so entering it again adds nothing and cuts off what follows
    // it, here " => Done" and "five". Its own old answer goes too, which leaves room for a new
    // one.
    path.EnterStep(2, "two");
    EXPECT_EQ(LinesOf(path), (Lines{{"one", 1}, {" => Yes", NOT_A_STEP}, {"two", 2}}));
    path.AddEnd("=> Finished.");
    EXPECT_EQ(path.BackTarget(), 1); // the end line is passed over
    path.EnterStep(1, "one");
    // Entering step 1 cut the path to a single line, and no earlier step remains to go back to.
    EXPECT_EQ(path.BackTarget(), std::nullopt);
}

// Drives the guide without a page. The guide sits in an optional because it needs the database of
// the shell, which exists only after the base SetUp has run.
class FlowGuide : public GuideTest {
protected:
    void SetUp() override {
        GuideTest::SetUp();
        // A skip in the base SetUp returns to this point rather than ending the test, and m_shell
        // is null then, so the next lines would dereference a null pointer.
        if (IsSkipped())
            return;
        m_guide.emplace(m_shell->Database());
        m_guide->SetChart({"AB1", "Power supply"});
    }
    // The guide's cursors go before the shell's data manager they read through.
    void TearDown() override {
        m_guide.reset();
        GuideTest::TearDown();
    }
    flows::TFlowGuide& Guide() { return *m_guide; }
    // Gives 0 while no step is current, so a test can compare numbers without checking the pointer
    // first; the steps of the data set start at 1.
    long StepNumber() { return Guide().CurrentStep() ? Guide().CurrentStep()->number : 0; }
    // Selects answer option and continues.
    void Answer(int option) {
        // Options are chosen by their number, counted from 1, not by a position from 0. A failed
        // assertion leaves only this helper and the calling test runs on, which is why tests check
        // StepNumber() after it.
        ASSERT_TRUE(Guide().SelectOption(option));
        ASSERT_TRUE(Guide().Continue());
    }

    std::optional<flows::TFlowGuide> m_guide;
};

TEST_F(FlowGuide, ChartsOfAModelInKeyOrder) {
    CursorFlowchrt charts(m_shell->Database().Flowchrt());
    auto lines = [&](const char* model) {
        std::vector<std::string> out;
        for (const flows::ChartChoice& c : flows::ModelCharts(charts, model, 0))
            out.push_back(c.line);
        return out;
    };
    // AB100S stands right after AB100 in the table and must not be listed: the whole key has to
    // match, not its beginning. For the same reason "AB-10" below finds nothing.
    EXPECT_EQ(lines("AB-100"), (std::vector<std::string>{"Power supply"}));
    EXPECT_EQ(lines("cd-200"), (std::vector<std::string>{"No picture", "No picture [B]"}));
    EXPECT_TRUE(lines("AB-10").empty());
    EXPECT_TRUE(lines("").empty());

    // Both charts of CD200 have the same title, so the position carried by a choice is what tells
    // them apart: the second one leads to CD2B, the record with qualifier B.
    std::vector<flows::ChartChoice> choices = flows::ModelCharts(charts, "CD200", 0);
    ASSERT_EQ(choices.size(), 2u);
    std::optional<flows::Chart> chart = flows::ReadChart(charts, choices[1].position, 0);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->id, "CD2B");
    EXPECT_EQ(chart->title, "No picture");
    chart = flows::FindChart(charts, "CD2", 0);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->title, "No picture");
    // "CD" begins both CD2 and CD2B but is no chart identifier itself, so a search that stopped at
    // the nearest key would fail here.
    EXPECT_FALSE(flows::FindChart(charts, "CD", 0));
}

TEST_F(FlowGuide, FollowsAChartToItsEnd) {
    ASSERT_TRUE(Guide().Start());
    EXPECT_EQ(StepNumber(), 1);
    EXPECT_EQ(Guide().CurrentStep()->comment, "Unplug the set first.");
    EXPECT_EQ(flows::PromptString(*Guide().CurrentStep()), static_cast<unsigned>(IDS_OPTIONS));
    // Three answers, the first current with its comment and document.
    int options = 0;
    // Options() can contain empty places, so the answers are counted one by one and the size of
    // the container is not used.
    for (const auto& option : Guide().Options())
        options += option ? 1 : 0;
    EXPECT_EQ(options, 3);
    ASSERT_NE(Guide().CurrentOption(), nullptr);
    EXPECT_EQ(Guide().CurrentOption()->number, 1);
    EXPECT_EQ(Guide().CurrentOption()->comment, "Go on with the supply.");
    ASSERT_TRUE(Guide().CurrentDocument());
    EXPECT_EQ(Guide().CurrentDocument()->name, "PG00001");
    EXPECT_EQ(Guide().CurrentDocument()->page, 4);

    Answer(1);
    EXPECT_EQ(StepNumber(), 2);
    EXPECT_EQ(flows::PromptString(*Guide().CurrentStep()),
              static_cast<unsigned>(IDS_PRESS_CONTINUE));
    EXPECT_FALSE(Guide().CurrentDocument());
    // Takes "Done" from step 2 to 12, then "Other" from step 12 to 30, a final step.
    Answer(1);
    Answer(3);
    EXPECT_EQ(StepNumber(), 30);
    EXPECT_TRUE(Guide().CurrentStep()->final);
    EXPECT_EQ(flows::PromptString(*Guide().CurrentStep()), static_cast<unsigned>(IDS_FINISHED));
    EXPECT_EQ(Guide().CurrentOption(), nullptr);
    // A final step has no current option to follow, so Continue refuses and the path below ends
    // with one end line, not two.
    EXPECT_FALSE(Guide().Continue());
    EXPECT_EQ(LinesOf(Guide().Path()), (Lines{{"Is the fuse intact?", 1},
                                              {" => Yes", NOT_A_STEP},
                                              {"Switch the set on.", 2},
                                              {" => Done", NOT_A_STEP},
                                              {"Measure pin 1.", 12},
                                              {" => Other", NOT_A_STEP},
                                              {"Replace the IC.", 30},
                                              {"=> Finished.", NOT_A_STEP}}));
}

TEST_F(FlowGuide, BackAndJumpGoToEarlierStepsOfThePath) {
    ASSERT_TRUE(Guide().Start());
    // Right after Start the path holds only step 1, so there is no earlier step line and Back must
    // refuse.
    EXPECT_FALSE(Guide().Back()); // one step line
    Answer(1);
    Answer(1);
    ASSERT_EQ(StepNumber(), 12);
    // From step 12 the target is 2. Showing step 2 again cuts off " => Done" and "Measure pin 1.",
    // so the path looks as it did before that answer was given.
    ASSERT_TRUE(Guide().Back());
    EXPECT_EQ(StepNumber(), 2);
    EXPECT_EQ(
        LinesOf(Guide().Path()),
        (Lines{{"Is the fuse intact?", 1}, {" => Yes", NOT_A_STEP}, {"Switch the set on.", 2}}));

    Answer(1);
    Answer(4); // to the final step 9
    ASSERT_EQ(StepNumber(), 9);
    // Eight lines by now: three left after Back, two added by "Done" and step 12, three by
    // "Unstable", step 9 and the end line. The end line therefore has index 7. Both refused jumps
    // must leave all eight in place.
    const std::size_t lines = Guide().Path().Lines().size();
    EXPECT_FALSE(Guide().Jump(static_cast<int>(lines) - 1)); // "=> Finished."
    EXPECT_FALSE(Guide().Jump(1));                           // an answer
    EXPECT_EQ(StepNumber(), 9);
    EXPECT_EQ(Guide().Path().Lines().size(), lines);
    // The end line is no step, so it is passed over and the step before 9 is found: 12.
    ASSERT_TRUE(Guide().Back()); // from a final step too
    EXPECT_EQ(StepNumber(), 12);
    ASSERT_TRUE(Guide().Jump(0));
    EXPECT_EQ(LinesOf(Guide().Path()), (Lines{{"Is the fuse intact?", 1}}));
    // Showing a step anew makes its first answer current again.
    EXPECT_EQ(Guide().CurrentOption()->number, 1);
}

TEST_F(FlowGuide, AStepWithoutOptionsLeavesNothingToFollow) {
    ASSERT_TRUE(Guide().ShowStep(12));
    ASSERT_TRUE(Guide().SelectOption(3)); // leads to step 30
    ASSERT_TRUE(Guide().ShowStep(20));    // as Back or Select would show it
    // The answer chosen at step 12 must not outlive that step. If it did, Continue would lead from
    // step 20 to step 30, although step 20 offers no answers.
    EXPECT_EQ(Guide().CurrentOption(), nullptr);
    EXPECT_FALSE(Guide().SelectOption(1));
    EXPECT_FALSE(Guide().Continue());
    EXPECT_EQ(StepNumber(), 20);
}

TEST_F(FlowGuide, AnAnswerToAMissingStepIsNotRecorded) {
    ASSERT_TRUE(Guide().Start());
    ASSERT_TRUE(Guide().SelectOption(3)); // "Not sure" leads to step 99, which is not there
    EXPECT_FALSE(Guide().Continue());
    // Tried a second time to show that a failed attempt leaves no trace: the path must still be
    // the single line of step 1, without " => Not sure", and the same answer stays selected.
    EXPECT_FALSE(Guide().Continue());
    EXPECT_EQ(StepNumber(), 1);
    EXPECT_EQ(LinesOf(Guide().Path()), (Lines{{"Is the fuse intact?", 1}}));
    // A missing step shown by number changes nothing either.
    EXPECT_FALSE(Guide().ShowStep(77));
    EXPECT_EQ(StepNumber(), 1);
    // A failed ShowStep keeps the selected answer as well as the step, so the new step has to be
    // found before the old state is given up.
    EXPECT_EQ(Guide().CurrentOption()->number, 3);
}

// ---- the page ----

class GuidePage : public GuideTest {
protected:
    void SetUp() override {
        GuideTest::SetUp();
        if (IsSkipped())
            return;
        // Plays the user in modal dialogs, steered by m_choose. A row number, such as 1 for the
        // second row, notes the rows offered and picks that one; -1 notes them and cancels; -2
        // cancels before m_offered is touched. Dialogs other than the selection list are
        // cancelled.
        fw::setModalResponder([this](QDialog& dialog) -> std::optional<int> {
            auto* own = dynamic_cast<fw::TDialog*>(&dialog);
            if (own == nullptr || own->templateId() != ListDialog::TEMPLATE || m_choose < -1)
                return fw::IDCANCEL;
            auto* list = own->control<fw::TListBox>(IDC_SELECTION_LIST);
            m_offered.clear();
            for (int i = 0; i < list->count(); ++i)
                m_offered.push_back(list->getString(i));
            if (m_choose < 0)
                return fw::IDCANCEL;
            list->setCurrentRow(m_choose);
            // The double click is sent to the list and the result is then read from the dialog, so
            // the choice passes through the dialog's own handling and is not made up here.
            fw::sendNotify(list, fw::LBN_DBLCLK);
            return own->result();
        });
        // The current notes key is shared by the whole program and would otherwise carry over from
        // the test before; several tests compare it.
        notes::ResetKeys();
        m_page = std::make_unique<TSGDialog>(*m_shell);
        // Waveforms go into m_waveforms and no real viewer opens. Returning true reports to the
        // page that the picture was shown.
        m_page->SetWaveformViewer([this](TPageShell&, QWidget*, const std::string& picture) {
            m_waveforms.push_back(picture);
            return true;
        });
        m_page->create();
        m_page->resize(800, 500);
        m_page->show();
    }
    void TearDown() override {
        // The page was constructed with a reference to the shell, so it has to go before the base
        // TearDown destroys the shell.
        m_page.reset();
        GuideTest::TearDown();
    }
    // Chooses the model's chart and starts it, as the shell does for "Troubleshooting...".
    void Open(const char* model) {
        // Start stays a separate last call, because choosing a chart alone leaves the guide
        // without a current step. For a model with several charts the row in m_choose is taken,
        // which is 0 unless the test sets it.
        m_shell->Product().MakeCurrent(0, model);
        ASSERT_TRUE(m_page->ChooseChart(model));
        m_shell->ShowPage(m_page.get());
        m_page->Start();
    }
    void Click(int id) {
        auto* button = qobject_cast<QAbstractButton*>(m_page->control(id));
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    // isHidden() tells whether the control itself was hidden, whereas isVisible() would also
    // depend on its parent windows being shown.
    bool Shown(int id) { return !m_page->control(id)->isHidden(); }
    bool CommandEnabled(int command) {
        // Asks for the state of a command through the routing that begins at the page, so the
        // answer includes the page's own handler and not just the look of a button.
        fw::TCommandEnabler ce(command);
        fw::routeCommandEnable(m_page.get(), ce);
        return ce.isEnabled();
    }
    bool Enabled(int id) { return m_page->control(id)->isEnabled(); }
    std::string Text(int id) { return m_page->itemText(id); }
    fw::TListBox& Path() { return *m_page->control<fw::TListBox>(IDC_TSG_PATH); }
    std::vector<std::string> PathLines() {
        std::vector<std::string> lines;
        for (int i = 0; i < Path().count(); ++i)
            lines.push_back(Path().getString(i));
        return lines;
    }
    // The captions of the radio buttons shown.
    std::vector<std::string> Answers() {
        std::vector<std::string> shown;
        // Relies on the six radio button identifiers being consecutive. Clicks written as
        // IDC_TSG_OPTION1 + option - 1 rely on the same.
        for (int id = IDC_TSG_OPTION1; id <= IDC_TSG_OPTION6; ++id)
            if (Shown(id))
                shown.push_back(Text(id));
        return shown;
    }

    std::unique_ptr<TSGDialog> m_page;
    int m_choose = 0; // the row chosen in "Select an item"; -1 cancels
    std::vector<std::string> m_offered;
    std::vector<std::string> m_waveforms;
};

TEST_F(GuidePage, ChoosesTheOnlyChartOrAsksAmongSeveral) {
    m_choose = -2; // any dialog is a fault here
    // Under -2 the responder cancels without filling m_offered, and a cancelled choice makes
    // ChooseChart return false, so it is the success here that shows that no dialog was needed.
    ASSERT_TRUE(m_page->ChooseChart("AB-100"));
    EXPECT_TRUE(m_offered.empty());
    EXPECT_EQ(m_page->Guide().CurrentChart().id, "AB1");
    EXPECT_EQ(notes::CurrentKey(), "AB1");
    EXPECT_FALSE(m_page->ChooseChart("ZZ-1"));

    m_choose = -1;
    // Cancelling has to leave everything as it was: both the chart and the notes key must still be
    // AB1, so neither may change before a row is chosen.
    EXPECT_FALSE(m_page->ChooseChart("CD-200"));
    EXPECT_EQ(m_offered, (std::vector<std::string>{"No picture", "No picture [B]"}));
    EXPECT_EQ(m_page->Guide().CurrentChart().id, "AB1");
    EXPECT_EQ(notes::CurrentKey(), "AB1");

    m_choose = 1;
    ASSERT_TRUE(m_page->ChooseChart("CD-200"));
    EXPECT_EQ(m_page->Guide().CurrentChart().id, "CD2B");
    EXPECT_EQ(notes::CurrentKey(), "CD2B");
}

TEST_F(GuidePage, ShowsEachStepAndFollowsTheCheckedAnswer) {
    Open("AB-100");
    EXPECT_EQ(Text(IDC_TSG_TITLE), "Power supply");
    EXPECT_EQ(Text(IDC_TSG_STEP), "Is the fuse intact?");
    EXPECT_EQ(Text(IDC_TSG_PROMPT), "Options:");
    EXPECT_TRUE(Shown(IDC_TSG_STEP_COMMENT));
    EXPECT_EQ(Answers(), (std::vector<std::string>{"Yes", "No", "Not sure"}));
    EXPECT_TRUE(fw::buttonCheck(m_page->control(IDC_TSG_OPTION1)) != 0);
    EXPECT_TRUE(Shown(IDC_TSG_OPTION_COMMENT));
    EXPECT_TRUE(Enabled(IDC_TSG_INFO));
    // IDCANCEL is the Back button of this page and IDOK is Continue. Back is disabled on the first
    // step, as the path has no earlier one.
    EXPECT_FALSE(Enabled(fw::IDCANCEL));
    EXPECT_TRUE(Enabled(fw::IDOK));

    Click(IDC_TSG_OPTION1 + 1); // "No": no comment, no document
    EXPECT_FALSE(Shown(IDC_TSG_OPTION_COMMENT));
    EXPECT_FALSE(Enabled(IDC_TSG_INFO));
    Click(fw::IDOK);
    EXPECT_EQ(Text(IDC_TSG_STEP), "Replace the fuse.");
    EXPECT_EQ(Text(IDC_TSG_PROMPT), "=> Finished.");
    EXPECT_FALSE(Shown(IDC_TSG_STEP_COMMENT));
    EXPECT_TRUE(Answers().empty());
    EXPECT_FALSE(Enabled(fw::IDOK));
    EXPECT_TRUE(Enabled(fw::IDCANCEL));
    EXPECT_EQ(PathLines(), (std::vector<std::string>{"Is the fuse intact?", " => No",
                                                     "Replace the fuse.", "=> Finished."}));
    // Each row of the list carries its step number as item data. It is read back unsigned, so
    // NOT_A_STEP has to be cast before the comparison.
    EXPECT_EQ(Path().getItemData(3), static_cast<std::uint32_t>(NOT_A_STEP));
    // The selection rests on the last step, row 2, not on the end line in row 3.
    EXPECT_EQ(Path().getSelIndex(), 2);

    // "Select" on the end line does nothing; on the first step it goes back there.
    Path().setSelIndex(3);
    Click(IDC_TSG_SELECT);
    EXPECT_EQ(Text(IDC_TSG_STEP), "Replace the fuse.");
    Path().setSelIndex(0);
    // A double click in the path must do the same as the Select button.
    fw::sendNotify(&Path(), fw::LBN_DBLCLK);
    EXPECT_EQ(PathLines(), (std::vector<std::string>{"Is the fuse intact?"}));

    // "No" was taken from this step before, yet "Yes" is followed now: coming back to a step
    // checks its first answer, not the earlier one.
    Click(fw::IDOK); // "Yes"
    EXPECT_EQ(Text(IDC_TSG_PROMPT), "Press CONTINUE when ready...");
    EXPECT_EQ(Answers(), (std::vector<std::string>{"Done"}));
    Click(fw::IDCANCEL);
    EXPECT_EQ(Text(IDC_TSG_STEP), "Is the fuse intact?");
    EXPECT_EQ(PathLines(), (std::vector<std::string>{"Is the fuse intact?"}));
}

TEST_F(GuidePage, InfoOpensWhatTheAnswersDocumentNames) {
    Open("AB-100");
    Click(IDC_TSG_INFO); // "Yes": a manual page
    Click(fw::IDOK);
    Click(fw::IDOK); // to step 12
    ASSERT_EQ(Text(IDC_TSG_STEP), "Measure pin 1.");
    EXPECT_EQ(Answers(), (std::vector<std::string>{"12 V", "0 V", "Other", "Unstable"}));
    // Step 12 has one answer for each remaining kind letter: W, O, B and T in this order.
    for (int option = 1; option <= 4; ++option) {
        Click(IDC_TSG_OPTION1 + option - 1);
        ASSERT_TRUE(Enabled(IDC_TSG_INFO)) << option;
        Click(IDC_TSG_INFO);
    }
    // Manual pages and bulletins reach the shell's OpenDocument, in the order clicked. The
    // waveform goes to the viewer set in SetUp and the jig only beeps, so neither appears in this
    // list.
    EXPECT_EQ(m_shell->references,
              (std::vector<std::string>{"PAGES|PG00001|4", "SB|SB00001|2", "SB|SB00002|5"}));
    EXPECT_EQ(m_waveforms, (std::vector<std::string>{"WAVE01"}));
    EXPECT_EQ(plat::beepCount(), 1); // the jig of "0 V"
}

TEST_F(GuidePage, AStepWithoutAnswersCannotContinue) {
    Open("AB-100");
    Click(fw::IDOK);
    Click(fw::IDOK);
    Click(fw::IDOK); // "12 V" to step 20, which has no answers
    ASSERT_EQ(Text(IDC_TSG_STEP), "Check the oscillator.");
    EXPECT_TRUE(Answers().empty());
    EXPECT_FALSE(Enabled(fw::IDOK));
    EXPECT_FALSE(Enabled(IDC_TSG_INFO));
    // Calls the page directly, past the disabled button, to show that the guide itself refuses to
    // go on.
    m_page->Continue();
    EXPECT_EQ(Text(IDC_TSG_STEP), "Check the oscillator.");
    // Seven lines: the steps 1, 2, 12 and 20 with the three answers between them. Step 20 is not
    // final, so no end line follows.
    EXPECT_EQ(PathLines().size(), 7u);
}

TEST_F(GuidePage, GoToOpensAChartByItsIdentifier) {
    // Going to a chart by its identifier must ask nothing, even for CD2B, which shares its model
    // with CD2.
    m_choose = -2;
    ASSERT_TRUE(m_page->GoToChart("AB1"));
    EXPECT_EQ(Text(IDC_TSG_TITLE), "Power supply");
    EXPECT_EQ(Text(IDC_TSG_STEP), "Is the fuse intact?");
    EXPECT_EQ(notes::CurrentKey(), "AB1");
    Click(fw::IDOK);
    // The chart shown keeps its path; another chart starts afresh.
    ASSERT_TRUE(m_page->GoToChart("AB1"));
    EXPECT_EQ(Text(IDC_TSG_STEP), "Switch the set on.");
    ASSERT_TRUE(m_page->GoToChart("CD2B"));
    EXPECT_EQ(Text(IDC_TSG_TITLE), "No picture");
    EXPECT_EQ(PathLines(), (std::vector<std::string>{"Check the picture tube.", "=> Finished."}));
    EXPECT_EQ(notes::CurrentKey(), "CD2B");
    // An identifier that only begins a real one is refused like an empty one, and the chart shown
    // before stays current.
    EXPECT_FALSE(m_page->GoToChart("CD"));
    EXPECT_FALSE(m_page->GoToChart(""));
    EXPECT_EQ(m_page->Guide().CurrentChart().id, "CD2B");
    EXPECT_TRUE(m_offered.empty());
}

TEST_F(GuidePage, ThePageOffersTheChartForNotesWhenItBecomesCurrent) {
    EXPECT_FALSE(CommandEnabled(CM_ANNOTATE)); // no chart yet
    Open("AB-100");
    Click(fw::IDOK);
    // Imitates another page that took over the shared notes key; showing the guide again must
    // bring back its own chart's identifier.
    notes::SetCurrentKey("another page's item");
    m_shell->ShowPage(m_page.get());
    EXPECT_EQ(notes::CurrentKey(), "AB1");
    EXPECT_TRUE(CommandEnabled(CM_ANNOTATE));
    EXPECT_TRUE(CommandEnabled(CM_PRINT));

    // Choosing another chart leaves nothing of the path before it, even before Start.
    m_choose = 0;
    // Row 0 is CD2, the chart without a qualifier. Step and path of AB1 must be gone at once;
    // otherwise they would stand under the new chart until Start is called.
    ASSERT_TRUE(m_page->ChooseChart("CD-200"));
    EXPECT_FALSE(m_page->Guide().CurrentStep());
    EXPECT_TRUE(m_page->Guide().Path().Lines().empty());
    m_page->Start();
    EXPECT_EQ(PathLines(), (std::vector<std::string>{"Check the picture tube.", "=> Finished."}));
}

TEST_F(GuidePage, PrintsThePageUnderItsCaptionAndTheModel) {
    Open("AB-100");
    std::string path = m_dir.file("guide.pdf");
    QPrinter& printer = m_shell->Printer()->printer();
    // The output has to be turned into a PDF file before the print command is sent, so that the
    // printed text can be read back below.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path));
    // Replaces the responder of the fixture, which would cancel any dialog that printing opens and
    // so stop the job.
    fw::setModalResponder([](QDialog&) -> std::optional<int> { return QDialog::Accepted; });
    fw::dispatchCommand(m_page.get(), fw::Command{CM_PRINT, 0, nullptr, 0});
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(QString::fromStdString(path)), QPdfDocument::Error::None);
    std::string text;
    for (int page = 0; page < pdf.pageCount(); ++page)
        text += pdf.getAllText(page).text().toStdString();
    // The heading shows the model as it was passed to Open, with its hyphen, and not the key AB100
    // used for looking up charts.
    EXPECT_NE(text.find("Troubleshooting Guide - AB-100"), std::string::npos) << text;
    EXPECT_NE(text.find("Is the fuse intact?"), std::string::npos) << text;
}

} // namespace
} // namespace tsg_test
