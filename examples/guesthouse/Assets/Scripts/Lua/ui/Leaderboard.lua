-- The leaderboard (Templates/Leaderboard): asks the game server for today's rows through the
-- game manager and fills one row per entry; "关闭" closes it. Rows of an earlier answer are
-- replaced by the next one. The game manager answers only what the server answered: a
-- request left without an answer for a while is given up, with a line saying so.
local ButtonEffect = tavrin.ButtonEffect
local LogManager = tavrin.LogManager
local Timer = tavrin.Timer

local Leaderboard = { AnswerWithin = 8 } -- seconds

function Leaderboard.bind(root)
    Leaderboard.root = root
    root.gameObject:SetActive(false)
    ButtonEffect.get(root:Find("Panel/CloseButton").gameObject).onClick:AddListener(function()
        Leaderboard.close()
    end)
end

function Leaderboard.shown()
    return Leaderboard.root ~= nil and Leaderboard.root.gameObject.activeSelf
end

local function setText(transform, value)
    transform.gameObject:GetComponent("Text").text = value
end

function Leaderboard.open(uid)
    local root = Leaderboard.root
    Leaderboard.fill({})
    setText(root:Find("Panel/Status"), "加载中…")
    root.gameObject:SetActive(true)
    root:Find("Panel").gameObject:GetComponent("AutoPopup"):popup()
    LogManager.LuaLog("account: request fetch (leaderboard)")
    -- The answer counts while this request is the one waited for: the screen may have been
    -- closed and opened again, or the scene reloaded, meanwhile.
    local request = {}
    Leaderboard.waitingFor = request
    local function current()
        return Leaderboard.waitingFor == request and not tavrin.isNull(root)
    end
    local function failed()
        setText(root:Find("Panel/Status"), "加载失败，请稍后再试")
        LogManager.LuaLog("account: the leaderboard could not be fetched")
    end
    local giveUp = Timer.SetTimeout(Leaderboard.AnswerWithin, function()
        if not current() then return end
        Leaderboard.waitingFor = nil
        failed()
    end)
    tavrin.GameManager.Instance:SendFetchRequest(uid, 1, function(rows)
        if not current() then return end
        Leaderboard.waitingFor = nil
        Timer.ClearTimer(giveUp)
        if not rows then return failed() end
        local shown = Leaderboard.fill(rows)
        LogManager.LuaLog("account: leaderboard of " .. #rows .. ": " .. table.concat(shown, ", "))
    end)
end

-- Shows the rows in the order the server sent them; a row the list has no room for is left
-- out. Returns what each row shows ("name score").
function Leaderboard.fill(rows)
    local content = Leaderboard.root:Find("Panel/List/Content")
    local shown = {}
    for i = 1, content.childCount do
        local row, entry = content:GetChild(i - 1), rows[i]
        row.gameObject:SetActive(entry ~= nil)
        if entry then
            setText(row:Find("Name"), entry.name)
            setText(row:Find("Score"), tostring(entry.score))
            shown[i] = entry.name .. " " .. tostring(entry.score)
        end
    end
    setText(Leaderboard.root:Find("Panel/Status"), #rows == 0 and "还没有人上榜" or "今日排行")
    return shown
end

function Leaderboard.close()
    Leaderboard.waitingFor = nil
    Leaderboard.root.gameObject:SetActive(false)
end

return Leaderboard
