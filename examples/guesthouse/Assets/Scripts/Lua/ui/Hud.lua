-- The house's heads-up display (Templates/Hud): the coin count, the last mini-game result and
-- a button for each mini-game and for the leaderboard.
local ButtonEffect = tavrin.ButtonEffect

local Hud = {}

-- `actions` maps a button's name ("StickButton", "ShootButton", "RankButton") to its handler.
function Hud.bind(root, actions)
    Hud.root = root
    for button, action in pairs(actions) do
        ButtonEffect.get(root:Find(button).gameObject).onClick:AddListener(function() action() end)
    end
end

function Hud.setCoins(coins)
    Hud.root:Find("CoinBar/Coins").gameObject:GetComponent("Text").text = tostring(coins)
end

function Hud.setResult(text)
    Hud.root:Find("Result").gameObject:GetComponent("Text").text = text
end

return Hud
