/*
 * Holds the default build settings twice: as initialisers that run at program load, and in Reset,
 * which assigns the same values again. Both build the content addresses through contentRoot from
 * the deployment settings of that moment. An address copied before other settings are loaded
 * therefore stays as it was until Reset runs, and a changed default has to be changed in both
 * lists.
 */
#include "app/GameConst.h"

#include "app/Deployment.h"

namespace {
// The server setting carries no trailing slash, so the one written here is the only separator.
std::string contentRoot() {
    return Deployment::current().contentServer + "/tavrin/";
}
}  // namespace

std::string GameConst::RemoteAddress = contentRoot();
bool GameConst::IsRemote = true;
std::string GameConst::ReleasePath = "Release";
std::string GameConst::CatalogPath = "Release";
std::string GameConst::DebugPath = "Debug";
bool GameConst::skipPrelude = false;
float GameConst::preludeSpeedRatio = 1;
bool GameConst::skipPreludeBtn = false;
LoadingBundleMethod GameConst::loadingMethod = LoadingBundleMethod::Fast;
std::string GameConst::Channel = ChannelName::HaoYou;
std::string GameConst::OpenUrl = contentRoot() + "HaoYou/game.apk";
bool GameConst::Debug = false;
bool GameConst::IsEditor = true;
float GameConst::UIHeight = 1334;
float GameConst::UIWidth = 750;
float GameConst::UIRatio = 1;
float GameConst::ViewWidth = 1600;
float GameConst::ViewHeight = 1334;
std::string GameConst::Version = "1.0.0";
float GameConst::ButtonDistance = 10;
int GameConst::SpineSlow = 2;

void GameConst::Reset() {
    RemoteAddress = contentRoot();
    IsRemote = true;
    ReleasePath = "Release";
    CatalogPath = "Release";
    DebugPath = "Debug";
    skipPrelude = false;
    preludeSpeedRatio = 1;
    skipPreludeBtn = false;
    loadingMethod = LoadingBundleMethod::Fast;
    Channel = ChannelName::HaoYou;
    // A literal of its own: changing the channel later does not move it.
    OpenUrl = contentRoot() + "HaoYou/game.apk";
    Debug = false;
    IsEditor = true;
    UIHeight = 1334;
    UIWidth = 750;
    UIRatio = 1;
    ViewWidth = 1600;
    ViewHeight = 1334;
    Version = "1.0.0";
    ButtonDistance = 10;
    SpineSlow = 2;
}
