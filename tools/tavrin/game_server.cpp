/*
 * Answers the game's server requests offline, from settings in a JSON file. The constructor checks
 * the settings and throws on the first bad one, so a server that exists has well-formed data.
 * answer() routes by path, turns the body into text fields and passes them, under the lock, to
 * leaderboard() or exchangeCode(). What players report changes only the copy in memory and is not
 * written back to the file.
 */
#include "tools/tavrin/game_server.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "engine/storage/storage.h"

namespace tavrin::cli {
namespace {

using json = nlohmann::json;

// The status goes out twice, as the HTTP status and as "code" in the body, where 0 means success.
GameServer::Answer error(int status, std::string reason) {
    return {status, {{"code", status}, {"msg", std::move(reason)}}};
}

GameServer::Answer ok(json data = nullptr) {
    json body = {{"code", 0}, {"msg", "ok"}};
    // Only null leaves "data" out: ok(false) still sends false, which is how checkuser reports an
    // unknown user.
    if (!data.is_null()) body["data"] = std::move(data);
    return {200, std::move(body)};
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%XX" escapes and "+" for a space; none for a bad escape.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%') {
            // Both digits must be inside the text: "%4" at the end is refused, while "%41" decodes
            // to 4 * 16 + 1 = 65, the letter A.
            if (i + 2 >= text.size()) return std::nullopt;
            const int high = hexDigit(text[i + 1]), low = hexDigit(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// "name=value&..."; none when a part has no "=" or a bad escape.
std::optional<std::map<std::string, std::string>> formFields(std::string_view body) {
    std::map<std::string, std::string> fields;
    while (!body.empty()) {
        // Without a further "&" find() returns npos, and the minimum makes the last part reach to
        // the end of the body.
        const std::size_t end = std::min(body.find('&'), body.size());
        const std::string_view part = body.substr(0, end);
        // Drops the part and its "&". The clamp matters for the last part, where end + 1 would go
        // past the end and remove_prefix() would be undefined.
        body.remove_prefix(std::min(end + 1, body.size()));
        if (part.empty()) continue;
        const std::size_t equals = part.find('=');
        if (equals == std::string_view::npos) return std::nullopt;
        // Decoding comes after splitting, so an escaped "&" or "=" stays part of its name or
        // value. Only the first "=" separates: "a=b=c" gives a the value "b=c".
        auto name = percentDecoded(part.substr(0, equals));
        auto value = percentDecoded(part.substr(equals + 1));
        if (!name || !value) return std::nullopt;
        // When a name is repeated, the last value wins.
        fields[*name] = std::move(*value);
    }
    return fields;
}

// A JSON object of texts and whole numbers (kept as their decimal text); none otherwise.
std::optional<std::map<std::string, std::string>> jsonFields(const std::string& body) {
    // With exceptions off, malformed text yields a discarded value, which is not an object and so
    // fails the next check.
    const json object = json::parse(body, nullptr, false);
    if (!object.is_object()) return std::nullopt;
    std::map<std::string, std::string> fields;
    for (const auto& [name, value] : object.items()) {
        if (value.is_string())
            fields[name] = value.get<std::string>();
        else if (value.is_number_integer())
            fields[name] = value.dump();
        else
            return std::nullopt;
    }
    return fields;
}

std::optional<std::int32_t> wholeNumber(const std::string& text) {
    std::int32_t value = 0;
    // from_chars takes no leading space or plus sign and reports overflow, so "2147483648" is
    // refused. Comparing the end refuses trailing text such as "12x".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// The avatar as the app sends it: seventeen 32-bit integers between brackets.
bool isAvatar(const std::string& text) {
    const json parts = json::parse(text, nullptr, false);
    if (!parts.is_array() || parts.size() != 17) return false;
    return std::all_of(parts.begin(), parts.end(), [](const json& part) {
        if (!part.is_number_integer()) return false;
        // Read as 64 bits so that a value such as 3000000000 reaches the range check whole instead
        // of being cut to 32 bits first.
        const auto n = part.get<std::int64_t>();
        return n >= std::numeric_limits<std::int32_t>::min() &&
               n <= std::numeric_limits<std::int32_t>::max();
    });
}

// An empty array passes.
bool isIntArray(const json& value) {
    return value.is_array() && std::all_of(value.begin(), value.end(),
                                           [](const json& n) { return n.is_number_integer(); });
}

// The member `key` of an object, or `fallback` when it is absent or the value is no object.
json member(const json& object, const char* key, json fallback) {
    if (!object.is_object()) return fallback;
    const auto it = object.find(key);
    return it == object.end() ? fallback : *it;
}

// Settings problems name where they are.
[[noreturn]] void badSetting(const std::string& where, const std::string& what) {
    throw std::runtime_error("game server settings: " + where + " " + what);
}

std::string text(const json& object, const char* key, const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        badSetting(where, std::string(key) + " must be text");
    return it->get<std::string>();
}

}  // namespace

std::unique_ptr<GameServer> GameServer::fromFile(const std::filesystem::path& file, Clock clock) {
    json settings;
    try {
        // Read and parse failures are rethrown with the file's name. The constructor runs outside
        // this block, so its messages name the setting but not the file.
        settings = json::parse(storage::readAll(file.string()));
    } catch (const std::exception& e) {
        throw std::runtime_error("game server settings " + file.string() + ": " + e.what());
    }
    return std::make_unique<GameServer>(settings, std::move(clock));
}

GameServer::GameServer(const json& settings, Clock clock) : clock_(std::move(clock)) {
    // Without a clock from the caller, time is the system clock in whole seconds since the epoch.
    if (!clock_)
        clock_ = [] {
            return std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
    if (!settings.is_object()) badSetting("the file", "is not a JSON object");
    const json board = member(settings, "leaderboard", json::object());
    if (!board.is_object()) badSetting("leaderboard", "is not an object");
    if (const auto size = board.find("size"); size != board.end()) {
        // Negative numbers, fractions and zero are all refused; without the setting, size_ keeps
        // its initial value.
        if (!size->is_number_unsigned() || size->get<std::uint64_t>() == 0)
            badSetting("leaderboard.size", "must be a positive whole number");
        size_ = size->get<std::size_t>();
    }
    const json players = member(board, "players", json::array());
    for (const json& player : players) {
        const std::string where = "leaderboard.players";
        if (!player.is_object()) badSetting(where, "holds a row that is not an object");
        const auto score = player.find("score");
        // Passing the number through its text reuses the 32-bit range check of wholeNumber(),
        // which makes the narrowing get() below lossless.
        if (score == player.end() || !score->is_number_integer() || !wholeNumber(score->dump()))
            badSetting(where, "score must be a 32-bit whole number");
        const std::string avatar = text(player, "avatar", where);
        if (!isAvatar(avatar)) badSetting(where, "avatar must be 17 numbers in brackets");
        // The final true marks the player as scored, so players from the settings are on the board
        // from the start. A repeated uid replaces the earlier row.
        players_[text(player, "uid", where)] = {text(player, "name", where), avatar,
                                                score->get<std::int32_t>(), true};
    }
    const json rewards = member(board, "rewards", json::array());
    for (const json& reward : rewards) {
        // A missing array counts as empty, so a reward may give just one of the two.
        if (!reward.is_object() || !isIntArray(member(reward, "reward", json::array())) ||
            !isIntArray(member(reward, "rewardType", json::array())))
            badSetting("leaderboard.rewards", "must be objects of whole-number arrays");
        // Order matters: the position in this list is the rank that receives the reward, starting
        // with the best player.
        rewards_.push_back(reward);
    }
    const json codes = member(settings, "codes", json::object());
    const json answers = member(codes, "answers", json::object());
    if (!answers.is_object()) badSetting("codes.answers", "is not an object");
    for (const auto& [code, answer] : answers.items()) {
        if (!answer.is_string()) badSetting("codes.answers", "must map codes to texts");
        codeAnswers_[code] = answer.get<std::string>();
    }
    const json unknown = member(codes, "unknown", "");
    if (!unknown.is_string()) badSetting("codes.unknown", "must be text");
    unknownCode_ = unknown.get<std::string>();
    const json responses = member(settings, "responses", json::object());
    if (!responses.is_object()) badSetting("responses", "is not an object");
    for (const auto& [path, response] : responses.items()) {
        if (!path.starts_with('/')) badSetting("responses", "paths must start with /");
        // The response may be any JSON value; it is sent back as it stands, without the usual code
        // and msg around it.
        responses_[path] = response;
    }
}

GameServer::Answer GameServer::answer(const std::string& method, const std::string& path,
                                      const std::string& contentType, const std::string& body) {
    // The path is checked before method and body, so an unknown path gives 404 whatever was sent
    // to it.
    const bool known = path == "/leaderboard.php" || path == "/code.php" ||
                       path == "/Server/time" || responses_.contains(path);
    if (!known) return error(404, "no such request: " + path);
    if (path == "/Server/time") {
        if (method != "GET") return error(405, path + " is asked with GET");
        return {200, {{"code", 0}, {"msg", "ok"}, {"data", {{"now_time", clock_()}}}}};
    }
    // Canned responses come before the built-in handlers, so one set for "/leaderboard.php" or
    // "/code.php" replaces that handler, for every method. "/Server/time" has already been
    // answered above and cannot be replaced this way.
    if (auto canned = responses_.find(path); canned != responses_.end())
        return {200, canned->second};
    if (method != "POST") return error(405, path + " is asked with POST");

    std::optional<Fields> fields;
    // Comparing only the start of the type lets a suffix such as "; charset=utf-8" through. A
    // request without a type is read as a form.
    if (contentType.starts_with("application/json"))
        fields = jsonFields(body);
    else if (contentType.starts_with("application/x-www-form-urlencoded") || contentType.empty())
        fields = formFields(body);
    else
        return error(415, "the body must be a URL-encoded form or a JSON object");
    if (!fields) return error(400, "malformed body");
    // leaderboard() reads uid with at() and relies on this check.
    if (!fields->contains("uid") || fields->at("uid").empty())
        return error(400, "missing field uid");
    // Requests arrive on several worker threads and may change players_. The lock is held until
    // the answer is built, so leaderboard() and rows() must not take it again.
    const std::lock_guard lock(mutex_);
    return path == "/code.php" ? exchangeCode(*fields) : leaderboard(*fields);
}

GameServer::Answer GameServer::leaderboard(const Fields& fields) {
    // Gives a pointer into `fields`, or null when the field is absent, so a missing field and an
    // empty one stay distinct.
    const auto field = [&fields](const char* name) -> const std::string* {
        const auto it = fields.find(name);
        return it == fields.end() ? nullptr : &it->second;
    };
    const std::string* cmd = field("cmd");
    if (!cmd) return error(400, "missing field cmd");
    const std::string& uid = fields.at("uid");
    // Looked up once for all commands; the iterator may be dereferenced only when knownUser is
    // true.
    const auto player = players_.find(uid);
    const bool knownUser = player != players_.end();
    // A missing field and a malformed number both come back as none, so callers report them with
    // the same message.
    const auto number = [&](const char* name) {
        return field(name) ? wholeNumber(*field(name)) : std::nullopt;
    };

    if (*cmd == "checkuser") return ok(knownUser);
    if (*cmd == "fetch") {
        // The number must be present and valid, but its value does not affect the rows.
        if (!number("today")) return error(400, "today must be a whole number");
        return ok(rows());
    }
    if (*cmd == "inituser" || *cmd == "changeavatar") {
        const std::string* avatar = field("avatar");
        if (!avatar || !isAvatar(*avatar))
            return error(400, "avatar must be 17 numbers in brackets");
        // Must come before players_[uid] below, which would otherwise create the unknown user.
        if (*cmd == "changeavatar" && !knownUser) return error(400, "unknown user " + uid);
        if (*cmd == "inituser") {
            const std::string* name = field("name");
            // Checked before the player is touched, so a refused inituser leaves no half-filled
            // entry behind.
            if (!name) return error(400, "missing field name");
            players_[uid].name = *name;
        }
        // Only name and avatar are written, so inituser for an existing uid keeps that player's
        // score.
        players_[uid].avatar = *avatar;
        return ok();
    }
    if (*cmd == "changename") {
        const std::string* name = field("name");
        if (!name) return error(400, "missing field name");
        if (!knownUser) return error(400, "unknown user " + uid);
        player->second.name = *name;
        return ok();
    }
    if (*cmd == "report") {
        const auto score = number("score");
        if (!score) return error(400, "score must be a 32-bit whole number");
        if (!knownUser) return error(400, "unknown user " + uid);
        // The board keeps each player's best score.
        if (!player->second.scored || *score > player->second.score) player->second.score = *score;
        // Set after the comparison, which needs the old value: a player's first score is taken
        // whatever it is, even -5, and later ones only when higher. After 300, a report of 200 is
        // accepted but leaves 300.
        player->second.scored = true;
        return ok();
    }
    return error(400, "unknown cmd " + *cmd);
}

GameServer::Answer GameServer::exchangeCode(const Fields& fields) {
    const auto code = fields.find("code");
    if (code == fields.end()) return error(400, "missing field code");
    if (const auto known = codeAnswers_.find(code->second); known != codeAnswers_.end())
        return ok(known->second);
    // An unknown code is still HTTP 200; the client tells it apart by code 1 and gets the
    // configured text as data.
    return {200, {{"code", 1}, {"msg", "unknown code"}, {"data", unknownCode_}}};
}

// The scored players, best first (ties by uid), at most `size_` of them.
json GameServer::rows() const {
    // Holds pointers into players_ rather than copies, which stay valid because the caller keeps
    // the lock until the rows are built.
    std::vector<std::pair<const std::string*, const Player*>> ranked;
    for (const auto& [uid, player] : players_)
        if (player.scored) ranked.emplace_back(&uid, &player);
    // The comparison looks at scores alone; being stable, the sort leaves equal scores in the
    // order in which players_ was walked.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        return a.second->score > b.second->score;
    });
    if (ranked.size() > size_) ranked.resize(size_);
    json rows = json::array();
    for (std::size_t rank = 0; rank < ranked.size(); ++rank) {
        // Ranks past the end of the reward list get an empty object, hence two empty arrays. With
        // two rewards, the third player's row still has both members.
        const json reward = rank < rewards_.size() ? rewards_[rank] : json::object();
        const auto& [uid, player] = ranked[rank];
        rows.push_back({{"name", player->name},
                        {"avatar", player->avatar},
                        {"reward", member(reward, "reward", json::array())},
                        {"rewardType", member(reward, "rewardType", json::array())},
                        {"score", player->score},
                        {"uid", *uid}});
    }
    return rows;
}

}  // namespace tavrin::cli
