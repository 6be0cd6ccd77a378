// The indices of the step parameters the planners and builders set are kept from one lookup to the
// next, and looked up again when the parameter list is read anew or emptied.

#include "game/unitanim/subjects/CHumanoidAnimSubject.h"
#include "animation/velk/clips/CAnimParams.h"
#include "libvorrel/core/Loader.h"

#include <gtest/gtest.h>

namespace {

void ReadList(const char* text)
{
    ClearAnimParams();
    TextLoader loader(text);
    ASSERT_EQ(ReadAnimParamList(&loader), 0);
}

TEST(StepParamLookup, IndicesFollowTheParameterListAsItChanges)
{
    ReadList("ANIM_PARAMS\n"
             "ANIM_PARAM NAME \"LEG\" TYPE INT INTERPRETATION MATCH END_OF_ANIM_PARAM\n"
             "ANIM_PARAM NAME \"TYPE\" TYPE INT INTERPRETATION MATCH END_OF_ANIM_PARAM\n"
             "END_OF_ANIM_PARAMS\n");
    EXPECT_EQ(SubjectParams::Get().LEG, 0);
    EXPECT_EQ(SubjectParams::Get().TYPE, 1);
    EXPECT_EQ(SubjectParams::Get().STANCE, -1);

    // The same length again in another order: every index moves.
    ReadList("ANIM_PARAMS\n"
             "ANIM_PARAM NAME \"STANCE\" TYPE INT END_OF_ANIM_PARAM\n"
             "ANIM_PARAM NAME \"LEG\" TYPE INT INTERPRETATION MATCH END_OF_ANIM_PARAM\n"
             "END_OF_ANIM_PARAMS\n");
    EXPECT_EQ(SubjectParams::Get().STANCE, 0);
    EXPECT_EQ(SubjectParams::Get().LEG, 1);
    EXPECT_EQ(SubjectParams::Get().TYPE, -1);

    ClearAnimParams();
    EXPECT_EQ(SubjectParams::Get().LEG, -1);
    EXPECT_EQ(SubjectParams::Get().STANCE, -1);
}

} // namespace
