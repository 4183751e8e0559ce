#include "online/ServerAnswers.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// Reads `body` as a JSON object; `what` names the answer in errors.
json objectOf(std::string_view body, const char* what) {
    json j = json::parse(body, nullptr, false);
    if (j.is_discarded()) throw MalformedAnswer(std::string(what) + ": the body is not JSON");
    if (!j.is_object()) throw MalformedAnswer(std::string(what) + ": the body is not an object");
    return j;
}

[[noreturn]] void wrongType(const char* what, const std::string& field, const char* expected) {
    throw MalformedAnswer(std::string(what) + ": field \"" + field + "\" is not " + expected);
}

std::int32_t toInt(const json& v, const char* what, const std::string& field) {
    if (!v.is_number_integer()) wrongType(what, field, "an integer");
    if (v.is_number_unsigned()) {
        if (v.get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            wrongType(what, field, "a 32-bit integer");
        return static_cast<std::int32_t>(v.get<std::uint64_t>());
    }
    const auto n = v.get<std::int64_t>();
    if (n < std::numeric_limits<std::int32_t>::min() ||
        n > std::numeric_limits<std::int32_t>::max())
        wrongType(what, field, "a 32-bit integer");
    return static_cast<std::int32_t>(n);
}

// The field, or null when absent.
const json* field(const json& object, const char* name) {
    auto it = object.find(name);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

void readInt(const json& object, const char* name, std::int32_t& out, const char* what) {
    if (const json* v = field(object, name)) out = toInt(*v, what, name);
}

void readString(const json& object, const char* name, std::string& out, const char* what) {
    if (const json* v = field(object, name)) {
        if (!v->is_string()) wrongType(what, name, "a string");
        out = v->get<std::string>();
    }
}

void readInts(const json& object, const char* name, std::vector<std::int32_t>& out,
              const char* what) {
    const json* v = field(object, name);
    if (!v) return;
    if (!v->is_array()) wrongType(what, name, "an array");
    out.clear();
    for (const json& item : *v) out.push_back(toInt(item, what, name));
}

RankInfo readRank(const json& row, const char* what) {
    if (!row.is_object()) wrongType(what, "data", "an array of objects");
    RankInfo r;
    readString(row, "name", r.name, what);
    readString(row, "avatar", r.avatar, what);
    readInts(row, "reward", r.reward, what);
    readInts(row, "rewardType", r.rewardType, what);
    readInt(row, "score", r.score, what);
    readString(row, "uid", r.uid, what);
    return r;
}

}  // namespace

RequestTimeInfo readTimeInfo(std::string_view body) {
    constexpr const char* what = "server time answer";
    const json j = objectOf(body, what);
    RequestTimeInfo info;
    readInt(j, "code", info.code, what);
    readString(j, "msg", info.msg, what);
    if (const json* data = field(j, "data")) {
        if (!data->is_object()) wrongType(what, "data", "an object");
        for (const auto& [key, value] : data->items()) info.data[key] = toInt(value, what, key);
    }
    return info;
}

RequestCheckUserInfo readCheckUserInfo(std::string_view body) {
    constexpr const char* what = "checkuser answer";
    const json j = objectOf(body, what);
    RequestCheckUserInfo info;
    readInt(j, "code", info.code, what);
    if (const json* data = field(j, "data")) {
        if (!data->is_boolean()) wrongType(what, "data", "a boolean");
        info.data = data->get<bool>();
    }
    return info;
}

RequestFetchInfo readFetchInfo(std::string_view body) {
    constexpr const char* what = "fetch answer";
    const json j = objectOf(body, what);
    RequestFetchInfo info;
    readInt(j, "code", info.code, what);
    if (const json* data = field(j, "data")) {
        if (!data->is_array()) wrongType(what, "data", "an array");
        info.data.emplace();
        for (const json& row : *data) info.data->push_back(readRank(row, what));
    }
    return info;
}

RequestCodeInfo readCodeInfo(std::string_view body) {
    constexpr const char* what = "exchange code answer";
    const json j = objectOf(body, what);
    RequestCodeInfo info;
    readInt(j, "code", info.code, what);
    readString(j, "data", info.data, what);
    return info;
}
