// Whether a soldier in a real scene counts as seen, as the last cull of the scene's view left the
// visibility of his parts: the frame update poses his body only while he is seen, so a single part
// the cull left out (a weapon past the edge of the screen) must not stop the rest from being posed
// while he walks on in sight.
#include "game/strat/people/CStratUnit.h"

#include "game/strat/people/CCharacter.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/game/strat/SoldierTestSupport.h"
#include "tests/game/strat/UnitAnimationDoubles.h"
#include "tests/game/strat/UnitModelFiles.h"
#include "tests/libvorrel/scene/SceneFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace soldiertest;
using namespace animtest;

namespace {

class SoldierView : public SoldierScene
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SoldierScene::SetUp());
        db().subRaceTable.Records()[size_t(SubRaceRow(1))].skeleton = "Tactical/Anims/human.txt";
        unit = std::make_unique<CStratUnit>(RACE_HUMAN, 1, 0);
        unit->SetupAppearance();
        unit->EquipDefault(false);
        unit->CreateAnimSubject();
        subject = static_cast<FakeSubject*>(unit->animSubject.get());
        ASSERT_NE(subject, nullptr);
        unit->AttachToScene(nullptr, scene.get(), 0);
        ASSERT_NE(unit->node, nullptr);
        unit->Show();
        CollectParts(unit->node);
        ASSERT_GE(parts.size(), 2u);
    }
    void TearDown() override
    {
        unit.reset();
        SoldierScene::TearDown();
    }
    // The shown meshes under the unit node: what the cull tests one by one.
    void CollectParts(SceneNode* node)
    {
        if (node->IsHidden() || node->IsDisabled())
            return;
        if (node->IsMeshNode())
            parts.push_back(node);
        for (SceneNode* child : node->GetChildren())
            CollectParts(child);
    }
    // The visibility the cull of view 0 leaves: the first n parts out of view, the rest in it.
    void CullParts(size_t n)
    {
        for (size_t i = 0; i < parts.size(); ++i)
            parts[i]->SetVisibilityMask(i < n ? parts[i]->GetVisibilityMask() & ~1u : parts[i]->GetVisibilityMask() | 1u);
    }

    ScopedAnimation animation;
    std::unique_ptr<CStratUnit> unit;
    FakeSubject* subject = nullptr;
    std::vector<SceneNode*> parts;
};

TEST_F(SoldierView, TheSoldierIsSeenWhileAnyShownPartIs)
{
    EXPECT_FALSE(unit->IsInView());   // no camera: never seen
    scene->SetCamera(new SceneCamera);
    struct Case { size_t culled; bool seen; };
    const Case cases[] = {{0, true}, {1, true}, {parts.size() - 1, true}, {parts.size(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.culled << " of " << parts.size() << " parts out of view");
        CullParts(c.culled);
        EXPECT_EQ(unit->IsInView(), c.seen);
    }
    // A hidden part neither keeps the soldier seen nor hides him.
    CullParts(parts.size());
    parts.back()->SetVisibilityMask(parts.back()->GetVisibilityMask() | 1u);
    EXPECT_TRUE(unit->IsInView());
    scene->HideNode(parts.back());
    EXPECT_FALSE(unit->IsInView());
}

// A walk seen frame by frame while one of his parts stays past the edge of the view: every frame
// poses the body at its animation time, not only the frames the whole soldier is in sight.
TEST_F(SoldierView, AWalkingSoldierIsPosedEveryFrameWhileOnePartIsOutOfView)
{
    scene->SetCamera(new SceneCamera);
    subject->animatingUntil = 100000;
    int time = 1000;
    for (int frame = 0; frame < 30; ++frame) {
        time += frame % 3 == 0 ? 250 : 17;   // slow frames between quick ones
        CullParts(frame % 2 == 0 ? 1 : 0);
        Matrix4 root;
        root.MakeTranslation(float(frame), 2.0f * float(frame), 0.0f);
        subject->root = root;
        unit->Update(time, false, false, false);
        EXPECT_TRUE(unit->poseCurrent) << "frame " << frame;
        ASSERT_NE(unit->node->GetLocalMatrix(), nullptr);
        EXPECT_TRUE(unit->node->GetLocalMatrix()->Equals(root, 1e-5f)) << "frame " << frame;
    }
    // Wholly out of view, the pose waits for him to be seen again.
    CullParts(parts.size());
    unit->Update(20000, false, false, false);
    EXPECT_FALSE(unit->poseCurrent);
    CullParts(1);
    unit->Update(20017, false, false, false);
    EXPECT_TRUE(unit->poseCurrent);
}

}   // namespace
