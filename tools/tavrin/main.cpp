// The tavrin command line: the player and the content tools.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "tools/tavrin/commands.h"

// Every subcommand is registered first, the command line is parsed once, and the one that was
// named is then dispatched to its function, whose return value becomes the exit code.
int main(int argc, char** argv) {
    CLI::App app{"tavrin — the Tavrin core: player and content tools"};
    app.set_version_flag("--version", std::string("tavrin ") + TAVRIN_VERSION);
    // Zero subcommands is allowed because a bare `tavrin` counts as `run`; naming two is a parse
    // error.
    app.require_subcommand(0, 1);

    // CLI11 keeps references to the bound variables and fills them while parsing, so they all have
    // to live in main until then. An option that is not given leaves its variable at the default.
    tavrin::cli::RunOptions runOptions;
    auto* run = app.add_subcommand("run", "Run the app from its first scene");
    run->add_option("--content", runOptions.content, "Published content folder or URL");
    run->add_option("--data", runOptions.data, "Persistent data folder (default: a fresh one)");
    run->add_option("--game-server", runOptions.gameServer,
                    "Game server and server-time base URL (default: this run's loopback one, "
                    "answering from the example's GameServer.json)");
    // The lower bound matters: a stepped run in a window divides by this value without clamping
    // it.
    run->add_option("--fps", runOptions.fps, "Frames per second")->check(CLI::Range(1, 1000));
    run->add_option("--seconds", runOptions.seconds, "Game time to run once the main scene is up");
    run->add_flag("--realtime", runOptions.realtime,
                  "Step at real time instead of as fast as possible");
    run->add_option("--channel", runOptions.channel, "Distribution channel");
    run->add_option("--catalog", runOptions.catalog, "Catalog folder (Release or Debug)");
    run->add_flag("--host-refuses", runOptions.hostRefuses, "The host refuses entry");
    run->add_flag("--quiet", runOptions.quiet, "Print only the summary");
    run->add_flag("--skip-prelude", runOptions.skipPrelude,
                  "Skip the prelude story of a first start as its skip button does");
    run->add_flag("--debug", runOptions.debug, "Run as a debug build (GameConst.Debug)");
    // Kept as text here; runPlayer parses it before it sets anything up. Giving any touches also
    // turns off the run's own taps through the prelude story, so they must cover it unless
    // --skip-prelude is given.
    run->add_option("--taps", runOptions.taps,
                    "Scripted touches at game times: \"t:x,y\" taps, \"t:x,y>x2,y2[@s]\" drags, "
                    "\"t:x,y+x,y>x2,y2+x2,y2[@s]\" pinches, separated by spaces");
    // Cannot be combined with --content: runPlayer checks that itself and returns 2.
    run->add_flag("--watch", runOptions.watch,
                  "Republish and reload changed Lua modules while the game runs (development)");
    run->add_option("--lua", runOptions.lua,
                    "Lua run in the game's VM once the game has begun, as "
                    "\"require('minigames.StickRound').autoplay()\"");
    run->add_option("--screenshot", runOptions.screenshot,
                    "PNG file of what the screen shows at --at (default: the end of the run)");
    // Has an effect only together with --screenshot. A run that ends before this time still gets
    // its picture, taken at the end.
    run->add_option("--at", runOptions.at, "Game time of the screenshot, in seconds")
        ->check(CLI::NonNegativeNumber);
    run->add_option("--screen", runOptions.screen, "Screen size in pixels, WxH (1080x2340)");
    // Kept so that the code after parsing can ask whether --seconds was given, which the value
    // alone cannot tell from its default.
    auto* seconds = run->get_option("--seconds");
    run->add_flag("--window", runOptions.window,
                  "Show the game in a window, in real time, the mouse as a finger");
    run->add_flag("--stepped", runOptions.stepped,
                  "In the window too, step the game clock by whole frames (1/fps), as headless "
                  "runs do, so scripted taps and screenshots play the same on any machine");

    std::string publishProject, publishOutput, publishKey;
    // Optional, so that leaving the seed out stays distinct from `--seed 0`.
    std::optional<std::uint64_t> publishSeed;
    auto* publish = app.add_subcommand("publish", "Publish a game project's remote layout");
    publish->add_option("project", publishProject, "Project folder (with project.json)")
        ->required()
        ->check(CLI::ExistingDirectory);
    publish->add_option("-o,--output", publishOutput, "Output folder")->required();
    publish->add_option("--seed", publishSeed, "Seed of the pack's entry keys (reproducible)");
    publish->add_option("--sign", publishKey, "Ed25519 private key (PEM) that signs the pack");

    tavrin::cli::PackOptions packOptions;
    auto* pack = app.add_subcommand("pack", "Build a script pack from script folders");
    pack->add_option("--root", packOptions.root, "Project root")->required();
    pack->add_option("--folder", packOptions.folders, "Script folder relative to the root")
        ->required();
    pack->add_option("--exclude", packOptions.exclude, "File-name suffix to leave out");
    // packScripts narrows the key to one byte, so the range is enforced here; 256 would otherwise
    // wrap to 0.
    pack->add_option("--key", packOptions.key, "Header key byte")->check(CLI::Range(0, 255));
    pack->add_option("--seed", packOptions.seed, "Seed of the entry keys (reproducible pack)")
        ->check(CLI::NonNegativeNumber);
    pack->add_option("-o,--output", packOptions.output, "Pack file to write")->required();
    pack->add_option("--meta", packOptions.meta, "File that receives the pack's MD5");

    // `unpack` and `ls` both fill packFile, which cannot clash because at most one subcommand is
    // accepted.
    std::string packFile, outDir;
    auto* unpack = app.add_subcommand("unpack", "Write every script of a pack under a folder");
    unpack->add_option("pack", packFile, "Pack file")->required();
    unpack->add_option("-o,--output", outDir, "Output folder")->required();
    auto* ls = app.add_subcommand("ls", "List a pack's entries: name, start, length");
    ls->add_option("pack", packFile, "Pack file")->required();
    std::string md5File;
    auto* md5 = app.add_subcommand("md5", "Print a file's MD5 digest");
    md5->add_option("file", md5File, "File")->required();

    std::string serveFolder, serveGame;
    int servePort = 8080;
    auto* serve = app.add_subcommand(
        "serve", "Serve a published content folder and the game server on 127.0.0.1");
    serve->add_option("folder", serveFolder, "Published folder")
        ->required()
        ->check(CLI::ExistingDirectory);
    serve->add_option("--port", servePort, "Port (0 picks a free one)")
        ->check(CLI::Range(0, 65535));
    // The existence check applies only to a path that was given; otherwise serveGame stays empty
    // and goes to serveContent that way.
    serve
        ->add_option("--game", serveGame,
                     "Game server answers, JSON (default: the example's GameServer.json)")
        ->check(CLI::ExistingFile);

    tavrin::cli::LayoutOptions layoutOptions;
    auto* layout = app.add_subcommand("layout", "Write the route and layout data of a scene");
    layout->add_option("scene", layoutOptions.scene, "Authoring scene (JSON)")
        ->required()
        ->check(CLI::ExistingFile);
    layout->add_option("--root", layoutOptions.root, "Project root the layout folders are under")
        ->check(CLI::ExistingDirectory);
    // Printing is an addition: the layout files are still written.
    layout->add_flag("--lines", layoutOptions.lines, "Print the route previews");
    // The scene file is overwritten before the layout texts are checked, so a run that then
    // reports errors has still saved the reset.
    layout->add_flag("--reset", layoutOptions.reset,
                     "Reset the room draw order and node markers, and save the scene");

    std::string apiOutput;
    bool apiLua = false;
    auto* api = app.add_subcommand("api", "Describe the script API for editors");
    // Required, so the parser refuses `api` without it and the dispatch below needs no check.
    api->add_flag("--lua", apiLua, "Lua annotations (---@class, ---@field, ...)")->required();
    api->add_option("-o,--output", apiOutput, "File to write (default: standard output)");

    std::string skeletonFile, skeletonAtlas;
    auto* skeleton = app.add_subcommand(
        "skeleton", "Check a skeleton file; list its bones, slots, skins and animations");
    skeleton->add_option("file", skeletonFile, "Skeleton file (JSON)")->required();
    skeleton->add_option("--atlas", skeletonAtlas,
                         "Folder of its atlas (default: found in the assets folder around it)");

    // Returns from main on a parse error, and also after --help or --version, so nothing below
    // runs in those cases.
    CLI11_PARSE(app, argc, argv);
    // Has to follow the parse, which fills both operands. `--window` alone plays until the window
    // is closed, `--window --seconds 30` stops after 30 seconds of play, and a headless run is
    // always bounded.
    runOptions.untilClosed = runOptions.window && seconds->count() == 0;

    // Commands report hard failures by throwing, which ends as one line on stderr and exit code 1;
    // codes they return themselves pass through unchanged.
    try {
        // The second test catches the bare `tavrin`, for which got_subcommand(run) is false.
        if (app.got_subcommand(run) || app.get_subcommands().empty())
            return tavrin::cli::runPlayer(runOptions);
        if (app.got_subcommand(pack)) return tavrin::cli::packScripts(packOptions);
        if (app.got_subcommand(unpack)) return tavrin::cli::unpackScripts(packFile, outDir);
        if (app.got_subcommand(ls)) return tavrin::cli::listPack(packFile);
        if (app.got_subcommand(md5)) return tavrin::cli::printMd5(md5File);
        if (app.got_subcommand(publish))
            return tavrin::cli::publish(publishProject, publishOutput, publishSeed, publishKey);
        if (app.got_subcommand(api)) return tavrin::cli::writeLuaApi(apiOutput);
        if (app.got_subcommand(layout)) return tavrin::cli::layoutScene(layoutOptions);
        if (app.got_subcommand(serve))
            return tavrin::cli::serveContent(serveFolder, servePort, serveGame);
        if (app.got_subcommand(skeleton))
            return tavrin::cli::inspectSkeleton(skeletonFile, skeletonAtlas);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tavrin: %s\n", e.what());
        return 1;
    }
    // Each subcommand registered above returns from its own branch. A new one without a branch
    // would parse, do nothing and exit here as a success.
    return 0;
}
