// The soldiers of a new game on the shipped data in a mission: each sub-race names a skeleton type
// of the pack, so every soldier placed on a field gets an animated body in the mission's scene, its
// models bound to the body's skeleton, standing on its field; taken off the map, the body leaves
// the scene again, and so does the Digger on the creature's body. And the man's skinned model, posed by his skeleton type mid-way through a
// military walk step, draws his feet where his toe bones project (pictures/unit-man-mid-step.png).
#include "game/unitanim/subjects/UnitAnimationLayer.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "animation/velk/skeleton/CAnimBone.h"
#include "animation/velk/clips/CAnimType.h"
#include "animation/velk/clips/CAnimation.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "game/shell/app/CBasicAnimSystem.h"
#include "libvorrel/render/model/BasicBone.h"
#include "libvorrel/render/model/BasicSkeleton.h"
#include "libvorrel/render/model/Model.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/render/model/SkeletonManager.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/game/globe/ScenePicture.h"
#include "tests/libvorrel/scene/SceneTarget.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/map/platforms/PlatformCreator.h"
#include "game/strat/people/CBarracks.h"
#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/tables/RaceRecords.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "tests/data/ShippedFloorUnits.h"
#include "tests/game/map/MapTestSupport.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// The new game's soldiers on the flat floor.
class ShippedTactBodies : public ShippedFloorUnits
{
};

}   // namespace

TEST_F(ShippedTactBodies, EverySoldierPlacedInAMissionStandsOnItsFieldAsAnAnimatedBody)
{
    root->InitNewGame();
    game->PlaceInitialSquad();
    ASSERT_TRUE(reports.empty()) << reports.front();
    CSceneObject scene;
    scene.CreateScene();
    std::vector<CTactUnit*> units;
    for (int id = 0; id < game->barracks.GetUnitCount(); ++id)
        if (CStratUnit* soldier = game->barracks.GetUnit(id)) {
            CTactUnit* unit = mng->CreateUnit(soldier);
            unit->actSquad = unit->origSquad = 0;
            ASSERT_TRUE(unit->Place(SFieldId{0, 2 + 2 * int(units.size()), 3}, 0));
            units.push_back(unit);
        }
    ASSERT_FALSE(units.empty());
    // A few frames of the running clock, a tick each.
    for (int tick = 1; tick <= 5; ++tick) {
        mng->SetStandaloneTick(tick);
        for (CTactUnit* unit : units)
            unit->UpdateVisual(&scene);
    }

    for (CTactUnit* unit : units) {
        CStratUnit* soldier = unit->GetStratUnit();
        SCOPED_TRACE(soldier->GetCharacter()->GetSubRaceRecord()->name.c_str());
        ASSERT_TRUE(unit->HasBody());
        ASSERT_NE(soldier->animSubject, nullptr);
        BasicSkeleton* skeleton = soldier->animSubject->GetAnimatedModel();
        ASSERT_NE(skeleton, nullptr);
        EXPECT_GE(soldier->animSubject->FindJoint("Bip01 L Toe0"), 0);
        EXPECT_EQ(soldier->scene, &scene);
        ASSERT_NE(soldier->body.node, nullptr);
        // The body's model leaves are bound to the subject's skeleton.
        int bound = 0;
        std::vector<SceneNode*> open = {soldier->body.node};
        while (!open.empty()) {
            SceneNode* node = open.back();
            open.pop_back();
            if (auto* model = dynamic_cast<SceneModelNode*>(node))
                bound += model->GetSkeleton() == skeleton ? 1 : 0;
            for (SceneNode* child : node->GetChildren())
                open.push_back(child);
        }
        EXPECT_GT(bound, 0) << "no part of the body is carried by its skeleton";
        // The feet stand on the field: the subject is at the field's centre, on the floor.
        const Vector3 field = map->GetFieldPosition(unit->currentData->field);
        const Vector3 at = soldier->animSubject->GetPosition();
        EXPECT_LT(std::hypot(at.x - field.x, at.y - field.y), 40.0f) << at.x << "," << at.y;
        Matrix4 toe;
        ASSERT_TRUE(soldier->animSubject->GetJointWorldMatrix(soldier->animSubject->FindJoint("Bip01 L Toe0"), toe));
        EXPECT_NEAR(toe.m[14], field.z, 15.0f) << "the toes rest on the floor";
        Matrix4 head;
        ASSERT_TRUE(soldier->animSubject->GetJointWorldMatrix(soldier->animSubject->FindJoint("Bip01 Head"), head));
        EXPECT_GT(head.m[14], field.z + 120.0f) << "the head is up";
    }

    mng->UnplaceAllUnits();
    for (CTactUnit* unit : units) {
        EXPECT_FALSE(unit->HasBody());
        EXPECT_EQ(unit->GetStratUnit()->scene, nullptr);
        EXPECT_EQ(unit->GetStratUnit()->node, nullptr);
    }
    EXPECT_EQ(AllReports(), "");
}

