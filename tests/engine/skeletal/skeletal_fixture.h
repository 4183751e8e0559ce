#pragma once
// A small atlas and a three-bone skeleton file for the skeletal tests.
//
// Atlas "test/parts", one 16x8 page: "head_a", "head_b" (4x4), "body_a", "body_b" (4x8) and
// "shadow" (8x4).
// Skeleton "test/Chain": bones root -> upper -> lower; slots shadow (root), body (upper), head
// (lower) in that draw order; skins "default" (shadow, and a fallback head), "A" and "B" (a
// body and a head each); animations:
//   curves  3 s: lower rotates 0 -linear-> 30 -stepped-> 60 -Bézier y = p^3-> 0, an event at 0.5
//   idle    1 s: lower at 10, upper at 20 degrees, event "blink" at 0.5
//   walk    1 s: lower at 50, root moved by (4, 0); the head slot hides at 0.5, the body slot
//           fades from white to clear, the draw order turns round at 0.5; "footstep" events at
//           0.25 (int 1) and 0.75 (int 2)
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "engine/render/render.h"
#include "engine/skeletal/skeleton_data.h"
#include "tests/engine/content/test_files.h"

namespace tavrin::test {

inline std::shared_ptr<SpriteAtlas> partsAtlas(const std::string& address = "test/parts") {
    auto page = Texture::fromEncoded("page.png", makePng(16, 8));
    auto sprite = [&](const char* name, Rect rect) {
        return std::make_shared<Sprite>(Sprite{name, address, page, rect});
    };
    return SpriteAtlas::create(address,
                               {sprite("head_a", {0, 0, 4, 4}), sprite("head_b", {4, 0, 4, 4}),
                                sprite("body_a", {8, 0, 4, 8}), sprite("body_b", {12, 0, 4, 8}),
                                sprite("shadow", {0, 4, 8, 4})});
}

inline const char* const kChainSkeleton = R"({
  "format": 1,
  "atlas": "test/parts",
  "bones": [
    {"name": "root", "x": 10, "y": 20, "rotation": 90, "scaleX": 2},
    {"name": "upper", "parent": "root", "length": 10, "x": 5, "rotation": -90},
    {"name": "lower", "parent": "upper", "length": 8, "x": 3, "y": 4, "rotation": 30}
  ],
  "slots": [
    {"name": "shadow", "bone": "root", "attachment": "shadow"},
    {"name": "body", "bone": "upper", "color": [1, 0.5, 0.5, 1], "attachment": "body"},
    {"name": "head", "bone": "lower", "attachment": "head"}
  ],
  "skins": [
    {"name": "default", "attachments": [
      {"slot": "shadow", "placeholder": "shadow"},
      {"slot": "head", "placeholder": "head", "name": "head_default", "sprite": "head_a"}
    ]},
    {"name": "A", "attachments": [
      {"slot": "body", "placeholder": "body", "name": "Body_A", "sprite": "body_a", "y": 2},
      {"slot": "head", "placeholder": "head", "name": "Head_A", "sprite": "head_a"}
    ]},
    {"name": "B", "attachments": [
      {"slot": "body", "placeholder": "body", "name": "Body_B", "sprite": "body_b"},
      {"slot": "head", "placeholder": "head", "name": "Head_B", "sprite": "head_b",
       "x": 1, "rotation": 90, "width": 6, "height": 2}
    ]}
  ],
  "animations": [
    {"name": "curves", "duration": 3,
     "bones": [{"bone": "lower", "rotate": [
       {"time": 0, "angle": 0},
       {"time": 1, "angle": 30, "curve": "stepped"},
       {"time": 2, "angle": 60, "curve": [0.3333333, 0, 0.6666667, 0]},
       {"time": 3, "angle": 0}]}],
     "events": [{"time": 0.5, "name": "halfway"}]},
    {"name": "idle", "duration": 1,
     "bones": [{"bone": "lower", "rotate": [{"time": 0, "angle": 10}]},
               {"bone": "upper", "rotate": [{"time": 0, "angle": 20}]}],
     "events": [{"time": 0.5, "name": "blink"}]},
    {"name": "walk", "duration": 1,
     "bones": [{"bone": "lower", "rotate": [{"time": 0, "angle": 50}]},
               {"bone": "root", "translate": [{"time": 0, "x": 4}]}],
     "slots": [{"slot": "head", "attachment": [{"time": 0, "name": "head"},
                                               {"time": 0.5, "name": null}]},
               {"slot": "body", "color": [{"time": 0, "color": [1, 1, 1, 1]},
                                          {"time": 1, "color": [0, 0, 0, 0]}]}],
     "drawOrder": [{"time": 0, "order": ["shadow", "body", "head"]},
                   {"time": 0.5, "order": ["head", "body", "shadow"]}],
     "events": [{"time": 0.25, "name": "footstep", "int": 1},
                {"time": 0.75, "name": "footstep", "int": 2, "float": 0.5, "string": "left"}]}
  ]
})";

// Reads a skeleton file against the parts atlas.
inline std::shared_ptr<skeletal::SkeletonData> readWithParts(
    const std::string& file, const std::string& address = "test/Chain") {
    auto atlas = partsAtlas();
    return skeletal::readSkeletonData(address, file, [atlas](const std::string& wanted) {
        return wanted == atlas->address() ? atlas : nullptr;
    });
}

inline std::shared_ptr<skeletal::SkeletonData> chainData() {
    return readWithParts(kChainSkeleton);
}

}  // namespace tavrin::test
