-- The shooting round (Templates "Minigames/ShootRound"): targets cross the field, each in its
-- direction and turning back at the field's edges; a tap puts the crosshair there and shoots.
-- The hit test is the native ShootGame's, through the UI raycast, looking behind the touch
-- surface that takes the taps. A target hit is counted, hides a moment and comes back where
-- it started. The round lasts ROUND_SECONDS.
local RoundKit = require("minigames.RoundKit")
local Extension = tavrin.Extension
local Camera = tavrin.Camera
local Canvas = tavrin.Canvas
local Direction = tavrin.Direction
local EventManager = tavrin.EventManager
local GameEvent = tavrin.GameEvent

local ShootRound = {
    ROUND_SECONDS = 10,
    SPEED = 200,        -- design pixels per second
    HIDDEN = 0.8,       -- seconds a hit target stays away
    BEHIND_SURFACE = 1, -- the stack position under the touch surface
}

local TURN = {
    [Direction.Up] = Direction.Down, [Direction.Down] = Direction.Up,
    [Direction.Right] = Direction.Left, [Direction.Left] = Direction.Right,
}
local STEP = {
    [Direction.Up] = { 0, 1 }, [Direction.Down] = { 0, -1 },
    [Direction.Right] = { 1, 0 }, [Direction.Left] = { -1, 0 },
}

local Round = {}
Round.__index = Round

function Round:setUp(root)
    local canvas = root.gameObject:GetComponent("Canvas")
    canvas.worldCamera = Camera.main
    self.canvas = canvas
    self.game = root.gameObject:GetComponent("ShootGame")
    self.cross = root:Find("Cross")
    self.hitsText = root:Find("Hits").gameObject:GetComponent("Text")
    self.clockText = root:Find("Clock").gameObject:GetComponent("Text")
    local field = root:Find("Field")
    local size = field.rectSize
    self.half = { x = size.x / 2, y = size.y / 2 }
    self.targets = {}
    for i = 0, field.childCount - 1 do
        local rect = field:GetChild(i)
        local enemy = rect.gameObject:GetComponent("Enemy")
        if enemy then
            local start = rect.anchoredPosition
            self.targets[enemy.id] = {
                rect = rect, enemy = enemy, start = { x = start.x, y = start.y },
                half = rect.rectSize.x / 2, startDir = enemy.moveDir,
            }
        end
    end
    self.shots, self.left = 0, ShootRound.ROUND_SECONDS
    local aim = root:Find("Aim").gameObject:GetComponent("DownUpHandler")
    self.kit:listen(aim.onDown, function(pos) self:shootAt(pos.x, pos.y) end)
    self.kit:everyFrame(function(dt) self:step(dt) end)
    self.state = "playing"
end

-- Moves the targets on and turns them back at the field's edges; counts the round down.
function Round:step(dt)
    if self.state ~= "playing" then return end
    for _, target in pairs(self.targets) do
        if target.rect.gameObject.activeSelf then
            local dir = target.enemy.direction
            local p = target.rect.anchoredPosition
            local x = p.x + STEP[dir][1] * ShootRound.SPEED * dt
            local y = p.y + STEP[dir][2] * ShootRound.SPEED * dt
            local limitX, limitY = self.half.x - target.half, self.half.y - target.half
            if math.abs(x) > limitX or math.abs(y) > limitY then
                target.enemy.moveDir = TURN[dir]
                x = math.max(-limitX, math.min(limitX, x))
                y = math.max(-limitY, math.min(limitY, y))
            end
            target.rect.anchoredPosition = { x = x, y = y }
        end
    end
    self.left = math.max(0, self.left - dt)
    self.clockText.text = string.format("剩余 %d 秒", math.ceil(self.left))
    if self.left <= 0 then self:finish() end
end

-- The crosshair to the screen point, and a shot: the target's id, or -1.
function Round:shootAt(x, y)
    if self.state ~= "playing" then return -1 end
    local at = Extension.ScreenPointToCanvas(self.canvas, x, y)
    Extension.LuaPos(self.cross, at.x, at.y)
    -- The targets have moved this frame: the raycast reads where they are now.
    Canvas.ForceUpdateCanvases()
    self.shots = self.shots + 1
    local id = self.game:shoot(ShootRound.BEHIND_SURFACE)
    local target = self.targets[id]
    if target then
        self.kit.score = self.kit.score + 1
        self.hitsText.text = "击中 " .. self.kit.score
        EventManager.luaEvent(GameEvent.EnemyShoot, id)
        target.rect.gameObject:SetActive(false)
        self.kit:after(ShootRound.HIDDEN, function()
            target.rect.anchoredPosition = target.start
            target.enemy.moveDir = target.startDir
            target.rect.gameObject:SetActive(true)
        end)
    end
    return id
end

function Round:finish()
    if self.state == "over" then return end
    self.state = "over"
    self.kit:finish("minigame shoot hits " .. self.kit.score, "击中 " .. self.kit.score)
end

-- Where target `id` is on the screen now, in pixels.
function Round:screenPointOf(id)
    return Extension.UIWorldToScreenPos(self.targets[id].rect, self.canvas)
end

-- Plays by itself: a shot every SHOT_EVERY seconds at the targets in turn, every fourth shot
-- at the bare ground above the field.
function Round:autoplay()
    local SHOT_EVERY = 0.7
    local ids = {}
    for id in pairs(self.targets) do ids[#ids + 1] = id end
    table.sort(ids)
    local next, shot = SHOT_EVERY, 0
    local elapsed = 0
    self.kit:everyFrame(function(dt)
        elapsed = elapsed + dt
        if self.state ~= "playing" or elapsed < next then return end
        next = next + SHOT_EVERY
        shot = shot + 1
        if shot % 4 == 0 then
            -- Above the field, where only the background is.
            local p = Extension.UIWorldToScreenPos(self.hitsText.transform, self.canvas)
            self:shootAt(p.x, p.y)
            return
        end
        local id = ids[(shot - 1) % #ids + 1]
        if self.targets[id].rect.gameObject.activeSelf then
            local p = self:screenPointOf(id)
            self:shootAt(p.x, p.y)
        end
    end)
end

RoundKit.entryPoints(ShootRound, Round, "shoot", "Minigames/ShootRound")

return ShootRound
