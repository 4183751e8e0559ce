#pragma once
// Deployment settings: server addresses and service credentials. They are read at start
// from a settings file and the environment, never compiled in and never logged.
//
// File (JSON object, path from TAVRIN_DEPLOYMENT or given to load()):
//   {"content_server": "https://cdn.example", "game_server": "https://game.example",
//    "time_server": "https://time.example", "time_sign": "...", "time_app_id": "...",
//    "analytics_key": "...", "app_name": "..."}
// Environment variables override the file: TAVRIN_CONTENT_SERVER, TAVRIN_GAME_SERVER,
// TAVRIN_TIME_SERVER, TAVRIN_TIME_SIGN, TAVRIN_TIME_APP_ID, TAVRIN_ANALYTICS_KEY,
// TAVRIN_APP_NAME.
#include <string>

struct Deployment {
    std::string contentServer = "https://localhost";  // scheme and host, no trailing "/"
    std::string gameServer = "https://localhost";
    std::string timeServer = "https://localhost";
    std::string timeSign;
    std::string timeAppId;
    std::string analyticsKey;
    std::string appName = "Tavrin";  // the app's display name, the title of its notifications

    // The current settings; `load` replaces them (an empty path reads only the environment
    // and TAVRIN_DEPLOYMENT). Throws std::runtime_error for an unreadable or malformed file.
    static const Deployment& current();
    static void load(const std::string& path = {});
    static void set(Deployment settings);
};
