/*
 * Describes native classes to the script engine, so that scripts can reach them by the names given
 * as strings. registerUpdateScriptApi passes one registry through three helpers, which add the
 * pipeline, the pack tools and the two screens. An entry ties a script name to a member pointer or
 * a small lambda, mostly with a help text. After renaming a C++ member, keep its string as it is,
 * or scripts that use the old name lose it.
 */
#include "update/UpdateScriptApi.h"

#include <string>
#include <vector>

#include "app/SingleTon.h"
#include "engine/script/binding.h"
#include "update/EntryManager.h"
#include "update/PackUtil.h"
#include "update/UILoading.h"
#include "update/UIUpdateTips.h"

using namespace tavrin::script;

namespace {

// Async goes on to StartLoad by itself, so a script need not call both. Two events link the
// pipeline to the loading screen: SendEvent raises Loading, which moves the bar, and LoadMainScene
// ends with LoadComplete, which starts the handover.
void registerPipeline(Registry& registry) {
    // Instance is a getter, so the singleton is looked up when read rather than captured at
    // registration.
    Class<EntryManager, tavrin::Component>(registry, "EntryManager")
        .doc("The update pipeline: script sync, preload, version check and content update")
        .staticProperty("Instance", [] { return SingleTon<EntryManager>::Instance(); })
        .method("Async", &EntryManager::Async, args("onComplete", "uiUpdateTips"),
                doc("Stores the completion callback and the update prompt, then StartLoad"))
        .method("StartLoad", &EntryManager::StartLoad,
                doc("Listens for GameInit and starts the pipeline's frame task"))
        .method("Load", &EntryManager::Load,
                doc("The pipeline's frame task: script sync, preload, version check, content"))
        .method("checkVersion", &EntryManager::checkVersion, doc("The version check's frame task"))
        .method("AsyncLua", &EntryManager::AsyncLua, doc("The script sync's frame task"))
        .method("AsyncBundle", &EntryManager::AsyncBundle, doc("The content update's frame task"))
        .method("BeforeAsyncBundle", &EntryManager::BeforeAsyncBundle,
                doc("Runs just before the content update; does nothing"))
        .method("unZipLua", &EntryManager::unZipLua, args("datas", "md5"),
                doc("Stores a downloaded script pack and its MD5 text"))
        .method("SendEvent", &EntryManager::SendEvent, args("state", "progress"),
                doc("Raises Loading with the pipeline's progress record"))
        .method("loadMain", &EntryManager::loadMain, args("data"),
                doc("GameInit: stops listening, then LoadMainScene"))
        .method("LoadMainScene", &EntryManager::LoadMainScene,
                doc("Loads the main scene, then raises LoadComplete"))
        .method("getRemotePath", &EntryManager::getRemotePath,
                doc("The remote folder of the version file"))
        .method("getRemotePathWithVersion", &EntryManager::getRemotePathWithVersion,
                doc("The remote folder of this app version's script pack"))
        .staticProperty("root", &EntryManager::root)
        .staticProperty("DataRoot", &EntryManager::DataRoot)
        .staticProperty("ExtRoot", &EntryManager::ExtRoot);
}

void registerPack(Registry& registry) {
    using tavrin::FileData;
    using tavrin::PackUtil;
    // Both numbers count bytes in the pack file. A block's first byte is passed to dec to restore
    // the other length - 1 bytes: with start 5 and length 11, byte 5 is that value and bytes 6 to
    // 15 hold the script.
    Class<FileData>(registry, "FileData")
        .doc("Where one script lies in a pack file")
        .field("start", &FileData::start)
        .field("length", &FileData::length);
    // To read a single script, call prepare first: it reads the index that GetData and ContainFile
    // search. The entry from GetData then goes to ReadEntry with the pack's path. Asking
    // ContainFile beforehand avoids the error GetData gives for an unknown name.
    Class<PackUtil>(registry, "PackUtil")
        .doc("The script pack: writer and reader")
        .staticField("exFiles", &PackUtil::exFiles)
        .staticFunction(
            "pack",
            [](const std::vector<std::string>& folders, std::string root,
               const std::string& outPath, const std::vector<std::string>& exclude) {
                // There is no return here, so the script gets no value from pack; the same holds
                // for unpack below.
                PackUtil::pack(folders, std::move(root), outPath, exclude);
            },
            args("folders", "root", "outPath", "exclude"),
            doc("Builds a pack of the scripts of the folders under root"))
        .staticFunction("isExclude", &PackUtil::isExclude, args("file"),
                        doc("Whether the file ends with a suffix of exFiles"))
        .staticFunction(
            "prepare", [](const std::string& path) { return PackUtil::prepare(path); },
            args("path"), doc("Reads a pack's index; the file with header and index restored"))
        .staticFunction(
            "unpack",
            [](const std::string& filepath, const std::string& root) {
                PackUtil::unpack(filepath, root);
            },
            args("filepath", "root"), doc("Writes every script of a pack under root"))
        .staticFunction("GetData", &PackUtil::GetData, args("filename"),
                        doc("The index entry of that name; an error when there is none"))
        .staticFunction("ContainFile", &PackUtil::ContainFile, args("filename"),
                        doc("Whether the index has that name"))
        .staticFunction(
            "ReadEntry",
            [](const std::string& packPath, const FileData& entry) {
                return PackUtil::ReadEntry(packPath, entry);
            },
            args("packPath", "entry"), doc("One script's text, read from the pack file"))
        .staticFunction("isSafeEntryName", &PackUtil::isSafeEntryName, args("name"),
                        doc("Whether an entry name is a plain relative path"));
}

void registerScreens(Registry& registry) {
    // Kept in a variable because describeFields takes a non-const reference, which a temporary
    // cannot bind to.
    auto loading = Class<UILoading, tavrin::Component>(registry, "UILoading");
    loading.doc("The loading screen: version, progress bar and the running girl")
        .method("onLoadComplete", &UILoading::onLoadComplete, args("data"),
                doc("Finishes loading, or waits while the age notice is open"))
        .method("OnLoadFinish", &UILoading::OnLoadFinish,
                doc("Hands over to the prelude story or the start screen"))
        .method("Hide", &UILoading::Hide, doc("Removes the loading screen"));
    // The field list sits in the class itself, so a field added there reaches scripts without a
    // change here; tween is absent from it and stays native.
    UILoading::describeFields(loading);
    // startDownload only changes the display and sets downloading_; the request to the host is
    // made in onOk, which is not bound here. After a script calls startDownload, onOk does nothing
    // until Retry.
    auto tips = Class<UIUpdateTips, tavrin::Component>(registry, "UIUpdateTips");
    tips.doc("The app-update prompt and its download progress")
        .method("show", &UIUpdateTips::show, doc("Shows the prompt"))
        .method("Retry", &UIUpdateTips::Retry, doc("Asks again whether to download"))
        .method("startDownload", &UIUpdateTips::startDownload,
                doc("Shows the download progress instead of the buttons"))
        .method("UpdateDownload", &UIUpdateTips::UpdateDownload, args("download", "total"),
                doc("Shows the downloaded and total bytes"));
    UIUpdateTips::describeFields(tips);
}

}  // namespace

// The helpers have internal linkage, so other code can reach them only through this function; a
// new helper must be called here to take effect.
void registerUpdateScriptApi(Registry& registry) {
    registerPipeline(registry);
    registerPack(registry);
    registerScreens(registry);
}
