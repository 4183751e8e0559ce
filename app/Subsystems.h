#pragma once
// The subsystems built on the start-up spine, as the root component and the Lua host reach
// them. They are built after the spine, so the spine names none of their classes: it calls
// these operations, which the app's assembly provides before the first scene loads.
#include <functional>
#include <memory>
#include <string>

#include "app/LogLevel.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

class Subsystems {
public:
    // The managers of the root component's bring-up after the log, by the class they name.
    enum class Manager {
        AudioManager,
        LuaManager,
        ResourceManager,
        GameManager,
        TransitionalManager
    };

    virtual ~Subsystems() = default;

    // The installed subsystems; throws std::logic_error when the app has not been assembled.
    static Subsystems& current();
    static void install(std::unique_ptr<Subsystems> subsystems);

    // EntryManager.Async: starts the update pipeline with its completion callback and the
    // update prompt.
    virtual void startUpdate(std::function<void()> onComplete,
                             tavrin::Handle<tavrin::Component> uiUpdateTips) = 0;
    // LogManager.Init(level), then each manager's Init (reached through SingleTon).
    virtual void initLog(LogLevel level) = 0;
    virtual void init(Manager manager) = 0;
    // LogManager.Log: one line in the app's log.
    virtual void log(const std::string& msg) = 0;
    // LogManager.onException: an uncaught error's report text on its way to ErrorReport.
    virtual void onException(const std::string& report) = 0;
    // The events the root component raises: PreludeComplete (no payload) and
    // rewardVideoReult (the host's result text).
    virtual void raisePreludeComplete() = 0;
    virtual void raiseRewardVideoResult(const std::string& resultStr) = 0;
};
