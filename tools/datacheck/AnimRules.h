#pragma once

// The data checker's readers of the animation data under "Tactical/Anims/": the parameter list, the
// skeleton types with their masks and packed clips (read through the animation library as the game
// reads them, with load-on-demand off), and the ragdoll bodies, whose bones must name bones of their
// type's skeleton. Each returns false with the reason when the file is refused.

#include <string>

class SkeletonManager;

namespace olk {
class CVirtualFileSystem;
}

namespace animrules {

bool CheckParams(olk::CVirtualFileSystem* fs, const std::string& path, std::string& why);
// A skeleton-type file, a mask or a pack: the type of its folder is read and prepared, and the file
// must be the part of it that the type read.
bool CheckTypeFile(olk::CVirtualFileSystem* fs, SkeletonManager* skeletons, const std::string& path, std::string& why);
bool CheckBody(olk::CVirtualFileSystem* fs, SkeletonManager* skeletons, const std::string& path, std::string& why);
// The `skeleton` of a sub-race or head row: it must begin with "tactical/anims/" (in any case), for
// the game takes the type's name from what follows, and name a skeleton type of the data that reads.
// An empty text or "tactical/anims/no_skel.txt" means no body and passes.
bool CheckSkeletonPath(SkeletonManager* skeletons, const std::string& skeleton, std::string& why);
// The sub-race table (Share/Configs/Units/SubRace.txt) or the head table (Head.txt) read with the
// game's reader, and the `skeleton` of every row checked as above; the first bad row is named.
bool CheckSubRaceSkeletons(olk::CVirtualFileSystem* fs, SkeletonManager* skeletons, const std::string& path,
                           std::string& why);
bool CheckHeadSkeletons(olk::CVirtualFileSystem* fs, SkeletonManager* skeletons, const std::string& path,
                        std::string& why);

} // namespace animrules
