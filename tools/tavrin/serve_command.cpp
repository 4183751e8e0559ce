// `tavrin serve DIR [--port N] [--game FILE]`: serves a published content folder and the game
// server offline on loopback.
#include <csignal>
#include <cstdio>

#include "tools/tavrin/commands.h"
#include "tools/tavrin/content_server.h"
#include "tools/tavrin/content_source.h"
#include "tools/tavrin/game_server.h"

namespace fs = std::filesystem;

namespace tavrin::cli {
namespace {
ContentServer* running = nullptr;
extern "C" void stopOnSignal(int) {
    if (running) running->stop();
}
}  // namespace

int serveContent(const std::string& folder, int port, const std::string& gameAnswers) {
    const auto game = GameServer::fromFile(
        gameAnswers.empty() ? exampleProject() / "GameServer.json" : fs::path(gameAnswers));
    ContentServer server(folder, port, game.get());
    running = &server;
    std::signal(SIGINT, stopOnSignal);
    std::signal(SIGTERM, stopOnSignal);
    std::printf("serving %s and the game server on %s\n", folder.c_str(), server.baseUrl().c_str());
    std::fflush(stdout);
    server.wait();
    running = nullptr;
    return 0;
}

}  // namespace tavrin::cli
