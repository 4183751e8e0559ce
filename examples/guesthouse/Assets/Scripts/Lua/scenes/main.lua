-- The main scene: the front desk and two guests from templates, the shop screen, a clock and
-- the music; a tap on the stage makes the first guest hop.
local ResourceManager = require("ResourceManager")
local Events = require("events")
local ShopScreen = require("ui.ShopScreen")
local GameEvent = tavrin.GameEvent
local Timer = tavrin.Timer
local Extension = tavrin.Extension
local LogManager = tavrin.LogManager

local Main = { guests = {}, minutes = 0 }

function Main.start()
    ResourceManager:LoadGameObject("Templates/FrontDesk", function(desk)
        Main.desk = desk
    end)
    for i = 1, 2 do
        ResourceManager:LoadGameObject("Templates/Guest", function(guest)
            -- Guests queue in front of the desk, one unit apart.
            guest.position = { x = -2 + i, y = -1.5, z = 0 }
            Main.guests[#Main.guests + 1] = guest
            if #Main.guests == 2 and Main.desk then
                LogManager.LuaLog("guesthouse open with " .. #Main.guests .. " guests")
                tavrin.EventManager.luaEvent(GameEvent.ActiveScene)
            end
        end)
    end
    ResourceManager:LoadGameObject("Templates/ShopScreen", function(screen)
        ShopScreen.open(screen)
    end)
    Main.clock = Timer.SetInterval(1, function()
        Main.minutes = Main.minutes + 1
        tavrin.EventManager.luaEvent(GameEvent.MinuteChange, Main.minutes)
    end, -1)
    tavrin.AudioManager.Instance:playMusic("Audio/Theme", 0.6)
    Events:on(GameEvent.ClickStage, Main.onStageClick)
end

-- `pos` is the tap's screen position in pixels.
function Main.onStageClick(pos)
    local guest = Main.guests[1]
    LogManager.LuaLog(string.format("stage click at %g,%g: %s", pos.x, pos.y,
        guest and "the first guest hops" or "nobody is there yet"))
    if guest then Extension.SpringbackEffect(guest) end
end

return Main
