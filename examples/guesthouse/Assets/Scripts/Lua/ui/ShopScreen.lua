-- The shop screen (Templates/ShopScreen): tap a room in the list to pick it, "购买" buys it
-- and a popup confirms, "好的" closes the popup. The list scrolls with a drag.
local ButtonEffect = tavrin.ButtonEffect
local LogManager = tavrin.LogManager

local ShopScreen = { selected = nil, bought = {} }

local PICKED = { r = 1, g = 0.8, b = 0.45, a = 1 }
local UNPICKED = { r = 1, g = 0.95, b = 0.85, a = 1 }

function ShopScreen.open(root)
    ShopScreen.root = root
    ShopScreen.items = {}
    local content = root:Find("List/Content")
    for i = 1, content.childCount do
        local item = content:GetChild(i - 1)
        ShopScreen.items[i] = item
        item.gameObject:GetComponent("UIClick").onClick:AddListener(function()
            ShopScreen.pick(i)
        end)
    end
    ButtonEffect.get(root:Find("BuyButton").gameObject).onClick:AddListener(function()
        ShopScreen.buy()
    end)
    ButtonEffect.get(root:Find("Popup/Dialog/CloseButton").gameObject).onClick:AddListener(function()
        ShopScreen.close()
    end)
end

function ShopScreen.pick(i)
    if ShopScreen.selected then
        ShopScreen.items[ShopScreen.selected].gameObject:GetComponent("Image").color = UNPICKED
    end
    ShopScreen.selected = i
    ShopScreen.items[i].gameObject:GetComponent("Image").color = PICKED
    LogManager.LuaLog("shop: picked " .. ShopScreen.itemName(i))
end

-- Buys the picked room; without one nothing happens.
function ShopScreen.buy()
    local i = ShopScreen.selected
    if not i then
        LogManager.LuaLog("shop: buy pressed with no room picked")
        return
    end
    local name = ShopScreen.itemName(i)
    LogManager.LuaLog("shop: bought " .. name)
    ShopScreen.bought[#ShopScreen.bought + 1] = name
    local dialog = ShopScreen.root:Find("Popup/Dialog")
    dialog:Find("Detail").gameObject:GetComponent("Text").text = name
    ShopScreen.root:Find("Popup").gameObject:SetActive(true)
    dialog.gameObject:GetComponent("AutoPopup"):popup()
end

function ShopScreen.itemName(i)
    return ShopScreen.items[i]:Find("Name").gameObject:GetComponent("Text").text
end

function ShopScreen.close()
    ShopScreen.root:Find("Popup").gameObject:SetActive(false)
end

function ShopScreen.popupShown()
    return ShopScreen.root:Find("Popup").gameObject.activeSelf
end

return ShopScreen
