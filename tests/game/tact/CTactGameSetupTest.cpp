// The arrival of the squad: the tone-mapping rows by mission, the squad's facing from the capsule's
// angle, rounded directions and the middle field of an entry area's edge.

#include "game/tact/core/CTactGame.h"

#include "game/strat/missions/CMission.h"
#include "libvorrel/core/math/Vector4.h"
#include "libvorrel/scene/game/ZUNUScene.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/game/tact/TactTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

void ExpectHdr(const Vector4& v, float a, float b, float c, float d)
{
    EXPECT_FLOAT_EQ(v.x, a);
    EXPECT_FLOAT_EQ(v.y, b);
    EXPECT_FLOAT_EQ(v.z, c);
    EXPECT_FLOAT_EQ(v.w, d);
}

}   // namespace

TEST(TactSetup, ToneMappingRowsByTemplateAndDayTime)
{
    ExpectHdr(CTactGame::HdrParametersFor("Tutorial1", 2), 0.5f, 0.3f, 0.5f, 0.15f);
    ExpectHdr(CTactGame::HdrParametersFor("Tutorial2", 1), 0.6f, 0.3f, 0.75f, 0.2f);
    ExpectHdr(CTactGame::HdrParametersFor("Moon", 1), 0.5f, 0.5f, 0.6f, 0.15f);
    ExpectHdr(CTactGame::HdrParametersFor("OldMilitaryBase6", 2), 0.55f, 0.8f, 1.8f, 0.15f);
    ExpectHdr(CTactGame::HdrParametersFor("Myrmecol3", 4), 0.55f, 0.8f, 1.5f, 0.15f);
    ExpectHdr(CTactGame::HdrParametersFor("Myrmecol9", 1), 0.55f, 0.8f, 1.2f, 0.15f);   // not a Myrmecol row
    ExpectHdr(CTactGame::HdrParametersFor("moon", 2), 0.4f, 0.5f, 1.6f, 0.35f);        // exact names
    ExpectHdr(CTactGame::HdrParametersFor(nullptr, 4), 0.45f, 0.6f, 1.4f, 0.25f);

    strattest::TestServices services;
    CTactGame game;
    CMission mission;
    mission.templateName = "Tutorial1";
    game.SetMission(&mission);
    HdrComposeParams = Vector4(0, 0, 0, 0);
    game.SetHdrParameters();
    ExpectHdr(HdrComposeParams, 0.5f, 0.3f, 0.5f, 0.15f);
}

TEST(TactSetup, CapsuleAnglesGiveTheSquadsFacing)
{
    const std::pair<float, int> cases[] = {{90.0f, 6}, {-270.0f, 6}, {180.0f, 4}, {-180.0f, 4}, {270.0f, 2},
                                           {-90.0f, 2}, {45.0f, 0},  {0.0f, 0},    {90.5f, 0}};
    for (const auto& [angle, direction] : cases)
        EXPECT_EQ(CTactGame::CapsuleDirectionOfAngle(angle), direction) << angle;
    const std::pair<int, int> rounded[] = {{0, 0}, {1, 0}, {2, 2}, {3, 2}, {4, 4}, {5, 4},
                                           {6, 6}, {7, 6}, {8, 0}, {-1, 0}};
    for (const auto& [direction, result] : rounded)
        EXPECT_EQ(CTactGame::RoundDirection(direction), result) << direction;

    // Without a deployment there is no capsule to face by.
    strattest::TestServices services;
    CTactGame game;
    EXPECT_FALSE(game.UsesLandingCapsule());
    EXPECT_EQ(game.GetCapsuleDirection(), 0);
}

TEST(TactSetup, TheEntryFieldIsTheMiddleOfTheEdgeTheDirectionFaces)
{
    strattest::TestServices services;
    tacttest::RecordingSeam seam;   // field (x, y) centred at (50x + 25, 50y + 25)
    CTactGame game;
    game.SetManagerSeam(&seam);
    std::vector<SFieldId> area;
    for (int x = 2; x <= 5; ++x)
        for (int y = 1; y <= 3; ++y)
            area.push_back(SFieldId{0, x, y});
    // Facing +y: the top row (y 3) of four fields, sorted by x: the lower middle is x 3.
    EXPECT_EQ(game.PickEntryField(area, 0), (SFieldId{0, 3, 3}));
    EXPECT_EQ(game.PickEntryField(area, 1), (SFieldId{0, 3, 3}));   // rounded to 0
    // Facing -y: the bottom row.
    EXPECT_EQ(game.PickEntryField(area, 4), (SFieldId{0, 3, 1}));
    // Facing +x: the column x 5 of three fields: the middle one.
    EXPECT_EQ(game.PickEntryField(area, 2), (SFieldId{0, 5, 2}));
    EXPECT_EQ(game.PickEntryField(area, 6), (SFieldId{0, 2, 2}));
    EXPECT_FALSE(game.PickEntryField({}, 0).IsSet());
    // Fields off the map have no position and take no part.
    EXPECT_EQ(game.PickEntryField({SFieldId{0, 99, 99}, SFieldId{0, 1, 1}}, 0), (SFieldId{0, 1, 1}));
}
