/*
 * Callers' small integer step ids are turned here into immutable StepSpec trees, which are handed
 * to a Transport to be counted, searched and read. The session maps each id to a shared spec and
 * the name of the table its records come from. An edit looks the step up, changes a copy of its
 * spec and swaps the copy in, so m_mutex is held just for the map and never during a transport
 * call. start() has to succeed before steps can be made, since names and field ids are resolved
 * through the catalogue it loads. Failures come back as negative codes, or packed by failedStep()
 * where a step id is returned.
 */
#include "engine/session.h"

#include "engine/keyorder.h"
#include "plat/util.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace kordata {
namespace {

// Longest key, pattern or name a caller may pass; longer ones are refused, and no text is
// ever read further than this.
constexpr std::size_t MAX_KEY = 1024;
// Stricter than MAX_KEY: newStep() answers a name of 32 to 1024 bytes with SA_ERR_TABLE, and a
// longer one with SA_ERR_ARGUMENT.
constexpr std::size_t MAX_NAME = 31;
// Counts the steps passed to one executeAnd() call, not the parts they flatten into;
// withinLimits() bounds those.
constexpr int MAX_AND = 32;
constexpr int MAX_DESCRIPTORS = 65536;

// Stored layout of the CD description record (SA_GetCDDescription).
constexpr std::size_t CD_NAME = 0;        // char[32]
constexpr std::size_t CD_RELEASE = 36;    // int32, release x 10
constexpr std::size_t CD_DATE = 40;       // int32
constexpr std::size_t CD_VERSION = 44;    // int32, version x 100
constexpr std::size_t CD_FLAGS = 48;      // int32
constexpr std::size_t CD_INDEX_YEAR = 52; // int32
constexpr std::size_t CD_FURTHER = 56;    // int8[20], -1 = none
constexpr std::size_t CD_PROGRAM = 76;    // char[260]
constexpr std::size_t CD_ADDIN = 336;     // char[260]

// Looks at no more than limit + 1 bytes, so an unterminated buffer is not scanned further. With
// limit 1024, a text of 1024 bytes passes and one of 1025 or more is refused. Null is refused, an
// empty text is accepted, and out is left as it was on refusal.
bool boundedText(const char* text, std::size_t limit, std::string& out) {
    if (text == nullptr)
        return false;
    std::size_t n = ::strnlen(text, limit + 1);
    if (n > limit)
        return false;
    out.assign(text, n);
    return true;
}

// Copied bytewise because the caller's buffer need not be aligned for an int32; the value is
// stored in the host's byte order.
void putInt(std::uint8_t* record, std::size_t offset, std::int32_t value) {
    std::memcpy(record + offset, &value, sizeof value);
}

// A spec without parts or filter has depth 0, an intersection of such specs 1, and an intersection
// with one filtered part 2. The recursion ends because specs are built only from finished ones and
// so cannot form a cycle.
int depthOf(const StepSpec& spec) {
    int depth = 0;
    for (const auto& p : spec.parts)
        depth = std::max(depth, depthOf(*p) + 1);
    if (spec.filter)
        depth = std::max(depth, depthOf(*spec.filter) + 1);
    return depth;
}

// To be checked wherever a spec takes in others, as executeAnd() and setStepFilter() do. The node
// count is tested first, so depthOf() does not recurse through a tree already refused for its
// size.
bool withinLimits(const StepSpec& spec) {
    return spec.nodes() <= MAX_STEP_NODES && depthOf(spec) <= MAX_STEP_DEPTH;
}

// Caps the upper end only: 3000000000 becomes 2147483647. Negative values are error codes, and
// callers sort them out beforehand.
int clampResult(std::int64_t value) {
    if (value > 0x7FFFFFFF)
        return 0x7FFFFFFF;
    return static_cast<int>(value);
}

// Ids are handed out in turn, so that a deleted step's id is not given again at once and a
// stale id is refused for as long as possible.
class StepIds {
public:
    // Searches one full round from m_next and gives -1 when every id is taken. After 0, 1 and 2
    // are handed out and 1 is released, the next id is 3; 1 returns only once the round comes back
    // to it.
    int allocate() {
        std::lock_guard lock(m_mutex);
        for (int tries = 0; tries < MAX_STEPS; ++tries) {
            int id = m_next;
            m_next = (m_next + 1) % MAX_STEPS;
            if (!m_used[id]) {
                m_used[id] = true;
                return id;
            }
        }
        return -1;
    }
    void release(int id) {
        std::lock_guard lock(m_mutex);
        if (id >= 0 && id < MAX_STEPS)
            m_used[id] = false;
    }

private:
    std::mutex m_mutex;
    std::vector<bool> m_used = std::vector<bool>(MAX_STEPS, false);
    int m_next = 0;
};

// One pool for all sessions of the process, so two live sessions never hold the same id and an id
// used with the wrong session is not found there.
StepIds& stepIds() {
    static StepIds ids;
    return ids;
}

} // namespace

