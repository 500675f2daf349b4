/*
 * Reads flow charts, steps, options and documents from their tables and walks a technician through
 * one chart. The free functions turn cursor records into plain values and return nothing when a
 * record cannot be found. TFlowGuide combines them: SetChart names the chart, Start enters step 1,
 * and Continue, Back and Jump work out a step number and hand it to ShowStep. ShowStep is where
 * the step, its options, the current option and the path are changed together, so they keep
 * describing the same step. The path is both the text on show and the history that Back and Jump
 * search.
 */
#include "pages/repair/flows.h"

#include "data/database.h"
#include "fw/resmodule.h"
#include "plat/util.h"
#include "resources/ids.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace flows {

namespace {

// Records read in one batch after the first: a model's charts are few, the whole table is
// read for a chart identifier.
constexpr int CHART_READ_AHEAD = 20;
constexpr int SCAN_READ_AHEAD = 199;

// Text that does not start with a number gives 0.
long decimal(const char* text) {
    return std::strtol(text, nullptr, 10);
}

} // namespace

// Brings differently written names to one key: "ab-12/c" followed by a tab and more text becomes
// "AB12C". Without a tab, find returns npos and substr keeps the whole name.
std::string ChartModel(std::string_view model) {
    model = model.substr(0, model.find('\t'));
    std::string key;
    for (char c : model)
        if (c != '-' && c != ' ' && c != '/')
            key += plat::upperAscii(c);
    return key;
}

std::vector<ChartChoice> ModelCharts(CursorFlowchrt& charts, std::string_view model, int language) {
    std::vector<ChartChoice> choices;
    const std::string key = ChartModel(model);
    charts.SelectAll();
    // The tab closes the model name in the seek text, so "AB1" is not looked up as the beginning
    // of "AB12". A name made up of separators alone leaves an empty key and gets no charts.
    if (key.empty() || !charts.Seek((key + '\t').c_str()))
        return choices;
    // Stops at the first record of another model, which relies on a model's records lying next to
    // each other in key order.
    while (charts.ReadAhead(CHART_READ_AHEAD, 0) && key == charts.TextField(0)) {
        std::string line = charts.TextOr(3 + language, 3);
        if (charts.HasText(1))
            line = line + " [" + charts.TextField(1) + "]";
        // Tested after the qualifier was added, so a chart without a title but with a qualifier
        // still shows the qualifier.
        if (line.empty())
            line = "...";
        // Reading has moved the index one past the record, hence the - 1. The position counts in
        // the whole table, which is why ReadChart selects everything again before using it.
        choices.push_back({std::move(line), charts.CurrentIndex() - 1});
    }
    return choices;
}

namespace {

Chart currentChart(CursorFlowchrt& charts, int language) {
    return Chart{charts.TextField(2), charts.TextOr(3 + language, 3)};
}

} // namespace

std::optional<Chart> ReadChart(CursorFlowchrt& charts, std::uint32_t position, int language) {
    charts.SelectAll();
    if (!charts.SetPosition(position) || !charts.Next())
        return std::nullopt;
    return currentChart(charts, language);
}

// An empty identifier is refused at once; otherwise it would match the first record whose chart
// field is empty.
std::optional<Chart> FindChart(CursorFlowchrt& charts, std::string_view id, int language) {
    if (id.empty())
        return std::nullopt;
    charts.SelectAll();
    charts.SetPosition(0);
    // The table is keyed by model, so every record is looked at; the first model with the
    // chart gives its title.
    while (charts.ReadAhead(SCAN_READ_AHEAD, 0))
        if (id == charts.TextField(2))
            return currentChart(charts, language);
    return std::nullopt;
}

