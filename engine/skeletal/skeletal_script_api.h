#pragma once
// Publishes skeletal animation to scripts: tavrin.SkeletonData, tavrin.Skin, tavrin.SkinEntry,
// tavrin.RegionAttachment, tavrin.TrackEntry, tavrin.SkeletonEvent, tavrin.SkeletonEventType
// and the two renderers, tavrin.SkeletonRenderer and tavrin.UISkeletonRenderer, through which
// scripts play animations, wear skins and hear animation events.
#include "engine/script/registry.h"

namespace tavrin::script {

void registerSkeletalScriptApi(Registry& registry);

}  // namespace tavrin::script
