/*
 * Turns a disc set into the inputs of a benchmark run, with prepareWorkload driving the rest. It
 * finds or generates the discs, lets EngineCore tell which disc serves the wanted table, then
 * reads that disc's DiscStore directly to draw terms, keys and a pair of large overlapping terms.
 * The two costly products, the generated set and the SQLite baseline, are files in the cache:
 * forked children make them, and a later run reuses them once a stamp or a final file name shows
 * they were finished. Random choices come from fixed seeds used up in a fixed order, so moving or
 * adding a draw changes what follows. Failures in prepareWorkload end the process through die
 * instead of being returned.
 */
#include "bench/engine/workload.h"

#include "engine/builder.h"
#include "engine/core.h"
#include "engine/discstore.h"
#include "engine/infofile.h"
#include "engine/schema.h"
#include "engine/sqlite.h"
#include "engine/termchunk.h"
#include "plat/paths.h"
#include "plat/profile.h"
#include "plat/util.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {
namespace {

// Leaves through std::exit with status 2, which flushes stdio but does not run the destructors of
// the callers' local objects.
[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "bench_engine: %s\n", message.c_str());
    std::exit(2);
}

// splitmix64: small, fast and the same everywhere.
struct Random {
    std::uint64_t state;
    explicit Random(std::uint64_t seed) : state(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // n must not be zero. Each call uses up one number of the sequence, so the order of the calls
    // is part of the result.
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }
};

// Runs work in a child process and waits for it: the memory it takes is given back whole when
// it ends, so the figures of this process stay those of the engine.
void inChild(const std::string& what, const std::function<bool()>& work) {
    // Empties the stdio buffers before the fork, so the child does not inherit pending output that
    // it could write a second time.
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid < 0)
        die("cannot fork to make " + what);
    // The child reports only through its exit status; whatever work changes in captured variables
    // stays in the child, so results have to be left in files. _exit skips the exit handlers and
    // static destructors that belong to the parent.
    if (pid == 0)
        ::_exit(work() ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal, for instance when memory runs out, has no exit status and counts
    // as failed too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        die("could not make " + what);
}

// generateDisc picks from these with below(20), so that bound has to change together with the
// number of words.
const char* const WORDS[] = {"CAPACITOR", "RESISTOR", "TRANSISTOR", "IC",     "COIL",
                             "SCREW",     "KNOB",     "CABINET",    "BOARD",  "CONNECTOR",
                             "FUSE",      "DIODE",    "LED",        "SWITCH", "MOTOR",
                             "BELT",      "LENS",     "SPRING",     "CABLE",  "LABEL"};

// Gives the two spellings of one number: 1234567 becomes "$1234567$" when compact, as the index
// stores it, and "1-234-567" otherwise, as the record shows it. Zero padding keeps compact terms
// the same length below 10^7, so 42 becomes "$0000042$".
std::string partNumber(std::uint32_t v, bool compact) {
    char text[24];
    if (compact)
        std::snprintf(text, sizeof text, "$%07u$", v);
    else
        std::snprintf(text, sizeof text, "%u-%03u-%03u", v / 1000000, (v / 1000) % 1000, v % 1000);
    return text;
}

