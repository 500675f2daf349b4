// The engine core: the discs of one set, their tables routed to a disc that holds each (the
// lowest-numbered one), and the evaluation of steps to record sets, memoised by the steps'
// encodings. It knows nothing of handles or step ids: those belong to the session of the C
// interface (or, later, to a server's client). The discs are fixed for the core's life; a
// rescan makes a new core. All calls are safe from several threads at once.
#pragma once

#include "engine/discovery.h"
#include "engine/recordset.h"
#include "engine/stepspec.h"
#include "engine/transport.h"

#include <list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kordata {

class DiscStore;
struct StoredTable;

class EngineCore {
public:
    // Opens the given directories; one whose KORDATA.DB is missing, damaged or foreign is
    // skipped. A disc number claimed by several directories goes to the newest release (the
    // first found among equals). Only numbers 0-15 are served.
    explicit EngineCore(const std::vector<FoundDirectory>& directories);
    ~EngineCore();
    EngineCore(const EngineCore&) = delete;
    EngineCore& operator=(const EngineCore&) = delete;

    // The local discs found for an application (discovery.h).
    static std::shared_ptr<EngineCore> openLocal(const std::string& appName);

    const std::vector<TableInfo>& catalogue() const { return m_catalogue; }
    const DiscSummary& summary() const { return m_summary; }
    const TableInfo* find(std::string_view name) const;

    // The record set of a step, or a negative error. recordsTable receives the table whose
    // records the set numbers (the index's target for an index step).
    struct Result {
        int error = 0;
        std::shared_ptr<const RecordSet> set;
        const TableInfo* records = nullptr;
        std::size_t route = 0; // the core's own: where records are read
    };
    Result evaluate(const StepSpec& step);

    std::int64_t count(const StepSpec& step);
    std::int64_t position(const StepSpec& step, std::string_view key);
    int read(const StepSpec& step, std::span<const FieldRead> reads, std::uint8_t* out,
             std::int32_t* lengths);
    // The same on a result evaluated before (the server asks several things of one step).
    std::int64_t positionIn(const Result& result, std::string_view key);
    int readFrom(const Result& result, std::span<const FieldRead> reads, std::uint8_t* out,
                 std::int32_t* lengths);

    // The pages of the discs' documents that match a query (Transport::findText): each disc
    // with a text index gives its best, and the best of all are kept, one of each page.
    int findText(const TextQuery& query, std::vector<TextHit>& hits);

    // Bytes held by memoised results (for the benchmark's memory figures).
    std::size_t memoBytes() const;

private:
    struct Route;
    struct Disc;
    class Memo;

    const Route* route(std::string_view name) const;
    Result evaluateNode(const StepSpec& step, int depth);
    int selectKeys(const Route& table, const StepSpec& step, RecordSet& out);
    int selectTerms(const Route& index, const Route& target, const StepSpec& step, RecordSet& out);

    std::vector<std::unique_ptr<Disc>> m_discs;
    std::vector<Route> m_routes;
    std::unordered_map<std::string, std::size_t> m_byName; // folded name -> route
    std::vector<TableInfo> m_catalogue;
    DiscSummary m_summary;
    std::unique_ptr<Memo> m_memo;
};

} // namespace kordata
