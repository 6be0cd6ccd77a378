#pragma once

// The keywords of the animation-tree blocks, skeleton-type files and packed data files, in one
// table: every reader of these blocks installs it again after a nested reader and handles the ids
// it knows, putting back the rest.

#include "libvorrel/core/KeywordTable.h"

namespace animtree {

enum Keyword {
    K_STD_ANIM_TYPE = 1, K_END_OF_STD_ANIM_TYPE, K_STD_ANIM_INFO, K_END_OF_STD_ANIM_INFO,
    K_ANIM_TYPE, K_END_OF_ANIM_TYPE, K_ANIM_INFO, K_END_OF_ANIM_INFO,
    K_HUMANOID_ANIM_TYPE, K_END_OF_HUMANOID_ANIM_TYPE, K_HUMANOID_ANIM_INFO, K_END_OF_HUMANOID_ANIM_INFO,
    K_ANIMS, K_END_OF_ANIMS, K_NAME, K_FLAG, K_FRAME_SET, K_COPY_FRAME_SET, K_DATA_FILENAME, K_MEASURABLE,
    K_MASK, K_NORMALIZE, K_USE_TRANSLATIONS, K_FRAME, K_PARAM, K_DIFF_BY,
    K_FRAMESET_FILE, K_FILE, K_FILE_STUB,
    K_SKELETON_TYPE, K_END_OF_SKELETON_TYPE, K_HUMANOID_SKELETON_TYPE, K_END_OF_HUMANOID_SKELETON_TYPE,
    K_FILENAME, K_VRLFILENAME, K_PHYSBODY_FILENAME, K_ANIM_TYPES, K_END_OF_ANIM_TYPES, K_MASKS,
    K_END_OF_MASKS,
};

KeywordTable& Table();

} // namespace animtree
