// The engine's key order and key matching. Keys are CP-1252 bytes; ASCII letters compare
// without regard to case (every key is upper-cased first), all other bytes by their unsigned
// value. Patterns of the wildcard mode: '*' matches any run of characters, every other
// character stands for itself. Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kordata {

// The form in which keys are stored and compared: ASCII letters upper-cased.
std::string foldKey(std::string_view key);

// The smallest folded key greater than every key that starts with prefix; none when no such
// key exists (prefix empty or all bytes 0xFF). Keys below it are those whose first
// prefix.size() characters are at most prefix.
std::optional<std::string> prefixSuccessor(std::string_view prefix);

// A compiled wildcard pattern (folded). Terms are matched in their folded form.
class WildcardPattern {
public:
    explicit WildcardPattern(std::string_view pattern);

    bool matches(std::string_view foldedTerm) const;

    // The literal text before the first '*' (the whole pattern when it has none): every
    // matching term starts with it, so a search can start from a range of the sorted terms.
    const std::string& literalPrefix() const { return m_prefix; }
    bool hasWildcard() const { return m_hasStar; }

    // The longest literal run of the pattern: every matching term contains it. Empty when
    // the pattern has no literal characters.
    const std::string& longestLiteral() const { return m_longest; }

private:
    std::string m_prefix;
    std::string m_suffix;              // literal text after the last '*'
    std::vector<std::string> m_middle; // literal runs between stars, in order
    std::string m_longest;
    bool m_hasStar = false;
    std::size_t m_minLength = 0;
};

} // namespace kordata