// Packs the error's magnitude into the low 15 bits beside the SA_STEP_FAILED flag: -5 is stored as
// 5. A non-negative error counts as 1, so the low bits are not left empty by it.
std::int16_t failedStep(int error) {
    int magnitude = error < 0 ? -error : 1;
    return static_cast<std::int16_t>(SA_STEP_FAILED | (magnitude & 0x7FFF));
}

// Not changed after start() publishes it, so readers need no lock while they hold the shared
// pointer. The maps store positions in tables, which therefore must not be reordered.
struct Session::Catalogue {
    std::vector<TableInfo> tables;
    std::map<std::string, std::size_t> byName; // folded
    std::map<int, std::size_t> byField;        // table ids and blob field ids

    // The pointer returned lives only as long as this catalogue: keep the shared pointer while
    // using it, as a rescan may replace the session's own.
    const TableInfo* find(std::string_view name) const {
        auto it = byName.find(foldKey(name));
        return it == byName.end() ? nullptr : &tables[it->second];
    }
};

Session::Session(std::unique_ptr<Transport> transport) : m_transport(std::move(transport)) {}

// Ids outlive the session unless given back here. No lock is taken, so no other thread may still
// be using the session.
Session::~Session() {
    for (const auto& [id, step] : m_steps)
        stepIds().release(id);
}

// The new catalogue is built aside and swapped in when complete, so a failed load leaves the
// former one in use. Steps already made are not touched.
int Session::start() {
    auto c = std::make_shared<Catalogue>();
    int rc = m_transport->catalogue(c->tables);
    if (rc < 0)
        return rc;
    for (std::size_t i = 0; i < c->tables.size(); ++i) {
        const TableInfo& t = c->tables[i];
        // emplace keeps the first entry when two tables share a folded name or a field id.
        c->byName.emplace(foldKey(t.name), i);
        // Indexes are kept out of byField, as a read without a step needs the table that holds the
        // records.
        if (!t.isIndex) {
            c->byField.emplace(t.id, i);
            for (int f : t.blobFields)
                c->byField.emplace(f, i);
        }
    }
    std::lock_guard lock(m_mutex);
    m_catalogue = std::move(c);
    return 0;
}

std::shared_ptr<const Session::Catalogue> Session::catalogue() const {
    std::lock_guard lock(m_mutex);
    return m_catalogue;
}

// Copies the step out, so the caller goes on with a fixed spec even if another thread edits or
// deletes the step meanwhile.
bool Session::lookup(std::int16_t step, Step& out) const {
    std::lock_guard lock(m_mutex);
    auto it = m_steps.find(step);
    if (it == m_steps.end())
        return false;
    out = it->second;
    return true;
}

// False means the step was deleted after the caller's lookup; the edit is then dropped instead of
// bringing the id back.
bool Session::replace(std::int16_t step, std::shared_ptr<const StepSpec> spec) {
    std::lock_guard lock(m_mutex);
    auto it = m_steps.find(step);
    if (it == m_steps.end())
        return false;
    it->second.spec = std::move(spec);
    return true;
}

// The id is taken before m_mutex, so the two locks are never held together. MAX_STEPS must stay
// within the range of int16_t for the casts to keep ids intact.
std::int16_t Session::add(Step step) {
    int id = stepIds().allocate();
    if (id < 0)
        return failedStep(SA_ERR_LIMIT);
    std::lock_guard lock(m_mutex);
    m_steps.emplace(static_cast<std::int16_t>(id), std::move(step));
    return static_cast<std::int16_t>(id);
}

