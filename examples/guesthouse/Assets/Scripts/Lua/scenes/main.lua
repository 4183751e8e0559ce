-- The main scene: the front desk, the heads-up display and customers who keep coming (at most
-- a few at once) for a visit of the house (house/Visit.lua); each pays in the restaurant. A tap
-- on a customer opens their popup, the display's buttons open a mini-game round, the
-- leaderboard or the shop. Reminders are scheduled while the app is in the background.
-- What happens is logged as "account: ..." lines.
local ResourceManager = require("ResourceManager")
local Events = require("events")
local Visit = require("house.Visit")
local Hud = require("ui.Hud")
local GuestPopup = require("ui.GuestPopup")
local Leaderboard = require("ui.Leaderboard")
local ShopScreen = require("ui.ShopScreen")
local CustomerLook = require("house.CustomerLook")
local StickRound = require("minigames.StickRound")
local ShootRound = require("minigames.ShootRound")
local GameEvent = tavrin.GameEvent
local LogManager = tavrin.LogManager
local Extension = tavrin.Extension
local Notification = tavrin.MyLocalNotification
local PlayerPrefs = tavrin.PlayerPrefs
local EventSystem = tavrin.EventSystem

local Main = {
    Cap = 3,           -- customers in the house at once
    SpawnEvery = 6,    -- seconds between arrivals
    Price = 30,        -- coins a visit pays
    FigureHeight = 1.4, -- world units from a customer's feet to the top of their head
    Names = { "小林", "阿梅", "老王", "小雨", "大壮", "晓晓" },
    Wishes = { "海景房", "早餐", "热水澡", "安静的房间", "一杯茶", "晚安故事", "鲜花", "明早叫醒" },
}

