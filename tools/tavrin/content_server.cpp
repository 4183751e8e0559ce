#include "tools/tavrin/content_server.h"

#include <httplib.h>

#include <stdexcept>

namespace tavrin::cli {

ContentServer::ContentServer(const std::filesystem::path& folder, int port)
    : server_(std::make_unique<httplib::Server>()) {
    if (!std::filesystem::is_directory(folder))
        throw std::runtime_error("not a folder: " + folder.string());
    if (!server_->set_mount_point("/", folder.string()))
        throw std::runtime_error("cannot serve " + folder.string());
    server_->set_logger([this](const httplib::Request& req, const httplib::Response&) {
        std::lock_guard lock(mutex_);
        requests_.push_back(req.path);
    });
    if (port == 0)
        port_ = server_->bind_to_any_port("127.0.0.1");
    else
        port_ = server_->bind_to_port("127.0.0.1", port) ? port : -1;
    if (port_ <= 0) throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
    thread_ = std::thread([this] { server_->listen_after_bind(); });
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