// SeekExact finds the record and Next reads it, so the fields may be used after both have
// succeeded.
std::optional<Step> ReadStep(CursorFlowtest& steps, const std::string& chart, long number,
                             int language) {
    if (chart.empty() || !steps.SeekExact(chart.c_str(), number) || !steps.Next())
        return std::nullopt;
    Step step;
    step.number = number;
    // The language index is added to the first field of a block. Descriptions start at field 2 and
    // comments at 7, so an index of 5 would already read a comment as a description.
    step.description = steps.TextOr(2 + language, 2);
    step.comment = steps.TextOr(7 + language, 7);
    step.final = steps.Flag(0);
    step.waiting = steps.Flag(1);
    return step;
}

std::optional<Option> ReadOption(CursorFlowopt& options, const std::string& chart, long step,
                                 int number, int language) {
    if (chart.empty() || !options.Select(chart.c_str(), step, number) || !options.Next())
        return std::nullopt;
    Option option;
    option.number = number;
    option.text = options.TextOr(3 + language, 3);
    option.comment = options.TextOr(8 + language, 8);
    // A field without a number gives step 0, which Continue refuses unless the chart has such a
    // step.
    option.next = decimal(options.TextField(13));
    return option;
}

// Chart "C1", step 12 and option 3 give "C1", "0012" and "003" with tabs between them. The zero
// padding is part of the key, so a change of width here would miss the stored records.
std::string DocumentKey(std::string_view chart, long step, int option) {
    char numbers[32];
    std::snprintf(numbers, sizeof numbers, "\t%04ld\t%03d", step, option);
    return std::string(chart) + numbers;
}

InfoKind InfoKindOf(char letter) {
    switch (letter) {
    case 'B':
    case 'T':
        return InfoKind::Bulletin;
    case 'M':
        return InfoKind::ManualPage;
    case 'O':
        return InfoKind::Beep;
    case 'W':
        return InfoKind::Waveform;
    default:
        return InfoKind::None;
    }
}

std::optional<Document> ReadDocument(CursorFlowdocs& documents, const std::string& chart, long step,
                                     int option) {
    if (chart.empty() || !documents.Select(DocumentKey(chart, step, option).c_str()) ||
        !documents.Next())
        return std::nullopt;
    Document document;
    document.name = documents.TextField(3);
    document.page = static_cast<int>(decimal(documents.TextField(4)));
    // An empty field yields the terminating zero as its letter, which InfoKindOf maps to None. The
    // letters are matched in capitals.
    document.kind = InfoKindOf(documents.TextField(5)[0]);
    return document;
}

// The final flag is tested first, so a step with both flags set is shown as finished.
unsigned PromptString(const Step& step) {
    if (step.final)
        return IDS_FINISHED;
    return step.waiting ? IDS_PRESS_CONTINUE : IDS_OPTIONS;
}

// ---- the followed path ----

void FollowedPath::EnterStep(long step, std::string_view text) {
    // Entering a step already on the path cuts off the loop walked since. With 1, an answer, 4, an
    // answer, 7 on the path, entering 4 leaves 1, the answer and 4. This keeps a step number from
    // standing on the path twice.
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].number == step) {
            m_lines.resize(i);
            break;
        }
    m_lines.push_back({std::string(text), step});
}

void FollowedPath::AddAnswer(std::string_view text) {
    m_lines.push_back({" => " + std::string(text), NOT_A_STEP});
}

void FollowedPath::AddEnd(std::string_view text) {
    m_lines.push_back({std::string(text), NOT_A_STEP});
}

// Walks from the end: the first step line met is the current step, the second is the target.
// Answer and end lines are passed over, so 1, an answer, 4, an answer, 7 gives 4.
std::optional<long> FollowedPath::BackTarget() const {
    bool current = false;
    for (auto line = m_lines.rbegin(); line != m_lines.rend(); ++line) {
        if (line->number == NOT_A_STEP)
            continue;
        if (current)
            return line->number;
        current = true;
    }
    return std::nullopt;
}

// The negative test must come before the cast, which would turn -1 into a huge index.
std::optional<long> FollowedPath::StepAt(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_lines.size() ||
        m_lines[static_cast<std::size_t>(index)].number == NOT_A_STEP)
        return std::nullopt;
    return m_lines[static_cast<std::size_t>(index)].number;
}

