/*
 * Turns a native event into a call of the Lua table's onEvent function.
 */
#include "lua/IEvent.h"

void LuaTableEvent::onEvent(std::int32_t evt, const tavrin::script::Payload& data) {
    table_.callMethod("onEvent", evt, data);
}
