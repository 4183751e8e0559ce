-- The main scene: the front desk and two guests from templates, the shop screen (after a few
-- seconds), a clock and the music. The guests come in at the door and walk round the sofa to
-- the front desk's queue; a tap on the stage makes the first guest hop.
local ResourceManager = require("ResourceManager")
local Events = require("events")
local ShopScreen = require("ui.ShopScreen")
local CustomerLook = require("house.CustomerLook")
local GameEvent = tavrin.GameEvent
local Timer = tavrin.Timer
local Extension = tavrin.Extension
local LogManager = tavrin.LogManager

local Door = { x = -5.2, y = -4.2 }
local Queue = { { x = -0.6, y = -2.7 }, { x = 0.6, y = -2.7 } }
local WalkSpeed = 2.5 -- world units per second

local Main = { guests = {}, walks = {}, minutes = 0, shopDelay = 10 }

-- Plans a guest's way from the door to its queue spot: the corners of the planned path.
local function planWalk(guest, spot)
    local agent = guest.gameObject:GetComponent("NavMeshAgent2D")
    agent:LuaWarp(Door.x, Door.y)
    if not agent:canReach(spot.x, spot.y, 0.01) then
        LogManager.LuaWarn(guest.gameObject.name .. " cannot reach the front desk")
        return nil
    end
    local route = {}
    for i, corner in ipairs(agent.cachePath.corners) do
        route[i] = { x = corner.x, y = corner.z }
    end
    return { agent = agent, route = route, at = { x = Door.x, y = Door.y }, next = 2 }
end

-- Moves a walk on by the frame's share of its speed, corner after corner.
local function walkOn(walk, dt)
    local left = WalkSpeed * dt
    while left > 0 and walk.next <= #walk.route do
        local goal = walk.route[walk.next]
        local dx, dy = goal.x - walk.at.x, goal.y - walk.at.y
        local distance = math.sqrt(dx * dx + dy * dy)
        if distance <= left then
            walk.at = { x = goal.x, y = goal.y }
            walk.next = walk.next + 1
            left = left - distance
        else
            walk.at = { x = walk.at.x + dx / distance * left, y = walk.at.y + dy / distance * left }
            left = 0
        end
    end
    walk.agent:LuaWarp(walk.at.x, walk.at.y)
    return walk.next <= #walk.route
end

function Main.start()
    ResourceManager:LoadGameObject("Templates/FrontDesk", function(desk)
        Main.desk = desk
    end)
    for i = 1, 2 do
        ResourceManager:LoadGameObject("Templates/Guest", function(guest)
            guest.gameObject.name = "Guest" .. i
            CustomerLook.dress(guest, function(n) return i % n + 1 end)
            Main.guests[#Main.guests + 1] = guest
            Main.walks[#Main.walks + 1] = planWalk(guest, Queue[i])
            if #Main.guests == 2 and Main.desk then
                LogManager.LuaLog("guesthouse open with " .. #Main.guests .. " guests")
                tavrin.EventManager.luaEvent(GameEvent.ActiveScene)
            end
        end)
    end
    ResourceManager:LoadGameObject("Templates/ShopScreen", function(screen)
        ShopScreen.open(screen)
        -- The shop comes up once the guests have reached the front desk.
        screen.gameObject:SetActive(false)
        -- A reloaded scene drops the previous load's pending opening: its screen is gone.
        if Main.shopTimer then Timer.ClearTimer(Main.shopTimer) end
        Main.shopTimer = Timer.SetTimeout(Main.shopDelay, function()
            Main.shopTimer = nil
            screen.gameObject:SetActive(true)
        end)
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

function Main.tick(dt)
    for i = #Main.walks, 1, -1 do
        if not walkOn(Main.walks[i], dt) then
            LogManager.LuaLog(Main.walks[i].agent.gameObject.name .. " is at the front desk")
            table.remove(Main.walks, i)
        end
    end
end

return Main
