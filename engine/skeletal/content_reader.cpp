/*
 * Connects skeleton files to the content system with two callbacks, one listing the atlases a file
 * needs and one building the data from them.
 */
#include "engine/skeletal/content_reader.h"

#include "engine/content/content.h"
#include "engine/skeletal/skeleton_data.h"

namespace tavrin::skeletal {

void installContentReader() {
    content::setSkeletonReader(
        {[](std::string_view file) { return skeletonAtlases(file); },
         [](const std::string& address, std::string_view file, const AtlasLookup& atlases) {
             return std::shared_ptr<const SkeletonData>(readSkeletonData(address, file, atlases));
         }});
}

}  // namespace tavrin::skeletal
