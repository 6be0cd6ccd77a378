/*
 * Drives ParticleGrBase through members that log what they are handed, so the group's own timing,
 * matrix and box rules show up as recorded numbers. Most tests add RecordingMember locals to a
 * group without a model manager, call one group method and read the members' logs. Those locals
 * are declared before the group, so the group is destroyed while they still exist. The copy test
 * uses real ParticleBase systems and a ParticleManager instead, because copying a group creates
 * new members and releasing it has to give them up again.
 */
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/render/ParticleManager.h"
#include "libvorrel/scene/particles/ParticleBase.h"
#include "libvorrel/scene/particles/ParticleGrBase.h"
#include "tests/libvorrel/scene/SceneFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A member that records what the group hands it.
class RecordingMember : public ParticleInterface
{
public:
    RecordingMember() : ParticleInterface(nullptr, KIND_PARTICLE) {}

    BasicModelBase* Clone(bool) const override { return nullptr; }
    void Advance(int ms) override { advances.push_back(ms); }
    void Step(int ms, bool last) override { steps.emplace_back(ms, last); }
    bool IsFinished() const override { return finished; }
    bool IsCycling() const override { return cycling; }
    void SetWorldMatrix(const Matrix4* m) override
    {
        // Keeps its own copy, so the checks do not depend on the caller's matrix, and a null
        // pointer clears it. The group test relies on that to tell "null was passed on" from "no
        // call was made".
        world = m ? std::make_unique<Matrix4>(*m) : nullptr;
        ++worldCalls;
    }
    void MultiplyWorldMatrix(const Matrix4*) override { ++multiplyCalls; }
    const Matrix4* GetWorldMatrix() const override { return world.get(); }
    // The box becomes visible only when the group asks for it, so a group that read member boxes
    // without computing them first would miss lifetimeBox.
    void ComputeLifetimeBoundingBox() override { m_box = lifetimeBox; }
    int GetTriangleCount() const override { return triangles; }
    int CollectMaterials(std::vector<int>& list) override
    {
        // The triangle count doubles as the material entry, so the list shows which member
        // supplied it.
        list.push_back(triangles);
        return 1;
    }
    void Reset() override { ++resets; }

    std::vector<int> advances;
    std::vector<std::pair<int, bool>> steps;
    bool finished = false;
    bool cycling = false;
    std::unique_ptr<Matrix4> world;
    int worldCalls = 0;
    int multiplyCalls = 0;
    int resets = 0;
    int triangles = 0;
    AABBox lifetimeBox;
};

Matrix4 Translation(float x, float y, float z)
{
    Matrix4 m;
    m.MakeTranslation(x, y, z);
    return m;
}

Matrix4 Scale(float s)
{
    Matrix4 m;
    m.MakeScale(s);
    return m;
}

} // namespace

TEST(ParticleGroup, StartsWithTheTenUnitCubeAndNoMembers)
{
    ParticleGrBase group(nullptr);
    EXPECT_EQ(group.GetKind(), BasicModelBase::KIND_PARTICLE_GROUP);
    EXPECT_EQ(group.GetBoundingBox().max.x, 10.0f);
    EXPECT_EQ(group.GetBoundingBox().min.z, -10.0f);
    EXPECT_EQ(group.GetMemberCount(), 0);
    EXPECT_EQ(group.GetTime(), 0);
    // With no members there is nothing left to run, so an empty group counts as finished.
    EXPECT_TRUE(group.IsFinished());
    EXPECT_EQ(group.GetEmitterMatrix(), nullptr);
}

TEST(ParticleGroup, MembersJoinAtTheirStartTimeWithTheRestOfTheFrame)
{
    RecordingMember first;
    RecordingMember second;
    RecordingMember late;
    ParticleGrBase group(nullptr);
    group.AddMember(&first, nullptr, 0);
    group.AddMember(&second, nullptr, 500);
    group.AddMember(&late, nullptr, 250);

    // The group goes from 0 to 400. The member starting at 250 gets only the part after its start,
    // 400 - 250 = 150, and the one starting at 500 gets no call at all, not even one with 0.
    group.Advance(400);
    EXPECT_EQ(first.advances, std::vector<int>({400}));
    EXPECT_TRUE(second.advances.empty());
    EXPECT_EQ(late.advances, std::vector<int>({150}));
    // From 400 to 600 the running members get the full 200, while the second joins with 600 - 500
    // = 100.
    group.Advance(200);
    EXPECT_EQ(first.advances, std::vector<int>({400, 200}));
    EXPECT_EQ(second.advances, std::vector<int>({100}));
    EXPECT_EQ(late.advances, std::vector<int>({150, 200}));
    EXPECT_EQ(group.GetTime(), 600);

    // Step follows the same rule and passes the last flag on.
    group.Reset();
    EXPECT_EQ(group.GetTime(), 0);
    EXPECT_EQ(first.resets, 1);
    // Time is back at 0, so the late member has to join again: 300 - 250 = 50.
    group.Step(300, true);
    EXPECT_EQ(late.steps, (std::vector<std::pair<int, bool>>{{50, true}}));
    EXPECT_TRUE(second.steps.empty());
}

