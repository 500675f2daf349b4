// The rules of the troubleshooting guide without any widget: the flow charts of a model, the
// steps, options and documents of a chart, the followed path, and TFlowGuide, which walks one
// chart step by step as the page's buttons ask (the page, tsgdlg.h, shows what it holds). A
// guide owns its three cursors and must not outlive the table set it was made on. Texts are
// CP-1252; language is the data set's language index. User-interface thread only.
#pragma once

#include "data/cursors.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TDatabase;

namespace flows {

// Option numbers run from 1 to MAX_OPTIONS.
inline constexpr int MAX_OPTIONS = 6;
// What a path line carries when it records an answer or the end: never a step to go to.
inline constexpr long NOT_A_STEP = 0x7FFFFFFF;

// A model name as the chart table keys it: up to its first tab, without '-', blanks and '/',
// in capitals.
std::string ChartModel(std::string_view model);

// One chart of a model as the choice lists it.
struct ChartChoice {
    std::string line;       // the title, and " [qualifier]" when there is one; "..." when empty
    std::uint32_t position; // the record's position in the chart table
};
// The model's charts in key order (none when the model has none or the engine cannot tell).
std::vector<ChartChoice> ModelCharts(CursorFlowchrt& charts, std::string_view model, int language);

struct Chart {
    std::string id;    // field 2
    std::string title; // field 3 in language
};
// The chart at position of the whole chart table; none when it cannot be read.
std::optional<Chart> ReadChart(CursorFlowchrt& charts, std::uint32_t position, int language);
// The chart whose identifier is id, found in the whole chart table; none when no model has it.
std::optional<Chart> FindChart(CursorFlowchrt& charts, std::string_view id, int language);

struct Step {
    long number = 0;
    std::string description; // field 2 in language
    std::string comment;     // field 7 in language
    bool final = false;      // flag 0
    bool waiting = false;    // flag 1: the step waits for the technician
};
// Step number of chart; none when the chart has no such step.
std::optional<Step> ReadStep(CursorFlowtest& steps, const std::string& chart, long number,
                             int language);

struct Option {
    int number = 0;
    std::string text;    // field 3 in language
    std::string comment; // field 8 in language
    long next = 0;       // field 13
};
// Option number of a step; none when the step has no such option.
std::optional<Option> ReadOption(CursorFlowopt& options, const std::string& chart, long step,
                                 int number, int language);

// The key of an option's document: chart identifier, step ("%04ld") and option ("%03ld"),
// joined by tabs.
std::string DocumentKey(std::string_view chart, long step, int option);

// What "Info..." does for an option's document, by its kind letter.
enum class InfoKind { None, Bulletin, ManualPage, Beep, Waveform };
InfoKind InfoKindOf(char letter);

struct Document {
    std::string name; // field 3
    int page = 0;     // field 4
    InfoKind kind = InfoKind::None;
};
// The document of an option; none when the option has none.
std::optional<Document> ReadDocument(CursorFlowdocs& documents, const std::string& chart, long step,
                                     int option);

// The prompt string of a step: "=> Finished.", "Press CONTINUE when ready..." or "Options:".
unsigned PromptString(const Step& step);

// The followed path: step lines carry their step number, answer lines and the end line
// NOT_A_STEP.
class FollowedPath {
public:
    struct Line {
        std::string text;
        long number;
    };

    // Removes the line carrying step and every line after it, then adds step's line.
    void EnterStep(long step, std::string_view text);
    // Adds an answer (" => " and its text) or the end line, neither a target.
    void AddAnswer(std::string_view text);
    void AddEnd(std::string_view text);
    void Clear() { m_lines.clear(); }

    // The step Back goes to: the second step line from the end; none with fewer than two.
    std::optional<long> BackTarget() const;
    // The step of line index; none for an answer, the end or an index out of range.
    std::optional<long> StepAt(int index) const;

    const std::vector<Line>& Lines() const { return m_lines; }

private:
    std::vector<Line> m_lines;
};

// One chart followed step by step.
class TFlowGuide {
public:
    explicit TFlowGuide(TDatabase& database);
    TFlowGuide(const TFlowGuide&) = delete;
    TFlowGuide& operator=(const TFlowGuide&) = delete;

    // Makes chart current. Another chart than the current one leaves no step and an empty
    // path until Start; the same chart keeps them.
    void SetChart(Chart chart);
    // Empties the path and shows step 1; false when the chart has no step 1.
    bool Start();
    // Shows step number: the path is cut back to it, the options are read and option 1 is
    // selected. False, with nothing changed, when the chart has no such step.
    bool ShowStep(long number);
    // Makes option number current (its comment, next step and document); false when the step
    // has no such option, which leaves no option current.
    bool SelectOption(int number);
    // Records the current option's answer and shows its next step; nothing without a current
    // option (a final step, or a step without options).
    bool Continue();
    // Shows the step before the current one on the path; nothing with fewer than two steps.
    bool Back();
    // Shows the step of path line index; nothing for an answer line or the end line.
    bool Jump(int index);

    const Chart& CurrentChart() const { return m_chart; }
    // The current step; none before the first Start.
    const std::optional<Step>& CurrentStep() const { return m_step; }
    // The step's options 1 to MAX_OPTIONS, none where the step has none.
    const std::array<std::optional<Option>, MAX_OPTIONS>& Options() const { return m_options; }
    // The current option; none when the step has none.
    const Option* CurrentOption() const;
    // The current option's document; none when it has none.
    const std::optional<Document>& CurrentDocument() const { return m_document; }
    const FollowedPath& Path() const { return m_path; }

private:
    TDatabase& m_database;
    CursorFlowtest m_stepCursor;
    CursorFlowopt m_optionCursor;
    CursorFlowdocs m_documentCursor;
    Chart m_chart;
    std::optional<Step> m_step;
    std::array<std::optional<Option>, MAX_OPTIONS> m_options;
    int m_current = 0; // the current option, 0 for none
    std::optional<Document> m_document;
    FollowedPath m_path;
};

} // namespace flows
