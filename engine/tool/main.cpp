// kordata: the query tool for data authors. It opens the discs as the engine does (or the
// directories given with --disc) and shows what the engine holds: discs, tables with their
// counts, records selected by key or found through a search index, and blobs.
#include "engine/core.h"
#include "engine/discovery.h"
#include "engine/kordata.h"
#include "engine/localtransport.h"
#include "engine/stepspec.h"
#include "plat/util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using kordata::StepSpec;
using kordata::TableInfo;

// The default of 50, the command names and their argument counts are repeated in Options and
// Tool::run, so a change there has to be made here as well.
const char USAGE[] =
    "usage: kordata [--disc DIR]... [--app NAME] COMMAND [ARGS]\n"
    "\n"
    "Without --disc, the discs are found as the engine finds them: config.ini beside the\n"
    "program (or the file KORDATA_CONFIG names) and KORDATA_DISCS.\n"
    "\n"
    "commands:\n"
    "  discs                        the discs found, by number (counted from 1)\n"
    "  tables                       tables and search indexes with ids, sizes and counts\n"
    "  dump TABLE [FIRST]           records of a table from record FIRST on\n"
    "  select TABLE FROM [TO]       records whose key, cut to the length of FROM / TO, lies\n"
    "                               in [FROM, TO]; without TO, the keys starting with FROM\n"
    "  search INDEX VALUE           records of the terms matching VALUE ('*': any run)\n"
    "  exact INDEX VALUE            records of the term equal to VALUE\n"
    "  position TABLE KEY           the number of the first record at or after KEY\n"
    "  blob TABLE RECORD FIELD      the blob's bytes of a record, to standard output\n"
    "\n"
    "options:\n"
    "  --limit N                    show at most N records (default 50; 0: all)\n"
    "  --count                      show only the number of records selected\n"
    "\n"
    "Records are shown one a line: the record number, the head in hex (when the table has\n"
    "one) and the text, its fields separated by tabs.\n";

// What main gathers from the command line. args holds the command first and its operands behind
// it; a limit of 0 shows all records, and an empty discs list means the engine's own discovery.
struct Options {
    std::vector<std::string> discs;
    std::string app = "KORA";
    long limit = 50;
    bool countOnly = false;
    std::vector<std::string> args;
};

// Returns the exit status, so that callers can write return fail(...). Messages go to standard
// error and keep standard output for data.
int fail(const std::string& message) {
    std::fprintf(stderr, "kordata: %s\n", message.c_str());
    return 1;
}

// Takes 64 bits because count and position return either a result or a negative code in that
// width, while read returns a plain int.
std::string errorText(std::int64_t code) {
    switch (code) {
    case SA_ERR_ARGUMENT:
        return "bad argument";
    case SA_ERR_TABLE:
        return "no such table, index or field";
    case SA_ERR_NODATA:
        return "the data could not be read (damaged disc?)";
    case SA_ERR_LIMIT:
        return "too large";
    case SA_ERR_NOBLOB:
        return "the record has no blob of that field";
    default:
        return "error " + std::to_string(code);
    }
}

// Accepts decimal text that is used up to its end: "12" passes, "12a" stops at the a, "-1" is
// refused. Empty text needs its own test, because strtol then leaves end at the terminator and
// returns 0.
std::optional<long> number(const std::string& text) {
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0)
        return std::nullopt;
    return value;
}

// Loads the catalogue once in the constructor, then run picks the command and returns the exit
// status. m_tables does not change after that, so the pointers table() returns stay valid as long
// as the Tool.
class Tool {
public:
    explicit Tool(const Options& options) : m_options(options) {
        std::shared_ptr<kordata::EngineCore> core;
        if (options.discs.empty()) {
            core = kordata::EngineCore::openLocal(options.app);
        } else {
            std::vector<kordata::FoundDirectory> found;
            // Taken by value, since a missing slash is appended before the path is used. A
            // directory that is no disc, or a disc of another application, is reported and skipped
            // while the others still open.
            for (std::string dir : options.discs) {
                if (!dir.empty() && dir.back() != '/')
                    dir += '/';
                std::optional<kordata::InfoFile> info = kordata::readInfoFile(dir);
                if (!info) {
                    std::fprintf(stderr, "kordata: %s has no INFO.QZL; skipped\n", dir.c_str());
                    continue;
                }
                if (!kordata::sameApplication(info->name, options.app)) {
                    std::fprintf(stderr, "kordata: %s is a disc of %s; skipped\n", dir.c_str(),
                                 info->name.c_str());
                    continue;
                }
                found.push_back({dir, *info});
            }
            core = std::make_shared<kordata::EngineCore>(found);
        }
        // The catalogue is asked of the transport, so this order is fixed; the commands below look
        // names up in m_tables.
        m_transport = std::make_unique<kordata::LocalTransport>(options.app, core);
        m_transport->catalogue(m_tables);
    }

