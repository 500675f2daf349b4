/*
 * Turns the command line into an Options record and holds the manual page that --help prints.
 * parseOptions() walks the arguments once, left to right; two lambdas fetch an option's value and
 * check its range, and parseListen() splits the address. The first bad argument ends the walk with
 * a message in `error`, and the fields set before it keep their new values. A rule that spans two
 * options is checked after the walk, so their order doesn't matter. The bounds checked here are
 * also written out in usageText(), so the two have to be changed together.
 */
#include "engine/server/options.h"

#include <charconv>
#include <cstring>

namespace kordata::server {
namespace {

// True only when the whole text is one decimal number within low and high, both included.
// from_chars skips no blanks and takes no '+', and reports empty or overflowing text through ec;
// comparing p with the end turns away "12x". `out` may be written even when the result is false,
// so callers pass a local.
bool integer(const std::string& text, long long low, long long high, long long& out) {
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && p == text.data() + text.size() && out >= low && out <= high;
}

// Splits at the last colon, so "[::1]:8080" gives host "::1" and port 8080. An empty host (":80")
// or an empty port ("localhost:") is refused. Options is written only once both halves are valid.
bool parseListen(const std::string& value, Options& o) {
    std::size_t colon = value.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    std::string host = value.substr(0, colon);
    if (host.front() == '[') {
        // The shortest host accepted in brackets has one character between them, so "[]" fails
        // here.
        if (host.size() < 3 || host.back() != ']')
            return false;
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string::npos) {
        return false; // an IPv6 address is written in brackets
    }
    long long port = 0;
    if (!integer(value.substr(colon + 1), 0, 65535, port))
        return false;
    o.host = host;
    o.port = static_cast<int>(port);
    return true;
}

} // namespace

// Returns false with `error` set at the first argument it can't accept. When a single-valued
// option is repeated the last one counts, while --disc adds to a list.
bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        std::size_t eq = arg.find('=');
        // Only long options may carry their value after '='. The cut is at the first '=', so
        // "--port-file=/tmp/a=b" gives the value "/tmp/a=b", and `arg` is left as the bare name
        // for the comparisons and messages below.
        bool inlineValue = arg.rfind("--", 0) == 0 && eq != std::string::npos;
        if (inlineValue) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        // Puts the option's value in `value`, from behind '=' or from the next argument. An inline
        // value may be empty ("--app="): it counts as given here, and the options that can't use
        // an empty one check for it themselves.
        auto takeValue = [&]() {
            if (inlineValue)
                return true;
            if (i + 1 >= argc) {
                error = "option " + arg + " needs a value";
                return false;
            }
            // Moves the loop's own index on, so the value isn't read as an option in the next
            // round. It is taken whatever it looks like: "--threads --help" fails as a bad number
            // and doesn't show the help.
            value = argv[++i];
            return true;
        };
        // Fetches the value and stores it in `out` only if it is a number from low to high. `out`
        // is generic so that one lambda serves fields of different integer types; the bounds
        // passed in must fit the field, since the cast below doesn't check.
        auto number = [&](long long low, long long high, auto& out) {
            long long v = 0;
            if (!takeValue())
                return false;
            if (!integer(value, low, high, v)) {
                error = "option " + arg + ": " + value + " is not a number from " +
                        std::to_string(low) + " to " + std::to_string(high);
                return false;
            }
            out = static_cast<std::remove_reference_t<decltype(out)>>(v);
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            // The walk goes on after this, so "--help --bogus" is still a usage error; main()
            // prints the text only when everything parsed.
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--listen") {
            if (!takeValue())
                return false;
            if (!parseListen(value, o)) {
                error = "option --listen: " + value + " is not ADDRESS:PORT";
                return false;
            }
        } else if (arg == "--disc") {
            if (!takeValue())
                return false;
            // main() looks at the first and last character of each directory to make it absolute,
            // so an empty one must not get through.
            if (value.empty()) {
                error = "option --disc needs a directory";
                return false;
            }
            o.discs.push_back(value);
        } else if (arg == "--app") {
            if (!takeValue())
                return false;
            if (value.empty() || value.size() > 31) {
                error = "option --app: the name must have 1 to 31 characters";
                return false;
            }
            o.app = value;
        } else if (arg == "--tls-cert") {
            if (!takeValue())
                return false;
            o.tlsCert = value;
        } else if (arg == "--tls-key") {
            if (!takeValue())
                return false;
            o.tlsKey = value;
        } else if (arg == "--port-file") {
            if (!takeValue())
                return false;
            o.portFile = value;
        } else if (arg == "--threads") {
            // 0 can't be asked for: leaving the option out is how main() comes to count the usable
            // cores instead.
            if (!number(1, 1024, o.threads))
                return false;
        } else if (arg == "--connections") {
            if (!number(1, 65536, o.connections))
                return false;
            // Makes main() say so on standard error when the open file limit allows fewer
            // connections than wanted; without it they are lowered silently.
            o.connectionsGiven = true;
        } else if (arg == "--peer-connections") {
            if (!number(0, 65536, o.peerConnections))
                return false;
        } else if (arg == "--queue") {
            // When this is given main() replaces the connection count by threads plus this number,
            // so it wins over --connections in whatever order they come: "--threads 4 --queue 100"
            // asks for 104.
            if (!number(0, 65536, o.queue))
                return false;
            o.connectionsGiven = true;
        } else if (arg == "--timeout") {
            if (!number(1, 3600, o.timeout))
                return false;
        } else if (arg == "--head-timeout") {
            if (!number(1, 3600, o.headTimeout))
                return false;
        } else if (arg == "--request-time") {
            if (!number(1, 3600, o.requestTime))
                return false;
        } else if (arg == "--rescan-interval") {
            if (!number(0, 86400, o.rescanInterval))
                return false;
        } else if (arg == "--cache-max-age") {
            // The upper bound is 365 days of 86400 seconds.
            if (!number(0, 31536000, o.cacheMaxAge))
                return false;
        } else if (arg == "--memo-bytes") {
            // 0 is a real setting here, which turns the memo off. main() passes on any value from
            // 0 up to the engine's environment, so only a negative field can mean that the option
            // was not given.
            if (!number(0, 1LL << 40, o.memoBytes))
                return false;
        } else if (arg == "--reply-memory-mb") {
            // Given in megabytes; main() widens it to size_t before shifting it by 20, so the
            // largest value, 65536, becomes 2^36 bytes without overflow.
            if (!number(16, 65536, o.replyMemoryMb))
                return false;
        } else if (arg == "--page-cache-mb") {
            // main() hands this on in kilobytes, so 4096 becomes 4194304, and only when it is
            // above 0, which the lower bound of 1 ensures.
            if (!number(1, 4096, o.pageCacheMb))
                return false;
        } else {
            // Reached by stray words as well as by misspelt options, since kordatad takes no
            // positional arguments.
            error = "unknown argument " + arg + " (see kordatad --help)";
            return false;
        }
    }
    // True when exactly one of the two is empty. It waits for the end of the walk because either
    // may come first, and an empty inline value ("--tls-key=") counts as not given.
    if (o.tlsCert.empty() != o.tlsKey.empty()) {
        error = "--tls-cert and --tls-key go together";
        return false;
    }
    return true;
}