TEST(ParticleGroup, AdvanceIsCutToTheMaximalStepAndFinishedMembersRest)
{
    RecordingMember running;
    RecordingMember done;
    done.finished = true;
    ParticleGrBase group(nullptr);
    group.AddMember(&running, nullptr, 0);
    group.AddMember(&done, nullptr, 0);
    group.SetMaximalStep(100);
    // The cut applies to the group's clock as well as to its members: both move by 100, and the
    // other 200 ms are dropped from this call.
    group.Advance(300);
    EXPECT_EQ(running.advances, std::vector<int>({100}));
    EXPECT_TRUE(done.advances.empty());
    EXPECT_EQ(group.GetTime(), 100);
    // Step is not cut.
    group.Step(300, false);
    EXPECT_EQ(running.steps.back().first, 300);
}

TEST(ParticleGroup, FinishedOnlyWhenEveryMemberIsAndCyclingWhenAnyIs)
{
    RecordingMember a;
    RecordingMember b;
    ParticleGrBase group(nullptr);
    group.AddMember(&a, nullptr, 0);
    group.AddMember(&b, nullptr, 0);
    EXPECT_FALSE(group.IsFinished());
    a.finished = true;
    EXPECT_FALSE(group.IsFinished());
    b.finished = true;
    EXPECT_TRUE(group.IsFinished());

    EXPECT_FALSE(group.IsCycling());
    b.cycling = true;
    EXPECT_TRUE(group.IsCycling());
}

TEST(ParticleGroup, WorldMatrixGoesToMembersThroughTheirTransforms)
{
    RecordingMember plain;
    RecordingMember placed;
    ParticleGrBase group(nullptr);
    group.AddMember(&plain, nullptr, 0);
    const Matrix4 t = Translation(1, 0, 0);
    group.AddMember(&placed, &t, 0);

    const Matrix4 g = Scale(2);
    // A member without a transform gets the group's matrix as it is; one with a transform gets the
    // product of both.
    group.SetWorldMatrix(&g);
    ASSERT_NE(group.GetWorldMatrix(), nullptr);
    EXPECT_TRUE(*group.GetWorldMatrix() == g);
    ASSERT_TRUE(plain.world);
    EXPECT_TRUE(*plain.world == g);
    ASSERT_TRUE(placed.world);
    // T x G: the scale of G with the translation of T unscaled.
    EXPECT_EQ((*placed.world)[0], 2.0f);
    // Element 12 is the x translation. Multiplying in the other order would scale it to 2.
    EXPECT_EQ((*placed.world)[12], 1.0f);

    // The first member's world matrix stands for the group's emitter.
    EXPECT_EQ(group.GetEmitterMatrix(), plain.world.get());

    // Null reaches only the member without a transform. The placed one keeps its last matrix, and
    // its call count stays at 1.
    group.SetWorldMatrix(nullptr);
    EXPECT_EQ(group.GetWorldMatrix(), nullptr);
    EXPECT_FALSE(plain.world);
    ASSERT_TRUE(placed.world);
    EXPECT_EQ(placed.worldCalls, 1);

    // Multiplying by null changes nothing. With no group matrix set, multiplying by g then makes g
    // the group's matrix, and the counts of 1 below show that just one of the two calls reached
    // the members.
    group.MultiplyWorldMatrix(nullptr);
    EXPECT_EQ(group.GetWorldMatrix(), nullptr);
    group.MultiplyWorldMatrix(&g);
    ASSERT_NE(group.GetWorldMatrix(), nullptr);
    EXPECT_TRUE(*group.GetWorldMatrix() == g);
    EXPECT_EQ(plain.multiplyCalls, 1);
    EXPECT_EQ(placed.multiplyCalls, 1);
}

