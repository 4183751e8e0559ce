// `tavrin api --lua [-o FILE]`: Lua annotations of the whole script API, for editors.
#include <cstdio>

#include "app/assembly/GameAssembly.h"
#include "engine/script/registry.h"
#include "engine/script/vm.h"
#include "engine/storage/storage.h"
#include "tools/tavrin/commands.h"

namespace tavrin::cli {

int writeLuaApi(const std::string& output) {
    script::Vm vm;
    registerGameScriptApi(vm.registry());
    const std::string text = vm.registry().luaAnnotations();
    if (output.empty())
        std::fwrite(text.data(), 1, text.size(), stdout);
    else
        storage::writeAtomic(output, text);
    return 0;
}

}  // namespace tavrin::cli
