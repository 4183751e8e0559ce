#pragma once
// The subcommands of the tavrin CLI; main.cpp parses the arguments into these options.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::cli {

struct RunOptions {
    std::string content;  // published folder or URL; empty publishes the bundled example
    std::string data;     // persistent data folder; empty uses a fresh one
    // The game server and server-time endpoint; empty: the run's loopback game server.
    std::string gameServer;
    int fps = 60;
    // Game time to run after the main scene is up: the example's first customer visit and the
    // round its house then plays by itself.
    double seconds = 30;
    bool realtime = false;
    std::string channel, catalog;
    bool hostRefuses = false;
    bool quiet = false;
    bool skipPrelude = false;  // skip the prelude story when it shows
    bool debug = false;        // a debug build: GameConst.Debug set (the stats overlay shows)
    std::string taps;          // scripted touches at game times, "t:x,y ..." (engine/input's form)
    bool watch = false;        // reload changed Lua modules while the game runs (development)
    std::string lua;           // a chunk run in the game's VM once the game has begun
    // A PNG of what the screen shows once the game time reaches `at` seconds (at the end of
    // the run without it).
    std::string screenshot;
    std::optional<double> at;
    std::string screen;  // the screen's size "WxH" in pixels; 1080x2340 unless given
    // In a desktop window at half the screen's size, in real time, the mouse as a finger;
    // without --seconds it runs until the window is closed.
    bool window = false;
    bool untilClosed = false;
};
int runPlayer(const RunOptions& options);

// Script packs.
struct PackOptions {
    std::string root;
    std::vector<std::string> folders;   // relative to root, packed in this order
    std::vector<std::string> exclude;   // file-name suffixes to leave out
    std::optional<int> key;             // header key; the publishing default when unset
    std::optional<std::uint64_t> seed;  // entry-key seed; a fresh random one when unset
    std::string output;
    std::string meta;  // receives the pack's MD5 text when set
};
int packScripts(const PackOptions& options);
int unpackScripts(const std::string& pack, const std::string& outDir);
int listPack(const std::string& pack);
int printMd5(const std::string& file);

// Publishes a game project's remote layout (scripts, version file, content) under `output`;
// with `signingKey` (an Ed25519 private key file) the pack is signed beside it.
int publish(const std::string& project, const std::string& output,
            std::optional<std::uint64_t> seed, const std::string& signingKey = {});

// The route and layout data of an authoring scene, written under `root`.
struct LayoutOptions {
    std::string scene;
    std::string root = ".";
    bool lines = false;  // print the route previews
    bool reset = false;  // reset the room tools and node markers, and save the scene
};
int layoutScene(const LayoutOptions& options);

// Writes the Lua annotations of the script API to `output` (standard output when empty).
int writeLuaApi(const std::string& output);

// Serves a published content folder on 127.0.0.1 until interrupted, and the game server
// offline from `gameAnswers` (a GameServer JSON file; the example's when empty).
int serveContent(const std::string& folder, int port, const std::string& gameAnswers);

// Checks a skeleton file against its atlas (from `atlasFolder`, or found in the assets
// folder around the file) and prints its bones, slots, skins and animations.
int inspectSkeleton(const std::string& file, const std::string& atlasFolder);

}  // namespace tavrin::cli