// The Digger, the four-legged beast of the Wargots, is no humanoid: its body is the creature's
// type, driven by the planner of bodies that are not humanoid, and it too stands on its field.
TEST_F(ShippedTactBodies, TheDiggerStandsOnItsFieldAsTheFourLeggedCreature)
{
    root->InitNewGame();
    const int row = g_GameConfigDB->subRaceTable.FindByName("Digger");
    ASSERT_GE(row, 0);
    const CSubRaceRecord& record = g_GameConfigDB->subRaceTable.GetAt(row);
    EXPECT_EQ(record.humanoid, 0);
    EXPECT_EQ(record.subraceClass, 24);   // a ground-tilting kind of body
    CStratUnit digger(record.raceCode, record.subraceClass, 0);
    digger.SetupAppearance();
    digger.EquipDefault(false);
    ASSERT_NE(digger.GetInventory(), nullptr);
    CSceneObject scene;
    scene.CreateScene();
    CTactUnit* unit = mng->CreateUnit(&digger);
    unit->actSquad = unit->origSquad = 0;
    ASSERT_TRUE(unit->Place(SFieldId{0, 5, 5}, 2));
    for (int tick = 1; tick <= 5; ++tick) {
        mng->SetStandaloneTick(tick);
        unit->UpdateVisual(&scene);
    }
    ASSERT_TRUE(unit->HasBody());
    ASSERT_NE(digger.animSubject, nullptr);
    EXPECT_FALSE(digger.humanoid);
    EXPECT_NE(digger.animSubject->GetAnimatedModel(), nullptr);
    EXPECT_EQ(digger.scene, &scene);
    ASSERT_NE(digger.body.node, nullptr);
    const Vector3 field = map->GetFieldPosition(unit->currentData->field);
    const Vector3 at = digger.animSubject->GetPosition();
    EXPECT_LT(std::hypot(at.x - field.x, at.y - field.y), 40.0f) << at.x << "," << at.y;
    mng->UnplaceAllUnits();
    EXPECT_FALSE(unit->HasBody());
    EXPECT_EQ(digger.node, nullptr);
    EXPECT_EQ(AllReports(), "");
    mng.reset();   // the unit goes before the soldier it wraps
}

