/*
 * Turns typed text into a query, and the engine's hits into list rows, label texts and document
 * references. A query is first put into a normal form, and the text to be marked in the viewer is
 * taken from that form. Grouped rows hold only indexes into the hit vector, so they are valid just
 * as long as that vector stays unchanged. The functions keep no state between calls, and a
 * reference made from a hit copies what it needs, so it can outlive the hit.
 */
#include "pages/finddocs/textsearch.h"

#include "plat/util.h"

#include <algorithm>
#include <map>
#include <utility>

namespace textsearch {
namespace {

bool isBlank(char c) {
    // The cast matters where char is signed: CP-1252 letters from 0x80 up would be negative and
    // count as blanks.
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view fileName(std::string_view file) {
    std::size_t slash = file.find_last_of("/\\");
    return slash == std::string_view::npos ? file : file.substr(slash + 1);
}

} // namespace

std::string NormaliseQuery(std::string_view typed) {
    std::string out;
    bool blank = false;
    for (char c : typed) {
        if (isBlank(c)) {
            // A blank is only remembered here and written before the next character, so a run
            // becomes one space and trailing blanks are never written; while out is empty, leading
            // ones are dropped.
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    bool anything = std::any_of(out.begin(), out.end(),
                                [](char c) { return c != '"' && c != '*' && c != ' '; });
    return anything ? out : std::string();
}

std::string FindTextOf(std::string_view query) {
    std::string q = NormaliseQuery(query);
    std::size_t i = 0;
    while (i < q.size()) {
        if (q[i] == ' ' || q[i] == '*') {
            ++i;
            continue;
        }
        std::string text;
        if (q[i] == '"') {
            std::size_t close = q.find('"', i + 1);
            if (close == std::string::npos) {
                ++i; // a quote without its pair is no phrase
                continue;
            }
            text = q.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            std::size_t end = q.find_first_of(" \"", i);
            text = q.substr(i, end == std::string::npos ? std::string::npos : end - i);
            i = end == std::string::npos ? q.size() : end;
        }
        // A word can still carry its star and a phrase its inner blanks: comp* becomes comp. A
        // quoted phrase of stars alone ends up empty, and the loop goes on to what follows it.
        while (!text.empty() && (text.back() == '*' || text.back() == ' '))
            text.pop_back();
        while (!text.empty() && text.front() == ' ')
            text.erase(0, 1);
        if (!text.empty())
            return text;
    }
    return {};
}

std::vector<Row> GroupHits(const std::vector<SA_TEXTHIT>& hits) {
    using Document = std::pair<int, std::string>; // disc and file
    std::vector<Document> order;                  // in the order first found
    std::map<Document, std::vector<std::size_t>> pages;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        Document key(hits[i].disc, std::string(plat::fieldText(hits[i].file)));
        // The map is sorted by disc and file name, so the sequence of first appearance has to be
        // kept apart in order.
        auto [it, added] = pages.try_emplace(key);
        if (added)
            order.push_back(key);
        it->second.push_back(i);
    }
    std::vector<Row> rows;
    for (const auto& key : order) {
        const std::vector<std::size_t>& found = pages[key];
        rows.push_back(Row{true, found.front()});
        for (std::size_t i : found)
            rows.push_back(Row{false, i});
    }
    return rows;
}

std::vector<Span> SnippetSpans(std::string_view snippet) {
    std::vector<Span> spans;
    bool marked = false;
    std::string text;
    auto flush = [&] {
        if (!text.empty())
            spans.push_back(Span{std::move(text), marked});
        // A moved-from string has no specified content, so it is emptied before the next span is
        // built.
        text.clear();
    };
    for (char c : snippet) {
        if (c == SA_TEXT_MARK_BEGIN || c == SA_TEXT_MARK_END) {
            flush();
            marked = c == SA_TEXT_MARK_BEGIN;
            continue;
        }
        text += c;
    }
    flush();
    return spans;
}

std::string PlainSnippet(std::string_view snippet) {
    std::string out;
    for (const Span& s : SnippetSpans(snippet))
        out += s.text;
    return out;
}

int KindMaskOfChoice(int choice) {
    static constexpr int KINDS[KIND_CHOICES] = {0,
                                                SA_TEXT_BULLETIN,
                                                SA_TEXT_MANUAL,
                                                SA_TEXT_CONNECTIONS,
                                                SA_TEXT_INSTRUCTIONS,
                                                SA_TEXT_WAVEFORM,
                                                SA_TEXT_OTHER};
    return choice >= 0 && choice < KIND_CHOICES ? KINDS[choice] : 0;
}

std::string DocumentKey(int kind, std::string_view file) {
    std::string name(fileName(file));
    switch (kind) {
    case SA_TEXT_BULLETIN:
    case SA_TEXT_WAVEFORM:
        // The name must be longer than the ending, so a file called just .PDF keeps its name.
        if (name.size() > 4 &&
            plat::equalsNoCase(std::string_view(name).substr(name.size() - 4), ".PDF"))
            name.resize(name.size() - 4);
        break;
    case SA_TEXT_MANUAL:
    case SA_TEXT_CONNECTIONS:
    case SA_TEXT_INSTRUCTIONS:
        // ABCDEFG.123 becomes ABCDEFG123; a dot at any other position stays.
        if (name.size() > 7 && name[7] == '.')
            name.erase(7, 1);
        break;
    default:
        break;
    }
    return name;
}

char AnnotationKindOf(int kind) {
    switch (kind) {
    case SA_TEXT_BULLETIN:
        return '0';
    case SA_TEXT_MANUAL:
        return '6';
    case SA_TEXT_CONNECTIONS:
        return '9';
    default:
        return 0;
    }
}

std::string DocumentLabel(const SA_TEXTHIT& hit) {
    std::string_view title = plat::fieldText(hit.title);
    return title.empty() ? std::string(fileName(plat::fieldText(hit.file))) : std::string(title);
}

TDocRefTextHit::TDocRefTextHit(const SA_TEXTHIT& hit)
    : TDocRef(DocumentKey(hit.kind, plat::fieldText(hit.file))), m_file(plat::fieldText(hit.file)),
      m_disc(hit.disc), m_kind(hit.kind), m_annotation(AnnotationKindOf(hit.kind)) {}

std::string TDocRefTextHit::RelativePath(int, int) const {
    return m_file;
}

int16_t TDocRefTextHit::DiscMask(TDatabase&) const {
    if (m_file.empty() || m_disc < 0 || m_disc > 15)
        return 0;
    // Disc 0 gives 1 and disc 3 gives 8. Disc 15 sets the sign bit and comes out as -32768, so a
    // caller has to test bits, not whether the mask is positive.
    return static_cast<int16_t>(1u << m_disc);
}

} // namespace textsearch
