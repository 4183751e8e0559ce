#pragma once
// The stored script pack as the Lua host's loader reads it. The update pipeline keeps the
// pack, and is built on the Lua host; the app's assembly connects the two.
#include <string>

class ScriptPack {
public:
    virtual ~ScriptPack() = default;
    // Whether the pack's index holds the entry.
    virtual bool ContainFile(const std::string& entry) const = 0;
    // The entry's script text; an entry that is not in the pack is an error.
    virtual std::string read(const std::string& entry) const = 0;
};
