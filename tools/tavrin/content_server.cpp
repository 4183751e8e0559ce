#include "tools/tavrin/content_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <stdexcept>

#include "tools/tavrin/game_server.h"

namespace tavrin::cli {
namespace {

// The server hands each accepted connection to its task queue, and a kept-alive connection
// holds its worker while it waits for the next request. With a fixed pool, a client that
// opens more connections than the pool has workers (a content download opens one per
// bundle) waits for idle ones to time out, in steps of the keep-alive timeout. This queue
// starts a worker whenever no idle one is left for a connection.
class WorkerPerConnection final : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> job) override {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        if (idle_ < jobs_.size())
            workers_.emplace_back([this] { work(); });
        else
            wake_.notify_one();
    }

    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        // The accept loop has ended, so no job arrives and no worker is added meanwhile.
        for (std::thread& worker : workers_) worker.join();
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            wake_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
            --idle_;
            if (jobs_.empty()) return;
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> workers_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace

ContentServer::ContentServer(const std::filesystem::path& folder, int port, GameServer* game)
    : server_(std::make_unique<httplib::Server>()) {
    server_->new_task_queue = [] { return new WorkerPerConnection; };
    // Small answers go out at once instead of waiting for the client's delayed ACK.
    server_->set_tcp_nodelay(true);
    socket_t listening = INVALID_SOCKET;
    server_->set_socket_options([&listening](socket_t sock) {
        httplib::default_socket_options(sock);
        listening = sock;
    });
    if (!folder.empty()) {
        if (!std::filesystem::is_directory(folder))
            throw std::runtime_error("not a folder: " + folder.string());
        if (!server_->set_mount_point("/", folder.string()))
            throw std::runtime_error("cannot serve " + folder.string());
    }
    if (game) {
        // GET requests reach this only when no file of the folder matches.
        const auto answer = [game](const httplib::Request& req, httplib::Response& res) {
            const GameServer::Answer a =
                game->answer(req.method, req.path, req.get_header_value("Content-Type"), req.body);
            res.status = a.status;
            res.set_content(a.body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                            "application/json");
        };
        server_->Get(".*", answer);
        server_->Post(".*", answer);
    }
    server_->set_logger([this](const httplib::Request& req, const httplib::Response&) {
        std::lock_guard lock(mutex_);
        requests_.push_back(req.path);
    });
    if (port == 0)
        port_ = server_->bind_to_any_port("127.0.0.1");
    else
        port_ = server_->bind_to_port("127.0.0.1", port) ? port : -1;
    if (port_ <= 0) throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
    // The library listens with a backlog of 5: a client opening dozens of connections at once
    // would see the rest dropped and retried a second later. Listening again raises it.
    ::listen(listening, SOMAXCONN);
    server_->set_socket_options(httplib::default_socket_options);
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only takes effect once the accept loop runs: a player that ends at once would
    // otherwise wait for ever on a server that never saw its stop.
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ContentServer::~ContentServer() {
    stop();
    if (thread_.joinable()) thread_.join();
}

void ContentServer::wait() {
    if (thread_.joinable()) thread_.join();
}

void ContentServer::stop() {
    server_->stop();
}

std::vector<std::string> ContentServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

}  // namespace tavrin::cli
