#pragma once
// Skeleton files as content: publishing checks them and the content system loads them by
// address (ContentSystem::loadSkeleton), their atlas first, once this reader is installed.
namespace tavrin::skeletal {

// Installs the skeleton reader into the content system; the app's assembly calls it once at
// start. Installing again changes nothing.
void installContentReader();

}  // namespace tavrin::skeletal
