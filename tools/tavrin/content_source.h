#pragma once
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/storage/storage.h"
#include "tools/tavrin/content_server.h"
#include "update/Publisher.h"

namespace tavrin::cli {

// The content a run starts against: the example published here and served on loopback, a
// published folder served as it is, or a URL.
class ContentSource {
public:
    ContentSource(const std::string& content, const std::filesystem::path& project);

    // The content server's root, without a trailing slash.
    const std::string& url() const { return url_; }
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
    std::unique_ptr<ContentServer> server_;
};

}  // namespace tavrin::cli