std::int16_t Session::newStep(const char* name) {
    std::string text;
    if (!boundedText(name, MAX_KEY, text))
        return failedStep(SA_ERR_ARGUMENT);
    std::shared_ptr<const Catalogue> c = catalogue();
    const TableInfo* t = text.size() <= MAX_NAME && c ? c->find(text) : nullptr;
    if (t == nullptr)
        return failedStep(SA_ERR_TABLE);
    auto spec = std::make_shared<StepSpec>();
    spec->table = t->name;
    // An index selects nothing until selectItems() gives it a key range; a table starts with all
    // its records.
    spec->selection = t->isIndex ? StepSpec::Selection::NONE : StepSpec::Selection::ALL;
    return add(Step{std::move(spec), t->target});
}

int Session::deleteStep(std::int16_t step) {
    {
        // The entry goes before the id is released. The other way round, another thread could be
        // given the id while the map still holds it, and its emplace would insert nothing. Specs
        // that other steps took from this one live on through their shared pointers.
        std::lock_guard lock(m_mutex);
        if (m_steps.erase(step) == 0)
            return SA_ERR_STEP;
    }
    stepIds().release(step);
    return 0;
}

// Drops the selection but keeps the table, the mode and the filter, so a later selectItems() still
// works under them.
int Session::clearStep(std::int16_t step) {
    Step s;
    if (!lookup(step, s))
        return SA_ERR_STEP;
    auto spec = std::make_shared<StepSpec>(*s.spec);
    spec->selection = StepSpec::Selection::NONE;
    spec->parts.clear();
    spec->from.clear();
    spec->to.clear();
    return replace(step, std::move(spec)) ? 0 : SA_ERR_STEP;
}

int Session::selectItems(std::int16_t step, const char* from, const char* to) {
    std::string first, last;
    if (!boundedText(from, MAX_KEY, first) || !boundedText(to, MAX_KEY, last))
        return SA_ERR_ARGUMENT;
    Step s;
    if (!lookup(step, s))
        return SA_ERR_STEP;
    auto spec = std::make_shared<StepSpec>(*s.spec);
    if (spec->selection == StepSpec::Selection::AND)
        spec->table = s.records; // an intersection's step selects on its records' table
    spec->selection = StepSpec::Selection::KEYS;
    spec->parts.clear();
    spec->from = std::move(first);
    spec->to = std::move(last);
    return replace(step, std::move(spec)) ? 0 : SA_ERR_STEP;
}

// The text is judged before the step, so an unknown option gives SA_ERR_ARGUMENT even with a bad
// id. The mode stays through later selections, which copy it along.
int Session::setStepInfo(std::int16_t step, const char* info) {
    std::string text;
    if (!boundedText(info, MAX_KEY, text))
        return SA_ERR_ARGUMENT;
    StepSpec::Mode mode;
    if (plat::equalsNoCase(text, "USEWILDCARD"))
        mode = StepSpec::Mode::WILDCARD;
    else if (plat::equalsNoCase(text, "USEEXACTWILDCARD"))
        mode = StepSpec::Mode::EXACT;
    else
        return SA_ERR_ARGUMENT;
    Step s;
    if (!lookup(step, s))
        return SA_ERR_STEP;
    auto spec = std::make_shared<StepSpec>(*s.spec);
    spec->mode = mode;
    return replace(step, std::move(spec)) ? 0 : SA_ERR_STEP;
}

int Session::stepCount(std::int16_t step) {
    Step s;
    if (!lookup(step, s))
        return SA_ERR_STEP;
    std::int64_t n = m_transport->count(*s.spec);
    return n < 0 ? static_cast<int>(n) : clampResult(n);
}

// Answered from the catalogue without asking the transport: the record count of the whole table
// behind the step, whatever is selected. For an index step that is its target table.
int Session::stepRange(std::int16_t step) {
    Step s;
    if (!lookup(step, s))
        return SA_ERR_STEP;
    std::shared_ptr<const Catalogue> c = catalogue();
    const TableInfo* t = c ? c->find(s.records) : nullptr;
    if (t == nullptr)
        return SA_ERR_TABLE;
    return clampResult(t->records);
}

