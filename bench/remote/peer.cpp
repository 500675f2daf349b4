/*
 * Runs a PostgreSQL server over the records of the SQLite baseline and answers the same seek and
 * window from it. Starting it finds the installed programs, makes and fills a data directory if
 * none is there yet, and leaves the server listening on loopback until the peer is destroyed. Each
 * client then opens a connection of its own and prepares two statements, which its calls run with
 * binary parameters and results. Keys are folded in the same way when loaded and when sought, so
 * both sides compare the same bytes. A client needs a started peer, and its ok() should be asked
 * before its first query.
 */
#include "bench/remote/peer.h"

#include "engine/keyorder.h"
#include "engine/sqlite.h"
#include "plat/profile.h"

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace bench {
namespace {

// The port in the address is 0, so the kernel picks a free one at bind and getsockname reads it
// back. The socket is closed again so that the server can bind the port.
int freePort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(s);
    return ntohs(a.sin_port);
}

// The newest installed server's programs, e.g. /usr/lib/postgresql/15/bin/.
std::string serverBin() {
    // Counts down, so the first hit is the newest: with 13 and 15 installed, 15 is returned. The
    // result is empty if none is found.
    for (int v = 20; v >= 11; --v) {
        std::string dir = "/usr/lib/postgresql/" + std::to_string(v) + "/bin/";
        if (::access((dir + "pg_ctl").c_str(), X_OK) == 0)
            return dir;
    }
    return {};
}

// Gives the command's exit status, or -1 if it did not exit normally. Flushing first keeps our
// earlier output ahead of what the command prints.
int run(const std::string& command) {
    std::fflush(nullptr);
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Puts the text in single quotes for the shell. A quote within it closes the string, adds an
// escaped quote and opens it again, so it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Loads the records of the SQLite baseline: position, folded key (bytea, compared bytewise as
// the engine compares folded keys) and the record block.
bool load(PGconn* c, const Workload& w) {
    auto exec = [c](const char* sql) {
        PGresult* r = PQexec(c, sql);
        bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok)
            std::fprintf(stderr, "bench_remote: PostgreSQL: %s", PQerrorMessage(c));
        PQclear(r);
        return ok;
    };
    if (!exec("DROP TABLE IF EXISTS records; CREATE TABLE records(pos integer PRIMARY KEY, "
              "k bytea NOT NULL, rec bytea NOT NULL)"))
        return false;
    // Rows may be sent only once the server has answered that it is ready for COPY data.
    PGresult* r = PQexec(c, "COPY records FROM STDIN");
    bool copying = PQresultStatus(r) == PGRES_COPY_IN;
    PQclear(r);
    if (!copying)
        return false;
    kordata::sql::Connection db;
    std::string error;
    if (!db.openReadOnly(w.baselineDb, error))
        return false;
    kordata::sql::Statement s(db.handle(), "SELECT pos, key, rec FROM records ORDER BY pos");
    std::string line;
    // Appends bytes in bytea's hex form. COPY's text format takes a backslash as an escape, so two
    // are written for the server to see one. The bytes are read as unsigned so that b >> 4 stays
    // within 0 to 15; 0x4a gives 4a.
    auto hex = [&line](std::string_view bytes) {
        static const char* digits = "0123456789abcdef";
        line += "\\\\x";
        for (unsigned char b : bytes) {
            line += digits[b >> 4];
            line += digits[b & 15];
        }
    };
    while (s.step()) {
        // A row is position, key and record with tabs between and a newline at the end. As both
        // blobs are in hex, no byte of theirs can be taken for a separator.
        line.clear();
        line += std::to_string(s.integer(0));
        line += '\t';
        hex(kordata::foldKey(s.blob(1)));
        line += '\t';
        hex(s.blob(2));
        line += '\n';
        if (PQputCopyData(c, line.data(), static_cast<int>(line.size())) != 1)
            return false;
    }
    if (PQputCopyEnd(c, nullptr) != 1)
        return false;
    // Ending the data says only that it was sent; whether the COPY succeeded comes in this result.
    r = PQgetResult(c);
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    // The index is built after the rows, which costs less than updating it for each one. VACUUM
    // has a call of its own because it cannot run in a transaction block, and several statements
    // in one string form one.
    return ok && exec("CREATE INDEX records_k ON records(k)") && exec("VACUUM ANALYZE records");
}

} // namespace

