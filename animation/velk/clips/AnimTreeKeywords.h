#pragma once

// The keywords of the animation-tree blocks, skeleton-type files and packed data files, in one
// table: every reader of these blocks installs it again after a nested reader and handles the ids
// it knows, putting back the rest.

#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"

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

// Runs readBody (which reads what it knows and puts back the rest) until the closing keyword, with
// the table installed again before each keyword: 0 at the closing keyword; -1 at the end of the
// input, for a run that failed (-1) or one that did not advance the loader.
template <class Body>
int ReadUntilClosing(Loader* loader, int closing, Body readBody)
{
    for (;;) {
        loader->SetKeywordTable(Table());
        const int keyword = loader->ReadKeyword();
        if (keyword == closing)
            return 0;
        if (keyword == -1 && loader->Eof())
            return -1;
        loader->PushBack();
        const int before = loader->Remaining();
        if (readBody() == -1 || loader->Remaining() == before)
            return -1;
    }
}

// The opening keyword, the body one level deeper, the closing keyword; 0, or -1 when the body failed.
template <class Body>
int WriteBlock(MDSOutStream* out, int opening, int closing, Body writeBody)
{
    out->SetKeywordTable(Table());
    out->WriteKeywordLine(opening);
    out->IncIndent();
    const int result = writeBody();
    out->SetKeywordTable(Table());
    out->DecIndent();
    out->WriteKeywordLine(closing);
    return result == 0 ? 0 : -1;
}

} // namespace animtree
