/*
 * Builds the deployment settings in layers and keeps one process-wide copy. load starts from the
 * defaults, applies an optional JSON file, then the environment variables, so the environment
 * wins. It works on a local object and calls set only after every check has passed, so a failed
 * load leaves the current settings as they were. Readers use current(), and httpOptions turns the
 * download limits into client options.
 */
#include "app/Deployment.h"

#include <cstdlib>
#include <stdexcept>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "engine/storage/signature.h"
#include "engine/storage/storage.h"

namespace {

// Created on first use, so current() gives the defaults even before load has run.
Deployment& state() {
    static Deployment d;
    return d;
}

void trimSlash(std::string& url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
}

void overrideFromEnv(std::string& field, const char* name) {
    // An empty variable counts as unset, so the environment can replace a value but not blank it.
    if (const char* v = std::getenv(name); v && *v) field = v;
}

template <class Number>
Number positive(const std::string& text, const char* key) {
    std::size_t used = 0;
    long long value = 0;
    try {
        value = std::stoll(text, &used);
    } catch (const std::exception&) {
        // Text that is no number and a number too large for long long both end up here and fail
        // the test below.
        used = 0;
    }
    // used must cover the whole text: "12abc" stops at 2 of 5 characters and is rejected, as are
    // "0" and "-5".
    if (used == 0 || used != text.size() || value <= 0)
        throw std::runtime_error(std::string("deployment setting ") + key +
                                 " must be a positive whole number");
    return static_cast<Number>(value);
}

template <class Number>
void overrideFromEnv(Number& field, const char* name, const char* key) {
    if (const char* v = std::getenv(name); v && *v) field = positive<Number>(v, key);
}

}  // namespace

const Deployment& Deployment::current() {
    // The reference stays valid across set, which assigns into the same object; a held reference
    // then shows the new values.
    return state();
}

void Deployment::set(Deployment settings) {
    // Trailing slashes are removed, so "host//" is stored as "host" and paths can be appended with
    // their own slash.
    trimSlash(settings.contentServer);
    trimSlash(settings.gameServer);
    trimSlash(settings.timeServer);
    state() = std::move(settings);
}

void Deployment::load(const std::string& path) {
    Deployment d;
    std::string file = path;
    // An explicit path beats TAVRIN_DEPLOYMENT. With neither, no file is read.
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
            // An absent key keeps the default; a key of the wrong type stops the load.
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
        read("pack_public_key", d.packPublicKey);
        auto readNumber = [&](const char* key, auto& field) {
            if (auto it = j.find(key); it != j.end()) {
                // Both 5.0 and "5" are refused here. An accepted integer is turned back into text
                // so that positive applies the same rule as for the environment.
                if (!it->is_number_integer())
                    throw std::runtime_error(std::string("deployment setting ") + key +
                                             " must be a positive whole number");
                field = positive<std::remove_reference_t<decltype(field)>>(it->dump(), key);
            }
        };
        readNumber("min_download_rate", d.minDownloadRate);
        readNumber("min_download_rate_seconds", d.minDownloadRateSeconds);
        readNumber("max_download_bytes", d.maxDownloadBytes);
    }
    overrideFromEnv(d.contentServer, "TAVRIN_CONTENT_SERVER");
    overrideFromEnv(d.gameServer, "TAVRIN_GAME_SERVER");
    overrideFromEnv(d.timeServer, "TAVRIN_TIME_SERVER");
    overrideFromEnv(d.timeSign, "TAVRIN_TIME_SIGN");
    overrideFromEnv(d.timeAppId, "TAVRIN_TIME_APP_ID");
    overrideFromEnv(d.analyticsKey, "TAVRIN_ANALYTICS_KEY");
    overrideFromEnv(d.appName, "TAVRIN_APP_NAME");
    overrideFromEnv(d.packPublicKey, "TAVRIN_PACK_PUBLIC_KEY");
    overrideFromEnv(d.minDownloadRate, "TAVRIN_MIN_DOWNLOAD_RATE", "min_download_rate");
    overrideFromEnv(d.minDownloadRateSeconds, "TAVRIN_MIN_DOWNLOAD_RATE_SECONDS",
                    "min_download_rate_seconds");
    overrideFromEnv(d.maxDownloadBytes, "TAVRIN_MAX_DOWNLOAD_BYTES", "max_download_bytes");
    if (!d.packPublicKey.empty()) {
        try {
            // The parsed key is discarded; parsing it now makes a malformed key fail the load with
            // the setting's name in the message.
            tavrin::storage::PublicKey::parse(d.packPublicKey);
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string("deployment setting pack_public_key: ") +
                                     e.what());
        }
    }
    set(std::move(d));
}

tavrin::net::ClientOptions Deployment::httpOptions() const {
    tavrin::net::ClientOptions options;
    // A new options object is built on each call, so one obtained earlier does not follow a later
    // set.
    options.lowSpeedBytesPerSecond = static_cast<long>(minDownloadRate);
    options.lowSpeedWindow = std::chrono::seconds(minDownloadRateSeconds);
    options.maxBodyBytes = maxDownloadBytes;
    return options;
}
