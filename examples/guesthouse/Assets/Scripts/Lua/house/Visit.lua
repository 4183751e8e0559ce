-- A customer's visit to the guesthouse: in at the door, to the front desk, up to a room, to
-- the restaurant, where they pay, and out again. Each leg is planned on the lobby's navigation
-- mesh and walked frame by frame; at each stop the customer stays a while.
local LogManager = tavrin.LogManager

local Visit = {}

Visit.Door = { x = -5.2, y = -4.2 }
Visit.WalkSpeed = 2.5 -- world units per second
-- The stops in order: where the customer stands and how long they stay, in seconds.
Visit.Stops = {
    { name = "desk", x = 0.0, y = -2.7, stay = 1.2 },
    { name = "room", x = 0.0, y = 1.4, stay = 2.0 },
    { name = "restaurant", x = 1.7, y = -3.3, stay = 1.5, pays = true },
    { name = "door", x = Visit.Door.x, y = Visit.Door.y, stay = 0, leaves = true },
}

-- The corners of the way from the agent's place to (x, y); nil when it cannot get there.
local function plan(agent, x, y)
    if not agent:canReach(x, y, 0.01) then return nil end
    local route = {}
    for i, corner in ipairs(agent.cachePath.corners) do
        route[i] = { x = corner.x, y = corner.z }
    end
    return route
end

-- Starts a visit of `guest` (a customer's transform) from the door. `events` gets
-- onArrive(visit, stop), onPay(visit) and onLeave(visit); each may be left out.
function Visit.new(guest, name, events)
    local agent = guest.gameObject:GetComponent("NavMeshAgent2D")
    agent:LuaWarp(Visit.Door.x, Visit.Door.y)
    local visit = {
        guest = guest, name = name, agent = agent, events = events or {},
        at = { x = Visit.Door.x, y = Visit.Door.y }, stop = 0, stayLeft = 0,
        seen = {}, done = false,
    }
    Visit.next(visit)
    return visit
end

-- Heads for the next stop; a stop that cannot be reached is skipped with a warning.
function Visit.next(visit)
    visit.stop = visit.stop + 1
    local stop = Visit.Stops[visit.stop]
    if not stop then
        visit.done = true
        if visit.events.onLeave then visit.events.onLeave(visit) end
        return
    end
    visit.route = plan(visit.agent, stop.x, stop.y)
    visit.corner = 2
    if not visit.route then
        LogManager.LuaWarn(visit.name .. " cannot reach the " .. stop.name)
        return Visit.next(visit)
    end
    if visit.events.onWalk then visit.events.onWalk(visit, true, stop.x - visit.at.x) end
end

function Visit.walking(visit)
    return visit.route ~= nil
end

-- Moves the visit on by `dt` seconds: along the route at walking speed, or through a stay.
function Visit.tick(visit, dt)
    if visit.done then return end
    if not visit.route then
        visit.stayLeft = visit.stayLeft - dt
        if visit.stayLeft <= 0 then Visit.next(visit) end
        return
    end
    local left = Visit.WalkSpeed * dt
    while left > 0 and visit.corner <= #visit.route do
        local goal = visit.route[visit.corner]
        local dx, dy = goal.x - visit.at.x, goal.y - visit.at.y
        local distance = math.sqrt(dx * dx + dy * dy)
        if distance <= left then
            visit.at = { x = goal.x, y = goal.y }
            visit.corner = visit.corner + 1
            left = left - distance
            local after = visit.route[visit.corner]
            if after and visit.events.onWalk then visit.events.onWalk(visit, true, after.x - goal.x) end
        else
            visit.at = { x = visit.at.x + dx / distance * left, y = visit.at.y + dy / distance * left }
            left = 0
        end
    end
    visit.agent:LuaWarp(visit.at.x, visit.at.y)
    if visit.corner > #visit.route then Visit.arrive(visit) end
end

function Visit.arrive(visit)
    local stop = Visit.Stops[visit.stop]
    visit.route = nil
    visit.stayLeft = stop.stay
    if not stop.leaves then visit.seen[#visit.seen + 1] = stop.name end
    if visit.events.onWalk then visit.events.onWalk(visit, false, 0) end
    if visit.events.onArrive then visit.events.onArrive(visit, stop) end
    if stop.pays and visit.events.onPay then visit.events.onPay(visit) end
    if stop.stay <= 0 then Visit.next(visit) end
end

return Visit