// On success result[0] holds the new id and result[1] the count. Failures after the argument check
// fill both too, with the packed error and 0. The new step shares the specs as they are now, so
// later edits or deletion of the source steps do not change it.
std::int16_t Session::executeAnd(const std::int16_t* steps, std::int32_t* result, int n) {
    if (steps == nullptr || result == nullptr || n < 1)
        return failedStep(SA_ERR_ARGUMENT);
    auto fail = [result](int error) {
        result[0] = failedStep(error);
        result[1] = 0;
        return failedStep(error);
    };
    if (n > MAX_AND)
        return fail(SA_ERR_LIMIT);
    auto spec = std::make_shared<StepSpec>();
    spec->selection = StepSpec::Selection::AND;
    std::string records;
    // An intersection with a filter goes in as one part, since lifting its parts out would lose
    // the filter.
    for (int i = 0; i < n; ++i) {
        Step s;
        if (!lookup(steps[i], s))
            return fail(SA_ERR_STEP);
        if (i == 0)
            records = s.records;
        else if (!plat::equalsNoCase(records, s.records))
            return fail(SA_ERR_TABLE);
        // Intersections of intersections are flattened, so narrowing a selection again and
        // again does not nest the step deeper each time.
        if (s.spec->selection == StepSpec::Selection::AND && !s.spec->filter)
            spec->parts.insert(spec->parts.end(), s.spec->parts.begin(), s.spec->parts.end());
        else
            spec->parts.push_back(s.spec);
    }
    spec->table = records;
    // Needed even though n is limited: 32 intersections of 32 parts each flatten into 1024 parts.
    if (!withinLimits(*spec))
        return fail(SA_ERR_LIMIT);
    // Counting comes before an id is taken, so a failed evaluation leaves no step behind for the
    // caller to delete.
    std::int64_t count = m_transport->count(*spec);
    if (count < 0)
        return fail(static_cast<int>(count));
    std::int16_t id = add(Step{std::move(spec), records});
    if (id < 0)
        return fail(SA_ERR_LIMIT);
    result[0] = id;
    result[1] = clampResult(count);
    return id;
}

int Session::setStepFilter(std::int16_t step, std::int16_t filter, int flags) {
    if (flags != 0)
        return SA_ERR_ARGUMENT;
    Step s;
    if (!lookup(step, s))
        return SA_ERR_STEP;
    auto spec = std::make_shared<StepSpec>(*s.spec);
    if (filter == -1) {
        spec->filter.reset();
    } else {
        Step f;
        if (!lookup(filter, f))
            return SA_ERR_STEP;
        if (!plat::equalsNoCase(f.records, s.records))
            return SA_ERR_TABLE;
        // The filter is the other step's spec as it stands now, not a link to its id. A step may
        // even filter itself: the copy then points to its former spec, so no cycle arises, though
        // each repeat adds a level that the limits check counts.
        spec->filter = f.spec;
        if (!withinLimits(*spec))
            return SA_ERR_LIMIT;
    }
    return replace(step, std::move(spec)) ? 0 : SA_ERR_STEP;
}

// No cursor is kept in the session: the step stays as it was, and the caller gets the position to
// pass on as a record number.
int Session::setStepItemPosition(std::int16_t step, const char* key) {
    std::string text;
    if (!boundedText(key, MAX_KEY, text))
        return SA_ERR_ARGUMENT;
    Step s;
    if (!lookup(step, s))
        return SA_ERR_STEP;
    std::int64_t at = m_transport->position(*s.spec, text);
    return at < 0 ? static_cast<int>(at) : clampResult(at);
}

// Blob field ids lead to the table that owns them. The selection is left at StepSpec's default,
// and null stands for an unknown id or a catalogue not yet loaded.
std::shared_ptr<const StepSpec> Session::wholeTableOf(int fieldId) const {
    std::shared_ptr<const Catalogue> c = catalogue();
    if (!c)
        return nullptr;
    auto it = c->byField.find(fieldId);
    if (it == c->byField.end())
        return nullptr;
    auto spec = std::make_shared<StepSpec>();
    spec->table = c->tables[it->second].name;
    return spec;
}

