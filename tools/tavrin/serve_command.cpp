// `tavrin serve DIR [--port N] [--game FILE]`: serves a published content folder and the game
// server offline on loopback.
#include <pthread.h>

#include <csignal>
#include <cstdio>

#include "tools/tavrin/commands.h"
#include "tools/tavrin/content_server.h"
#include "tools/tavrin/content_source.h"
#include "tools/tavrin/game_server.h"

namespace fs = std::filesystem;

namespace tavrin::cli {

int serveContent(const std::string& folder, int port, const std::string& gameAnswers) {
    const auto game = GameServer::fromFile(
        gameAnswers.empty() ? exampleProject() / "GameServer.json" : fs::path(gameAnswers));
    // SIGINT and SIGTERM are blocked before the server's threads start (they inherit the mask)
    // and taken here by sigwait: one that comes early stays pending instead of killing the
    // process, and stopping runs outside a signal handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    ContentServer server(folder, port, game.get());
    std::printf("serving %s and the game server on %s\n", folder.c_str(), server.baseUrl().c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
    server.wait();
    return 0;
}

}  // namespace tavrin::cli
