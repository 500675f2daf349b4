// Running other programs: by name on the PATH (or by path) with an argument list that never
// passes through a shell, so no argument can change what runs. Blocking with a time bound, or
// started and left to run.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace plat {

struct ProcessResult {
    bool started = false;  // the program could be started at all
    bool timedOut = false; // it did not end within the bound and was killed
    int exitCode = -1;     // its exit status when it ended normally; -1 otherwise
    std::string output;    // what it wrote to its standard output
};

// Runs program with arguments (program is argv[0]) and waits at most timeoutMs milliseconds
// (a negative bound waits as long as it takes). Standard input is empty; standard error is
// discarded. Output beyond maxOutput bytes is dropped. When cancel becomes true the program is
// killed as on a timeout.
ProcessResult runProcess(const std::vector<std::string>& argv, int timeoutMs,
                         std::size_t maxOutput = 1 << 20,
                         const std::atomic<bool>* cancel = nullptr);

// Starts program with arguments and does not wait for it; true when it started.
bool startDetached(const std::vector<std::string>& argv, const std::string& workingDirectory = {});

// Whether the desktop names a program that opens files of mimeType ("application/pdf"): what
// xdg-mime answers within a short bound; false where it is missing or names none.
bool desktopHandles(const std::string& mimeType);

// The full path of an executable found on the PATH (or the name itself when it holds a '/'
// and is executable); none when there is none.
std::optional<std::string> findExecutable(const std::string& name);

} // namespace plat
