/*
 * Turns button and list events on the troubleshooting page into calls on one flow guide object,
 * then redraws the controls from that guide. Choosing a chart only loads it into the guide and
 * publishes the annotation key; its first step appears when Start runs. Following an answer, going
 * back and jumping each change the guide first and then rebuild the page through ShowGuide, while
 * a click on an answer redraws only the answers and the button that continues. The dialog keeps no
 * step or path of its own, so a new handler must change the guide and then redraw.
 */
#include "pages/repair/tsgdlg.h"

#include "data/database.h"
#include "data/docref.h"
#include "fw/buttons.h"
#include "fw/dialog.h"
#include "fw/listbox.h"
#include "fw/msgbox.h"
#include "fw/printer.h"
#include "fw/resmodule.h"
#include "fw/waitcursor.h"
#include "fw/winattr.h"
#include "notes/annotate.h"
#include "notes/notetree.h"
#include "pages/prodctx.h"
#include "pages/product/listsel.h"
#include "pages/repair/waveform.h"
#include "plat/beep.h"
#include "ui/winprint.h"

namespace {

// Answers are numbered from 1: answer 1 gives IDC_TSG_OPTION1 itself and answer 3 gives
// IDC_TSG_OPTION1 + 2. The option identifiers must therefore be consecutive in the resources for
// all flows::MAX_OPTIONS answers.
int optionId(int number) {
    return IDC_TSG_OPTION1 + number - 1;
}

} // namespace

// Only members and handlers are set up here; fonts and first contents wait for setupWindow.
TSGDialog::TSGDialog(TPageShell& shell, QWidget* parent)
    : TLocalDialog(shell, parent, TEMPLATE), m_guide(shell.Database()), m_bold("Arial"),
      m_showWaveform(ShowWaveform) {
    m_bold.setPixelSize(16);
    m_bold.setWeight(QFont::Bold);

    onCommand(fw::IDOK, [this] { Continue(); });
    onCommand(fw::IDCANCEL, [this] { Back(); });
    onCommand(IDC_TSG_SELECT, [this] { JumpToSelected(); });
    onNotify(IDC_TSG_PATH, fw::LBN_DBLCLK, [this](const fw::Command&) { JumpToSelected(); });
    // All answers share one handler that is given no number; OptionClicked reads the checked state
    // back from the buttons.
    for (int j = 1; j <= flows::MAX_OPTIONS; ++j)
        onCommand(optionId(j), [this] { OptionClicked(); });
    onCommand(IDC_TSG_INFO, [this] { OpenInfo(); });
    onCommand(CM_PRINT, [this] { Print(); });
    onEnable(CM_PRINT, [](fw::TCommandEnabler& ce) { ce.enable(true); });
    onCommand(CM_ANNOTATE, [this] { notes::Annotate(this, notes::KIND_TROUBLESHOOTING); });
    onEnable(CM_ANNOTATE, [this](fw::TCommandEnabler& ce) {
        notes::EnableAnnotate(ce, !m_guide.CurrentChart().id.empty());
    });
}

TSGDialog::~TSGDialog() = default;

void TSGDialog::setupWindow() {
    TLocalDialog::setupWindow();
    for (int id : {IDC_TSG_TITLE, IDC_TSG_STEP})
        if (QWidget* w = control(id))
            w->setFont(m_bold);
    // There may be no current step yet. ShowGuide then empties the step texts and disables the
    // back, continue and select buttons.
    ShowGuide();
}

void TSGDialog::Activate() {
    notes::SetCurrentKey(m_guide.CurrentChart().id);
}

// The guide is changed only after the chosen chart has been read, so every return of false leaves
// the shown chart and its path as they were. With exactly one chart the user is not asked.
bool TSGDialog::ChooseChart(const char* model) {
    TDatabase& database = Shell().Database();
    CursorFlowchrt charts(database.Flowchrt());
    std::vector<flows::ChartChoice> choices =
        flows::ModelCharts(charts, model != nullptr ? model : "", database.Language());
    if (choices.empty())
        return false;
    std::uint32_t position = choices.front().position;
    if (choices.size() > 1) {
        TListSelectionWindow selection;
        selection.Create();
        // Each row carries its index in choices rather than the record position, so the answer can
        // be checked against the size before it is used.
        for (std::size_t i = 0; i < choices.size(); ++i)
            selection.Add(choices[i].line, static_cast<std::uint32_t>(i));
        std::optional<std::uint32_t> chosen = selection.Run();
        selection.Destroy();
        if (!chosen || *chosen >= choices.size()) {
            notes::SetCurrentKey(m_guide.CurrentChart().id);
            return false;
        }
        position = choices[*chosen].position;
    }
    std::optional<flows::Chart> chart = flows::ReadChart(charts, position, database.Language());
    if (!chart)
        return false;
    m_guide.SetChart(std::move(*chart));
    notes::SetCurrentKey(m_guide.CurrentChart().id);
    return true;
}

bool TSGDialog::GoToChart(const char* chartId) {
    TDatabase& database = Shell().Database();
    CursorFlowchrt charts(database.Flowchrt());
    std::optional<flows::Chart> chart =
        flows::FindChart(charts, chartId != nullptr ? chartId : "", database.Language());
    if (!chart)
        return false;
    // Worked out before SetChart, which replaces the chart compared here and takes over the
    // contents of the one just found. A chart that is already current but has no current step also
    // counts as other, so that it gets started.
    const bool other = chart->id != m_guide.CurrentChart().id || !m_guide.CurrentStep();
    m_guide.SetChart(std::move(*chart));
    notes::SetCurrentKey(m_guide.CurrentChart().id);
    if (other)
        Start();
    return true;
}