// Returns null with the reason in why if any step fails. Installing is tried only as root.
std::unique_ptr<PostgresPeer> PostgresPeer::start(const Workload& w, const std::string& cache,
                                                  int cores, std::string& why) {
    std::string bin = serverBin();
    bool root = ::geteuid() == 0;
    if (bin.empty() && root) {
        std::fprintf(stderr, "bench_remote: installing PostgreSQL (apt-get install postgresql)\n");
        run("DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "
            "postgresql >/dev/null");
        bin = serverBin();
    }
    if (bin.empty()) {
        why = "PostgreSQL is not installed (sudo apt-get install postgresql)";
        return nullptr;
    }
    auto peer = std::unique_ptr<PostgresPeer>(new PostgresPeer);
    peer->m_bin = bin;
    // The cluster is made and loaded once per data set and kept. Run as root, the server runs
    // as the postgres user, which cannot reach root's home: its directory is then in /var/tmp.
    std::string base = root ? std::string("/var/tmp/tecora-bench") : cache;
    // Table and record count are in the name, so a run with another --records value gets a cluster
    // of its own.
    peer->m_dataDir = base + "/postgres-" + w.table + "-" + std::to_string(w.records);
    peer->m_socketDir = base + "/postgres-socket";
    plat::makeDirectories(peer->m_socketDir);
    std::string as = root ? "runuser -u postgres -- " : "";
    if (root) {
        run("chown postgres " + quoted(base) + " " + quoted(peer->m_socketDir));
        peer->m_runAs = as;
    }
    bool fresh = ::access((peer->m_dataDir + "/PG_VERSION").c_str(), F_OK) != 0;
    if (fresh) {
        // Clears what an interrupted run left, since initdb refuses a directory that is not empty.
        run("rm -rf " + quoted(peer->m_dataDir + ".new"));
        if (run(as + bin + "initdb -A trust -U postgres -E SQL_ASCII --locale=C -D " +
                quoted(peer->m_dataDir + ".new") + " >/dev/null") != 0) {
            why = "initdb failed";
            return nullptr;
        }
    }
    // A new cluster is built under .new and gets its final name only after loading, so a
    // half-loaded one is never taken for complete by a later run.
    std::string dir = fresh ? peer->m_dataDir + ".new" : peer->m_dataDir;
    int port = freePort();
    // Only the loopback address, a socket directory of its own, and the benchmark's cores.
    std::string options = "-c listen_addresses=127.0.0.1 -c port=" + std::to_string(port) +
                          " -c unix_socket_directories=" + peer->m_socketDir +
                          " -c max_connections=64 -c shared_buffers=256MB -c fsync=off";
    // Two cores give taskset -c 0-1, the same cores as kordatad's. The server's processes inherit
    // the setting.
    std::string pin = cores > 0 ? "taskset -c 0-" + std::to_string(cores - 1) + " " : "";
    if (run(pin + as + bin + "pg_ctl -w -s -D " + quoted(dir) + " -l " + quoted(dir + "/log") +
            " -o " + quoted(options) + " start") != 0) {
        why = "the PostgreSQL server did not start (see " + dir + "/log)";
        return nullptr;
    }
    peer->m_conninfo =
        "host=127.0.0.1 port=" + std::to_string(port) + " user=postgres dbname=postgres";
    if (fresh) {
        std::fprintf(stderr, "bench_remote: loading %u records into PostgreSQL\n", w.records);
        PGconn* c = PQconnectdb(peer->m_conninfo.c_str());
        bool ok = PQstatus(c) == CONNECTION_OK && load(c, w);
        PQfinish(c);
        // Stopped whether or not the load succeeded: a failure must leave no server behind, and a
        // success renames the directory, which is done with no server using it. The restart takes
        // the same options, so m_conninfo still holds.
        run(as + bin + "pg_ctl -w -s -D " + quoted(dir) + " stop -m fast");
        if (!ok) {
            why = "the records could not be loaded into PostgreSQL";
            return nullptr;
        }
        if (std::rename(dir.c_str(), peer->m_dataDir.c_str()) != 0) {
            why = "cannot rename " + dir;
            return nullptr;
        }
        if (run(pin + as + bin + "pg_ctl -w -s -D " + quoted(peer->m_dataDir) + " -l " +
                quoted(peer->m_dataDir + "/log") + " -o " + quoted(options) + " start") != 0) {
            why = "the PostgreSQL server did not start again";
            return nullptr;
        }
    }
    // Set last, so that a peer given up on an earlier return does not try to stop a server in its
    // destructor.
    peer->m_running = true;
    return peer;
}

