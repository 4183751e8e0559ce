#pragma once
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/storage/storage.h"
#include "tools/tavrin/content_server.h"
#include "tools/tavrin/game_server.h"
#include "update/Publisher.h"

namespace tavrin::cli {

// The example project: beside the working folder when run from the repository, else in the
// source tree this binary was built from.
std::filesystem::path exampleProject();

// The content a run starts against: the example published here and served on loopback, a
// published folder served as it is, or a URL. The loopback server also answers as the game
// server, from the project's "GameServer.json" (a game-only loopback server when the
// content is a URL).
class ContentSource {
public:
    ContentSource(const std::string& content, const std::filesystem::path& project);

    // The content server's root, without a trailing slash.
    const std::string& url() const { return url_; }
    // The loopback game server's root; empty when the project has no "GameServer.json".
    std::string gameUrl() const { return game_ ? server_->baseUrl() : std::string(); }
    // Whether the content is the project published here (and can be published again).
    bool publishedHere() const { return published_.has_value(); }
    // Publishes the project again, into the folder the server serves.
    PublishResult publish() const;
    // Requests the loopback server answered whose path ends with `suffix`.
    std::size_t requests(std::string_view suffix = {}) const;

private:
    std::string url_;
    std::filesystem::path project_;
    std::optional<storage::TempFolder> published_;
    std::unique_ptr<GameServer> game_;  // outlives the server that calls it
    std::unique_ptr<ContentServer> server_;
};

}  // namespace tavrin::cli
