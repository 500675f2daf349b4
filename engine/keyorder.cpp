#include "engine/keyorder.h"

namespace kordata {

std::string foldKey(std::string_view key) {
    // As plat::upperAscii does, in one loop the compiler sees whole: every seek and search
    // folds its key.
    std::string folded(key);
    for (char& c : folded)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return folded;
}

std::optional<std::string> prefixSuccessor(std::string_view prefix) {
    std::string next(prefix);
    while (!next.empty()) {
        unsigned char last = static_cast<unsigned char>(next.back());
        if (last != 0xFF) {
            next.back() = static_cast<char>(last + 1);
            return next;
        }
        next.pop_back();
    }
    return std::nullopt;
}

WildcardPattern::WildcardPattern(std::string_view pattern) {
    std::string folded = foldKey(pattern);
    std::size_t firstStar = folded.find('*');
    if (firstStar == std::string::npos) {
        m_prefix = folded;
        m_longest = folded;
        m_minLength = folded.size();
        return;
    }
    m_hasStar = true;
    std::size_t lastStar = folded.rfind('*');
    m_prefix = folded.substr(0, firstStar);
    m_suffix = folded.substr(lastStar + 1);
    std::size_t pos = firstStar + 1;
    while (pos < lastStar) {
        std::size_t star = folded.find('*', pos);
        if (star > pos)
            m_middle.push_back(folded.substr(pos, star - pos));
        pos = star + 1;
    }
    m_minLength = m_prefix.size() + m_suffix.size();
    m_longest = m_prefix.size() >= m_suffix.size() ? m_prefix : m_suffix;
    for (const std::string& run : m_middle) {
        m_minLength += run.size();
        if (run.size() > m_longest.size())
            m_longest = run;
    }
}

bool WildcardPattern::matches(std::string_view term) const {
    if (!m_hasStar)
        return term == m_prefix;
    if (term.size() < m_minLength)
        return false;
    if (term.substr(0, m_prefix.size()) != m_prefix ||
        term.substr(term.size() - m_suffix.size()) != m_suffix)
        return false;
    // The middle runs are found left to right, each as early as possible, between the prefix
    // and the suffix: for patterns of '*' alone, the earliest placement is always the best.
    std::size_t pos = m_prefix.size();
    std::size_t end = term.size() - m_suffix.size();
    for (const std::string& run : m_middle) {
        std::string_view window = term.substr(pos, end - pos);
        std::size_t at = window.find(run);
        if (at == std::string_view::npos)
            return false;
        pos += at + run.size();
    }
    return true;
}

} // namespace kordata
