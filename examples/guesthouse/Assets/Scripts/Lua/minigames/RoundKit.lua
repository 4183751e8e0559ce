-- What the mini-game rounds share: their template loaded through the resource manager, a
-- per-frame step on the game clock, the result panel (Templates "Minigames/RoundResult") and
-- the clean-up when the round is closed: its timers cleared, the listeners it added removed,
-- its objects destroyed and the result handed on once.
local ResourceManager = require("ResourceManager")
local ButtonEffect = tavrin.ButtonEffect
local LogManager = tavrin.LogManager
local Timer = tavrin.Timer

local RESULT = "Minigames/RoundResult"

local RoundKit = {}
RoundKit.__index = RoundKit

-- The game clock: the seconds the scripts' tick has counted.
function RoundKit.now()
    return Guesthouse.seconds
end

-- A round of `game` ("stick" or "shoot") played on the template at `address`; `onResult`
-- (may be nil) receives {game = game, score = N} once, when the round is closed.
function RoundKit.new(game, address, onResult)
    return setmetatable({
        game = game, address = address, onResult = onResult, score = 0,
        timers = {}, lists = {}, objects = {}, closed = false, over = false,
    }, RoundKit)
end

-- Loads the round's template and the result panel; `onReady(root)` once both are there.
function RoundKit:load(onReady)
    local function take(address, root)
        if self.closed then
            ResourceManager:DestroyGameObject(address, root)
            return false
        end
        self.objects[#self.objects + 1] = { address = address, root = root }
        return true
    end
    ResourceManager:LoadGameObject(RESULT, function(panel)
        if not take(RESULT, panel) then return end
        self.panel = panel
        panel:Find("Dim").gameObject:SetActive(false)
    end)
    ResourceManager:LoadGameObject(self.address, function(root)
        if not take(self.address, root) then return end
        self.root = root
        onReady(root)
    end)
end

-- Calls `fn(dt)` every frame until the round is closed.
function RoundKit:everyFrame(fn)
    local last = RoundKit.now()
    self:keep(Timer.SetInterval(0, function()
        local now = RoundKit.now()
        local dt = now - last
        last = now
        fn(dt)
    end, -1))
end

-- Calls `fn` after `seconds` unless the round is closed first.
function RoundKit:after(seconds, fn)
    local tag
    tag = Timer.SetTimeout(seconds, function()
        self.timers[tag] = nil
        fn()
    end)
    self:keep(tag)
end

function RoundKit:keep(tag)
    self.timers[tag] = true
end

-- Adds `fn` to a native callback list of the round's objects, removed again on close.
function RoundKit:listen(list, fn)
    list:AddListener(fn)
    self.lists[#self.lists + 1] = list
end

-- The result: logged, shown on the panel, whose close button closes the round (as does
-- the time `closeAfterResult`, when set).
function RoundKit:finish(line, shown)
    if self.over or self.closed then return end
    self.over = true
    LogManager.LuaLog(line)
    local panel = self.panel
    panel:Find("Dim/Dialog/Score").gameObject:GetComponent("Text").text = shown
    panel:Find("Dim").gameObject:SetActive(true)
    panel:Find("Dim/Dialog").gameObject:GetComponent("AutoPopup"):popup()
    self:listen(ButtonEffect.get(panel:Find("Dim/Dialog/CloseButton").gameObject).onClick,
        function() self:close() end)
    if self.closeAfterResult then self:after(self.closeAfterResult, function() self:close() end) end
end

function RoundKit:resultShown()
    return self.panel ~= nil and not self.closed and self.panel:Find("Dim").gameObject.activeSelf
end

-- Ends the round at once: nothing of it runs or stays after this; the result goes out once.
function RoundKit:close()
    if self.closed then return end
    self.closed = true
    for tag in pairs(self.timers) do Timer.ClearTimer(tag) end
    self.timers = {}
    for _, list in ipairs(self.lists) do list:RemoveAllListeners() end
    self.lists = {}
    for _, object in ipairs(self.objects) do
        ResourceManager:DestroyGameObject(object.address, object.root)
    end
    self.objects = {}
    if self.onResult then self.onResult({ game = self.game, score = self.score }) end
end

-- Gives a round's module its entry points: `open(onResult, onReady)` opens a round (`onResult`
-- gets {game = game, score = N} once it is closed; the round open already is given back
-- instead while there is one), `autoplay(onResult)` opens one that plays itself and closes
-- itself a moment after its result shows, and `close()`. `Round` is the rounds' class, with
-- `setUp(root)` and `autoplay()`.
function RoundKit.entryPoints(module, Round, game, address)
    function module.open(onResult, onReady)
        if module.current and not module.current.kit.closed then return module.current end
        local round = setmetatable({ kit = RoundKit.new(game, address, onResult) }, Round)
        round.state = "loading"
        module.current = round
        round.kit:load(function(root)
            round:setUp(root)
            if onReady then onReady(round) end
        end)
        return round
    end

    function module.autoplay(onResult)
        return module.open(onResult, function(round)
            round.kit.closeAfterResult = 1.5
            round:autoplay()
        end)
    end

    function module.close()
        if module.current then module.current.kit:close() end
    end
end

return RoundKit
