/*
 * Hands the scene's name to the Lua manager when the component starts.
 */
#include "assets/LoadScene.h"

#include "app/SingleTon.h"
#include "lua/LuaManager.h"

void LoadScene::start() {
    SingleTon<LuaManager>::Instance()->loadLuaScene(sceneName);
}
