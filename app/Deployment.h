#pragma once
// Deployment settings: server addresses, service credentials and transfer limits. They are
// read at start from a settings file and the environment, never compiled in and never logged.
//
// File (JSON object, path from TAVRIN_DEPLOYMENT or given to load()):
//   {"content_server": "https://cdn.example", "game_server": "https://game.example",
//    "time_server": "https://time.example", "time_sign": "...", "time_app_id": "...",
//    "analytics_key": "...", "pack_public_key": "MCowBQYDK2VwAyEA...",
//    "min_download_rate": 1024, "min_download_rate_seconds": 15,
//    "max_download_bytes": 67108864, "app_name": "..."}
// Environment variables override the file: TAVRIN_CONTENT_SERVER, TAVRIN_GAME_SERVER,
// TAVRIN_TIME_SERVER, TAVRIN_TIME_SIGN, TAVRIN_TIME_APP_ID, TAVRIN_ANALYTICS_KEY,
// TAVRIN_PACK_PUBLIC_KEY, TAVRIN_MIN_DOWNLOAD_RATE, TAVRIN_MIN_DOWNLOAD_RATE_SECONDS,
// TAVRIN_MAX_DOWNLOAD_BYTES, TAVRIN_APP_NAME.
#include <cstdint>
#include <string>

#include "engine/net/net.h"

struct Deployment {
    std::string contentServer = "https://localhost";  // scheme and host, no trailing "/"
    std::string gameServer = "https://localhost";
    std::string timeServer = "https://localhost";
    std::string timeSign;
    std::string timeAppId;
    std::string analyticsKey;
    std::string appName = "Tavrin";  // the app's display name, the title of its notifications
    // The Ed25519 public key that every downloaded script pack must be signed with (as
    // `openssl pkey -pubout` prints it, whole or only its base64 line); empty accepts
    // unsigned packs.
    std::string packPublicKey;
    // A transfer slower than this many bytes per second over that many seconds is aborted.
    std::int64_t minDownloadRate = 1024;
    std::int64_t minDownloadRateSeconds = 15;
    // The largest script pack or content catalog accepted.
    std::uint64_t maxDownloadBytes = 64ull << 20;

    // The current settings; `load` replaces them (an empty path reads only the environment
    // and TAVRIN_DEPLOYMENT). Throws std::runtime_error for an unreadable or malformed file,
    // a limit that is not a positive whole number or a public key that is not Ed25519.
    static const Deployment& current();
    static void load(const std::string& path = {});
    static void set(Deployment settings);

    // HTTP client options for these limits.
    tavrin::net::ClientOptions httpOptions() const;
};
