// The debug click modes of the mission on a real scene (the hole, the physics push, the debug path
// and the placed effect, tried in that order), the effect setting, the unit report handed to the
// selection and unit definitions decoded from names.

#include "game/configdb/core/GameConfigDB.h"
#include "game/tact/core/CTactDebugSeam.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/game/tact/TactSceneBoxes.h"
#include "tests/game/tact/TactTestSupport.h"
#include "tests/libvorrel/scene/SceneTarget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records the click operations the mission hands to the managers.
class ClickSeam : public CTactDebugSeam
{
public:
    bool PushPhysicsBody(const Vector3& start, const Vector3& end, const Vector3& force, const Vector3& point) override
    {
        calls.push_back("push");
        pushStart = start;
        pushEnd = end;
        pushForce = force;
        pushPoint = point;
        return true;
    }
    bool ComputeDebugPath(const SFieldId& target) override
    {
        calls.push_back("path");
        pathTarget = target;
        return pathFlag;
    }
    void PlaceEffect(int effectId, const Vector3& point, float radius, float strength) override
    {
        calls.push_back("effect " + std::to_string(effectId));
        effectPoint = point;
        effectRadius = radius;
        effectStrength = strength;
    }
    void ApplySelectionReport(void* pointer, int value, int a) override
    {
        reportPointer = pointer;
        reportValue = value;
        reportA = a;
    }

    std::vector<std::string> calls;
    bool pathFlag = false;
    SFieldId pathTarget;
    Vector3 pushStart, pushEnd, pushForce, pushPoint;
    Vector3 effectPoint;
    float effectRadius = 0.0f;
    float effectStrength = 0.0f;
    void* reportPointer = nullptr;
    int reportValue = 0;
    int reportA = 0;
};

class DebugClick : public tacttest::SceneFixture
{
protected:
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        MakeWorld();
        MakeGame();
        game->SetDebugSeam(&clicks);
        MakeScene();
        const int floorMaterial = world->MakeMaterial("floor_stone", 0.2f, 0.3f, 0.9f, 1);
        SceneNode* room = Engine().CreateNodeOfType(SceneNode::TYPE_NODE);
        Engine().AddNode(room, nullptr);
        AddBox(room, Vector3(-600, -600, -20), Vector3(600, 600, 0), floorMaterial);
        ASSERT_TRUE(Engine().BuildFaceTree(room, 0, tacttest::ROOM_KINDS, 2, 0));
        seam.nodes = {room};
        auto* camera = new SceneCamera;
        camera->SetViewport(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
        camera->LookAt(Vector3(0, -500, 600), Vector3(0, 0, 0), Vector3(0, 0, 1));
        scene->AddActiveCamera(camera);
        scene->UpdateSceneBox();
        game->SetSceneReady(true);
        // One frame drawn sets the camera up for picking.
        target = std::make_unique<SceneTarget>();
        ASSERT_TRUE(target->IsComplete());
        target->Clear();
        game->Render();
        // What the scene itself finds under the middle of the view.
        ASSERT_TRUE(scene->GetPickSegment(0.5f, 0.5f, start, end));
        int index = -1;
        ASSERT_NE(scene->IntersectSegment(start, end, &hit, &index), nullptr);
    }

    std::unique_ptr<SceneTarget> target;   // made once the GL context is known to exist
    ClickSeam clicks;
    Vector3 start, end, hit;
};

}   // namespace

TEST_F(DebugClick, ThePushModeForcesTheHitBodyAlongThePickByAThousand)
{
    game->TogglePushMode();
    EXPECT_TRUE(game->HandleDebugClick(0.5f, 0.5f));
    ASSERT_EQ(clicks.calls, (std::vector<std::string>{"push"}));
    const Vector3& f = clicks.pushForce;
    EXPECT_NEAR(std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z), 1000.0f, 0.1f);
    const Vector3 d(end.x - start.x, end.y - start.y, end.z - start.z);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    EXPECT_NEAR(f.x, d.x / length * 1000.0f, 0.1f);
    EXPECT_NEAR(f.z, d.z / length * 1000.0f, 0.1f);
    // The force acts at the hit point scaled into the physics world's units.
    EXPECT_NEAR(clicks.pushPoint.x, hit.x * 0.01f, 1e-3f);
    EXPECT_NEAR(clicks.pushPoint.y, hit.y * 0.01f, 1e-3f);
    EXPECT_NEAR(clicks.pushPoint.z, hit.z * 0.01f, 1e-3f);
}

TEST_F(DebugClick, TheHoleModeGoesBeforeThePushMode)
{
    game->TogglePushMode();
    game->CycleHoleMode();
    EXPECT_TRUE(game->HandleDebugClick(0.5f, 0.5f));
    EXPECT_TRUE(clicks.calls.empty());
}

TEST_F(DebugClick, APlacedEffectGoesWhereThePickHitsWithRadiusHundredAndStrengthOne)
{
    game->SetDebugEffectId(7);
    EXPECT_TRUE(game->HandleDebugClick(0.5f, 0.5f));
    ASSERT_EQ(clicks.calls, (std::vector<std::string>{"effect 7"}));
    EXPECT_NEAR(clicks.effectPoint.x, hit.x, 1e-3f);
    EXPECT_NEAR(clicks.effectPoint.y, hit.y, 1e-3f);
    EXPECT_NEAR(clicks.effectPoint.z, hit.z, 1e-3f);
    EXPECT_FLOAT_EQ(clicks.effectRadius, 100.0f);
    EXPECT_FLOAT_EQ(clicks.effectStrength, 1.0f);
    // Effect id 0 is an effect too; only -1 leaves the click to the debug path.
    clicks.calls.clear();
    game->SetDebugEffectId(0);
    EXPECT_TRUE(game->HandleDebugClick(0.5f, 0.5f));
    EXPECT_EQ(clicks.calls, std::vector<std::string>{"effect 0"});
}

