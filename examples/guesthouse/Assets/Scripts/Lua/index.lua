-- The scripts' entry point: defines the four globals the host calls and raises GameInit.
local Events = require("events")
local GameEvent = tavrin.GameEvent
local scenes = { ["Main.lumo"] = require("scenes.main") }

EventManager = Events

-- The game begins once the start screens (the story, the start screen) are through: taps
-- before that are theirs, not the house's.
Events:on(GameEvent.GameBeginShow, function() Guesthouse.begun = true end)

function tick(dt)
    Guesthouse.frames = Guesthouse.frames + 1
    Guesthouse.seconds = Guesthouse.seconds + dt
    if Guesthouse.scene and Guesthouse.scene.tick then Guesthouse.scene.tick(dt) end
end

function fixed(dt) end

function loadScene(sceneName)
    local scene = scenes[sceneName]
    if not scene then
        tavrin.LogManager.LuaError("no script for scene " .. tostring(sceneName))
        return
    end
    Guesthouse.scene = scene
    scene.start()
end

tavrin.LogManager.LuaLog("guesthouse index ready")
-- The managers after the Lua host come up in the same bring-up: announce readiness on the
-- next frame, once they all are.
tavrin.Timer.SetTimeout(0, function()
    tavrin.EventManager.luaEvent(GameEvent.GameInit)
end)
