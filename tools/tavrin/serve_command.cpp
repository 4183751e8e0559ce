// `tavrin serve DIR [--port N]`: serves a published content folder on loopback.
#include <csignal>
#include <cstdio>

#include "tools/tavrin/commands.h"
#include "tools/tavrin/content_server.h"

namespace tavrin::cli {
namespace {
ContentServer* running = nullptr;
extern "C" void stopOnSignal(int) {
    if (running) running->stop();
}
}  // namespace

int serveContent(const std::string& folder, int port) {
    ContentServer server(folder, port);
    running = &server;
    std::signal(SIGINT, stopOnSignal);
    std::signal(SIGTERM, stopOnSignal);
    std::printf("serving %s on %s\n", folder.c_str(), server.baseUrl().c_str());
    std::fflush(stdout);
    server.wait();
    running = nullptr;
    return 0;
}

}  // namespace tavrin::cli
