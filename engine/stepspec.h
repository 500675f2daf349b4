// A step as a value: the table or index it is on and what was asked of it. It holds no
// results and refers to nothing in memory, so it can be copied, compared, memoised by its
// encoding and sent over a wire; any engine core that serves the same discs evaluates it to
// the same record set. Immutable once shared (parts are held by const pointers).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kordata {

struct StepSpec {
    enum class Selection : char {
        ALL = 'a',  // every record of the table (a new step on a table)
        NONE = 'n', // nothing (a new step on an index, a cleared step)
        KEYS = 'k', // by keys or terms, in the step's mode
        AND = '&',  // the intersection of parts
    };
    enum class Mode : char {
        RANGE = 'r',    // keys cut to the length of from / to lie in [from, to]
        EXACT = 'e',    // from <= key <= to, whole keys (from = to: equal)
        WILDCARD = 'w', // from is a pattern: '*' any run, other characters themselves
    };

    std::string table; // engine name of a table or search index
    Selection selection = Selection::ALL;
    Mode mode = Mode::RANGE;
    std::string from, to;
    std::vector<std::shared_ptr<const StepSpec>> parts; // AND
    std::shared_ptr<const StepSpec> filter;             // limits the result, when set

    // Nodes in the tree (this one, its parts and filters).
    std::size_t nodes() const;
};

// The canonical encoding: two specs that select alike by definition encode alike (what a
// selection does not use is left out). Printable where the keys are.
std::string encodeStep(const StepSpec& spec);
void encodeStep(const StepSpec& spec, std::string& out);

// The inverse; none for anything that is not an encoding, or nests deeper than MAX_DEPTH or
// has more than MAX_NODES nodes.
inline constexpr int MAX_STEP_DEPTH = 16;
inline constexpr std::size_t MAX_STEP_NODES = 256;
std::shared_ptr<const StepSpec> decodeStep(std::string_view text);

} // namespace kordata
