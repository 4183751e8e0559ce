#pragma once
// A static file server on 127.0.0.1 for a published content folder (byte ranges included),
// answering from its own thread, and the game server offline beside it when one is given.
// Used by `tavrin serve` and by the player's loopback run.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace tavrin::cli {

class GameServer;

class ContentServer {
public:
    // Binds at once; port 0 picks a free port. Throws std::runtime_error when it cannot.
    // An empty `folder` serves no files. `game`, when given, answers every request that is not for
    // a file of the folder; it must outlive the server.
    ContentServer(const std::filesystem::path& folder, int port = 0, GameServer* game = nullptr);
    ~ContentServer();
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    int port() const { return port_; }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Blocks until stop() is called from another thread or a signal handler.
    void wait();
    void stop();
    // Paths requested so far, in order.
    std::vector<std::string> requests() const;

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

}  // namespace tavrin::cli