// The benchmark's own parts master: records part numbers in a shuffled order, a part number
// index ("36": $ + the number's digits + $) and a group index ("37": every record in one of
// ten "$GA<n>$" and one of ten "$GB<n>$" groups, about records / 10 each).
bool generateDisc(const std::string& directory, std::uint32_t records) {
    kordata::DiscInfo info;
    info.disk = "0";
    info.release = "2.1";
    info.date = 20000101;
    kordata::DiscBuilder b(info);
    b.defineTable("12", 111, 256, 1);
    b.defineIndex("36", "12");
    b.defineIndex("37", "12");
    // The fixed seed makes every run generate the same records; an extra draw inside the loop
    // would alter all the records after it.
    Random random(42);
    // Numbers stay distinct only up to 10^7 records, after which they repeat. The product below is
    // taken in 64 bits because 7919 times a million already exceeds 32.
    for (std::uint32_t i = 0; i < records; ++i) {
        // A bijection of [0, 10^7): distinct seven-digit numbers in a scrambled order.
        auto v = static_cast<std::uint32_t>((std::uint64_t(i) * 7919 + 12345) % 10000000);
        // Fields are separated by tabs, and field 0 is the number that prepareWorkload later reads
        // back as a seek key. Record 0 gets v = 12345 and so "0-012-345"; record 1 gets 20264,
        // "0-020-264", with the index term "$0020264$".
        std::string text = partNumber(v, false) + "\t";
        // About one record in ten carries a second number, drawn without checking that such a
        // record exists. The tab is added either way, so the later fields keep their places.
        if (random.below(10) == 0)
            text += partNumber(random.below(10000000), false);
        text += "\t";
        text += WORDS[random.below(20)];
        text += " " + std::to_string(random.below(1000)) + "\t";
        text += random.below(4) == 0 ? "*" : " ";
        text += "\t";
        text += static_cast<char>('A' + random.below(6));
        text += "\tCA\t";
        std::uint8_t head[1] = {static_cast<std::uint8_t>(random.below(4))};
        kordata::RecordRef r = b.addRecord("12", head, text);
        b.addIndexTerm("36", partNumber(v, true), r);
        // The two groups are drawn independently, so a GA and a GB term share about a hundredth of
        // the records, while two GA terms share none. With a million records that is about 10,000
        // shared out of 100,000 each, which gives the intersection query something to find.
        b.addIndexTerm("37", "$GA" + std::to_string(random.below(10)) + "$", r);
        b.addIndexTerm("37", "$GB" + std::to_string(random.below(10)) + "$", r);
    }
    std::string error;
    // The reason is printed here because the parent learns only that the child failed.
    if (!b.write(directory, error)) {
        std::fprintf(stderr, "bench_engine: %s\n", error.c_str());
        return false;
    }
    return true;
}

// Accepts either a disc or a directory holding discs, and looks just one level down. A directory
// that cannot be opened gives an empty list, which prepareWorkload turns into an error.
std::vector<std::string> discsOf(const std::string& path) {
    std::string root = path;
    if (!root.empty() && root.back() == '/')
        root.pop_back();
    if (plat::findFile(root, "INFO.QZL"))
        return {root};
    std::vector<std::string> discs;
    if (DIR* d = ::opendir(root.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != ".." && plat::findFile(root + "/" + name, "INFO.QZL"))
                discs.push_back(root + "/" + name);
        }
        ::closedir(d);
    }
    // readdir promises no order, so sorting keeps the disc list the same from run to run.
    std::sort(discs.begin(), discs.end());
    return discs;
}

std::string fileStamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return "missing";
    return std::to_string(st.st_size) + "-" + std::to_string(st.st_mtime);
}

// The positions have to be in ascending order, since prepareWorkload passes them to
// std::set_intersection.
struct Term {
    std::string index, term;
    std::vector<std::uint32_t> positions;
};

// The plain schema a developer would write for the same data, the baseline's queries' own.
bool buildBaseline(const std::string& path, kordata::DiscStore& store,
                   const kordata::StoredTable& table,
                   const std::vector<const kordata::StoredTable*>& indexes) {
    // Builds under a temporary name and renames at the end, because prepareWorkload takes the mere
    // existence of path as proof of a finished baseline. A leftover from an interrupted build is
    // removed first.
    std::string temporary = path + ".building";
    ::unlink(temporary.c_str());
    kordata::sql::Connection db;
    std::string error;
    // Without journal or syncing a crash can ruin the file, which is acceptable as it does not yet
    // bear its final name. The BEGIN opens one transaction for the whole load, closed by the
    // COMMIT after the indexes are made.
    if (!db.create(temporary, error) ||
        !db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
                 "CREATE TABLE records(pos INTEGER PRIMARY KEY, key TEXT NOT NULL, rec BLOB);"
                 "CREATE TABLE terms(idx TEXT NOT NULL, term TEXT NOT NULL, target INTEGER);"))
        return false;
    kordata::sql::Statement insert(db.handle(), "INSERT INTO records VALUES(?,?,?)");
    // The column key receives everything after the head, not just the first field, while rec
    // receives the stored bytes with the head included. pos is the INTEGER PRIMARY KEY and
    // therefore the rowid, so a lookup by position needs no further index.
    bool ok = store.scanRecords(table, 0, static_cast<std::uint32_t>(table.count),
                                [&](std::uint32_t pos, std::string_view stored) {
                                    return insert.bind(1, static_cast<std::int64_t>(pos))
                                        .bindText(2, stored.substr(table.headSize))
                                        .bind(3, stored)
                                        .run();
                                });
    kordata::sql::Statement term(db.handle(), "INSERT INTO terms VALUES(?,?,?)");
    for (const kordata::StoredTable* x : indexes) {
        std::vector<std::uint32_t> positions;
        // Once a step has failed, the remaining indexes are skipped. A chunk that does not open
        // makes the callback return false, just as a failed insert does.
        ok = ok && store.scanChunks(*x, std::nullopt, [&](std::string_view bytes) {
            auto chunk = kordata::TermChunkView::open(bytes);
            for (std::size_t i = 0; chunk && i < chunk->count(); ++i) {
                positions.clear();
                chunk->appendPositions(i, 0xFFFFFFFF, positions);
                // Writes one row for each pair of term and record, so a term found in 100,000
                // records takes 100,000 rows.
                for (std::uint32_t p : positions)
                    if (!term.bindText(1, x->name)
                             .bindText(2, chunk->term(i))
                             .bind(3, static_cast<std::int64_t>(p))
                             .run())
                        return false;
            }
            return chunk.has_value();
        });
    }
    // The indexes are made after the rows are in, which is cheaper than updating them on each
    // insert. terms_term also contains target, so SQLite can answer which records hold a term from
    // the index alone, already in record order.
    ok = ok && db.exec("CREATE INDEX records_key ON records(key COLLATE NOCASE);"
                       "CREATE INDEX terms_term ON terms(idx, term, target); COMMIT");
    // Lets go of the connection before the file changes its name. After a failure the temporary
    // file stays behind until the next build unlinks it.
    db = kordata::sql::Connection();
    return ok && std::rename(temporary.c_str(), path.c_str()) == 0;
}