TEST_F(DebugClick, WithoutAFieldUnderThePointerNoDebugPathIsAskedAndTheClickGoesOn)
{
    // No field answers here (the map has no platforms): the click is the normal mouse action's.
    clicks.pathFlag = true;
    EXPECT_FALSE(game->HandleDebugClick(0.5f, 0.5f));
    EXPECT_TRUE(clicks.calls.empty());
}

// Fields of 50 units under every point of the floor.
class FieldSeam : public tacttest::RecordingSeam
{
public:
    bool FieldAtPoint(const Vector3& point, SFieldId& field, int& quarter) const override
    {
        field = SFieldId{0, int(std::floor(point.x / 50.0f)) + 20, int(std::floor(point.y / 50.0f)) + 20};
        quarter = 0;
        return true;
    }
};

TEST_F(DebugClick, TheDebugPathIsAskedForTheClickedFieldAndTakesTheClickOnlyWhenMade)
{
    FieldSeam fields;
    fields.nodes = seam.nodes;
    game->SetManagerSeam(&fields);
    SFieldId expected;
    int quarter = 0;
    ASSERT_TRUE(fields.FieldAtPoint(hit, expected, quarter));
    // The path manager's debug flag clear: nothing made, the click goes on to the mouse action.
    EXPECT_FALSE(game->HandleDebugClick(0.5f, 0.5f));
    ASSERT_EQ(clicks.calls, std::vector<std::string>{"path"});
    EXPECT_EQ(clicks.pathTarget, expected);
    clicks.pathFlag = true;
    EXPECT_TRUE(game->HandleDebugClick(0.5f, 0.5f));
    EXPECT_EQ(clicks.pathTarget, expected);
    game->SetManagerSeam(&seam);
}

TEST_F(DebugClick, TheEffectSettingThirtyOfTheActiveScene)
{
    game->SetEffectParameter(0.75f);
    EXPECT_FLOAT_EQ(scene->GetEffectSetting(30), 0.75f);
    EXPECT_FLOAT_EQ(scene->GetEffectSetting(29), 0.0f);
    // Outside the settings: ignored, reads 0.
    scene->SetEffectSetting(32, 1.0f);
    EXPECT_FLOAT_EQ(scene->GetEffectSetting(32), 0.0f);
    EXPECT_FLOAT_EQ(scene->GetEffectSetting(-1), 0.0f);
}

TEST_F(DebugClick, TheUnitReportGoesToTheSelectionAndNoUnitManagerHasNoVisibilityPart)
{
    int owner = 0;
    game->SetUnitReport(&owner, 42, 1, 2, 3, 4);
    game->ApplyUnitReport(5);
    EXPECT_EQ(clicks.reportPointer, &owner);
    EXPECT_EQ(clicks.reportValue, 42);
    EXPECT_EQ(clicks.reportA, 5);
    EXPECT_EQ(game->GetUnitVisibilityPart(), nullptr);
    // Without a unit manager, squads and barracks no unit is made.
    STactSpawnDefinition definition;
    EXPECT_EQ(game->SpawnUnit(definition), nullptr);
}

TEST(TactUnitDefinitions, NamesDecodeToTheTablesNumbersTheSideTheValueAndKindThree)
{
    CGameConfigDB::Create();
    CRaceRecord race;
    race.name = "Kelvor";
    race.raceCode = 16;
    g_GameConfigDB->raceTable.Records().push_back(race);
    CSubRaceRecord type;
    type.name = "Kelvor digger";
    type.subraceClass = 6;
    g_GameConfigDB->subRaceTable.Records().push_back(type);

    struct Case
    {
        const char* race;
        const char* type;
        const char* side;
        int wantRace, wantType, wantSide;
    };
    const Case cases[] = {
        {"Kelvor", "Kelvor digger", "laputa", 16, 6, 0},
        {"Kelvor", "Kelvor digger", "friend", 16, 6, 1},
        {"Kelvor", "Kelvor digger", "foe1", 16, 6, 2},
        {"Kelvor", "Kelvor digger", "foe2", 16, 6, 3},
        {"Kelvor", "Kelvor digger", "other", 16, 6, 2},
        // Either name unknown: both numbers 1.
        {"Nobody", "Kelvor digger", "friend", 1, 1, 1},
        {"Kelvor", "Nothing", "foe2", 1, 1, 3},
        {nullptr, nullptr, nullptr, 1, 1, 2},
    };
    for (const Case& c : cases) {
        STactSpawnDefinition definition;
        definition.kind = 0;
        CTactGame::DecodeUnitDefinition(definition, c.race, c.type, c.side, 9);
        const std::string label = std::string(c.race ? c.race : "-") + "/" + (c.type ? c.type : "-");
        EXPECT_EQ(definition.race, c.wantRace) << label;
        EXPECT_EQ(definition.unitType, c.wantType) << label;
        EXPECT_EQ(definition.side, c.wantSide) << label;
        EXPECT_EQ(definition.value, 9);
        EXPECT_EQ(definition.kind, 3);
    }
    CGameConfigDB::Destroy();
}
