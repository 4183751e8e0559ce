-- Dressing the guests: each Guest template carries an AnimationLook over a boy and a girl role
-- of the Customer skeleton. Part 1 is the head and part 2 the body, chosen from the lists the
-- template sets on each role (part1, part2); parts 3 and 4 are the arms and the legs, of which
-- the skeleton draws LimbVariants variants.
local CustomerLook = {}

local LimbVariants = 2
local Arms = { "UpperArm", "Forearm", "Hand" }
local Legs = { "Thigh", "Calf", "Foot" }

local function lookOf(guest)
    return guest.gameObject:GetComponent("AnimationLook")
end

-- Both sides of each piece, of one variant: "UpperArm_PM_a_2", "UpperArm_PM_b_2", ...
local function limbs(pieces, code, variant)
    local names = {}
    for _, piece in ipairs(pieces) do
        for _, side in ipairs({ "a", "b" }) do
            names[#names + 1] = string.format("%s_%s_%s_%d", piece, code, side, variant)
        end
    end
    return names
end

-- A random man or woman with random parts; rng(n) returns a whole number from 1 to n.
function CustomerLook.dress(guest, rng)
    local look = lookOf(guest)
    local gender = rng(2) - 1
    look:setGender(gender)
    local role = look.current
    local code = gender == tavrin.Gender.Man and "PM" or "PL"
    local heads, bodies = role.part1, role.part2
    look:replacePart(1, { heads[rng(#heads)] })
    look:replacePart(2, { bodies[rng(#bodies)] })
    look:replacePart(3, limbs(Arms, code, rng(LimbVariants)))
    look:replacePart(4, limbs(Legs, code, rng(LimbVariants)))
    return gender
end

-- The walk while the guest moves, else the idle animation.
function CustomerLook.walking(guest, isWalking)
    lookOf(guest):Play(isWalking and "walk" or "idle", true)
end

-- Faces the way the guest moves along x: right for dx > 0, left for dx < 0; 0 keeps it.
function CustomerLook.face(guest, dx)
    if dx > 0 then
        lookOf(guest).face = 1
    elseif dx < 0 then
        lookOf(guest).face = -1
    end
end

return CustomerLook
