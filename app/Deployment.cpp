#include "app/Deployment.h"

#include <cstdlib>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/storage/storage.h"

namespace {

Deployment& state() {
    static Deployment d;
    return d;
}

void trimSlash(std::string& url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
}

void overrideFromEnv(std::string& field, const char* name) {
    if (const char* v = std::getenv(name); v && *v) field = v;
}

}  // namespace

const Deployment& Deployment::current() {
    return state();
}

void Deployment::set(Deployment settings) {
    trimSlash(settings.contentServer);
    trimSlash(settings.gameServer);
    trimSlash(settings.timeServer);
    state() = std::move(settings);
}

void Deployment::load(const std::string& path) {
    Deployment d;
    std::string file = path;
    if (file.empty())
        if (const char* env = std::getenv("TAVRIN_DEPLOYMENT")) file = env;
    if (!file.empty()) {
        nlohmann::json j;
        try {
            j = nlohmann::json::parse(tavrin::storage::readAll(file));
        } catch (const std::exception& e) {
            throw std::runtime_error("deployment settings " + file + ": " + e.what());
        }
        if (!j.is_object())
            throw std::runtime_error("deployment settings " + file + ": not an object");
        auto read = [&](const char* key, std::string& field) {
            if (auto it = j.find(key); it != j.end()) {
                if (!it->is_string())
                    throw std::runtime_error(std::string("deployment setting ") + key +
                                             " must be a string");
                field = it->get<std::string>();
            }
        };
        read("content_server", d.contentServer);
        read("game_server", d.gameServer);
        read("time_server", d.timeServer);
        read("time_sign", d.timeSign);
        read("time_app_id", d.timeAppId);
        read("analytics_key", d.analyticsKey);
        read("app_name", d.appName);
    }
    overrideFromEnv(d.contentServer, "TAVRIN_CONTENT_SERVER");
    overrideFromEnv(d.gameServer, "TAVRIN_GAME_SERVER");
    overrideFromEnv(d.timeServer, "TAVRIN_TIME_SERVER");
    overrideFromEnv(d.timeSign, "TAVRIN_TIME_SIGN");
    overrideFromEnv(d.timeAppId, "TAVRIN_TIME_APP_ID");
    overrideFromEnv(d.analyticsKey, "TAVRIN_ANALYTICS_KEY");
    overrideFromEnv(d.appName, "TAVRIN_APP_NAME");
    set(std::move(d));
}
