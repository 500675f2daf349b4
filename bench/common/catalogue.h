// The scale-100 sample catalogue that the benchmarks measure on, kept in a cache directory
// between runs: made with tecora-sample (beside the benchmark) when it is missing or when the
// caller finds it unfit, written beside its place first, so that an interrupted run never
// leaves half a catalogue to be taken for whole.
#pragma once

#include "plat/paths.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace bench {

// cache/sample-scale-100, made when it is not a directory or fit says it will not do; a
// failure ends the benchmark (named by program) with a message.
inline std::string ScaleCatalogue(const std::string& cache, const char* program,
                                  const std::function<bool(const std::string&)>& fit = {}) {
    namespace fs = std::filesystem;
    const std::string done = cache + "/sample-scale-100";
    if (fs::is_directory(done) && (!fit || fit(done)))
        return done;
    const std::string partial = done + ".partial";
    std::error_code ec;
    fs::remove_all(partial, ec);
    fs::create_directories(cache, ec);
    const std::string generator = plat::programDirectory() + "tecora-sample";
    std::printf("making the scale-100 catalogue in %s...\n", done.c_str());
    std::fflush(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(generator.c_str(), generator.c_str(), "--out", partial.c_str(), "--scale", "100",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s: %s could not make the catalogue\n", program, generator.c_str());
        std::exit(1);
    }
    std::printf("made in %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    fs::remove_all(done, ec);
    fs::rename(partial, done, ec);
    if (ec) {
        std::fprintf(stderr, "%s: cannot rename %s\n", program, partial.c_str());
        std::exit(1);
    }
    return done;
}

} // namespace bench