TEST(ParticleGroup, LifetimeBoxWidensByEachMemberCarriedByItsTransform)
{
    RecordingMember plain;
    RecordingMember placed;
    plain.lifetimeBox.min.Set(-1, -1, -1);
    plain.lifetimeBox.max.Set(1, 1, 20);
    placed.lifetimeBox.min.Set(0, 0, 0);
    placed.lifetimeBox.max.Set(1, 1, 1);
    ParticleGrBase group(nullptr);
    group.AddMember(&plain, nullptr, 0);
    // A mirroring transform swaps the corners, which are sorted again.
    Matrix4 mirror = Scale(-30);
    group.AddMember(&placed, &mirror, 0);
    group.ComputeLifetimeBoundingBox();
    const AABBox& box = group.GetBoundingBox();
    // The members reach only 1 and 0 along x, so this 10 is the group's starting cube: the box is
    // widened, not rebuilt. The 20 comes from the plain member and each -30 from the mirrored one.
    EXPECT_EQ(box.max.x, 10.0f);
    EXPECT_EQ(box.max.z, 20.0f);
    EXPECT_EQ(box.min.x, -30.0f);
    EXPECT_EQ(box.min.y, -30.0f);
    EXPECT_EQ(box.min.z, -30.0f);
}

TEST(ParticleGroup, CountsAndMaterialsComeFromUnfinishedMembers)
{
    RecordingMember a;
    RecordingMember b;
    a.triangles = 4;
    b.triangles = 6;
    ParticleGrBase group(nullptr);
    group.AddMember(&a, nullptr, 0);
    group.AddMember(&b, nullptr, 0);
    EXPECT_EQ(group.GetTriangleCount(), 10);
    std::vector<int> list;
    EXPECT_EQ(group.CollectMaterials(list), 2);
    // A finished member drops out of both sums: 4 + 6 triangles become 4, and two materials become
    // one.
    b.finished = true;
    EXPECT_EQ(group.GetTriangleCount(), 4);
    list.clear();
    EXPECT_EQ(group.CollectMaterials(list), 1);
    EXPECT_EQ(list, std::vector<int>({4}));

    MemoryUsageReport report;
    group.ReportMemory(report);
    const MemoryUsageReport::Entry* own = report.Find("ParticleGrBase");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->bytes, 32u);
    EXPECT_NE(report.Find("BasicModelBase"), nullptr);
}

TEST(ParticleGroup, ACopyPlacesItsNewMembersAndKeepsTheGroupTime)
{
    SceneWorld world;
    ParticleManager particles(&world.models, &GetParticleFactory());
    auto* source = new ParticleGrBase(&world.models);
    source->SetParticleManager(&particles);
    particles.AddUnshared(source);
    auto* member = new ParticleBase(&world.models);
    member->SetParticleCount(2);
    particles.AddUnshared(member);
    const Matrix4 t = Translation(0, 0, 7);
    source->AddMember(member, &t, 0);
    // Gives the source a time other than 0, so the copy's 30 can only have come from it.
    source->Advance(30);

    auto* copy = new ParticleGrBase(&world.models);
    // The manager is passed in because the members are duplicated too: the copy must hold a new
    // system, not share the source's.
    copy->CopyFrom(*source, particles);
    particles.AddUnshared(copy);
    ASSERT_EQ(copy->GetMemberCount(), 1);
    EXPECT_EQ(copy->GetTime(), 30);
    auto* copied = static_cast<ParticleBase*>(copy->GetMember(0).system);
    ASSERT_NE(copied, member);
    EXPECT_EQ(copied->GetParticleCount(), 2);
    ASSERT_NE(copied->GetWorldMatrix(), nullptr);
    // The source group has no world matrix, so the copied member stands at its transform alone.
    EXPECT_TRUE(*copied->GetWorldMatrix() == t);

    BasicModelBase* handle = copy;
    EXPECT_TRUE(particles.ReleaseParticle(handle));
    handle = source;
    // Only the two groups are released by hand, yet the count falls to zero, so the member added
    // on its own goes with its group.
    EXPECT_TRUE(particles.ReleaseParticle(handle));
    EXPECT_EQ(particles.GetUnsharedCount(), 0);
}
