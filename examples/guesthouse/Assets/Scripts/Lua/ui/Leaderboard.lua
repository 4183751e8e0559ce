-- The leaderboard (Templates/Leaderboard): asks the game server for today's rows through the
-- game manager and fills one row per entry; "关闭" closes it. Rows of an earlier answer are
-- replaced by the next one.
local ButtonEffect = tavrin.ButtonEffect
local LogManager = tavrin.LogManager

local Leaderboard = {}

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
    tavrin.GameManager.Instance:SendFetchRequest(uid, 1, function(rows)
        -- The screen may have been closed, or the scene reloaded, while the answer came.
        if Leaderboard.root == root and not tavrin.isNull(root) then Leaderboard.fill(rows or {}) end
    end)
end

-- Shows the rows in the order the server sent them; a row the list has no room for is left out.
function Leaderboard.fill(rows)
    local content = Leaderboard.root:Find("Panel/List/Content")
    for i = 1, content.childCount do
        local row, entry = content:GetChild(i - 1), rows[i]
        row.gameObject:SetActive(entry ~= nil)
        if entry then
            setText(row:Find("Name"), entry.name)
            setText(row:Find("Score"), tostring(entry.score))
        end
    end
    setText(Leaderboard.root:Find("Panel/Status"), #rows == 0 and "还没有人上榜" or "今日排行")
    if #rows > 0 then LogManager.LuaLog("account: leaderboard filled with " .. #rows .. " rows") end
end

function Leaderboard.close()
    Leaderboard.root.gameObject:SetActive(false)
end

return Leaderboard
