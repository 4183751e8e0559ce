-- The customer popup (Templates/GuestPopup): the customer's name and a scrolling list of what
-- they wish for; "好的" closes it. On the player's first start a tutorial overlay darkens the
-- popup but for the close button, until the player has closed it once; the settings store
-- remembers that across restarts.
local ButtonEffect = tavrin.ButtonEffect
local PlayerPrefs = tavrin.PlayerPrefs
local LogManager = tavrin.LogManager
local Timer = tavrin.Timer

local GuestPopup = {
    tutorialKey = "guestPopupTutorialDone",
    PopSeconds = 0.6, -- the dialog's pop (AutoPopup)
}

function GuestPopup.bind(root)
    GuestPopup.root = root
    root.gameObject:SetActive(false)
    ButtonEffect.get(root:Find("Dialog/CloseButton").gameObject).onClick:AddListener(function()
        GuestPopup.close()
    end)
end

function GuestPopup.shown()
    return GuestPopup.root ~= nil and GuestPopup.root.gameObject.activeSelf
end

function GuestPopup.tutorialShown()
    return GuestPopup.shown() and GuestPopup.root:Find("Tutorial").gameObject.activeSelf
end

local function setText(transform, value)
    transform.gameObject:GetComponent("Text").text = value
end

-- Where an element of this overlay canvas (whose units are screen pixels) is, as fractions of
-- the view: its centre and its size.
function GuestPopup.viewRect(element)
    local at, size, scale = element.position, element.rectSize, element.lossyScale
    local pivot = element.pivot
    local w, h = size.x * scale.x, size.y * scale.y
    return {
        x = (at.x + (0.5 - pivot.x) * w) / tavrin.Screen.width,
        y = (at.y + (0.5 - pivot.y) * h) / tavrin.Screen.height,
        w = w / tavrin.Screen.width,
        h = h / tavrin.Screen.height,
    }
end

-- Shows `name` and the `wishes` (texts); rows beyond them are hidden.
function GuestPopup.open(name, wishes)
    local root = GuestPopup.root
    setText(root:Find("Dialog/Name"), name)
    local content = root:Find("Dialog/List/Content")
    for i = 1, content.childCount do
        local row = content:GetChild(i - 1)
        row.gameObject:SetActive(wishes[i] ~= nil)
        if wishes[i] then setText(row:Find("Text"), wishes[i]) end
    end
    root.gameObject:SetActive(true)
    root:Find("Dialog").gameObject:GetComponent("AutoPopup"):popup()
    local tutorial = root:Find("Tutorial")
    local first = PlayerPrefs.GetInt(GuestPopup.tutorialKey, 0) == 0
    tutorial.gameObject:SetActive(first)
    if first then
        -- The hole opens onto "好的" once the dialog has popped and stands where it stays.
        Timer.SetTimeout(GuestPopup.PopSeconds, function()
            if not GuestPopup.tutorialShown() then return end
            local close = root:Find("Dialog/CloseButton")
            local hole = GuestPopup.viewRect(close)
            tutorial.gameObject:GetComponent("UITutorial"):guide(close, hole.x, hole.y, hole.w,
                hole.h, nil, false)
        end)
    end
    LogManager.LuaLog("account: popup of " .. name .. (first and " with the tutorial" or ""))
end

function GuestPopup.close()
    local tutorial = GuestPopup.root:Find("Tutorial")
    if tutorial.gameObject.activeSelf then
        tutorial.gameObject:GetComponent("UITutorial"):Clear()
        tutorial.gameObject:SetActive(false)
        PlayerPrefs.SetInt(GuestPopup.tutorialKey, 1)
    end
    GuestPopup.root.gameObject:SetActive(false)
end

return GuestPopup
