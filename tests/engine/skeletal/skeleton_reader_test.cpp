/*
 * Tests the reader that turns skeleton JSON into skeleton data, starting from the fixture's valid
 * file. One test checks what is read, with its defaults and derived sizes. The fault tests change
 * one place at a time, or cut the text short, and expect a SkeletalError whose message begins with
 * the path of the fault. The last two cover listing a file's atlases without a full read and
 * finding loaded data by its address while someone still owns it.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/render/render.h"
#include "engine/skeletal/skeleton_data.h"
#include "tests/engine/skeletal/skeletal_fixture.h"

namespace tavrin::skeletal {
namespace {

using nlohmann::json;

TEST(SkeletonReader, ReadsTheFileInItsOwnOrderWithDefaults) {
    auto data = test::chainData();
    ASSERT_EQ(data->bones().size(), 3u);
    // Parents are stored as indices into the bone list: "upper" is 1.
    EXPECT_EQ(data->bones()[2].parent, 1);
    EXPECT_EQ(data->bones()[0].setup.scaleX, 2);
    EXPECT_EQ(data->bones()[0].setup.scaleY, 1);  // default
    EXPECT_EQ(data->slots()[1].color, (Color{1, 0.5f, 0.5f, 1}));
    EXPECT_EQ(data->slots()[0].color, Color::white());

    std::vector<std::string> names;
    for (const auto& skin : data->skins()) names.push_back(skin->name());
    EXPECT_EQ(names, (std::vector<std::string>{"default", "A", "B"}));
    names.clear();
    for (const auto& animation : data->animations()) names.push_back(animation.name);
    EXPECT_EQ(names, (std::vector<std::string>{"curves", "idle", "walk"}));
    EXPECT_EQ(data->defaultSkin(), data->skins()[0].get());

    // An attachment takes its name from the placeholder, its sprite from its name and its
    // size from the sprite unless told otherwise.
    auto shadow = data->defaultSkin()->attachment(0, "shadow");
    // Checked with ASSERT because the lines below dereference it.
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->name, "shadow");
    EXPECT_EQ(shadow->sprite->name, "shadow");
    EXPECT_EQ(shadow->width, 8);
    EXPECT_EQ(shadow->height, 4);
    // Its corners are centred on its offset, and its uvs cover the sprite's rect of the page.
    auto body = data->findSkin("A")->attachment(1, "body");
    // body_a is 4x8, so its corners run from (-2, -4) to (2, 4); the offset y = 2 moves them to
    // (-2, -2) and (2, 6).
    EXPECT_EQ(body->corners[0], (Vector2{-2, -2}));
    EXPECT_EQ(body->corners[2], (Vector2{2, 6}));
    // The sprite spans x 8 to 12 on a page 16 wide, so u runs from 0.5 to 0.75. It fills the
    // page's height of 8, so v runs from 0 to 1.
    EXPECT_EQ(body->uvs[0], (Vector2{0.5f, 0}));
    EXPECT_EQ(body->uvs[2], (Vector2{0.75f, 1}));
    // Rotated by 90 degrees: the 6x2 quad stands upright around (1, 0).
    auto head = data->findSkin("B")->attachment(2, "head");
    // Adding the offset (1, 0) to the turned corner (1, -3) gives the (2, -3) expected here.
    EXPECT_NEAR(head->corners[0].x, 2, 1e-5);  // bottom-left (-3, -1) turned to (1, -3)
    EXPECT_NEAR(head->corners[0].y, -3, 1e-5);

    const Animation* walk = data->findAnimation("walk");
    ASSERT_TRUE(walk);
    EXPECT_EQ(walk->duration, 1);
    // The file lists slot names, "head", "body", "shadow"; the reader stores their indices.
    EXPECT_EQ(walk->drawOrders[1], (std::vector<int>{2, 1, 0}));
    // A null name is a valid key that empties the slot. Leaving the name out is a fault, as the
    // table further down checks.
    EXPECT_EQ(walk->slots[0].attachmentNames[1], std::nullopt);
    EXPECT_EQ(walk->events[1].stringValue, "left");
    // A failed search by name gives null for an animation and -1 where the result is an index.
    EXPECT_EQ(data->findAnimation("run"), nullptr);
    EXPECT_EQ(data->findBone("lower"), 2);
    EXPECT_EQ(data->findSlot("tail"), -1);
}

TEST(SkeletonReader, AnAnimationWithoutDurationLastsUntilItsLastKey) {
    json file = json::parse(test::kChainSkeleton);
    file["animations"][0].erase("duration");
    // The event is moved past the last rotation key at 3, so the expected 3.5 shows that events
    // count as keys too.
    file["animations"][0]["events"][0]["time"] = 3.5;
    EXPECT_EQ(test::readWithParts(file.dump())->animations()[0].duration, 3.5f);
}

struct Fault {
    const char* name;
    const char* pointer;  // where the fixture changes (JSON pointer)
    // JSON null could not mark a removal, as null is itself a value that a file may hold.
    json value;           // the new value; discarded: the key is removed
    const char* error;    // expected in the message, path first
};

TEST(SkeletonReader, FaultsNameTheirPlace) {
    const json removed = json::value_t::discarded;
    // The pointers count positions in the fixture's file, so reordering its bones, skins or
    // animations means changing them here. Some cases mark exact limits: 1e39 fits a double but
    // not a float, and 5000000000 is an integer but needs more than 32 bits. A parent must be
    // listed before its child, which is what rules out cycles. Timeline keys must strictly rise in
    // time, while an event may share the time of the one before it.
    const Fault faults[] = {
        {"root not an object", "", json::array(), "$: must be an object"},
        {"unknown format", "/format", 2, "$.format: format 2 is not one this reader knows"},
        {"unknown atlas", "/atlas", "test/none", "$.atlas: no atlas has the address test/none"},
        {"no bones", "/bones", json::array(), "$: needs at least one bone"},
        {"unnamed bone", "/bones/1/name", removed, "$.bones[1]: needs \"name\""},
        {"parent unknown", "/bones/1/parent", "hip",
         "$.bones[1].parent: names no bone listed before this one: \"hip\""},
        {"parent listed later (a cycle)", "/bones/0/parent", "lower",
         "$.bones[0].parent: names no bone listed before this one"},
        {"two bones of one name", "/bones/2/name", "upper",
         "$.bones[2].name: a second bone named \"upper\""},
        {"misspelt key", "/bones/1/rotaton", 5, "$.bones[1].rotaton: unknown key"},
        {"negative length", "/bones/1/length", -1, "$.bones[1].length: must not be negative"},
        {"text for a number", "/bones/0/x", "10", "$.bones[0].x: must be a number"},
        {"number beyond float", "/bones/0/y", 1e39, "$.bones[0].y: is out of range"},
        {"slot on no bone", "/slots/0/bone", "tail", "$.slots[0].bone: names no bone: \"tail\""},
        {"short colour", "/slots/1/color", json::array({1, 1, 1}),
         "$.slots[1].color: must be a list of 4 numbers"},
        {"colour above 1", "/slots/1/color/0", 2, "$.slots[1].color[0]: must lie within 0 and 1"},
        {"empty setup attachment", "/slots/2/attachment", "",
         "$.slots[2].attachment: must be a non-empty string"},
        {"missing sprite", "/skins/1/attachments/0/sprite", "wing",
         "$.skins[1].attachments[0].sprite: atlas test/parts has no sprite \"wing\""},
        {"sprite by name missing", "/skins/0/attachments/0/name", "Wing",
         "$.skins[0].attachments[0]: atlas test/parts has no sprite \"Wing\""},
        {"attachment on no slot", "/skins/2/attachments/1/slot", "tail",
         "$.skins[2].attachments[1].slot: names no slot"},
        {"one placeholder twice",
         "/skins/1/attachments/1",
         {{"slot", "body"}, {"placeholder", "body"}, {"sprite", "body_b"}},
         "$.skins[1].attachments[1]: the skin already has an attachment under slot \"body\""},
        {"negative width", "/skins/2/attachments/1/width", -6,
         "$.skins[2].attachments[1].width: must not be negative"},
        {"two skins of one name", "/skins/2/name", "A", "$.skins[2].name: a second skin named"},
        {"key out of order", "/animations/0/bones/0/rotate/2/time", 0.5,
         "$.animations[0].bones[0].rotate[2].time: must come after the previous key's time"},
        {"negative time", "/animations/0/bones/0/rotate/0/time", -1,
         "$.animations[0].bones[0].rotate[0].time: must not be negative"},
        {"key without time", "/animations/0/bones/0/rotate/1/time", removed,
         "$.animations[0].bones[0].rotate[1]: needs \"time\""},
        {"unknown curve", "/animations/0/bones/0/rotate/0/curve", "bouncy",
         "$.animations[0].bones[0].rotate[0].curve: must be \"linear\", \"stepped\""},
        {"Bézier running backwards", "/animations/0/bones/0/rotate/2/curve",
         json::array({1.5, 0, 1, 1}),
         "$.animations[0].bones[0].rotate[2].curve: x1 and x2 must lie within 0 and 1"},
        {"duration before its keys", "/animations/0/duration", 2,
         "$.animations[0].duration: ends before its last key at 3"},
        {"two timelines for one bone", "/animations/1/bones/1/bone", "lower",
         "$.animations[1].bones[1].bone: the animation already has timelines for bone \"lower\""},
        {"timelines of no bone", "/animations/1/bones/1/bone", "tail",
         "$.animations[1].bones[1].bone: names no bone"},
        {"attachment key without name", "/animations/2/slots/0/attachment/1/name", removed,
         "$.animations[2].slots[0].attachment[1]: needs \"name\""},
        {"colour key without colour", "/animations/2/slots/1/color/0/color", removed,
         "$.animations[2].slots[1].color[0]: needs \"color\""},
        {"draw order missing a slot", "/animations/2/drawOrder/1/order", json::array({"head"}),
         "$.animations[2].drawOrder[1].order: must list every slot once; it lists 1 of 3"},
        {"draw order naming a slot twice", "/animations/2/drawOrder/1/order/1", "head",
         "$.animations[2].drawOrder[1].order[1]: lists slot \"head\" a second time"},
        {"event int not an integer", "/animations/2/events/0/int", 1.5,
         "$.animations[2].events[0].int: must be a 32-bit integer"},
        {"event int beyond 32 bits", "/animations/2/events/0/int", 5000000000LL,
         "$.animations[2].events[0].int: must be a 32-bit integer"},
        {"events out of order", "/animations/2/events/1/time", 0.1,
         "$.animations[2].events[1].time: must not come before the previous event's time"},
        {"two animations of one name", "/animations/2/name", "idle",
         "$.animations[2].name: a second animation named \"idle\""},
        {"list that is no list", "/animations", json::object(), "$.animations: must be a list"},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        // Parsed afresh for each fault, so that one change can't carry over into the next case.
        json file = json::parse(test::kChainSkeleton);
        // An empty pointer means the whole document, which the first case replaces. Assigning
        // through a pointer also creates a missing member, and the misspelt key relies on that.
        // Removing goes through the parent by member name, so a removed case must point into an
        // object and not at a list element.
        const json::json_pointer pointer(fault.pointer);
        if (fault.value.is_discarded())
            file.at(pointer.parent_pointer()).erase(pointer.back());
        else
            file[pointer] = fault.value;
        // A read that succeeds is recorded as a failure and the loop goes on. An exception of
        // another type is not caught here and fails the test.
        try {
            test::readWithParts(file.dump());
            ADD_FAILURE() << "read without an error";
        } catch (const SkeletalError& e) {
            // The expected text need only occur in the message, and the full message is printed
            // when it does not.
            EXPECT_NE(std::string(e.what()).find(fault.error), std::string::npos) << e.what();
        }
    }
}

TEST(SkeletonReader, BrokenTextIsRefusedAtAnyLength) {
    const std::string good = test::kChainSkeleton;
    // Each of these prefixes, from the empty text on, lacks at least the closing brace, so none is
    // complete JSON. The JSON library's own errors must come out as SkeletalError as well.
    for (std::size_t length = 0; length < good.size() - 1; ++length)
        EXPECT_THROW(test::readWithParts(good.substr(0, length)), SkeletalError) << length;

    struct Case {
        const char* name;
        std::string file;
        const char* error;
    };
    // The messages also pin the order of the checks. The 40 brackets sit inside three more levels
    // and must be refused for depth, not because x is no number. The oversized file is all spaces,
    // so it must be refused for its size before anyone finds that it isn't JSON.
    const Case cases[] = {
        {"not JSON", "bones: []", "$: not valid JSON"},
        {"nested too deep",
         R"({"bones": [{"name": "root", "x": )" + std::string(40, '[') + std::string(40, ']') +
             "}]}",
         "$: nests deeper than 32 levels"},
        {"too large", std::string(kMaxFileBytes + 1, ' '), "$: the file is larger than"},
        {"attachment without atlas",
         R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
             "skins": [{"name": "default", "attachments": [{"slot": "s", "placeholder": "p"}]}]})",
         "$.skins[0].attachments[0]: an attachment needs the file's \"atlas\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            test::readWithParts(c.file);
            ADD_FAILURE() << "read without an error";
        } catch (const SkeletalError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

TEST(SkeletonReader, NamesItsAtlasWithoutReadingTheRest) {
    EXPECT_EQ(skeletonAtlases(test::kChainSkeleton), (std::vector<std::string>{"test/parts"}));
    // A full read would refuse these bones, but here they are passed over, and a file without an
    // atlas gives an empty list. An atlas of the wrong type or a root that is no object still
    // throws.
    EXPECT_EQ(skeletonAtlases(R"({"bones": "anything"})"), (std::vector<std::string>{}));
    EXPECT_THROW(skeletonAtlases(R"({"atlas": 3})"), SkeletalError);
    EXPECT_THROW(skeletonAtlases("[]"), SkeletalError);
}

// The search by address must not own what it finds: once first, the last owner, is reset, nothing
// may come back.
TEST(SkeletonReader, LiveDataIsFoundByAddressWhileItLives) {
    auto first = test::readWithParts(test::kChainSkeleton, "live/One");
    {
        // The second load does not replace the first for good. When it goes at the end of this
        // block, the older one is found again.
        auto second = test::readWithParts(test::kChainSkeleton, "live/One");
        EXPECT_EQ(SkeletonData::findLive("live/One"), second);  // the newest of an address
    }
    EXPECT_EQ(SkeletonData::findLive("live/One"), first);
    first.reset();
    EXPECT_EQ(SkeletonData::findLive("live/One"), nullptr);
}

}  // namespace
}  // namespace tavrin::skeletal