// A prefix pattern of the median term of a sample: its longest start that about a
// thousandth of the sample shares, so that the pattern selects a range of terms that is
// neither empty nor most of the index.
std::string prefixPatternOf(std::vector<std::string> sample) {
    if (sample.empty())
        return "$*$";
    // sample is a copy, so sorting it leaves the caller's order alone. The sort also puts terms
    // with a common start side by side, which the search below relies on.
    std::sort(sample.begin(), sample.end());
    const std::string& median = sample[sample.size() / 2];
    // A full sample of 200,000 asks for 200 terms with the same start. Below 2000 terms this is 1,
    // which the median itself satisfies at the first length tried.
    std::size_t wanted = std::max<std::size_t>(1, sample.size() / 1000);
    std::size_t length = median.size() > 1 ? median.size() - 1 : median.size();
    // Drops one character at a time from the end until enough terms share the start, and stops at
    // one character even if too few do. For the median "$1234567$", ending at length 4 gives the
    // pattern "$123*$".
    for (; length > 1; --length) {
        std::string_view start(median.data(), length);
        auto first = std::lower_bound(sample.begin(), sample.end(), start);
        std::size_t shared = 0;
        for (auto it = first; it != sample.end() && it->compare(0, length, start) == 0; ++it)
            if (++shared >= wanted)
                break;
        if (shared >= wanted)
            break;
    }
    std::string pattern = median.substr(0, length) + "*";
    // Puts back the closing mark that the cut removed. A median of one character was not cut and
    // gets none.
    if (median.size() > length && median.back() == '$')
        pattern += '$';
    return pattern;
}

} // namespace

// Returns -1 when /proc cannot be read or has no such line, so callers can tell a missing figure
// from a real one.
long residentKb() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    long kb = -1;
    char line[256];
    while (f != nullptr && std::fgets(line, sizeof line, f) != nullptr)
        if (std::sscanf(line, "VmRSS: %ld", &kb) == 1)
            break;
    if (f != nullptr)
        std::fclose(f);
    return kb;
}

// The high-water mark does not fall when memory is freed, so a reading taken after prepareWorkload
// still includes the peak of the sampling done in this process.
long peakResidentKb() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    long kb = -1;
    char line[256];
    while (f != nullptr && std::fgets(line, sizeof line, f) != nullptr)
        if (std::sscanf(line, "VmHWM: %ld", &kb) == 1)
            break;
    if (f != nullptr)
        std::fclose(f);
    return kb;
}