// Every unit type a squad of the tables fields, built from its definition as a mission builds it in
// every phase of the campaign, stands on its field as an animated body whose models are bound to its
// skeleton: no enemy is left without a body (the game draws such a unit as a bare post).
TEST_F(ShippedTactBodies, EveryUnitOfTheSquadsStandsOnItsFieldAsAnAnimatedBodyInEveryPhase)
{
    root->InitNewGame();
    ASSERT_TRUE(reports.empty()) << reports.front();
    const CGameConfigDB& db = *g_GameConfigDB;
    std::vector<std::string> names;
    for (const CSquadUnitRecord& member : db.squadUnitTable.Records())
        if (member.unitIndex >= 0) {
            const std::string name = db.unitTable.Records()[size_t(member.unitIndex)].name.c_str();
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
    ASSERT_FALSE(names.empty());
    CSceneObject scene;
    scene.CreateScene();
    CBarracks barracks;
    barracks.SetConfigDB(g_GameConfigDB);
    std::vector<std::unique_ptr<CStratUnit>> soldiers;
    int bodies = 0;
    for (const CPhaseRecord& phase : db.phaseTable.Records())
        for (const std::string& name : names) {
            SCOPED_TRACE(name + " in phase " + phase.name.c_str());
            ASSERT_NE(barracks.CreateUnitFromDefinition(name.c_str(), phase.phaseCode, true), nullptr);
            soldiers.push_back(barracks.TakeUnregistered());
            CStratUnit* soldier = soldiers.back().get();
            soldier->SetId(1000 + int(soldiers.size()));
            CTactUnit* unit = mng->CreateUnit(soldier);
            unit->actSquad = unit->origSquad = 0;
            ASSERT_TRUE(unit->Place(SFieldId{0, 5, 5}, 0));
            for (int tick = 1; tick <= 2; ++tick) {
                mng->SetStandaloneTick(tick);
                unit->UpdateVisual(&scene);
            }
            ASSERT_TRUE(unit->HasBody());
            ASSERT_NE(soldier->body.node, nullptr);
            BasicSkeleton* skeleton = soldier->animSubject ? soldier->animSubject->GetAnimatedModel() : nullptr;
            ASSERT_NE(skeleton, nullptr);
            int bound = 0;
            std::vector<SceneNode*> open = {soldier->body.node};
            while (!open.empty()) {
                SceneNode* node = open.back();
                open.pop_back();
                if (auto* model = dynamic_cast<SceneModelNode*>(node))
                    bound += model->GetSkeleton() == skeleton ? 1 : 0;
                for (SceneNode* child : node->GetChildren())
                    open.push_back(child);
            }
            EXPECT_GT(bound, 0) << "no part of the body is carried by its skeleton";
            ++bodies;
            mng->UnplaceAllUnits();
            EXPECT_FALSE(unit->HasBody());
        }
    EXPECT_EQ(bodies, int(names.size() * db.phaseTable.Records().size()));
    EXPECT_EQ(AllReports(), "");
    mng.reset();   // the units go before the soldiers they wrap
}

namespace {

class ShippedSkinnedWalk : public ShippedPackGame
{
protected:
    ShippedSkinnedWalk() : ShippedPackGame(true, false, true) {}
    void TearDown() override
    {
        CBasicAnimSystem::Destroy();
        CSkeletonType::SetEngineSkeletonManager(nullptr);
        ShippedPackGame::TearDown();
    }
};

}   // namespace

// The man in plain clothes seen from his right side, his skin bound to a skeleton that his type's
// work skeleton poses half-way through the first military walk step: each toe bone's projection has
// a drawn pixel of the body within 2 pixels, and the swinging foot is drawn off the ground.
TEST_F(ShippedSkinnedWalk, TheManMidStepDrawsHisFeetWhereHisToeBonesProject)
{
    CSkeletonType::SetEngineSkeletonManager(&world->skeletons);
    CBasicAnimSystem::SetProgressSink([](int, int, const char*) {});
    CBasicAnimSystem::Create(true);
    CSkeletonType* type = CBasicAnimSystem::Get()->GetSkeletonTypes()->types[0];
    ASSERT_NE(type, nullptr);
    CAnimType* walk = type->FindAnimType("MoveWalkMil/");
    ASSERT_NE(walk, nullptr);
    ASSERT_FALSE(walk->children.empty());
    CAnimBase* clip = static_cast<CAnimInfo*>(walk->children[0])->PeekAnimation();
    CAnimSkeleton* work = type->GetWorkSkeleton();
    ASSERT_TRUE(clip && work);
    work->position = Vector3(0, 0, 0);
    work->rootOffset = Vector3(0, 0, 0);
    work->angle = 0.0f;
    work->heading = 0.0f;
    work->orientation = Quaternion(0, 0, 0, 1);
    clip->Sample(0.5f, nullptr);
    ASSERT_NE(clip->currentFrame, nullptr);
    work->ApplyFrame(*clip->currentFrame);
    work->UpdatePose(true, true);

    // A skeleton of the man's own, every bone carried by the posed work skeleton's bone.
    BasicSkeleton* skeleton = world->skeletons.LoadSkeleton("Tactical/Anims/ZUNHumanoid/Skeleton.vrl", true);
    ASSERT_NE(skeleton, nullptr);
    const int count = std::min(work->GetBoneCount(), skeleton->GetBoneCount());
    ASSERT_GT(count, 0);
    for (int i = 0; i < count; ++i)
        if (BasicBone* bone = skeleton->GetBone(i))
            bone->SetOverride(&work->GetBone(i)->worldMatrix);
    Model* body = world->models.LoadModel("Tactical/Models/Units/Soldiers/plain_male.txt", false);
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->AttachSkeleton(skeleton), 0);

    UScene scene;
    Matrix4 place;
    place.MakeTranslation(0, 0, -95);   // his middle at the origin the camera looks at
    scene.CreateModelNode(scene.GetSceneRoot(), body, &place, -1, true);
    scene.GetSceneRoot()->UpdateMatrices();
    const float fov = 60;
    const Matrix4 view = scenepicture::ViewFrom(320, 0, 0);
    auto* camera = new SceneCamera;
    camera->SetViewport(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
    camera->SetViewMatrix(&view);
    camera->SetFov(fov);
    camera->SetClipRange(10.0, 5000.0);
    scene.SetActiveCamera(scene.AddCamera(camera, nullptr));
    body->Animate(0);
    target->Clear();
    scene.RenderScene();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const std::vector<uint8_t> pixels = target->Read();
    EXPECT_FALSE(scenepicture::WritePng(pixels, "unit-man-mid-step.png").empty());

    const auto drawnNear = [&](const std::array<int, 2>& p) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int x = p[0] + dx, y = p[1] + dy;
                if (x < 0 || y < 0 || x >= SceneTarget::SIZE || y >= SceneTarget::SIZE)
                    continue;
                const std::array<int, 3> c = SceneTarget::At(pixels, x, y);
                if (c[0] + c[1] + c[2] >= 24)
                    return true;
            }
        return false;
    };
    float toeHeight[2] = {0, 0};
    const char* const toes[] = {"Bip01 L Toe0", "Bip01 R Toe0"};
    for (int k = 0; k < 2; ++k) {
        const int bone = work->FindBone(toes[k]);
        ASSERT_GE(bone, 0) << toes[k];
        const Matrix4& m = work->GetBone(bone)->worldMatrix;
        toeHeight[k] = m.m[14];
        const std::array<int, 2> pixel = scenepicture::ProjectToPixel(view, fov, Vector3(m.m[12], m.m[13], m.m[14] - 95));
        EXPECT_TRUE(drawnNear(pixel)) << toes[k] << " projects to " << pixel[0] << "," << pixel[1];
    }
    EXPECT_GT(std::fabs(toeHeight[0] - toeHeight[1]), 3.0f) << "one foot swings above the ground";
    EXPECT_FALSE(drawnNear({SceneTarget::SIZE - 8, SceneTarget::SIZE - 8})) << "the corner stays empty";

    body->DetachSkeleton();
    world->models.ReleaseModel(body, true);
    world->skeletons.ReleaseSkeleton(skeleton);
    EXPECT_EQ(AllReports(), "");
}
