// kordatad as the tests run it: a child process on a free loopback port (it binds port 0 and
// writes the port it got), its standard error kept in a file, stopped with SIGTERM at the end.
#pragma once

#include "plat/paths.h"
#include "plat/profile.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace engine_test {

// Bytes that look random, the same for every run, none of them zero (a read of them would
// leave trailing zeros out): large documents and pictures of the tests.
inline std::string noiseBytes(std::size_t size) {
    std::string data(size, '\0');
    std::uint32_t x = 2463534242u;
    for (char& c : data) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x | 1);
    }
    return data;
}

class ServerProcess {
public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    // Starts kordatad with args (after --listen 127.0.0.1:<port>, 0 for any) and the
    // environment additions; waits until it listens. The test fails when it does not.
    explicit ServerProcess(std::vector<std::string> args, Environment env = {}, int port = 0)
        : m_args(std::move(args)), m_env(std::move(env)) {
        start(port);
    }
    ~ServerProcess() {
        if (m_pid > 0) {
            EXPECT_EQ(stop(), 0) << "kordatad did not stop cleanly; its errors: " << errors();
        }
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return m_port; }
    std::string portText() const { return std::to_string(m_port); }
    pid_t pid() const { return m_pid; }
    std::string errors() const { return plat::readWholeFile(m_dir.file("stderr")).value_or(""); }

    // SIGTERM, then the exit status (-1 when it had to be killed or did not exit normally).
    int stop() {
        if (m_pid <= 0)
            return -1;
        ::kill(m_pid, SIGCONT);
        ::kill(m_pid, SIGTERM);
        int status = 0;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                m_pid = -1;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Ends it at once, as a crash or a pulled cable would.
    void kill() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    // Stops it (SIGSTOP) and waits until every thread has stopped.
    void pause() {
        ::kill(m_pid, SIGSTOP);
        std::string task = "/proc/" + std::to_string(m_pid) + "/task";
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until && !allStopped(task))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void resume() { ::kill(m_pid, SIGCONT); }
    // Starts it again on the same port.
    void restart() {
        if (m_pid > 0)
            stop();
        start(m_port);
    }
    bool running() const { return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; }

    static std::string binary() { return plat::programDirectory() + "kordatad"; }

    // A loopback port on which nothing listens (bound and released).
    static int freePort() {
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

private:
    static bool allStopped(const std::string& taskDir) {
        DIR* d = ::opendir(taskDir.c_str());
        if (d == nullptr)
            return false;
        bool stopped = true;
        while (dirent* e = ::readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            std::string stat =
                plat::readWholeFile(taskDir + "/" + e->d_name + "/stat").value_or("");
            std::size_t close = stat.rfind(')');
            if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'T')
                stopped = false;
        }
        ::closedir(d);
        return stopped;
    }

    void start(int port) {
        std::string portFile = m_dir.file("port");
        std::remove(portFile.c_str());
        std::vector<std::string> argv = {binary(), "--listen", "127.0.0.1:" + std::to_string(port),
                                         "--port-file", portFile};
        argv.insert(argv.end(), m_args.begin(), m_args.end());
        std::string errors = m_dir.file("stderr");
        m_pid = ::fork();
        if (m_pid == 0) {
            for (const auto& [name, value] : m_env)
                ::setenv(name.c_str(), value.c_str(), 1);
            int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            ::dup2(fd, 2);
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            std::vector<char*> args;
            for (std::string& a : argv)
                args.push_back(a.data());
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            if (auto text = plat::readWholeFile(portFile); text && !text->empty()) {
                m_port = std::atoi(text->c_str());
                return;
            }
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                ADD_FAILURE() << "kordatad ended at start: " << this->errors();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ADD_FAILURE() << "kordatad did not start listening";
    }

    testing_support::TempDir m_dir;
    std::vector<std::string> m_args;
    Environment m_env;
    pid_t m_pid = -1;
    int m_port = 0;
};

} // namespace engine_test
