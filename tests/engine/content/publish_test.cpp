/*
 * Runs the publisher on sample projects and inspects the folder it writes. A project is a set of
 * group folders, each becoming one bundle, and the catalog ties addresses to bundles by name, hash
 * and size. Good projects are checked down to the bytes on disk. Faulty ones must raise
 * PublishError with text that points at the culprit and must leave no catalog behind, since the
 * catalog is what a reader starts from. Optional checks and navigation baking come in through
 * PublishOptions.
 */
#include <nlohmann/json.hpp>

#include <functional>

#include "engine/content/hash.h"
#include "engine/nav/nav.h"
#include "engine/scene/registry.h"
#include "engine/ui/ui.h"
#include "tests/engine/content/content_fixture.h"
#include "tests/engine/scene/deep_files.h"

namespace tavrin::test {
namespace {

using nlohmann::json;

// Throws if the file does not hold valid JSON, which fails the calling test.
json readJson(const fs::path& file) {
    return json::parse(readFile(file));
}

// Compares the returned summary with the catalog, and the catalog with the files it describes. The
// five assets fall into four bundles, as the ui group holds both the atlas and the template.
TEST(PublishContent, WritesACatalogOfEveryAddressWithItsBundleHashSizeAndDependencies) {
    SampleProject project;
    TempDir out;
    const auto summary = content::publishContent(project.folder(), out.path());
    EXPECT_EQ(summary.assetCount, 5u);
    EXPECT_EQ(summary.catalog, out.path() / "catalog_main.json");
    ASSERT_EQ(summary.bundleFiles.size(), 4u);

    const json catalog = readJson(summary.catalog);
    EXPECT_EQ(catalog["id"], "main");
    const json& assets = catalog["assets"];
    const std::pair<const char*, const char*> expected[] = {{"Crate", "template"},
                                                            {"Main.lumo", "scene"},
                                                            {"click", "audio"},
                                                            {"ui/Button", "template"},
                                                            {"ui/icons", "atlas"}};
    // Equal counts plus a match for each expected address rule out extra entries in the catalog.
    ASSERT_EQ(assets.size(), std::size(expected));
    for (const auto& [address, type] : expected)
        EXPECT_EQ(assets[address]["type"], type) << address;
    EXPECT_EQ(assets["ui/Button"]["bundle"], "ui");
    EXPECT_EQ(assets["ui/Button"]["dependencies"], json::array({"ui/icons"}));
    EXPECT_EQ(assets["Main.lumo"]["dependencies"], json::array({"ui/icons"}));
    // An asset without dependencies leaves the key out, while a bundle writes an empty list, as ui
    // does below.
    EXPECT_FALSE(assets["Crate"].contains("dependencies"));

    const json& bundles = catalog["bundles"];
    // Bundle dependencies follow from those of the assets: Main.lumo lies in scenes and uses
    // ui/icons, so scenes needs ui.
    EXPECT_EQ(bundles["scenes"]["dependencies"], json::array({"ui"}));
    EXPECT_EQ(bundles["ui"]["dependencies"], json::array());
    for (const auto& [name, bundle] : bundles.items()) {
        const std::string hash = bundle["hash"];
        // Only the first 16 hash digits go into the file name, so the full hash is compared with
        // the file's contents as well.
        const fs::path file = out.path() / (name + "_" + hash.substr(0, 16) + ".bundle");
        ASSERT_TRUE(fs::exists(file)) << file;
        EXPECT_EQ(content::sha256HexOfFile(file), hash);
        EXPECT_EQ(fs::file_size(file), bundle["size"].get<std::uint64_t>());
    }
    // The hash file holds the catalog's digest and a closing newline; a reader must allow for that
    // newline when comparing.
    EXPECT_EQ(readFile(out.path() / "catalog_main.hash"),
              content::sha256Hex(readFile(summary.catalog)) + "\n");
}

// Publishing must depend on the content alone. Two runs into different folders give the same
// catalog bytes, so neither a time nor an output path may get into it. After an edit, untouched
// bundles keep their hashes and with them their file names.
TEST(PublishContent, UnchangedContentGivesTheSameFilesAndAChangeOnlyItsBundle) {
    SampleProject project;
    TempDir first, second;
    content::publishContent(project.folder(), first.path());
    content::publishContent(project.folder(), second.path());
    EXPECT_EQ(readFile(first.path() / "catalog_main.json"),
              readFile(second.path() / "catalog_main.json"));

    project.set("props/templates/Crate.json", R"({"name": "Crate", "layer": 3})");
    // Publishes over the earlier output, so a folder that already holds a catalog must be accepted
    // and the catalog replaced.
    content::publishContent(project.folder(), second.path());
    const json before = readJson(first.path() / "catalog_main.json");
    const json after = readJson(second.path() / "catalog_main.json");
    for (const char* bundle : {"ui", "scenes", "sound"})
        EXPECT_EQ(before["bundles"][bundle]["hash"], after["bundles"][bundle]["hash"]) << bundle;
    EXPECT_NE(before["bundles"]["props"]["hash"], after["bundles"]["props"]["hash"]);
}

// Each case adds, replaces or removes one file in a fresh valid project, so the expected reason
// can come only from that change.
TEST(PublishContent, RejectsFaultyProjectsNamingTheFileAndWritesNoCatalog) {
    struct Case {
        const char* name;
        std::function<void(SampleProject&)> breakIt;
        const char* reason;
    };
    const Case cases[] = {
        {"malformed template",
         [](SampleProject& p) { p.set("props/templates/Bad.json", "{\"name\": "); },
         "Bad.json is not valid JSON"},
        {"template nested too deep",
         [](SampleProject& p) { p.set("props/templates/Deep.json", objectChain(30000)); },
         "Deep.json nests deeper than 1000 levels"},
        {"template that is a list",
         [](SampleProject& p) { p.set("props/templates/List.json", "[]"); },
         "List.json must hold a JSON object"},
        {"sprite the atlas lacks",
         [](SampleProject& p) {
             // The sample atlas has star and moon but no sun. References are thus resolved when
             // publishing, not first when the game loads the template.
             p.set("props/templates/Sun.json", R"({"components": [{"type": "Image",
                 "fields": {"sprite": {"atlas": "ui/icons", "sprite": "sun"}}}]})");
         },
         "names sprite sun, which atlas ui/icons lacks"},
        {"atlas the project lacks",
         [](SampleProject& p) {
             // Here the atlas itself is missing, which gets its own message, apart from that for a
             // missing sprite.
             p.set("props/templates/Sun.json", R"({"components": [{"type": "Image",
                 "fields": {"sprite": {"atlas": "sky", "sprite": "sun"}}}]})");
         },
         "names atlas sky, which the project lacks"},
        {"unknown kind folder", [](SampleProject& p) { p.set("props/prefabs/A.json", "{}"); },
         "prefabs: unknown folder"},
        {"stray file in a group", [](SampleProject& p) { p.set("props/notes.txt", "x"); },
         "notes.txt: a group holds only"},
        {"wrong extension", [](SampleProject& p) { p.set("props/templates/A.txt", "{}"); },
         "A.txt: expected a .json file"},
        {"bad group name", [](SampleProject& p) { p.set("my props/templates/A.json", "{}"); },
         "my props: a group's name"},
        {"same address twice", [](SampleProject& p) { p.set("ui/templates/Crate.json", "{}"); },
         "address Crate is used by both"},
        {"truncated WAV",
         [](SampleProject& p) { p.set("sound/audio/cut.wav", makeWav({}).substr(0, 60)); },
         "cut.wav: cut: the file is truncated"},
        {"texture that is not an image",
         [](SampleProject& p) { p.set("ui/atlases/ui/icons/page0.png", "not a png"); },
         "texture page0.png is not an image"},
        {"texture that does not decode",
         [](SampleProject& p) {
             // Cutting 20 bytes takes the closing 12-byte IEND chunk and 8 bytes before it. The
             // start of the file still looks like a PNG, so only real decoding finds the fault,
             // unlike in the case above.
             const std::string png = makePng(8, 4);
             p.set("ui/atlases/ui/icons/page0.png", png.substr(0, png.size() - 20));
         },
         "does not decode"},
        {"rect outside the texture",
         [](SampleProject& p) {
             // The page is 8 wide, and a rect from x 6 with width 4 would end at 10. The second
             // sprite gives no rect and is not at fault.
             p.set("ui/atlases/ui/icons/atlas.json",
                   R"({"sprites": [{"name": "star", "texture": "page0.png", "rect": [6, 0, 4, 4]},
                                   {"name": "moon", "texture": "page0.png"}]})");
         },
         "sprite star: the rect lies outside texture page0.png"},
        {"texture path instead of a name",
         [](SampleProject& p) {
             // A texture is named by a bare file name beside atlas.json; a path could reach files
             // outside the project.
             p.set("ui/atlases/ui/icons/atlas.json",
                   R"({"sprites": [{"name": "star", "texture": "../../secret.png"}]})");
         },
         "sprite star needs a \"texture\" file name"},
        {"missing texture", [](SampleProject& p) { p.remove("ui/atlases/ui/icons/page0.png"); },
         "texture page0.png is missing"},
        {"two sprites of one name",
         [](SampleProject& p) {
             // Sprites are looked up by name, so a repeated name would leave it open which one is
             // meant.
             p.set("ui/atlases/ui/icons/atlas.json",
                   R"({"sprites": [{"name": "star", "texture": "page0.png"},
                                   {"name": "star", "texture": "page0.png"}]})");
         },
         "has two sprites named star"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SampleProject project;
        c.breakIt(project);
        TempDir out;
        try {
            content::publishContent(project.folder(), out.path());
            ADD_FAILURE() << "published";
        } catch (const content::PublishError& e) {
            // Only a fragment is compared, so the message may carry more, such as the folder in
            // front.
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        // Neither file may remain: a catalog left by a failed run could lead readers to bundles
        // that are not there.
        EXPECT_FALSE(fs::exists(out.path() / "catalog_main.json"));
        EXPECT_FALSE(fs::exists(out.path() / "catalog_main.hash"));
    }
}