// ---- the guide ----

TFlowGuide::TFlowGuide(TDatabase& database)
    : m_database(database), m_stepCursor(database.Flowtest()), m_optionCursor(database.Flowopt()),
      m_documentCursor(database.Flowdocs()) {}

void TFlowGuide::SetChart(Chart chart) {
    // Charts are compared by identifier alone, so the same chart with a title in another language
    // keeps its progress and takes the new title.
    if (chart.id != m_chart.id) {
        // Steps, answers and the path of one chart mean nothing in another.
        m_step.reset();
        m_options = {};
        m_current = 0;
        m_document.reset();
        m_path.Clear();
    }
    m_chart = std::move(chart);
}

bool TFlowGuide::Start() {
    // Step 1 is tried before the path is emptied, so a chart without it leaves the present state
    // as it was.
    std::optional<Step> first = ReadStep(m_stepCursor, m_chart.id, 1, m_database.Language());
    if (!first)
        return false;
    m_path.Clear();
    return ShowStep(1);
}

bool TFlowGuide::ShowStep(long number) {
    const int language = m_database.Language();
    std::optional<Step> step = ReadStep(m_stepCursor, m_chart.id, number, language);
    // Nothing has been changed up to here, which lets callers treat false as staying on the
    // present step.
    if (!step)
        return false;
    m_step = std::move(step);
    m_path.EnterStep(number, m_step->description);
    m_options = {};
    m_current = 0;
    m_document.reset();
    // A final step gets no options, so no option becomes current and Continue has nothing to
    // follow.
    if (m_step->final) {
        m_path.AddEnd(fw::loadString(IDS_FINISHED));
        return true;
    }
    // Option j goes into slot j - 1. A number the step lacks leaves its slot empty and does not
    // end the loop, so gaps are allowed.
    for (int j = 1; j <= MAX_OPTIONS; ++j)
        m_options[static_cast<std::size_t>(j - 1)] =
            ReadOption(m_optionCursor, m_chart.id, number, j, language);
    SelectOption(1);
    return true;
}

// The old choice is dropped before the number is checked, so a refused number also clears the
// current document.
bool TFlowGuide::SelectOption(int number) {
    m_current = 0;
    m_document.reset();
    if (!m_step || m_step->final || number < 1 || number > MAX_OPTIONS ||
        !m_options[static_cast<std::size_t>(number - 1)])
        return false;
    m_current = number;
    m_document = ReadDocument(m_documentCursor, m_chart.id, m_step->number, number);
    return true;
}

const Option* TFlowGuide::CurrentOption() const {
    if (m_current == 0)
        return nullptr;
    // m_current is nonzero only while its slot is filled, which makes this dereference valid. The
    // pointer goes into m_options and must not be used after another ShowStep.
    return &*m_options[static_cast<std::size_t>(m_current - 1)];
}

bool TFlowGuide::Continue() {
    const Option* option = CurrentOption();
    if (option == nullptr)
        return false;
    // An answer leading to a step the chart lacks is not recorded: the technician stays.
    if (!ReadStep(m_stepCursor, m_chart.id, option->next, m_database.Language()))
        return false;
    std::string answer = option->text;
    long next = option->next;
    // The answer goes in before ShowStep so that it stands between the two steps; an option
    // without text leaves no line. If the next step is already on the path, EnterStep removes this
    // answer along with the loop.
    if (!answer.empty())
        m_path.AddAnswer(answer);
    return ShowStep(next);
}

bool TFlowGuide::Back() {
    std::optional<long> target = m_path.BackTarget();
    // ShowStep cuts the path at the target and adds it again, so the step just left disappears and
    // a further Back goes one step earlier.
    return target && ShowStep(*target);
}

bool TFlowGuide::Jump(int index) {
    std::optional<long> target = m_path.StepAt(index);
    return target && ShowStep(*target);
}

} // namespace flows
