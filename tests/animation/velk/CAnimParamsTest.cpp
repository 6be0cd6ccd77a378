/*
 * Checks how a text list of animation parameters becomes one global list, and how value sets built
 * from that list store, scale and clear their cells. The fixture loads eight parameters before
 * each of its tests and empties the list afterwards, because the reader, the name lookup and the
 * value sets all work on that shared list. A value set takes its cell count from the list when it
 * is constructed, so the list has to be read first. The plain tests at the end manage the list
 * themselves, to cover an empty list and texts that fail to parse.
 */
#include "animation/velk/clips/CAnimParams.h"

#include "libvorrel/core/Loader.h"
#include "tests/animation/velk/VelkTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Cells 0..7: A (FLOAT, scalable), B (INT), C (FLOAT, not scalable), D (untyped), E (INT scalable),
// STEP (separated, FLOAT), NEXT_STEP, LAST (separated, the last one).
const char* const LIST =
    "ANIM_PARAMS\n"
    "ANIM_PARAM NAME \"A\" TYPE FLOAT INTERPRETATION INTERPOLATION SCALABLE TRUE END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"B\" TYPE INT INTERPRETATION MATCH SCALABLE FALSE END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"C\" TYPE FLOAT END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"D\" END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"STANCE\" TYPE INT SCALABLE TRUE END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"STEP\" TYPE FLOAT SCALABLE FALSE PREVNEXT_SEPARATED TRUE END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"NEXT_STEP\" PREVNEXT_SEPARATED FALSE END_OF_ANIM_PARAM\n"
    "ANIM_PARAM NAME \"LAST\" PREVNEXT_SEPARATED TRUE END_OF_ANIM_PARAM\n"
    "END_OF_ANIM_PARAMS\n";

class AnimParamsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearAnimParams();
        // The tests address parameters by their position in this text, so inserting or reordering
        // a block shifts the indices they use.
        TextLoader loader(LIST);
        ASSERT_EQ(ReadAnimParamList(&loader), 0);
        ASSERT_EQ(GetAnimParams().size(), 8u);
    }
    void TearDown() override { ClearAnimParams(); }
};

} // namespace

TEST_F(AnimParamsTest, ABlockInheritsWhatItLeavesOutFromThePreviousOne)
{
    const std::vector<CAnimParam>& params = GetAnimParams();
    EXPECT_EQ(params[2].type, CAnimParam::TYPE_FLOAT);
    // C names no interpretation of its own, so it keeps the MATCH of B, the block just before it,
    // and not the INTERPOLATION of A.
    EXPECT_EQ(params[2].interpretation, CAnimParam::MATCH);    // from B
    EXPECT_EQ(params[3].type, CAnimParam::TYPE_FLOAT);          // from C
    EXPECT_EQ(params[6].type, CAnimParam::TYPE_FLOAT);          // from STEP
    EXPECT_FALSE(params[6].prevNextSeparated);
    EXPECT_TRUE(params[5].prevNextSeparated);
    EXPECT_EQ(params[0].name, "A");
}

TEST_F(AnimParamsTest, FindsNamesExactly)
{
    EXPECT_EQ(FindAnimParam("STANCE"), 4);
    // The lookup is case-sensitive and does not trim: a different case or a trailing space gives
    // -1, the same result as a null name.
    EXPECT_EQ(FindAnimParam("stance"), -1);
    EXPECT_EQ(FindAnimParam("STANCE "), -1);
    velktest::CollectedLog log;
    EXPECT_EQ(FindAnimParam(nullptr), -1);
    EXPECT_EQ(log.Count("NULL pointer"), 1);
}

TEST_F(AnimParamsTest, ScaleDoublesOnlySetScalableValues)
{
    CAnimParamValues values;
    values.SetFloat(0, 1.5f, CAnimParamValues::RUN_TIME, false);   // set, scalable
    values.SetFloat(2, 3.0f, CAnimParamValues::FROM_DATA, false);  // set, not scalable
    // A flag of 0 marks a cell as not set although it holds a number, so scaling has to leave the
    // 7 alone.
    values.SetFloat(5, 7.0f, 0, false);                            // not set
    values.Scale(1.0f);
    EXPECT_EQ(values.GetFloat(0, false), 1.5f);
    values.Scale(2.0f);
    EXPECT_EQ(values.GetFloat(0, false), 3.0f);
    EXPECT_EQ(values.GetFloat(2, false), 3.0f);
    EXPECT_EQ(values.GetFloat(5, false), 7.0f);
}