Workload prepareWorkload(const WorkloadOptions& options) {
    Workload w;
    if (!plat::makeDirectories(options.cache))
        die("cannot create the cache directory " + options.cache);
    if (options.catalogue.empty()) {
        // One set per format version: a set written before stays readable but measures the
        // format it was written in.
        std::string dir = options.cache + "/engine-set-" + std::to_string(options.records) + "-v" +
                          std::to_string(kordata::schema::FORMAT_VERSION);
        // The stamp is written only after the disc was generated, so a build that was cut short is
        // started again on the next run.
        std::string stamp = dir + "/.complete";
        if (!plat::fileExists(stamp)) {
            std::fprintf(stderr, "bench_engine: building a set of %u records in %s\n",
                         options.records, dir.c_str());
            inChild("the benchmark's disc set", [&] {
                return generateDisc(dir + "/disc1", options.records) &&
                       plat::writeFileAtomically(stamp, "ok\n");
            });
        }
        w.discs = {dir + "/disc1"};
    } else {
        w.discs = discsOf(options.catalogue);
        if (w.discs.empty())
            die("no disc with an INFO.QZL in " + options.catalogue);
    }

    // A disc whose info file cannot be read is left out of the engine's view, though it stays in
    // w.discs.
    std::vector<kordata::FoundDirectory> found;
    for (const std::string& d : w.discs)
        if (auto info = kordata::readInfoFile(d))
            found.push_back({d + "/", *info});
    kordata::EngineCore core(found);
    const kordata::TableInfo* table = core.find(options.table);
    if (table == nullptr || table->isIndex)
        die("the disc set has no table " + options.table);
    w.table = table->name;
    w.tableId = table->id;
    w.recordSize = table->recordSize;
    w.headSize = table->headSize;
    w.records = static_cast<std::uint32_t>(table->records);
    std::string root;
    for (const kordata::DiscEntry& e : core.summary().entries)
        if (e.number == table->disc)
            root = e.root;
    w.kordataDb = *plat::findFile(root, "KORDATA.DB");

    std::string error;
    auto store = kordata::DiscStore::open(w.kordataDb, error);
    if (!store)
        die(error);
    const kordata::StoredTable* stored = store->find(w.table);
    // These pointers refer to tables of the store and are used until the baseline is built, so
    // store has to live that long.
    std::vector<const kordata::StoredTable*> indexes;
    const kordata::StoredTable* chosen = nullptr;
    for (const kordata::StoredTable& t : store->tables()) {
        if (!t.isIndex || !plat::equalsNoCase(t.target, w.table))
            continue;
        indexes.push_back(&t);
        // Without a requested index the one with the most terms wins, and the first met wins a
        // tie. A requested name counts only if that index targets this table; otherwise chosen
        // stays null.
        if (options.index.empty() ? (!chosen || t.count > chosen->count)
                                  : plat::equalsNoCase(t.name, options.index))
            chosen = &t;
    }
    if (chosen == nullptr)
        die("no search index over table " + w.table);
    w.index = chosen->name;
    w.terms = static_cast<std::uint64_t>(chosen->count);

    // Samples of terms of the chosen index, and the terms nearest 100 000 records of all.
    constexpr std::size_t SAMPLE = 200000;
    // This one generator serves the term sample, then the record picks, then the shuffle of the
    // keys; changing how much one of them draws changes the later ones.
    Random random(7);
    std::uint64_t seen = 0;
    std::vector<Term> near, nearOfIndex;
    // Both branches subtract the smaller from the larger, as the unsigned type would wrap below
    // zero: 90,000 and 110,000 are both 10,000 away.
    auto distance = [](std::size_t n) { return n > 100000 ? n - 100000 : 100000 - n; };
    std::vector<std::uint32_t> positions;
    // The terms nearest 100 000 records of each index, so that terms of different indexes
    // (which overlap, unlike the codes of one partition) are among the candidates.
    for (const kordata::StoredTable* x : indexes) {
        nearOfIndex.clear();
        store->scanChunks(*x, std::nullopt, [&](std::string_view bytes) {
            auto chunk = kordata::TermChunkView::open(bytes);
            for (std::size_t i = 0; chunk && i < chunk->count(); ++i) {
                if (x == chosen) {
                    // Reservoir sampling gives each term of the index the same chance without
                    // holding them all. The first 200,000 fill the sample; after that a term
                    // replaces a random slot only if the slot drawn lies inside it. With 399,999
                    // terms seen, the next one gets in with a chance of one half.
                    std::string term(chunk->term(i));
                    if (w.exactTerms.size() < SAMPLE)
                        w.exactTerms.push_back(term);
                    else if (std::uint64_t slot = random.next() % (seen + 1); slot < SAMPLE)
                        w.exactTerms[slot] = term;
                    // Counted after the draw, because the modulus seen + 1 already includes the
                    // current term.
                    ++seen;
                }
                positions.clear();
                chunk->appendPositions(i, w.records, positions);
                // Terms of a hundredth of the records and more: on the scale catalogue the
                // large terms of one index partition the records, and only a smaller term of
                // another index overlaps one of them.
                if (positions.size() < std::max<std::size_t>(2, w.records / 100))
                    continue;
                nearOfIndex.push_back({x->name, std::string(chunk->term(i)), positions});
                // Sorting after each addition and dropping the farthest keeps at most six
                // candidates for each index. That bounds the memory, since every candidate carries
                // its full list of positions.
                std::sort(nearOfIndex.begin(), nearOfIndex.end(),
                          [&](const Term& a, const Term& b) {
                              return distance(a.positions.size()) < distance(b.positions.size());
                          });
                if (nearOfIndex.size() > 6)
                    nearOfIndex.pop_back();
            }
            return true;
        });
        near.insert(near.end(), nearOfIndex.begin(), nearOfIndex.end());
    }
    // Of the terms nearest 100 000, the two that overlap most make the intersection.
    std::size_t bestA = 0, bestB = 1, bestOverlap = 0;
    // Tries every pair, which stays cheap with six candidates for each index: two indexes give at
    // most 12 terms and 66 pairs. Only a larger overlap replaces the best, so the first of equal
    // pairs stays, and if nothing overlaps the first two terms are used.
    for (std::size_t a = 0; a < near.size(); ++a)
        for (std::size_t b = a + 1; b < near.size(); ++b) {
            std::vector<std::uint32_t> both;
            std::set_intersection(near[a].positions.begin(), near[a].positions.end(),
                                  near[b].positions.begin(), near[b].positions.end(),
                                  std::back_inserter(both));
            if (both.size() > bestOverlap) {
                bestOverlap = both.size();
                bestA = a;
                bestB = b;
            }
        }
    // With fewer than two candidates the and fields keep their empty and zero defaults.
    if (near.size() >= 2) {
        for (int k = 0; k < 2; ++k) {
            const Term& t = near[k == 0 ? bestA : bestB];
            w.andIndex[k] = t.index;
            w.andTerm[k] = t.term;
            w.andCount[k] = static_cast<std::uint32_t>(t.positions.size());
        }
    }

    w.prefixPattern = prefixPatternOf(w.exactTerms);

    std::vector<std::uint32_t> picks;
    for (std::size_t i = 0; i < SAMPLE && w.records > 0; ++i)
        picks.push_back(random.below(w.records));
    // Sorted so that the records are read in table order. A record may be picked twice and then
    // fills two slots of keys.
    std::sort(picks.begin(), picks.end());
    std::vector<std::string> keys(picks.size());
    store->readRecords(*stored, picks, [&](std::size_t i, std::string_view bytes) {
        keys[i] = std::string(plat::nthField(bytes.substr(stored->headSize), '\t', 0));
    });
    // Shuffled, so that consecutive seeks land anywhere in the table.
    for (std::size_t i = keys.size(); i > 1; --i)
        std::swap(keys[i - 1], keys[random.below(static_cast<std::uint32_t>(i))]);
    w.seekKeys = std::move(keys);

    // The name carries the size and modification time of KORDATA.DB, so a changed database gets a
    // new baseline. The chosen index is not part of it, because the baseline holds all the indexes
    // over the table.
    w.baselineDb = options.cache + "/baseline-" + w.table + "-" + fileStamp(w.kordataDb) + ".db";
    if (!plat::fileExists(w.baselineDb)) {
        std::fprintf(stderr, "bench_engine: building the SQLite baseline %s\n",
                     w.baselineDb.c_str());
        inChild("the SQLite baseline",
                [&] { return buildBaseline(w.baselineDb, *store, *stored, indexes); });
    }
    return w;
}

// A variable that is set but empty counts as unset, so the path never starts from an empty
// directory name.
std::string defaultCache() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
        return std::string(xdg) + "/tecora/bench";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.cache/tecora/bench";
    return "/tmp/tecora-bench";
}

} // namespace bench
