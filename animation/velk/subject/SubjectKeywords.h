#pragma once

// Keywords of the saved subject blocks, shared by the subject and the humanoid subject.

class KeywordTable;

namespace subjectkw {

enum {
    SUBJECT = 1, END_OF_SUBJECT, HUMANOID, END_OF_HUMANOID, SKEL_TYPE, SCALE_KOEF, LAST_ASSEMBLY_TIME, TIME_SPAN,
    MAX_ALLOWED_ASSEMBLY_TIME, LAST_DIFF, DIFF_LENGTH, DIFF_MATS, DIFF_MAT, END_OF_DIFF_MATS, QUEUES, END_OF_QUEUES,
    PHYS_QUEUE, END_OF_PHYS_QUEUE, PHYS_BODY_STATE,
    HEAD = 40, FIRST_INIT, ELEVATION, DIRECTION, LAST_TIME, SPEED, TARGET, ALPHA, REL_ACT_LOOK_ELEVATION,
    REL_ACT_LOOK_DIRECTION, END_OF_HEAD, BREATHING, BREATH, OFFSET, PERIOD, DEEPNESS, END_OF_BREATH
};

KeywordTable& Table();           // the subject's
KeywordTable& HumanoidTable();   // the humanoid body's groups and the outer keywords

} // namespace subjectkw
