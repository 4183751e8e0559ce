// Fuzz target of the readers of the game server's and the time service's answers: any body
// is either read by each of them or rejected with MalformedAnswer; a read answer keeps every
// row and entry the body sent. Accepted: read as at least one of the answers.
#include <nlohmann/json.hpp>

#include "engine/testing/fuzz/fuzz.h"
#include "online/ServerAnswers.h"

namespace tavrin::fuzz::server_answers {
namespace {

// The size of the body's "data" member when it is a list or an object, else none.
std::optional<std::size_t> dataSize(std::string_view body) {
    const auto j = nlohmann::json::parse(body, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    auto data = j.find("data");
    if (data == j.end() || !data->is_structured()) return std::nullopt;
    return data->size();
}

}  // namespace

bool fuzzOne(const std::uint8_t* data, std::size_t size) {
    const std::string_view body = asText(data, size);
    int read = 0;
    try {
        const RequestTimeInfo time = readTimeInfo(body);
        require(dataSize(body).value_or(0) == time.data.size(), "time entries were lost");
        ++read;
    } catch (const MalformedAnswer&) {
    }
    try {
        readCheckUserInfo(body);
        ++read;
    } catch (const MalformedAnswer&) {
    }
    try {
        const RequestFetchInfo fetch = readFetchInfo(body);
        require(dataSize(body).value_or(0) == (fetch.data ? fetch.data->size() : 0),
                "leaderboard rows were lost");
        ++read;
    } catch (const MalformedAnswer&) {
    }
    try {
        readCodeInfo(body);
        ++read;
    } catch (const MalformedAnswer&) {
    }
    return read > 0;
}

}  // namespace tavrin::fuzz::server_answers
