-- The scripts' event manager: the native bus hands every event to EventManager:onEvent,
-- and script listeners are served here.
local Events = { listeners = {} }

function Events:on(evt, fn)
    local list = self.listeners[evt]
    if not list then
        list = {}
        self.listeners[evt] = list
    end
    list[#list + 1] = fn
end

function Events:off(evt, fn)
    local list = self.listeners[evt]
    if not list then return end
    for i, f in ipairs(list) do
        if f == fn then
            table.remove(list, i)
            return
        end
    end
end

function Events:onEvent(evt, data)
    local list = self.listeners[evt]
    if not list then return end
    -- A copy: listeners may add or remove listeners while we call them.
    local copy = { table.unpack(list) }
    for _, fn in ipairs(copy) do fn(data) end
end

return Events