void TSGDialog::Start() {
    fw::WaitCursor wait;
    m_guide.Start();
    ShowGuide();
}

// The text is set even when empty, so no comment of an earlier step stays in the hidden control.
void TSGDialog::ShowComment(int id, const std::string& text) {
    setItemText(id, text);
    showItem(id, !text.empty());
}

void TSGDialog::ShowGuide() {
    setItemText(IDC_TSG_TITLE, m_guide.CurrentChart().title);
    auto* path = control<fw::TListBox>(IDC_TSG_PATH);
    const std::optional<flows::Step>& step = m_guide.CurrentStep();
    if (path != nullptr) {
        path->clearList();
        // Stays -1 when there is no step or no path line carries its number.
        int current = -1;
        for (const flows::FollowedPath::Line& line : m_guide.Path().Lines()) {
            int index = path->addString(line.text);
            path->setItemData(index, static_cast<std::uint32_t>(line.number));
            if (step && line.number == step->number)
                current = index;
        }
        path->setSelIndex(current);
    }
    setItemText(IDC_TSG_STEP, step ? step->description : std::string());
    ShowComment(IDC_TSG_STEP_COMMENT, step ? step->comment : std::string());
    setItemText(IDC_TSG_PROMPT, step ? fw::loadString(flows::PromptString(*step)) : std::string());
    ShowOptions();
    // Step 1 is where a chart begins, so going back is offered only from other steps.
    enableItem(fw::IDCANCEL, step && step->number != 1);
    enableItem(fw::IDOK, m_guide.CurrentOption() != nullptr);
    enableItem(IDC_TSG_SELECT, step.has_value());
}

void TSGDialog::ShowOptions() {
    const flows::Option* current = m_guide.CurrentOption();
    // Every button is visited, not just those in use, so answers left over from a step with more
    // of them are emptied and hidden. The options are stored from 0 while the buttons count from
    // 1: answer 3 is read from slot 2.
    for (int j = 1; j <= flows::MAX_OPTIONS; ++j) {
        const std::optional<flows::Option>& option =
            m_guide.Options()[static_cast<std::size_t>(j - 1)];
        std::string caption = option ? option->text : std::string();
        setItemText(optionId(j), caption);
        checkDlgButton(optionId(j), current != nullptr && current->number == j ? 1 : 0);
        showItem(optionId(j), !caption.empty());
    }
    ShowComment(IDC_TSG_OPTION_COMMENT, current != nullptr ? current->comment : std::string());
    enableItem(IDC_TSG_INFO, m_guide.CurrentDocument().has_value());
}

int TSGDialog::CheckedOption() const {
    for (int j = 1; j <= flows::MAX_OPTIONS; ++j)
        if (isDlgButtonChecked(optionId(j)) != 0)
            return j;
    return 0;
}

// ShowOptions also refreshes the answer's comment and the info button; the step and the path list
// are not redrawn.
void TSGDialog::OptionClicked() {
    m_guide.SelectOption(CheckedOption());
    ShowOptions();
    enableItem(fw::IDOK, m_guide.CurrentOption() != nullptr);
}

// The guide is given the checked answer again only when its own differs or is absent: with button
// 2 checked and option 1 in the guide, SelectOption(2) runs before the guide moves on.
void TSGDialog::Continue() {
    fw::WaitCursor wait;
    // The answer followed is the one checked, as the technician sees it.
    if (const flows::Option* current = m_guide.CurrentOption();
        current == nullptr || current->number != CheckedOption())
        m_guide.SelectOption(CheckedOption());
    m_guide.Continue();
    ShowGuide();
}

void TSGDialog::Back() {
    fw::WaitCursor wait;
    // False from the guide means the page is left without a redraw.
    if (m_guide.Back())
        ShowGuide();
}

void TSGDialog::JumpToSelected() {
    auto* path = control<fw::TListBox>(IDC_TSG_PATH);
    if (path == nullptr)
        return;
    fw::WaitCursor wait;
    // The guide gets the row index, not the step number that ShowGuide stored as item data.
    if (m_guide.Jump(path->getSelIndex()))
        ShowGuide();
}

void TSGDialog::OpenInfo() {
    const std::optional<flows::Document>& document = m_guide.CurrentDocument();
    if (!document)
        return;
    switch (document->kind) {
    case flows::InfoKind::Bulletin: {
        // Bulletins and manual pages take the same route through the shell and differ only in the
        // type of reference built from the name.
        TDocRefSb reference(document->name);
        Shell().OpenDocument(reference, document->name.c_str(), nullptr, document->page, nullptr);
        break;
    }
    case flows::InfoKind::ManualPage: {
        TDocRefPages reference(document->name);
        Shell().OpenDocument(reference, document->name.c_str(), nullptr, document->page, nullptr);
        break;
    }
    case flows::InfoKind::Beep:
        plat::beep();
        break;
    case flows::InfoKind::Waveform:
        // SetWaveformViewer may have stored an empty function, and calling one would throw.
        if (m_showWaveform)
            m_showWaveform(Shell(), this, document->name);
        break;
    case flows::InfoKind::None:
        break;
    }
}

void TSGDialog::Print() {
    std::string title = fw::windowText(this) + " - " + Shell().Product().Model();
    ui::TWindowPrintout printout(title, this, true);
    Shell().Printer()->print(this, printout, true);
}
