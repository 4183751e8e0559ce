-- The stick-bridge round (Templates "Minigames/StickRound"): hold the screen to grow a bridge
-- from the hero's pillar, release to tip it over. A bridge whose tip lands on the next pillar
-- carries the hero there (one point); one that falls short or overshoots drops the hero, once
-- with an offer to revive and try the same gap again. The round ends on the last pillar, on a
-- second fall, or when the player gives up.
--
-- Positions are offsets from where the hero starts (the set's origin); the hero walks along z.
local RoundKit = require("minigames.RoundKit")
local ButtonEffect = tavrin.ButtonEffect
local Camera = tavrin.Camera

local StickRound = {
    GROW_RATE = 3.2,  -- bridge units per second held
    MAX_LENGTH = 6,
    FALL_TIME = 0.3,  -- the bridge's tipping, seconds
    WALK_SPEED = 4,   -- units per second
    DROP = 5,         -- how far a falling hero drops
    EDGE = 0.2,       -- where the hero stands, in from its pillar's far edge
}

local STANDING = { x = 270, y = 0, z = 0 }
local MIN_LENGTH = 0.01

local function point(z, y)
    return { x = 0, y = y or 0, z = z }
end

-- The round's own state and steps.
local Round = {}
Round.__index = Round

function Round:setUp(root)
    local view = root:Find("Rig").gameObject:GetComponent("StickHeroView")
    view.mainCam = Camera.main
    self.view = view
    self.pillars, self.bridges = {}, {}
    local set = root:Find("Set")
    for i = 0, set.childCount - 1 do
        local child = set:GetChild(i)
        local name = child.gameObject.name
        if name:find("^Pillar") then
            local at, width = child.localPosition.z, child.localScale.x
            self.pillars[#self.pillars + 1] = { left = at - width / 2, right = at + width / 2, centre = at }
        elseif name:find("^Bridge") then
            self.bridges[#self.bridges + 1] = child
        end
    end
    self.at = 1  -- the pillar the hero stands on
    self.scoreText = root:Find("UI/Score").gameObject:GetComponent("Text")
    self.revivePanel = root:Find("UI/Revive").gameObject
    view:getCameraOffset(self:stand(1), self:stand(2))
    local touch = root:Find("UI/Touch").gameObject:GetComponent("DownUpHandler")
    self.kit:listen(touch.onDown, function() self:press() end)
    self.kit:listen(touch.onUp, function() self:release() end)
    local revive = root:Find("UI/Revive/ReviveButton").gameObject
    self.kit:listen(ButtonEffect.get(revive).onClick, function() self:revive() end)
    local giveUp = root:Find("UI/Revive/GiveUpButton").gameObject
    self.kit:listen(ButtonEffect.get(giveUp).onClick, function() self:finish() end)
    self.kit:everyFrame(function() self:step() end)
    self.state = "ready"
end

-- Where the hero stands on pillar i.
function Round:stand(i)
    return point(self.pillars[i].right - StickRound.EDGE)
end

function Round:bridge()
    local pivot = self.bridges[self.at]
    return pivot, pivot:GetChild(0)
end

function Round:lengthHeld()
    local held = RoundKit.now() - self.pressedAt
    return math.max(MIN_LENGTH, math.min(StickRound.MAX_LENGTH, held * StickRound.GROW_RATE))
end

function Round:setLength(length)
    local pivot, mesh = self:bridge()
    local scale = pivot.localScale
    pivot.localScale = { x = scale.x, y = scale.y, z = length }
    self.view:changeBridgeUVScale(mesh, length)
end

function Round:press()
    if self.state ~= "ready" then return end
    self.state = "growing"
    self.pressedAt = RoundKit.now()
    local pivot = self:bridge()
    pivot.localPosition = point(self.pillars[self.at].right)
    pivot.localEulerAngles = STANDING
    pivot.gameObject:SetActive(true)
    self:setLength(MIN_LENGTH)
end

function Round:step()
    if self.state == "growing" then self:setLength(self:lengthHeld()) end
end

function Round:release()
    if self.state ~= "growing" then return end
    self.state = "falling"
    local length = self:lengthHeld()
    self:setLength(length)
    self.length = length
    self.view:bridgeFall(self:bridge(), 0, function() self:landed() end, StickRound.FALL_TIME, length)
end

function Round:landed()
    local tip = self.pillars[self.at].right + self.length
    local next = self.pillars[self.at + 1]
    self.state = "walking"
    if tip >= next.left and tip <= next.right then
        local target = self:stand(self.at + 1)
        local after = self.pillars[self.at + 2] and self:stand(self.at + 2) or point(0)
        self.view:heroMove(0, 0, target.z, StickRound.WALK_SPEED, target, after.x, after.y, after.z,
            function() self:crossed() end)
    else
        -- To the bridge's tip, then down.
        self.view:heroMove(0, 0, tip, StickRound.WALK_SPEED, point(tip), 0, 0, 0, function()
            local _, mesh = self:bridge()
            self.view:bridgeFailEffect(mesh, StickRound.FALL_TIME)
            self.view:heroMove(0, -StickRound.DROP, tip, StickRound.DROP * 2,
                point(tip, -StickRound.DROP), 0, 0, 0, function() self:fell() end)
        end)
    end
end

function Round:crossed()
    self.at = self.at + 1
    self.kit.score = self.kit.score + 1
    self.scoreText.text = tostring(self.kit.score)
    if self.at == #self.pillars then
        self:finish()
    else
        self.state = "ready"
    end
end

function Round:fell()
    if self.revived then
        self:finish()
        return
    end
    self.state = "revive"
    self.revivePanel:SetActive(true)
end

-- Back on the pillar with the bridge put away, for one more try at the same gap.
function Round:revive()
    if self.state ~= "revive" then return end
    self.revived = true
    self.revivePanel:SetActive(false)
    local pivot, mesh = self:bridge()
    self.view:reviveRefresh(self:stand(self.at), mesh, self:stand(self.at + 1))
    pivot.localEulerAngles = STANDING
    pivot.gameObject:SetActive(false)
    self.state = "ready"
end

function Round:finish()
    if self.state == "over" then return end
    self.state = "over"
    self.revivePanel:SetActive(false)
    self.kit:finish("minigame stick score " .. self.kit.score, "得分 " .. self.kit.score)
end

-- The hold that lands a bridge on the middle of the next pillar; for autoplay.
function Round:holdFor(i)
    return (self.pillars[i + 1].centre - self.pillars[i].right) / StickRound.GROW_RATE
end

-- Plays by itself: each gap held for the middle of the next pillar, but the second gap held
-- short once, then revived.
function Round:autoplay()
    local PAUSE, SHORT_GAP = 0.4, 2
    local waitUntil, holdUntil = nil, nil
    self.kit:everyFrame(function()
        local now = RoundKit.now()
        if self.state == "ready" then
            waitUntil = waitUntil or now + PAUSE
            if now >= waitUntil then
                waitUntil = nil
                local hold = self:holdFor(self.at)
                if self.at == SHORT_GAP and not self.revived then hold = hold / 2 end
                self:press()
                holdUntil = now + hold
            end
        elseif self.state == "growing" and holdUntil and now >= holdUntil then
            holdUntil = nil
            self:release()
        elseif self.state == "revive" then
            waitUntil = waitUntil or now + PAUSE
            if now >= waitUntil then
                waitUntil = nil
                self:revive()
            end
        end
    end)
end

RoundKit.entryPoints(StickRound, Round, "stick", "Minigames/StickRound")

return StickRound
