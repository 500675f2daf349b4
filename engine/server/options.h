// kordatad's command line: what it serves, where it listens and its limits.
#pragma once

#include <string>
#include <vector>

namespace kordata::server {

struct Options {
    std::string host = "127.0.0.1";
    int port = 1017;                // 0: any free port (written to portFile)
    std::vector<std::string> discs; // empty: the local engine's discovery
    std::string app = "KORA";
    std::string tlsCert, tlsKey;
    std::string portFile;
    int threads = 0;        // requests handled at once; 0: the cores it may run on
    int connections = 1024; // connections open at once
    bool connectionsGiven = false;
    int peerConnections = 64; // of them from one address; 0: no bound
    int queue = -1;           // the older form of connections: threads + queue
    int timeout = 5;          // seconds: a request's arrival, an idle connection, a stalled write
    int headTimeout = 3;      // seconds: a request's head (a new connection's, from its opening)
    int requestTime = 10;     // seconds of evaluation per request
    int rescanInterval = 1;   // seconds between rescans that clients ask for
    int cacheMaxAge = 0;      // seconds caches may serve documents and results unasked
    long long memoBytes = -1; // the core's memo budget; -1: KORDATA_MEMO_BYTES or its default
    int pageCacheMb = 0;      // the page cache of each disc connection; 0: the engine's default
    int replyMemoryMb = 64;   // replies' memory held at once
    bool help = false;
    bool version = false;
};

// Parses argv; false with a message for the first argument that is wrong.
bool parseOptions(int argc, char** argv, Options& options, std::string& error);

// The --help text, as a manual page reads.
const char* usageText();

} // namespace kordata::server
