#pragma once
// The game server offline: answers the app's leaderboard, user, exchange-code, report and
// server-time requests from a JSON file, keeping the players and their scores in memory.
// Mounted on the loopback content server by `tavrin serve` and `tavrin run`.
//
// File (JSON object):
//   {"leaderboard": {"size": 50,
//                    "players": [{"uid": "npc1", "name": "...", "avatar": "[1,...,17]",
//                                 "score": 1200}],
//                    "rewards": [{"reward": [500], "rewardType": [1]}, ...]},
//    "codes": {"answers": {"CODE": "answer text"}, "unknown": "answer text"},
//    "responses": {"/report.php": {"code": 0}, ...}}
// "rewards" are by rank (the first for the top row); "responses" are canned answers by path.
//
// Requests carry URL-encoded forms (or a JSON object of text and whole-number fields). A
// path it does not know answers 404, a malformed body or a missing or wrong field 400, each
// with a JSON body {"code": status, "msg": reason}; nothing a client sends stops the server.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavrin::cli {

class GameServer {
public:
    // The server's current time in seconds since 1970, the answer to "/Server/time".
    using Clock = std::function<std::int64_t()>;

    // Throws std::runtime_error naming the file when it cannot be read or is malformed.
    static std::unique_ptr<GameServer> fromFile(const std::filesystem::path& file,
                                                Clock clock = {});
    explicit GameServer(const nlohmann::json& settings, Clock clock = {});

    struct Answer {
        int status = 200;
        nlohmann::json body;
    };
    // Answers one request; safe to call from several threads at once.
    Answer answer(const std::string& method, const std::string& path,
                  const std::string& contentType, const std::string& body);

private:
    struct Player {
        std::string name, avatar;
        std::int32_t score = 0;
        bool scored = false;  // listed on the leaderboard once it has a score
    };
    using Fields = std::map<std::string, std::string>;

    Answer leaderboard(const Fields& fields);
    Answer exchangeCode(const Fields& fields);
    nlohmann::json rows() const;

    Clock clock_;
    std::size_t size_ = 50;
    std::vector<nlohmann::json> rewards_;
    std::map<std::string, std::string> codeAnswers_;
    std::string unknownCode_;
    std::map<std::string, nlohmann::json> responses_;
    std::mutex mutex_;
    std::map<std::string, Player> players_;
};

}  // namespace tavrin::cli
