/*
 * Turns a tree of step specs into compact text and back, and counts its nodes. A node is written
 * as T, its table, a selection letter with what that selection uses, then optionally F and the
 * filter's own node. Decoding follows the same grammar with a Reader that eats the text from the
 * front, recursing into parts and filters with one node counter for the whole tree. A malformed
 * piece makes every level above it return null, so the caller gets a whole tree or none.
 */
#include "engine/stepspec.h"

#include <charconv>

namespace kordata {
namespace {

// The length in front lets the text hold any character without escapes: "a:1" becomes "3:a:1".
void putText(std::string& out, std::string_view text) {
    out += std::to_string(text.size());
    out += ':';
    out.append(text);
}

class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    bool atEnd() const { return m_text.empty(); }
    bool take(char c) {
        if (m_text.empty() || m_text.front() != c)
            return false;
        m_text.remove_prefix(1);
        return true;
    }
    bool takeAny(char& c) {
        if (m_text.empty())
            return false;
        c = m_text.front();
        m_text.remove_prefix(1);
        return true;
    }
    bool number(std::size_t& n) {
        // from_chars accepts no sign or space for an unsigned number and reports overflow as an
        // error.
        auto [p, ec] = std::from_chars(m_text.data(), m_text.data() + m_text.size(), n);
        if (ec != std::errc() || p == m_text.data())
            return false;
        m_text.remove_prefix(static_cast<std::size_t>(p - m_text.data()));
        return true;
    }
    bool text(std::string& out) {
        std::size_t n = 0;
        // The length is checked against what is left before anything is copied, so a huge number
        // allocates nothing.
        if (!number(n) || !take(':') || n > m_text.size())
            return false;
        out = std::string(m_text.substr(0, n));
        m_text.remove_prefix(n);
        return true;
    }

private:
    std::string_view m_text;
};

std::shared_ptr<StepSpec> decodeNode(Reader& in, int depth, std::size_t& nodes) {
    // The root has depth 0, so MAX_STEP_DEPTH levels may lie below it. Both limits are tested
    // before the node is allocated, which bounds recursion and memory for any input.
    if (depth > MAX_STEP_DEPTH || ++nodes > MAX_STEP_NODES)
        return nullptr;
    auto spec = std::make_shared<StepSpec>();
    char selection = 0;
    if (!in.take('T') || !in.text(spec->table) || !in.takeAny(selection))
        return nullptr;
    switch (selection) {
    case 'a':
        spec->selection = StepSpec::Selection::ALL;
        break;
    case 'n':
        spec->selection = StepSpec::Selection::NONE;
        break;
    case 'k': {
        spec->selection = StepSpec::Selection::KEYS;
        char mode = 0;
        if (!in.takeAny(mode) || !in.text(spec->from))
            return nullptr;
        if (mode == 'w') {
            spec->mode = StepSpec::Mode::WILDCARD;
        } else if (mode == 'r' || mode == 'e') {
            spec->mode = mode == 'r' ? StepSpec::Mode::RANGE : StepSpec::Mode::EXACT;
            if (!in.text(spec->to))
                return nullptr;
        } else {
            return nullptr;
        }
        break;
    }
    case '&': {
        spec->selection = StepSpec::Selection::AND;
        std::size_t n = 0;
        if (!in.number(n) || n == 0 || n > MAX_STEP_NODES || !in.take('('))
            return nullptr;
        for (std::size_t i = 0; i < n; ++i) {
            std::shared_ptr<StepSpec> part = decodeNode(in, depth + 1, nodes);
            if (!part)
                return nullptr;
            spec->parts.push_back(std::move(part));
        }
        if (!in.take(')'))
            return nullptr;
        break;
    }
    default:
        return nullptr;
    }
    // Nodes start with T, so an F straight after a part is that part's filter, while one after ')'
    // belongs to the AND itself.
    if (in.take('F')) {
        spec->filter = decodeNode(in, depth + 1, nodes);
        if (!spec->filter)
            return nullptr;
    }
    return spec;
}

} // namespace

// A part shared by several parents is counted at each place it appears, as decoding would count
// it. An AND of two plain parts with a plain filter has 4 nodes.
std::size_t StepSpec::nodes() const {
    std::size_t n = 1;
    for (const auto& p : parts)
        n += p->nodes();
    if (filter)
        n += filter->nodes();
    return n;
}

// Appends to out, so the recursion fills one string. A RANGE on table "kd" from "a" to "b" gives
// "T2:kdkr1:a1:b".
void encodeStep(const StepSpec& spec, std::string& out) {
    out += 'T';
    putText(out, spec.table);
    // The enumerators' values are the letters written, so changing one means changing the case in
    // decodeNode as well.
    out += static_cast<char>(spec.selection);
    switch (spec.selection) {
    case StepSpec::Selection::ALL:
    case StepSpec::Selection::NONE:
        break;
    case StepSpec::Selection::KEYS:
        out += static_cast<char>(spec.mode);
        putText(out, spec.from);
        if (spec.mode != StepSpec::Mode::WILDCARD)
            putText(out, spec.to);
        break;
    case StepSpec::Selection::AND:
        out += std::to_string(spec.parts.size());
        out += '(';
        for (const auto& p : spec.parts)
            encodeStep(*p, out);
        out += ')';
        break;
    }
    if (spec.filter) {
        out += 'F';
        encodeStep(*spec.filter, out);
    }
}

std::string encodeStep(const StepSpec& spec) {
    std::string out;
    encodeStep(spec, out);
    return out;
}

std::shared_ptr<const StepSpec> decodeStep(std::string_view text) {
    Reader in(text);
    std::size_t nodes = 0;
    std::shared_ptr<StepSpec> spec = decodeNode(in, 0, nodes);
    // Text left over after a complete node is refused too.
    if (!spec || !in.atEnd())
        return nullptr;
    return spec;
}

} // namespace kordata