    int run() {
        const std::vector<std::string>& a = m_options.args;
        if (a.empty())
            return fail("no command; see --help");
        // A command is matched together with its number of arguments, so "dump" without a table
        // falls through to the last message just as an unknown word does.
        const std::string& command = a[0];
        if (command == "discs" && a.size() == 1)
            return discs();
        if (command == "tables" && a.size() == 1)
            return tables();
        if (command == "dump" && (a.size() == 2 || a.size() == 3)) {
            // Without FIRST the dump starts at record 0. The start is handed to records separately
            // and is not part of the selection.
            std::optional<long> first = a.size() == 3 ? number(a[2]) : 0L;
            if (!first)
                return fail("FIRST must be a record number");
            StepSpec spec;
            spec.table = a[1];
            return records(spec, *first);
        }
        if (command == "select" && (a.size() == 3 || a.size() == 4)) {
            StepSpec spec;
            spec.table = a[1];
            spec.selection = StepSpec::Selection::KEYS;
            spec.from = a[2];
            // A single value serves as both ends. Keys are cut to its length before comparing, so
            // with AB as FROM and TO the key ABC is cut to AB and lies in the range.
            spec.to = a.size() == 4 ? a[3] : a[2];
            return records(spec, 0);
        }
        if ((command == "search" || command == "exact") && a.size() == 3) {
            StepSpec spec;
            spec.table = a[1];
            spec.selection = StepSpec::Selection::KEYS;
            // The two commands differ in this mode alone. The name in spec.table is an index here,
            // and records finds the table behind it.
            spec.mode = command == "exact" ? StepSpec::Mode::EXACT : StepSpec::Mode::WILDCARD;
            spec.from = a[2];
            spec.to = a[2];
            return records(spec, 0);
        }
        if (command == "position" && a.size() == 3) {
            StepSpec spec;
            spec.table = a[1];
            // One number carries both outcomes: below zero it is an error code, otherwise the
            // record's position.
            std::int64_t at = m_transport->position(spec, a[2]);
            if (at < 0)
                return fail(errorText(at));
            std::printf("%lld\n", static_cast<long long>(at));
            return 0;
        }
        if (command == "blob" && a.size() == 4)
            return blob(a[1], a[2], a[3]);
        return fail("unknown command or wrong arguments: " + command + "; see --help");
    }

private:
    // Returns the first entry whose name matches regardless of case, or nullptr. Tables and
    // indexes share the list, so callers that need a real table check isIndex themselves.
    const TableInfo* table(const std::string& name) const {
        for (const TableInfo& t : m_tables)
            if (plat::equalsNoCase(t.name, name))
                return &t;
        return nullptr;
    }

    int discs() {
        kordata::DiscSummary summary;
        m_transport->discs(summary);
        // Finding nothing is an answer, not a failure, so the exit status stays 0.
        if (summary.entries.empty()) {
            std::printf("no discs found\n");
            return 0;
        }
        const kordata::InfoFile& d = summary.description;
        // The release is held as ten times its value: 21 is printed as 2.1.
        std::printf("%s, release %d.%d, date %d, %zu disc(s)\n", d.name.c_str(), d.release / 10,
                    d.release % 10, d.date, summary.entries.size());
        for (const kordata::DiscEntry& e : summary.entries) {
            int tables = 0;
            // The comparison adds 1 for each table or index this disc serves. Disc numbers count
            // from 0 inside and are printed one higher.
            for (const TableInfo& t : m_tables)
                tables += t.disc == e.number;
            std::printf("disc %2d  %s  (serves %d tables and indexes)\n", e.number + 1,
                        e.root.c_str(), tables);
        }
        return 0;
    }

    int tables() {
        std::printf("%-8s %-6s %5s %6s %5s %10s %10s  %s\n", "name", "kind", "id", "size", "head",
                    "records", "terms", "disc / target / blob fields");
        for (const TableInfo& t : m_tables) {
            std::string extra = "disc " + std::to_string(t.disc + 1);
            if (t.isIndex)
                extra += ", selects " + t.target;
            if (!t.isIndex && !t.blobFields.empty()) {
                extra += ", blobs";
                for (int f : t.blobFields)
                    extra += " " + std::to_string(f);
            }
            // Terms are printed as a string so that the column can stay blank for a table instead
            // of showing 0. The temporary from to_string lives until the call ends, so its c_str()
            // holds for the whole printf.
            std::printf("%-8s %-6s %5d %6d %5d %10lld %10s  %s\n", t.name.c_str(),
                        t.isIndex ? "index" : "table", t.id, t.recordSize, t.headSize,
                        static_cast<long long>(t.records),
                        t.isIndex ? std::to_string(t.terms).c_str() : "", extra.c_str());
        }
        return 0;
    }

