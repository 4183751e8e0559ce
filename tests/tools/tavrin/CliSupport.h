#pragma once
// Running the tavrin binary from tests: one command to completion with its output, or a
// long-running command (a server) in the background, ended with SIGTERM.
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace clitest {

struct Result {
    int exitCode;
    std::string output;  // standard output and error, interleaved
};

inline Result runCli(const std::string& arguments) {
    const std::string command = std::string(TAVRIN_CLI) + " " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    Result r{-1, {}};
    if (!pipe) return r;
    std::array<char, 4096> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        r.output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A loopback port that was free a moment ago.
inline int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t size = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// A loopback port held bound but never listening: connections to it are refused for as
// long as this lives, and no other test can take it meanwhile.
class RefusingPort {
public:
    RefusingPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t size = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &size);
        port_ = ntohs(addr.sin_port);
    }
    ~RefusingPort() { ::close(fd_); }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int port() const { return port_; }

private:
    int fd_;
    int port_ = 0;
};

inline bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// A program started in the background that listens on `port`; construction returns once it
// accepts connections (or after ten seconds).
class Background {
public:
    Background(const std::string& program, std::vector<std::string> arguments, int port) {
        spawn(program, std::move(arguments), nullptr);
        for (int i = 0; pid_ && i < 1000 && !accepts(port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~Background() {
        stop();
        if (output_ >= 0) ::close(output_);
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    bool started() const { return pid_ != 0; }
    // Sends SIGTERM and waits; the exit status as waitpid gives it (-1 when not running).
    int stop() {
        if (!pid_) return -1;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
        return status;
    }

protected:
    Background() = default;
    // Starts the program; with `output`, its standard output goes to a pipe read there.
    void spawn(const std::string& program, std::vector<std::string> arguments, int* output) {
        arguments.insert(arguments.begin(), program);
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        int pipeEnds[2] = {-1, -1};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (output && ::pipe(pipeEnds) == 0) {
            posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
            posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        }
        if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
        if (output) *output = pipeEnds[0];
    }

    pid_t pid_ = 0;
    int output_ = -1;
};

// `tavrin serve` on a port the server picks itself (`--port 0`), read from the line it prints:
// no other process can take the port between a test choosing it and the server binding it.
class Served : public Background {
public:
    explicit Served(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "serve");
        arguments.insert(arguments.end(), {"--port", "0"});
        spawn(TAVRIN_CLI, std::move(arguments), &output_);
        std::string line;
        char c = 0;
        pollfd ready{output_, POLLIN, 0};
        while (pid_ && output_ >= 0 && ::poll(&ready, 1, 10000) > 0 &&
               ::read(output_, &c, 1) == 1 && c != '\n')
            line += c;
        // "serving DIR and the game server on http://127.0.0.1:PORT"
        if (const auto colon = line.rfind(':'); colon != std::string::npos)
            port_ = std::atoi(line.c_str() + colon + 1);
    }
    // The port it listens on; 0 when it did not start.
    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int port_ = 0;
};

}  // namespace clitest