// The text is one raw string literal, so its line breaks and columns appear as typed, and it must
// not contain a closing parenthesis followed directly by a double quote, which would end it.
// main() writes it with fputs, so a percent sign needs no doubling. The pointer stays valid for
// the whole run and is not the caller's to free.
const char* usageText() {
    return R"(KORDATAD(8)                     Tecora                     KORDATAD(8)

NAME
       kordatad - the data server of the search engine kordata

SYNOPSIS
       kordatad [--listen ADDRESS:PORT] [--disc DIR]... [--app NAME]
                [--tls-cert FILE --tls-key FILE] [--threads N]
                [--connections N] [--peer-connections N] [--timeout SECONDS]
                [--head-timeout SECONDS] [--request-time SECONDS]
                [--rescan-interval SECONDS] [--cache-max-age SECONDS]
                [--memo-bytes N] [--page-cache-mb N]
                [--reply-memory-mb N] [--port-file FILE]

DESCRIPTION
       kordatad serves the discs of a data set to Tecora's remote mode over
       HTTP/1.1 with keep-alive. Every engine call the client cannot answer
       by itself is one request that carries the step it is about, so the
       server keeps no session state and any replica answers any request.
       Evaluated steps are memoised (a bounded LRU). kordatad also serves the
       documents of the discs, by names ":1:<disc>:<relative path>", strictly
       inside the disc roots, with Range requests.

       Without --disc it finds its discs as the local engine does: config.ini
       beside the program ([CDInfo] DISK1 ... DISK20), or the file named by
       KORDATA_CONFIG, then the directories in KORDATA_DISCS (separated by
       ':'), each with an INFO.QZL of application NAME.

OPTIONS
       --listen ADDRESS:PORT
              Where to listen (default 127.0.0.1:1017; an IPv6 address in
              brackets). Port 0 takes any free port. Listening on another
              address than the loopback one is the operator's choice.

       --disc DIR
              Serve this disc directory (repeatable) instead of discovering.

       --app NAME
              The application whose discs are served (default KORA).

       --tls-cert FILE, --tls-key FILE
              Serve HTTPS with this certificate chain and private key (PEM).
              Clients then use protocol "https".

       --threads N
              Requests handled at once (default: the cores kordatad may run
              on). Connections that wait for a request hold no thread.

       --connections N
              Connections open at once (default 1024, fewer when the open
              file limit, raised to its most, does not allow as many). When
              every one is taken, the connection that has waited longest for
              a request is closed for a new one; only when all are busy with
              requests or replies do new ones wait in the kernel's backlog.
              (--queue N, the older form, means N + --threads.)

       --peer-connections N
              Of those, the connections open at once from one address (an
              IPv6 one: its 64-bit network); a new one beyond them takes the
              place of that address's connection that has waited longest, or
              is refused (503) when none waits (default 64; 0: no bound).
              Behind a proxy every connection comes from the proxy: raise it.

       --timeout SECONDS
              A request's head and body must arrive within this time of its
              first byte, an idle connection is closed after it, and a client
              that takes none of its reply for this long is cut off; one that
              keeps taking it, however slowly, is served to the end
              (default 5).

       --head-timeout SECONDS
              A request's head must arrive within this time of its first
              byte, and a new connection's first one (with the TLS handshake)
              within it of the connection's opening (default 3, at most
              --timeout).

       --request-time SECONDS
              Evaluation time allowed to one request (default 10); a step that
              takes longer fails with the engine's limit error.

       --rescan-interval SECONDS
              Clients may ask the server to look for its discs again; it does
              so at most once per interval (default 1), on a thread of its
              own, while the discs found before serve every other request.
              The request is answered once the look is done.

       --cache-max-age SECONDS
              Documents, query results and the catalogue carry an entity tag
              of the disc set and the request; a request that names it in
              If-None-Match is answered 304. With SECONDS above 0 (default 0)
              documents and query results may be served by caches for that
              long without asking ("public, max-age, immutable"): use it only
              when the discs do not change for that long, and clear a
              proxy's cache when a new release is put in. Errors and replies
              that depend on time or load are "no-store".

       --memo-bytes N
              The memo budget of the engine core (default 16 MB; 0: none).

       --page-cache-mb N
              The page cache of each connection to a disc's database (default
              4 MB, as the local engine). Up to 8 connections are kept, more
              while many requests run at once; a server with memory to spare
              reads its discs' pages from the file far less often.

       --reply-memory-mb N
              The memory that replies waiting for their clients may hold at
              once, all connections together (default 64, at least 16).
              Documents and reads of more than a little data are sent as
              they are made, a piece at a time; a piece waits for its memory,
              and while others wait, a client that takes none of its reply
              for a second is cut off. (Each reply that a client has not
              taken at once may add up to 64 KB, and a single slot of a read
              up to 16 MB.)

       --port-file FILE
              Write the port listened on to FILE once listening.

       --help Show this text.   --version  Show the version.

REQUESTS
       GET  /v1/health               {"status":"ok",...}
       GET  /v1/catalogue            tables and discs
       GET ?q=BODY or POST BODY  /v1/count, /v1/position, /v1/read
       POST /v1/rescan
       GET  /v1/document?name=:1:<disc>:<path>   a document file (Range)
       HEAD is answered for every GET.

LIMITS
       Request heads of at most 16 KB (a request line of at most 8 KB, 64
       fields), request bodies of at most 2 MB with a Content-Length,
       replies of at most 16 MB of data, 65536 slots per read, steps of at
       most 256 nodes. Malformed requests get status 400 (a request line too
       long 414, a body without its length 411, a body too large 413) and
       the connection is closed; refused document names get 403.

SIGNALS
       SIGTERM and SIGINT stop the server: requests in progress finish.

EXIT STATUS
       0 after a clean stop, 1 when it cannot serve, 2 for a usage error.

ENVIRONMENT
       KORDATA_CONFIG, KORDATA_DISCS, KORDATA_MEMO_BYTES, KORDATA_PAGE_CACHE_KB as
       for the engine.

Errors go to the standard error; no request and no data is logged.
)";
}

} // namespace kordata::server