-- The listeners this load added, removed again when the scene starts anew.
local listening = {}
local function listen(evt, fn)
    Events:on(evt, fn)
    listening[#listening + 1] = { evt, fn }
end
local function release()
    for _, entry in ipairs(listening) do Events:off(entry[1], entry[2]) end
    listening = {}
end

local function uid()
    local id = PlayerPrefs.GetString("uid", "")
    if id == "" then
        id = string.format("g%08d", math.random(0, 99999999))
        PlayerPrefs.SetString("uid", id)
    end
    return id
end

function Main.start()
    release()
    -- A round of the previous load would otherwise keep its timers and stay the open one.
    StickRound.close()
    ShootRound.close()
    Main.visits, Main.coins, Main.served, Main.arrived = {}, 0, 0, 0
    Main.sinceSpawn, Main.touched, Main.demoPlayed, Main.round = Main.SpawnEvery, false, false, nil
    ResourceManager:LoadGameObject("Templates/FrontDesk", function(desk) Main.desk = desk end)
    ResourceManager:LoadGameObject("Templates/Hud", function(hud)
        Hud.bind(hud, {
            StickButton = function() Main.openRound(StickRound, "过桥") end,
            ShootButton = function() Main.openRound(ShootRound, "射击") end,
            RankButton = function() Leaderboard.open(uid()) end,
            ShopButton = function()
                Main.shop.gameObject:SetActive(true)
                LogManager.LuaLog("account: screen Shop")
            end,
        })
        Hud.setCoins(Main.coins)
        LogManager.LuaLog("account: screen Hud")
    end)
    ResourceManager:LoadGameObject("Templates/GuestPopup", GuestPopup.bind)
    ResourceManager:LoadGameObject("Templates/Leaderboard", Leaderboard.bind)
    ResourceManager:LoadGameObject("Templates/ShopScreen", function(screen)
        Main.shop = screen
        ShopScreen.open(screen)
        screen.gameObject:SetActive(false)
        -- Templates load in the order asked for: this is the last.
        tavrin.EventManager.luaEvent(GameEvent.ActiveScene)
    end)
    tavrin.AudioManager.Instance:playMusic("Audio/Theme", 0.6)
    listen(GameEvent.ClickStage, Main.onStageClick)
    listen(GameEvent.OnHide, Main.onHide)
    listen(GameEvent.OnShow, Notification.CleanNotifications)
    local id = uid()
    LogManager.LuaLog("account: request checkuser")
    tavrin.GameManager.Instance:SendCheckUserRequest(id, function(known)
        if known then return end
        LogManager.LuaLog("account: request inituser")
        -- A short name that fits a leaderboard row; the avatar is the first look, 17 parts.
        tavrin.GameManager.Instance:SendInituserRequest(id, "客人" .. id:sub(-4), 1, 0, 0, 0, 0, 0,
            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
    end)
end

-- A new customer at the door, dressed from random parts.
function Main.spawn()
    Main.arrived = Main.arrived + 1
    local name = Main.Names[(Main.arrived - 1) % #Main.Names + 1]
    local wishes = {}
    for i = 1, 3 + Main.arrived % 4 do
        wishes[i] = Main.Wishes[(Main.arrived + i * 3) % #Main.Wishes + 1]
    end
    local visits = Main.visits
    ResourceManager:LoadGameObject("Templates/Guest", function(guest)
        if visits ~= Main.visits then return end -- the scene started anew meanwhile
        guest.gameObject.name = name
        CustomerLook.dress(guest, math.random)
        local visit = Visit.new(guest, name, Main.visitEvents)
        visit.wishes = wishes
        visits[#visits + 1] = visit
    end)
end

Main.visitEvents = {
    onWalk = function(visit, walking, dx)
        CustomerLook.walking(visit.guest, walking)
        CustomerLook.face(visit.guest, dx)
    end,
    onArrive = function(visit, stop)
        if stop.name == "desk" then tavrin.AudioManager.Instance:playSound("Audio/Bell", 0.8) end
    end,
    onPay = function(visit)
        Main.coins = Main.coins + Main.Price
        if Hud.root then Hud.setCoins(Main.coins) end
        tavrin.AudioManager.Instance:playSound("Audio/Coin", 1)
        Extension.SpringbackEffect(visit.guest)
    end,
    onLeave = function(visit)
        Main.served = Main.served + 1
        LogManager.LuaLog(string.format("account: %s served (%s), paid %d coins; %d coins in all",
            visit.name, table.concat(visit.seen, ", "), Main.Price, Main.coins))
        ResourceManager:DestroyGameObject("Templates/Guest", visit.guest)
        LogManager.LuaLog("account: request report (" .. Main.coins .. " coins)")
        tavrin.GameManager.Instance:SendReportRequest(uid(), Main.coins)
        -- Nobody has touched the house since the game began: it shows a round by itself.
        if Guesthouse.begun and not Main.touched and not Main.demoPlayed then
            Main.demoPlayed = true
            Main.openRound(StickRound, "过桥", true)
        end
    end,
}

-- Opens one round of a mini-game (its `open`, or `autoplay` for a round that plays itself).
-- The display makes way for the round and comes back with its score once it is closed.
function Main.openRound(round, label, autoplay)
    if Main.round then return end
    Main.round = label
    LogManager.LuaLog("account: round " .. label .. (autoplay and " (autoplay)" or ""))
    if Hud.root then Hud.root.gameObject:SetActive(false) end
    local start = autoplay and round.autoplay or round.open
    start(function(result)
        Main.round = nil
        local text = string.format("%s：%d 分", label, result.score)
        if Hud.root and not tavrin.isNull(Hud.root) then
            Hud.root.gameObject:SetActive(true)
            Hud.setResult(text)
        end
        LogManager.LuaLog("account: result " .. text)
    end)
end

-- The customer drawn under a screen position. The template draws a customer's figure (its
-- first child) from their feet up, FigureHeight tall, and may set it off from their place.
function Main.customerAt(pos)
    local world = tavrin.Utils.ViewportToWorld(pos.x / tavrin.Screen.width,
        pos.y / tavrin.Screen.height)
    for _, visit in ipairs(Main.visits) do
        if not visit.done then
            local feet = visit.at.y + visit.guest:GetChild(0).localPosition.y
            local dx, dy = world.x - visit.at.x, world.y - feet
            if math.abs(dx) < 0.45 and dy > -0.1 and dy < Main.FigureHeight then return visit end
        end
    end
    return nil
end

-- `pos` is the tap's screen position in pixels. A tap that lands on a screen or a button (the
-- display's, or one that has just closed a popup) is theirs, not the stage's; the house's own
-- paging surface behind everything (its PageView) is the stage. The stage's finger is the
-- first one down, finger 0.
function Main.onStageClick(pos)
    if not Guesthouse.begun then return end
    Main.touched = true
    local events = EventSystem.current
    local under = events and events:ObjectUnderPointer(0)
    if (under and not under:GetComponent("PageView")) or Main.round then return end
    local visit = Main.customerAt(pos)
    LogManager.LuaLog(string.format("stage click at %g,%g: %s", pos.x, pos.y,
        visit and visit.name .. "'s popup" or "nobody is there"))
    if visit then GuestPopup.open(visit.name, visit.wishes) end
end

-- In the background: a reminder that a customer is waiting, and the daily ones.
function Main.onHide()
    local waiting = Main.Names[Main.arrived % #Main.Names + 1]
    Notification.SetCustomerMessage(Main.SpawnEvery * 10, waiting .. "已经到店啦，快去招待一下吧~")
    Notification.SetNewDayMessage(1, "新的一天开始了！该开门营业了！")
    Notification.SetMiniGameMessage(1, "游乐园奖励记得领取哟~")
    Notification.RunAndroidNotificationMessage()
    LogManager.LuaLog("account: reminders scheduled")
end

function Main.tick(dt)
    if not Main.visits then return end
    Main.sinceSpawn = Main.sinceSpawn + dt
    local present = 0
    for i = #Main.visits, 1, -1 do
        local visit = Main.visits[i]
        Visit.tick(visit, dt)
        if visit.done then table.remove(Main.visits, i) else present = present + 1 end
    end
    if present < Main.Cap and Main.sinceSpawn >= Main.SpawnEvery then
        Main.sinceSpawn = 0
        Main.spawn()
    end
end

return Main