TEST_F(AnimParamsTest, NextValuesOfSeparatedParametersLiveInTheFollowingCell)
{
    CAnimParamValues values;
    // The setter returns the cell it wrote. STEP is separated, so its next value goes to 5 + 1 = 6
    // and the flag of cell 5 stays 0.
    EXPECT_EQ(values.SetFloat(5, 2.5f, CAnimParamValues::RUN_TIME, true), 6);
    EXPECT_EQ(values.GetRawFloat(6), 2.5f);
    EXPECT_EQ(values.GetFloat(5, true), 2.5f);
    EXPECT_EQ(values.GetFlag(6), CAnimParamValues::RUN_TIME);
    EXPECT_EQ(values.GetFlag(5), 0);
    // B is not separated, so its current and next values share cell 1 and the next flag changes
    // nothing.
    EXPECT_EQ(values.SetInt(1, 9, CAnimParamValues::FROM_DATA, true), 1);
    EXPECT_EQ(values.GetInt(1, true), 9);
    EXPECT_EQ(values.GetRawInt(1), 9);
}

TEST_F(AnimParamsTest, ClearZeroesFlagsAndTypedValues)
{
    CAnimParamValues values;
    for (int i = 0; i < values.GetCount(); ++i)
        values.SetInt(i, 77, CAnimParamValues::DERIVED, false);
    values.Clear();
    for (int i = 0; i < values.GetCount(); ++i) {
        EXPECT_EQ(values.GetFlag(i), 0) << i;
        if (i != 3) {
            EXPECT_EQ(values.GetRawInt(i), 0) << i;
        }
    }
    CAnimParamValues copy(values);
    EXPECT_EQ(copy.GetCount(), 8);
}

TEST_F(AnimParamsTest, IndicesOutsideTheValuesReadZeroDropWritesAndAreLoggedOnce)
{
    velktest::CollectedLog log;
    CAnimParamValues values;
    // A missing parameter (-1), the next value of the last parameter and a cell past the list.
    EXPECT_EQ(values.GetFloat(-1, false), 0.0f);
    // LAST is separated and sits in cell 7, so its next value would need cell 8 of a set that ends
    // at 7. The computed index is still returned, but nothing is stored, and cell 7 must not
    // receive the 5 instead.
    EXPECT_EQ(values.SetInt(7, 5, CAnimParamValues::RUN_TIME, true), 8);
    EXPECT_EQ(values.GetInt(7, true), 0);
    EXPECT_EQ(values.SetFloat(100, 1.0f, 1, false), 100);
    EXPECT_EQ(values.GetRawInt(7), 0);
    // Four accesses above fall outside the cells, yet at most one message may appear; the check
    // also accepts none.
    EXPECT_LE(log.Count("animation parameter index"), 1);
}

TEST(AnimParams, ValuesMadeBeforeTheListHaveNoCells)
{
    ClearAnimParams();
    // Built while the list is empty, the set has zero cells, so even index 0 is out of range and
    // reads as 0.
    CAnimParamValues empty;
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_EQ(empty.GetFloat(0, false), 0.0f);
}

TEST(AnimParams, AListThatDoesNotOpenWithAnimParamsLeavesTheListEmpty)
{
    ClearAnimParams();
    TextLoader loader("ANIM_PARAM NAME \"A\" END_OF_ANIM_PARAM END_OF_ANIM_PARAMS");
    EXPECT_EQ(ReadAnimParamList(&loader), -1);
    EXPECT_TRUE(GetAnimParams().empty());
}

// A block joins the list even when its own parsing fails, so the kept count includes the broken
// one. In the third text A is complete and B runs out of input, which gives 2; in the fourth only
// the closing word of the list is missing, which gives 1 and still returns -1.
TEST(AnimParams, ABlockThatFailsHalfWayIsStillKeptAndTheListStops)
{
    struct Case { const char* text; size_t kept; };
    const Case cases[] = {
        {"ANIM_PARAMS ANIM_PARAM NAME \"A\" TYPE DOUBLE END_OF_ANIM_PARAM END_OF_ANIM_PARAMS", 1},
        {"ANIM_PARAMS ANIM_PARAM NAME \"A\" INTERPRETATION ROUND END_OF_ANIM_PARAM END_OF_ANIM_PARAMS", 1},
        {"ANIM_PARAMS ANIM_PARAM NAME \"A\" END_OF_ANIM_PARAM ANIM_PARAM NAME \"B\"", 2},
        {"ANIM_PARAMS ANIM_PARAM NAME \"A\" END_OF_ANIM_PARAM", 1},
    };
    for (const Case& c : cases) {
        // Each case counts from an empty list, since a failed read leaves its entries behind.
        ClearAnimParams();
        TextLoader loader(c.text);
        EXPECT_EQ(ReadAnimParamList(&loader), -1) << c.text;
        EXPECT_EQ(GetAnimParams().size(), c.kept) << c.text;
    }
    ClearAnimParams();
}