// Callers have checked n, and out must have room for the sum of the lengths, as the slots are laid
// end to end in it.
int Session::read(const StepSpec& spec, const SA_FIELD* fields, int n, std::uint8_t* out,
                  std::int32_t* lengths) {
    std::vector<FieldRead> reads(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        reads[i] = FieldRead{fields[i].recNo, fields[i].fieldId, fields[i].length};
    return m_transport->read(spec, reads, out, lengths);
}

int Session::getField(std::int16_t step, int recNo, const SA_FIELD* field, int n, void* buffer,
                      int length) {
    if (field == nullptr || buffer == nullptr || n != 1 || length < 0 || field->length < 0 ||
        recNo < 0)
        return SA_ERR_ARGUMENT;
    std::shared_ptr<const StepSpec> spec;
    if (step == -1) {
        spec = wholeTableOf(field->fieldId);
        if (!spec)
            return SA_ERR_TABLE;
    } else {
        Step s;
        if (!lookup(step, s))
            return SA_ERR_STEP;
        spec = s.spec;
    }
    SA_FIELD one = *field;
    one.recNo = recNo;
    // The smaller length wins, so a field of 500 bytes read into a buffer of 200 asks for 200. The
    // recNo argument likewise replaces the descriptor's own.
    one.length = std::min(field->length, length);
    std::int32_t written = 0;
    int rc = read(*spec, &one, 1, static_cast<std::uint8_t*>(buffer), &written);
    return rc < 0 ? rc : written;
}

// Returns the sum of the lengths asked for, unlike getField(), which returns the length reported
// for its slot.
int Session::getFieldEx(std::int16_t step, const SA_FIELD* fields, int n, void* buffer, int total) {
    if (fields == nullptr || buffer == nullptr || n < 1 || total < 0)
        return SA_ERR_ARGUMENT;
    if (n > MAX_DESCRIPTORS)
        return SA_ERR_LIMIT;
    // 64 bits, because 65536 lengths of up to 2147483647 overflow an int. Once the sum is known
    // not to exceed total, it fits an int again.
    std::int64_t sum = 0;
    for (int i = 0; i < n; ++i) {
        if (fields[i].length < 0 || fields[i].recNo < 0)
            return SA_ERR_ARGUMENT;
        sum += fields[i].length;
    }
    if (sum > total)
        return SA_ERR_ARGUMENT;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::vector<std::int32_t> lengths(static_cast<std::size_t>(n));
    if (step != -1) {
        Step s;
        if (!lookup(step, s))
            return SA_ERR_STEP;
        int rc = read(*s.spec, fields, n, out, lengths.data());
        return rc < 0 ? rc : static_cast<int>(sum);
    }
    // Without a step each descriptor names its table by its field id: read the descriptors in
    // runs of one table each.
    std::shared_ptr<const Catalogue> c = catalogue();
    if (!c)
        return SA_ERR_TABLE;
    // Tables A, A, B, A with lengths 10, 20, 30, 5 make three reads, at offsets 0, 30 and 60. If a
    // later run fails, the bytes of the earlier ones are already in the buffer.
    std::size_t offset = 0;
    int i = 0;
    while (i < n) {
        auto it = c->byField.find(fields[i].fieldId);
        if (it == c->byField.end())
            return SA_ERR_TABLE;
        int j = i + 1;
        std::size_t bytes = static_cast<std::size_t>(fields[i].length);
        while (j < n) {
            auto other = c->byField.find(fields[j].fieldId);
            // Tables are compared, not field ids, so a table's records and its blob fields share a
            // run. An unknown id ends the run and is refused on the next turn.
            if (other == c->byField.end() || other->second != it->second)
                break;
            bytes += static_cast<std::size_t>(fields[j].length);
            ++j;
        }
        StepSpec whole;
        whole.table = c->tables[it->second].name;
        int rc = read(whole, fields + i, j - i, out + offset, lengths.data() + i);
        if (rc < 0)
            return rc;
        offset += bytes;
        i = j;
    }
    return static_cast<int>(sum);
}

// The rescan must come first, or the catalogue would be loaded from the former disc set. Existing
// steps keep their specs, which refer to tables by name.
int Session::notifyConfigChange() {
    int rc = m_transport->rescan();
    if (rc < 0)
        return rc;
    return start();
}

int Session::cdDescription(void* description) {
    if (description == nullptr)
        return SA_ERR_ARGUMENT;
    DiscSummary summary;
    int rc = m_transport->discs(summary);
    if (rc < 0)
        return rc;
    auto* record = static_cast<std::uint8_t*>(description);
    // Clears gaps and string tails. The buffer must hold SA_CD_DESCRIPTION_SIZE bytes, and it is
    // untouched if the summary could not be had.
    std::memset(record, 0, SA_CD_DESCRIPTION_SIZE);
    const InfoFile& d = summary.description;
    plat::copyBounded(reinterpret_cast<char*>(record + CD_NAME), 32, d.name);
    putInt(record, SA_CD_ENTRY_COUNT_OFFSET, static_cast<std::int32_t>(summary.entries.size()));
    putInt(record, CD_RELEASE, d.release);
    putInt(record, CD_DATE, d.date);
    putInt(record, CD_VERSION, d.version);
    putInt(record, CD_FLAGS, d.flags);
    putInt(record, CD_INDEX_YEAR, d.indexYear);
    for (int i = 0; i < InfoFile::MAX_NUMBERS; ++i) {
        // Starts at 1, so the first number of d.discs is left out. Numbers that do not fit an int8
        // are stored as -1, like absent ones: 3, 4, 200 gives 4, -1, -1 and so on.
        std::size_t k = static_cast<std::size_t>(i) + 1;
        int number = k < d.discs.size() ? d.discs[k] : -1;
        record[CD_FURTHER + i] =
            static_cast<std::uint8_t>(number >= -128 && number <= 127 ? number : -1);
    }
    plat::copyBounded(reinterpret_cast<char*>(record + CD_PROGRAM), 260, d.program);
    plat::copyBounded(reinterpret_cast<char*>(record + CD_ADDIN), 260, d.addin);
    return 0;
}

int Session::cdListEntry(int index, void* entry) {
    if (entry == nullptr || index < 0)
        return SA_ERR_ARGUMENT;
    DiscSummary summary;
    int rc = m_transport->discs(summary);
    if (rc < 0)
        return rc;
    // The index counts from 0, and one past the last entry is refused, which lets a caller list
    // entries until the first error.
    if (static_cast<std::size_t>(index) >= summary.entries.size())
        return SA_ERR_ARGUMENT;
    auto* record = static_cast<std::uint8_t*>(entry);
    std::memset(record, 0, SA_CD_LIST_ENTRY_SIZE);
    putInt(record, 0, summary.entries[index].number);
    plat::copyBounded(reinterpret_cast<char*>(record + 4), 260, summary.entries[index].root);
    return 0;
}

namespace {

// A snippet cut to its field: a word whose end mark would be cut off loses its begin mark too,
// so that marks always come in pairs.
void copySnippet(char (&out)[256], std::string_view snippet) {
    // 255 bytes at most, leaving room for the closing zero.
    std::string_view kept = snippet.substr(0, sizeof out - 1);
    std::size_t begin = kept.rfind(SA_TEXT_MARK_BEGIN);
    std::size_t end = kept.rfind(SA_TEXT_MARK_END);
    std::string text(kept);
    // With the last begin mark at 250 and its end mark at 258, the cut keeps only the first, so it
    // is erased. A pair at 40 and 50 stays.
    if (begin != std::string_view::npos && (end == std::string_view::npos || end < begin))
        text.erase(begin, 1);
    plat::copyField(out, text);
}

} // namespace

int Session::findText(const char* query, int kindMask, const char* model, SA_TEXTHIT* hits,
                      int maxHits, int* count) {
    if (count != nullptr)
        *count = 0;
    if (query == nullptr || hits == nullptr || count == nullptr || maxHits < 1 ||
        (kindMask & ~SA_TEXT_ALL) != 0)
        return SA_ERR_ARGUMENT;
    constexpr std::size_t MAX_MODEL = 255;
    std::size_t length = ::strnlen(query, SA_TEXT_MAX_QUERY + 1);
    if (length > SA_TEXT_MAX_QUERY)
        return SA_ERR_LIMIT;
    std::size_t modelLength = model != nullptr ? ::strnlen(model, MAX_MODEL + 1) : 0;
    if (modelLength > MAX_MODEL)
        return SA_ERR_ARGUMENT;
    TextQuery q;
    q.query.assign(query, length);
    q.kindMask = kindMask;
    if (model != nullptr)
        q.model.assign(model, modelLength);
    q.maxHits = std::min(maxHits, SA_TEXT_MAX_HITS);
    std::vector<TextHit> found;
    int rc = m_transport->findText(q, found);
    if (rc < 0)
        return rc;
    // Bounded again by what was asked for, so that a longer answer cannot run past the caller's
    // array. Entries after the n-th are not written.
    std::size_t n = std::min(found.size(), static_cast<std::size_t>(q.maxHits));
    for (std::size_t i = 0; i < n; ++i) {
        SA_TEXTHIT& out = hits[i];
        std::memset(&out, 0, sizeof out);
        out.disc = found[i].disc;
        out.kind = found[i].kind;
        out.page = found[i].page;
        plat::copyField(out.file, found[i].file);
        plat::copyField(out.title, found[i].title);
        copySnippet(out.snippet, found[i].snippet);
    }
    *count = static_cast<int>(n);
    return 0;
}

} // namespace kordata
