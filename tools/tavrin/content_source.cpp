/*
 * Settles which content a run uses and starts the loopback server it needs. The constructor loads
 * the game answers first, because each server it creates is handed that pointer. Empty content is
 * published to a temporary folder before being served; publish() writes to that folder, so it may
 * be called only when publishedHere() is true.
 */
#include "tools/tavrin/content_source.h"

#include "app/assembly/GameAssembly.h"
#include "engine/scene/registry.h"

namespace fs = std::filesystem;

namespace tavrin::cli {

fs::path exampleProject() {
    if (fs::exists("examples/guesthouse/project.json")) return "examples/guesthouse";
    return fs::path(TAVRIN_SOURCE_DIR) / "examples/guesthouse";
}

ContentSource::ContentSource(const std::string& content, const fs::path& project)
    : url_(content), project_(project) {
    if (const fs::path answers = project / "GameServer.json"; fs::exists(answers))
        game_ = GameServer::fromFile(answers);
    const bool remote = content.starts_with("http://") || content.starts_with("https://");
    if (content.empty()) {
        published_.emplace("tavrin-content");
        publish();
        server_ = std::make_unique<ContentServer>(published_->path(), 0, game_.get());
    } else if (!remote) {
        server_ = std::make_unique<ContentServer>(content, 0, game_.get());
    } else if (game_) {
        server_ = std::make_unique<ContentServer>(fs::path(), 0, game_.get());
    }
    // A remote URL is kept as given, even when a game-only server runs beside it.
    if (server_ && !remote) url_ = server_->baseUrl();
    while (url_.ends_with("/")) url_.pop_back();
}

PublishResult ContentSource::publish() const {
    // A fixed seed publishes the same pack every run, so a kept data folder stays current.
    constexpr std::uint64_t kExampleSeed = 1;
    ComponentRegistry components;
    assembleGame(components);
    return publishProject({project_, published_->path(), kExampleSeed}, components);
}

std::size_t ContentSource::requests(std::string_view suffix) const {
    // Stays 0 without a loopback server; an empty suffix counts every request.
    std::size_t n = 0;
    if (server_)
        for (const auto& path : server_->requests()) n += path.ends_with(suffix);
    return n;
}

}  // namespace tavrin::cli
