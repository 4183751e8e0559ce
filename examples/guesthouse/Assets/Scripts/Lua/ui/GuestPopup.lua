-- The customer popup (Templates/GuestPopup): the customer's name and a scrolling list of what
-- they wish for; "好的" closes it. On the player's first start a tutorial overlay darkens the
-- popup but for the close button, until the player has closed it once; the settings store
-- remembers that across restarts.
local ButtonEffect = tavrin.ButtonEffect
local Extension = tavrin.Extension
local PlayerPrefs = tavrin.PlayerPrefs
local LogManager = tavrin.LogManager

local GuestPopup = { tutorialKey = "guestPopupTutorialDone" }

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
        local close = root:Find("Dialog/CloseButton")
        local hole = Extension.getViewportCenter(close)
        tutorial.gameObject:GetComponent("UITutorial"):guide(close, hole.x, hole.y, hole.z, hole.w,
            nil, false)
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
