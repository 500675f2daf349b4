// The HTTP libraries the benchmark measures against our own server and client, each as small
// as answering and asking one route allows: Boost.Beast (on Asio) serving kordatad's routes
// from the same service and core, and libcurl asking kordatad's position route with one easy
// handle kept for all its calls (so its connection is kept alive). Benchmark code only.
#pragma once

#include <memory>
#include <string>

namespace bench {

// Serves kordatad's routes (routes.h) over the discs of KORDATA_DISCS on 127.0.0.1 with
// Beast, on `threads` threads sharing one io_context, until the process ends. Writes the
// port to portFd, then never returns.
[[noreturn]] void runBeastServer(int threads, int portFd);

// One client thread's libcurl handle, kept for all its calls.
class CurlClient {
public:
    explicit CurlClient(int port);
    ~CurlClient();
    CurlClient(const CurlClient&) = delete;
    CurlClient& operator=(const CurlClient&) = delete;

    // POSTs body to path; whether the reply was a 200 with a body.
    bool post(const char* path, const std::string& body);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace bench
