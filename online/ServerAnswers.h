#pragma once
// The answers of the game server and the time service, read from their JSON bodies.
//
// A body must be a JSON object. A field that is absent or null keeps its default; a field
// of the wrong type (a string where a number belongs, a number outside 32 bits) makes the
// whole answer malformed, and reading it throws MalformedAnswer.
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// One leaderboard row.
struct RankInfo {
    std::string name;
    std::string avatar;  // bracketed, as sent: "[1,2,...]"
    std::vector<std::int32_t> reward;
    std::vector<std::int32_t> rewardType;
    std::int32_t score = 0;
    std::string uid;
    bool operator==(const RankInfo&) const = default;
};

struct RequestTimeInfo {
    std::int32_t code = 0;
    std::string msg;
    std::map<std::string, std::int32_t> data;
};

struct RequestCheckUserInfo {
    std::int32_t code = 0;
    bool data = false;
};

struct RequestFetchInfo {
    std::int32_t code = 0;
    std::optional<std::vector<RankInfo>> data;  // none when the server sent null
};

struct RequestCodeInfo {
    std::int32_t code = 0;
    std::string data;
};

class MalformedAnswer : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

RequestTimeInfo readTimeInfo(std::string_view body);
RequestCheckUserInfo readCheckUserInfo(std::string_view body);
RequestFetchInfo readFetchInfo(std::string_view body);
RequestCodeInfo readCodeInfo(std::string_view body);