PostgresPeer::~PostgresPeer() {
    // As root the command needs the same runuser prefix as the start, because pg_ctl refuses to
    // run as root.
    if (m_running)
        run(m_runAs + m_bin + "pg_ctl -w -s -D " + quoted(m_dataDir) + " stop -m fast");
}

struct PostgresPeer::Client::Impl {
    PGconn* c = nullptr;
};

// On a failed connection no statement is prepared, and ok() tells the caller. No parameter types
// are given, so the server infers them from the columns: bytea for the key and integer for the
// position. The binary values sent below must match these.
PostgresPeer::Client::Client(const PostgresPeer& peer) : m(new Impl) {
    m->c = PQconnectdb(peer.conninfo().c_str());
    if (PQstatus(m->c) != CONNECTION_OK)
        return;
    PQclear(PQprepare(m->c, "seek", "SELECT pos FROM records WHERE k >= $1 ORDER BY k LIMIT 1", 1,
                      nullptr));
    PQclear(PQprepare(m->c, "window",
                      "SELECT rec FROM records WHERE pos >= $1 ORDER BY pos LIMIT 200", 1,
                      nullptr));
}

// PQfinish is also needed for a connection that failed, to free its memory.
PostgresPeer::Client::~Client() {
    PQfinish(m->c);
}

bool PostgresPeer::Client::ok() const {
    return PQstatus(m->c) == CONNECTION_OK;
}

// Finds the first record whose folded key is not below the one sought, and returns its position,
// or -1 if there is none or the query fails.
std::int64_t PostgresPeer::Client::seek(const std::string& key) {
    std::string folded = kordata::foldKey(key);
    const char* values[1] = {folded.data()};
    int lengths[1] = {static_cast<int>(folded.size())};
    // Format 1 is binary: the key goes by its length, so it needs no escaping and may hold zero
    // bytes.
    int formats[1] = {1};
    PGresult* r = PQexecPrepared(m->c, "seek", 1, values, lengths, formats, 1);
    std::int64_t pos = -1;
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) {
        std::uint32_t be = 0;
        std::memcpy(&be, PQgetvalue(r, 0, 0), 4);
        // A binary integer arrives in network byte order: the bytes 00 00 01 2c give 300.
        pos = ntohl(be);
    }
    PQclear(r);
    return pos;
}

// Copies up to 200 records from position first on, one every recordSize bytes, so out needs room
// for 200 of them. Returns the number of rows, fewer near the table's end, or -1 on failure with
// out untouched.
int PostgresPeer::Client::window(std::uint32_t first, std::uint8_t* out, int recordSize) {
    std::uint32_t be = htonl(first);
    const char* values[1] = {reinterpret_cast<const char*>(&be)};
    int lengths[1] = {4};
    int formats[1] = {1};
    PGresult* r = PQexecPrepared(m->c, "window", 1, values, lengths, formats, 1);
    int n = -1;
    if (PQresultStatus(r) == PGRES_TUPLES_OK) {
        n = PQntuples(r);
        std::size_t size = static_cast<std::size_t>(recordSize);
        for (int i = 0; i < n; ++i) {
            // Each slot is filled exactly: a longer record is cut to recordSize and a shorter one
            // padded with zeros, so 80 bytes in a slot of 100 are followed by 20 zeros and no
            // bytes of an earlier window remain.
            std::size_t len =
                std::min<std::size_t>(static_cast<std::size_t>(PQgetlength(r, i, 0)), size);
            std::memcpy(out + i * size, PQgetvalue(r, i, 0), len);
            std::memset(out + i * size + len, 0, size - len);
        }
    }
    PQclear(r);
    return n;
}

} // namespace bench