    // Prints the selected records from first on, in batches. The count comes first, because it
    // reports a bad selection early, answers --count alone and bounds the loop.
    int records(const StepSpec& spec, long first) {
        const TableInfo* t = table(spec.table);
        if (t == nullptr)
            return fail("no table or index " + spec.table + " on the discs");
        // Sizes and head length come from the target: a search through an index yields records of
        // the table it selects, not of the index.
        const TableInfo* records = table(t->target);
        std::int64_t count = m_transport->count(spec);
        if (count < 0)
            return fail(errorText(count));
        if (m_options.countOnly) {
            std::printf("%lld\n", static_cast<long long>(count));
            return 0;
        }
        // With 1000 records, first 100 and limit 50, this gives 150. A first beyond the count
        // leaves the loop without a turn.
        long end = m_options.limit > 0 ? std::min<long>(count, first + m_options.limit) : count;
        constexpr long BATCH = 200;
        std::vector<std::uint8_t> buffer;
        // Batches bound the buffer whatever the limit is: 450 records are read as 200, 200 and 50.
        for (long from = first; from < end; from += BATCH) {
            long n = std::min(BATCH, end - from);
            std::vector<kordata::FieldRead> reads;
            // One read for each record, with the table's own id where blob() passes a field
            // number. The slots lie end to end, so record i of the batch starts at i times
            // recordSize.
            for (long i = 0; i < n; ++i)
                reads.push_back(
                    {static_cast<std::int32_t>(from + i), records->id, records->recordSize});
            // Zeroed anew for each batch, so bytes a read leaves unwritten cannot show text of the
            // batch before.
            buffer.assign(static_cast<std::size_t>(n * records->recordSize), 0);
            std::vector<std::int32_t> lengths(reads.size());
            int rc = m_transport->read(spec, reads, buffer.data(), lengths.data());
            if (rc < 0)
                return fail(errorText(rc));
            for (long i = 0; i < n; ++i) {
                const std::uint8_t* block = buffer.data() + i * records->recordSize;
                std::printf("%ld", from + i);
                if (records->headSize > 0) {
                    std::printf("\t");
                    for (int b = 0; b < records->headSize; ++b)
                        std::printf("%02x", block[b]);
                }
                const char* text = reinterpret_cast<const char*>(block + records->headSize);
                // The text may fill its slot without a zero byte, so its length is bounded: with a
                // recordSize of 100 and a headSize of 4, at most 96 bytes are printed.
                std::printf(
                    "\t%.*s\n",
                    static_cast<int>(::strnlen(
                        text, static_cast<std::size_t>(records->recordSize - records->headSize))),
                    text);
            }
        }
        // Sent to standard error, so redirected output holds records alone. In the example above
        // it says 1000 records, 50 shown.
        if (end < count)
            std::fprintf(stderr, "kordata: %lld records, %ld shown (--limit 0 shows all)\n",
                         static_cast<long long>(count), end - first);
        return 0;
    }

    int blob(const std::string& name, const std::string& recordText, const std::string& fieldText) {
        const TableInfo* t = table(name);
        std::optional<long> record = number(recordText), field = number(fieldText);
        // Blob fields belong to tables, so the name of an index is refused like an unknown one.
        if (t == nullptr || t->isIndex)
            return fail("no table " + name + " on the discs");
        if (!record || !field)
            return fail("RECORD and FIELD must be numbers");
        StepSpec spec;
        spec.table = name;
        // Blobs are read in growing slots until one is not filled.
        for (std::int32_t size = 1 << 16; size > 0 && size <= (1 << 30); size *= 4) {
            std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size));
            kordata::FieldRead read{static_cast<std::int32_t>(*record),
                                    static_cast<std::int32_t>(*field), size};
            std::int32_t length = 0;
            int rc = m_transport->read(spec, {&read, 1}, buffer.data(), &length);
            if (rc < 0)
                return fail(errorText(rc));
            // A slot that is not filled proves the blob ended; a full one may have cut it, so it
            // is read again from the start with four times the room. A blob of 100000 bytes fails
            // the test at 65536 and is written from the slot of 262144.
            if (length < size) {
                // Written by length rather than as text, since a blob may contain zero bytes.
                std::fwrite(buffer.data(), 1, static_cast<std::size_t>(length), stdout);
                return 0;
            }
        }
        return fail("blob too large");
    }

    Options m_options;
    std::unique_ptr<kordata::LocalTransport> m_transport;
    std::vector<TableInfo> m_tables;
};

} // namespace

// Options may stand before or behind the command, because whatever does not begin with two dashes
// is collected in order as an argument.
int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        }
        // An option that needs a value but comes last fails this test and ends up reported as
        // unknown. Otherwise the next argument is taken as the value even if it starts with
        // dashes.
        if ((arg == "--disc" || arg == "--app" || arg == "--limit") && i + 1 < argc) {
            std::string value = argv[++i];
            // Repeated --disc options add up, while for --app and --limit the last one given
            // holds.
            if (arg == "--disc") {
                options.discs.push_back(value);
            } else if (arg == "--app") {
                options.app = value;
            } else {
                std::optional<long> n = number(value);
                if (!n)
                    return fail("--limit needs a number");
                options.limit = *n;
            }
        } else if (arg == "--count") {
            options.countOnly = true;
        } else if (arg.rfind("--", 0) == 0) {
            return fail("unknown option " + arg + "; see --help");
        } else {
            // A single dash is no option except in -h, so "-5" lands here and is left for the
            // command to judge.
            options.args.push_back(arg);
        }
    }
    return Tool(options).run();
}