// With a registry given, the publisher checks component types and their fields against it. The
// cases put the fault in a template's child, in a scene's object and in a field of a known type,
// so the check has to walk the whole tree and look inside components.
TEST(PublishContent, RefusesComponentTypesAndFieldsTheGameDoesNotKnow) {
    ComponentRegistry registry;
    registerRenderTypes(registry);
    registerUiTypes(registry);
    struct Case {
        const char* file;
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"props/templates/Ship.json",
         R"({"name": "Ship", "children": [{"components": [{"type": "Spaceship"}]}]})",
         R"(Ship.json: unknown component type "Spaceship")"},
        {"scenes/scenes/Dock.json", R"({"objects": [{"components": [{"type": "Hangar"}]}]})",
         R"(Dock.json: unknown component type "Hangar")"},
        {"props/templates/Tint.json",
         R"({"components": [{"type": "Image", "fields": {"colour": [1, 1, 1, 1]}}]})",
         R"(Tint.json: component Image has no field "colour")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SampleProject project;
        project.set(c.file, c.text);
        TempDir out;
        try {
            // The options borrow the registry by pointer, so it must outlive the call.
            content::publishContent(project.folder(), out.path(), {.components = &registry});
            ADD_FAILURE() << "published";
        } catch (const content::PublishError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        EXPECT_FALSE(fs::exists(out.path() / "catalog_main.json"));
    }
    // The counterpart to the cases: the same registry must let a correct project through with its
    // five assets.
    SampleProject known;  // every type it names is registered
    TempDir out;
    EXPECT_EQ(
        content::publishContent(known.folder(), out.path(), {.components = &registry}).assetCount,
        5u);
}

// An error raised by the baker must come out as PublishError with the scene file in front, since
// the baker sees only the description and cannot name the file itself.
TEST(PublishContent, AWalkableDescriptionThatCannotBeBakedNamesItsScene) {
    SampleProject project;
    // A floor with a single point encloses no area, so there is nothing to bake.
    project.set("scenes/scenes/Yard.json",
                R"({"objects": [], "navigation": {"floors": [{"points": [[0, 0]]}]}})");
    TempDir out;
    content::PublishOptions options;
    options.bakeNavMesh = [](const nlohmann::json& description) {
        return nav::bakeNavMesh(description.dump());
    };
    try {
        content::publishContent(project.folder(), out.path(), options);
        ADD_FAILURE() << "published";
    } catch (const content::PublishError& e) {
        EXPECT_NE(std::string(e.what()).find("Yard.json: navigation: "), std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(fs::exists(out.path() / "catalog_main.json"));
    // Without a baker the description is only data.
    EXPECT_EQ(content::publishContent(project.folder(), out.path()).assetCount, 6u);
}

// The catalog id becomes part of the file names, as in catalog_main.json, so an id with a path in
// it is refused.
TEST(PublishContent, RejectsAMissingFolderAndAnUnsafeCatalogId) {
    TempDir out;
    EXPECT_THROW(content::publishContent(out.path() / "nothing", out.path()),
                 content::PublishError);
    SampleProject project;
    EXPECT_THROW(content::publishContent(project.folder(), out.path(), {.catalogId = "../x"}),
                 content::PublishError);
    // Both calls must fail before writing anything. This asks more than the tests above, which
    // look only for the catalog and its hash file.
    EXPECT_TRUE(fs::is_empty(out.path()));
}

}  // namespace
}  // namespace tavrin::test
