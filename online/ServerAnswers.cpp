/*
 * Turns the JSON body of an answer into one of four typed records, or throws MalformedAnswer. The
 * public readers share readAnswer, which parses the body, fills the common members and passes a
 * present "data" to the reader's own lambda. The small field helpers leave their target untouched
 * when a member is absent or null, and end in wrongType when its type is wrong. The label called
 * what is passed along only for the error text. No state is kept between calls.
 */
#include "online/ServerAnswers.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// Reads `body` as a JSON object; `what` names the answer in errors.
json objectOf(std::string_view body, const char* what) {
    // The null callback and the false turn off the parser's own exceptions. Bad text then comes
    // back as a discarded value, and the caller sees MalformedAnswer instead of a parse error of
    // the library.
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
    // The parser stores numbers without a minus sign as unsigned 64-bit values, so they are
    // compared as such. Read as signed, 18446744073709551615 would turn into -1 and pass the range
    // check. Here 2147483647 is accepted and 2147483648 is refused.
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
    // The pointer refers into the object itself, so it is valid only while that object lives.
    auto it = object.find(name);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

void readInt(const json& object, const char* name, std::int32_t& out, const char* what) {
    if (const json* v = field(object, name)) out = toInt(*v, what, name);
}

std::string toString(const json& v, const char* what, const std::string& field) {
    if (!v.is_string()) wrongType(what, field, "a string");
    return v.get<std::string>();
}

void readString(const json& object, const char* name, std::string& out, const char* what) {
    if (const json* v = field(object, name)) out = toString(*v, what, name);
}

// Null is skipped only for the whole list: "reward": null keeps the default, but [1, null] throws,
// because toInt refuses the null item.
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

// Every answer is an object with an integer "code", the time service's also with a "msg";
// `readData(data, info)` reads its "data" when the answer has one.
template <class Info, class ReadData>
Info readAnswer(std::string_view body, const char* what, ReadData readData) {
    const json j = objectOf(body, what);
    Info info;
    readInt(j, "code", info.code, what);
    // Whether the record has a msg is settled at compile time, so records without one need no
    // reader of their own.
    if constexpr (requires { info.msg; }) readString(j, "msg", info.msg, what);
    if (const json* data = field(j, "data")) readData(*data, info);
    return info;
}

}  // namespace

RequestTimeInfo readTimeInfo(std::string_view body) {
    constexpr const char* what = "server time answer";
    return readAnswer<RequestTimeInfo>(body, what, [](const json& data, RequestTimeInfo& info) {
        if (!data.is_object()) wrongType(what, "data", "an object");
        for (const auto& [key, value] : data.items()) info.data[key] = toInt(value, what, key);
    });
}

RequestCheckUserInfo readCheckUserInfo(std::string_view body) {
    constexpr const char* what = "checkuser answer";
    return readAnswer<RequestCheckUserInfo>(body, what,
                                            [](const json& data, RequestCheckUserInfo& info) {
                                                if (!data.is_boolean())
                                                    wrongType(what, "data", "a boolean");
                                                info.data = data.get<bool>();
                                            });
}

RequestFetchInfo readFetchInfo(std::string_view body) {
    constexpr const char* what = "fetch answer";
    return readAnswer<RequestFetchInfo>(body, what, [](const json& data, RequestFetchInfo& info) {
        if (!data.is_array()) wrongType(what, "data", "an array");
        // Creating the list before the loop keeps two cases apart: an empty array gives an empty
        // list, while null or no "data" leaves the optional without a value.
        info.data.emplace();
        for (const json& row : data) info.data->push_back(readRank(row, what));
    });
}

RequestCodeInfo readCodeInfo(std::string_view body) {
    constexpr const char* what = "exchange code answer";
    return readAnswer<RequestCodeInfo>(body, what, [](const json& data, RequestCodeInfo& info) {
        info.data = toString(data, what, "data");
    });
}
