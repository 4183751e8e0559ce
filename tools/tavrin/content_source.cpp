#include "tools/tavrin/content_source.h"

#include "app/assembly/GameAssembly.h"
#include "engine/scene/registry.h"

namespace fs = std::filesystem;

namespace tavrin::cli {

ContentSource::ContentSource(const std::string& content, const fs::path& project)
    : url_(content), project_(project) {
    if (content.empty()) {
        published_.emplace("tavrin-content");
        publish();
        server_ = std::make_unique<ContentServer>(published_->path());
    } else if (!content.starts_with("http://") && !content.starts_with("https://")) {
        server_ = std::make_unique<ContentServer>(content);
    }
    if (server_) url_ = server_->baseUrl();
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
    std::size_t n = 0;
    if (server_)
        for (const auto& path : server_->requests()) n += path.ends_with(suffix);
    return n;
}

}  // namespace tavrin::cli
