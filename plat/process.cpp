/*
 * Runs other programs without a shell, after looking them up on the PATH. runProcess spawns a
 * child with its output on a pipe and loops over cancel, deadline, pipe and child status until the
 * child has ended or been killed, and it reaps the child on each of these ways out. startDetached
 * forks twice and waits only for the short-lived middle process. desktopHandles is built on
 * runProcess.
 */
#include "plat/process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace plat {
namespace {

// The pointers borrow the strings' memory, so args must outlive the result and stay unchanged. The
// closing null is what exec and spawn use to find the end of the list.
std::vector<char*> argvOf(const std::vector<std::string>& args) {
    std::vector<char*> v;
    v.reserve(args.size() + 1);
    for (const std::string& a : args)
        v.push_back(const_cast<char*>(a.c_str()));
    v.push_back(nullptr);
    return v;
}

// The regular-file test is needed because directories usually pass the X_OK check too.
bool isExecutable(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::optional<std::string> findExecutable(const std::string& name) {
    if (name.empty())
        return std::nullopt;
    if (name.find('/') != std::string::npos)
        return isExecutable(name) ? std::optional<std::string>(name) : std::nullopt;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t pos = 0;
    while (pos <= dirs.size()) {
        std::size_t colon = dirs.find(':', pos);
        std::string dir =
            dirs.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
        // An empty PATH entry, as in "/usr/bin::/bin", stands for the current directory.
        std::string candidate = dir.empty() ? std::string(1, '.') : dir;
        candidate += '/';
        candidate += name;
        if (isExecutable(candidate))
            return candidate;
        if (colon == std::string::npos)
            break;
        pos = colon + 1;
    }
    return std::nullopt;
}

ProcessResult runProcess(const std::vector<std::string>& args, int timeoutMs, std::size_t maxOutput,
                         const std::atomic<bool>* cancel) {
    ProcessResult result;
    if (args.empty())
        return result;
    std::optional<std::string> program = findExecutable(args[0]);
    if (!program)
        return result;

    // out[0] is our read end and out[1] the child's write end. Close-on-exec keeps both out of the
    // child; only the copy made by dup2 as descriptor 1 survives there. Our own write end is
    // closed after the spawn, since the pipe would otherwise never report its end.
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group, so that a timeout also ends what it started.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    std::vector<char*> argv = argvOf(args);
    pid_t pid = 0;
    // The path found above is what runs, while argv[0] stays as the caller wrote it. The child
    // inherits our environment.
    int rc = ::posix_spawn(&pid, program->c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        return result;
    }
    result.started = true;

    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool open = true;
    int status = 0;
    bool ended = false;
    while (!ended) {
        // Waits are cut to 50 ms so that a cancel or the child's end is noticed soon, even while
        // no output arrives.
        int wait = 50;
        // The negative pid kills the whole process group set up at the spawn. The blocking waitpid
        // then reaps the child, and exitCode stays -1 because ended is still false.
        if (cancel != nullptr && cancel->load()) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            result.timedOut = true;
            break;
        }
        if (timeoutMs >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
            if (left <= 0) {
                ::kill(-pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                result.timedOut = true;
                break;
            }
            wait = static_cast<int>(std::min<long long>(left, 50));
        }
        if (open) {
            pollfd p{out[0], POLLIN, 0};
            // poll also wakes when the last writer closes the pipe; read then returns 0 and open
            // is cleared.
            if (::poll(&p, 1, wait) > 0) {
                char buffer[4096];
                ssize_t n = ::read(out[0], buffer, sizeof buffer);
                if (n > 0) {
                    // Reading goes on when the limit is reached, because a full pipe would block
                    // the child. With maxOutput 4096 and 4000 bytes held, a read of 200 keeps 96
                    // and drops the rest.
                    std::size_t room =
                        maxOutput > result.output.size() ? maxOutput - result.output.size() : 0;
                    result.output.append(buffer,
                                         std::min<std::size_t>(room, static_cast<std::size_t>(n)));
                } else if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
                    open = false;
                }
            }
        } else {
            // The child has closed its output but still runs, so there is nothing to poll; the
            // sleep keeps the loop from spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(wait, 10)));
        }
        pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid) {
            ended = true;
            // Whatever is still in the pipe belongs to the output.
            char buffer[4096];
            ssize_t n;
            // A process the child left behind may still hold the write end. Non-blocking reads
            // take what is already there and stop, where a blocking read could wait for that
            // process.
            int flags = ::fcntl(out[0], F_GETFL);
            ::fcntl(out[0], F_SETFL, flags | O_NONBLOCK);
            while (open && (n = ::read(out[0], buffer, sizeof buffer)) > 0) {
                std::size_t room =
                    maxOutput > result.output.size() ? maxOutput - result.output.size() : 0;
                result.output.append(buffer,
                                     std::min<std::size_t>(room, static_cast<std::size_t>(n)));
            }
        }
    }
    ::close(out[0]);
    // A child ended by a signal has no exit status and keeps -1.
    if (ended && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

bool startDetached(const std::vector<std::string>& args, const std::string& workingDirectory) {
    if (args.empty())
        return false;
    // Resolved before forking, so an unknown program is reported without creating a process.
    std::optional<std::string> program = findExecutable(args[0]);
    if (!program)
        return false;
    // A double fork leaves the program to init, so no zombie stays behind.
    pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::setsid();
        pid_t grandchild = ::fork();
        // The middle process exits at once, with 0 if the second fork worked; this is the status
        // the parent collects below. _exit skips the exit handlers and stream buffers copied from
        // the parent.
        if (grandchild != 0)
            ::_exit(grandchild < 0 ? 1 : 0);
        if (!workingDirectory.empty() && ::chdir(workingDirectory.c_str()) != 0)
            ::_exit(127);
        std::vector<char*> argv = argvOf(args);
        ::execv(program->c_str(), argv.data());
        ::_exit(127);
    }
    // This wait is short, as the middle process does not wait for the program.
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool desktopHandles(const std::string& mimeType) {
    std::optional<std::string> query = findExecutable("xdg-mime");
    if (!query)
        return false;
    ProcessResult r = runProcess({*query, "query", "default", mimeType}, 2000, 4096);
    if (!r.started || r.timedOut || r.exitCode != 0)
        return false;
    // An answer of nothing but white space counts as no program.
    return r.output.find_first_not_of(" \t\r\n") != std::string::npos;
}

} // namespace plat
