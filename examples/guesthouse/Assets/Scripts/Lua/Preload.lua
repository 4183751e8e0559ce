-- Runs once after the script sync, before the version check.
local LogManager = tavrin.LogManager
LogManager.LuaLog("guesthouse preload")
Guesthouse = { preloaded = true, frames = 0, seconds = 0 }
