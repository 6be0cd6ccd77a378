// The particle manager: systems and groups by header or first keyword, sharing by exact file name,
// copies, unshared systems and the memory report.

#include "libvorrel/render/ParticleManager.h"

#include "ModelMaterials.h"
#include "ResourceArchive.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/scene/particles/ParticleBase.h"
#include "libvorrel/scene/particles/ParticleGrBase.h"
#include "olk/LogFacility.h"

#include <gtest/gtest.h>

namespace {

// Gives each test a fresh archive of small particle files and a particle manager on top of real
// model, mesh and material managers. The tests load, copy and release systems and then check the
// shared and unshared counts, which show whether anything was left behind or dropped too early.
class ParticleManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // This file starts with a header line, while burst.prt and sparks.prt start straight at
        // their keyword, so both ways of telling the kind are used. other.txt holds a model and
        // must be refused.
        m_archive.Write("smoke.prt", "#!TXT#PARTICLE#\r\nPARTICLE \"smoke\"\r\nEND_OF_PARTICLE\r\n");
        m_archive.Write("burst.prt", "PARTICLEGR \"burst\"\r\nEND_OF_PARTICLEGR\r\n");
        m_archive.Write("sparks.prt", "PARTICLE \"sparks\"\r\nEND_OF_PARTICLE\r\n");
        m_archive.Write("other.txt", "MODEL m END_OF_MODEL");
        // Records that break off or hold a keyword of the other kind.
        m_archive.Write("cut.prt", "#!TXT#PARTICLE#\r\nPARTICLE \"cut\"\r\nNUM_OF_PARTICLES 4\r\n");
        m_archive.Write("wrong.prt", "PARTICLEGR \"wrong\"\r\nNUM_OF_PARTICLES 4\r\nEND_OF_PARTICLEGR\r\n");
    }

    // The order of the members matters: each manager takes pointers to ones declared above it, and
    // destruction runs the other way, so m_particles goes while the models and materials it refers
    // to still exist.
    ResourceArchive m_archive;
    ModelMaterials m_materials;
    MeshManager m_meshes;
    ModelManager m_models{&m_materials.materials, &m_materials.simple, &m_meshes, 1.0f};
    ParticleManager m_particles{&m_models, &GetParticleFactory()};
};

TEST_F(ParticleManagerTest, MakesSystemsAndGroupsByHeaderOrFirstKeyword)
{
    // The second argument asks for an unshared system and the third for a copy.
    BasicModelBase* smoke = m_particles.LoadParticle("smoke.prt", false, false);
    BasicModelBase* burst = m_particles.LoadParticle("burst.prt", false, false);
    BasicModelBase* sparks = m_particles.LoadParticle("sparks.prt", true, false);
    ASSERT_NE(smoke, nullptr);
    ASSERT_NE(burst, nullptr);
    ASSERT_NE(sparks, nullptr);
    EXPECT_EQ(smoke->GetKind(), BasicModelBase::KIND_PARTICLE);
    EXPECT_EQ(burst->GetKind(), BasicModelBase::KIND_PARTICLE_GROUP);
    EXPECT_EQ(sparks->GetKind(), BasicModelBase::KIND_PARTICLE);
    EXPECT_STREQ(smoke->GetName(), "smoke.prt");
    EXPECT_EQ(smoke->GetManager(), &m_models);
    EXPECT_EQ(smoke->GetRefCount(), 1);
    // The record sets no values, so the box checked here is the one a system starts with.
    EXPECT_EQ(smoke->GetBoundingBox().max.x, 10.0f);
    EXPECT_EQ(smoke->GetBoundingBox().min.z, -10.0f);
    // A particle system does not clone itself through the model interface; copies are made by
    // CopyParticle.
    EXPECT_EQ(smoke->Clone(true), nullptr);
    // Smoke and burst are shared; sparks was asked for as unshared and is counted apart.
    EXPECT_EQ(m_particles.GetSharedCount(), 2);
    EXPECT_EQ(m_particles.GetUnsharedCount(), 1);

    EXPECT_EQ(m_particles.LoadParticle("other.txt", false, false), nullptr);
    EXPECT_EQ(m_particles.LoadParticle("nothing.prt", false, false), nullptr);
    // The word after the record shows where reading stops: the loader must stand right behind
    // END_OF_PARTICLEGR, so that whoever reads a larger text can go on from there.
    TextLoader loader("PARTICLEGR \"\" MAXIMAL_STEP 7 END_OF_PARTICLEGR rest");
    BasicModelBase* group = m_particles.CreateFromLoader(loader, "inline", true);
    ASSERT_NE(group, nullptr);
    // The keyword is left for the reader, which reads the whole record.
    EXPECT_EQ(static_cast<ParticleInterface*>(group)->GetMaximalStep(), 7);
    EXPECT_STREQ(loader.ReadToken(), "rest");

    // The list holds copies of the pointers, so a release that clears its argument changes just
    // the loop variable. Shared and unshared systems go through the same call.
    for (BasicModelBase* system : {smoke, burst, sparks, group})
        EXPECT_TRUE(m_particles.ReleaseParticle(system));
    EXPECT_EQ(m_particles.GetSharedCount(), 0);
    EXPECT_EQ(m_particles.GetUnsharedCount(), 0);
}

// Both ways of keeping a system are tried, because a failed read has to be undone in either list.
TEST_F(ParticleManagerTest, ARecordThatCannotBeReadLeavesNothingBehind)
{
    olk::CAssertReturnScope returning;
    for (const bool unshared : {false, true})
        for (const char* name : {"cut.prt", "wrong.prt"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(m_particles.LoadParticle(name, unshared, false), nullptr);
            // Asked again, the file is read again and fails again: no half-read system was kept.
            EXPECT_EQ(m_particles.LoadParticle(name, unshared, false), nullptr);
            EXPECT_EQ(m_particles.GetSharedCount(), 0);
            EXPECT_EQ(m_particles.GetUnsharedCount(), 0);
        }
    // The text ends where the number should follow. This takes the path of a loader handed in by
    // the caller, with no file behind it.
    TextLoader loader("PARTICLE \"inline\" NUM_OF_PARTICLES");
    EXPECT_EQ(m_particles.CreateFromLoader(loader, "inline", false), nullptr);
    EXPECT_EQ(m_particles.GetSharedCount(), 0);
}

TEST_F(ParticleManagerTest, SharesByExactNameAndCopiesOnRequest)
{
    BasicModelBase* smoke = m_particles.LoadParticle("smoke.prt", false, false);
    // A second load under the same name hands out the same object and only raises its reference
    // count.
    EXPECT_EQ(m_particles.LoadParticle("smoke.prt", false, false), smoke);
    EXPECT_EQ(smoke->GetRefCount(), 2);
    BasicModelBase* upper = m_particles.LoadParticle("SMOKE.prt", false, false);
    EXPECT_NE(upper, smoke);   // names compare with case
    BasicModelBase* copy = m_particles.LoadParticle("smoke.prt", false, true);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, smoke);
    EXPECT_STREQ(copy->GetName(), "smoke.prt");
    // These are smoke, upper and the copy. The copy counts as shared and carries the same name,
    // yet is an object of its own.
    EXPECT_EQ(m_particles.GetSharedCount(), 3);

    // A shared system used twice: released once, the caller keeps the pointer.
    BasicModelBase* handle = smoke;
    // ReleaseParticle clears the caller's pointer with the last reference only: the count goes
    // from 2 to 1 here and the pointer stays, then to 0 below and it becomes null.
    EXPECT_TRUE(m_particles.ReleaseParticle(handle));
    EXPECT_EQ(handle, smoke);
    EXPECT_TRUE(m_particles.ReleaseParticle(handle));
    EXPECT_EQ(handle, nullptr);
    m_particles.ReleaseParticle(upper);
    m_particles.ReleaseParticle(copy);
    BasicModelBase* none = nullptr;
    // Releasing a null pointer counts as success.
    EXPECT_TRUE(m_particles.ReleaseParticle(none));
    // A model the particle manager does not hold is refused and left alone, so the model manager
    // has to release it afterwards.
    BasicModelBase* stranger = m_models.Create(BasicModelBase::KIND_MODEL, true);
    EXPECT_FALSE(m_particles.ReleaseParticle(stranger));
    m_models.ReleaseModel(stranger, true);
}

TEST_F(ParticleManagerTest, CopiesAGroupMemberByMember)
{
    // The member is built by hand with a model, a material and a changed flag, so that the copy
    // has something of each to carry over. AddUnshared hands it to the manager, which deletes it
    // later.
    auto* member = new ParticleBase(&m_models);
    member->SetName("flame.prt");
    BasicModelBase* crate = m_models.Create(BasicModelBase::KIND_MODEL, true);
    member->AddModel(crate);
    member->AddMaterial(0);
    member->SetTextured(false);
    m_particles.AddUnshared(member);
    auto* group = static_cast<ParticleGrBase*>(m_particles.LoadParticle("burst.prt", false, false));
    group->SetParticleManager(&m_particles);
    // The 5 is the fourteenth value, index 13, and is looked for at m[13] in the copy.
    const Matrix4 lifted(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 5, 0, 1);
    group->AddMember(member, &lifted, 100);

    BasicModelBase* copy = m_particles.CopyParticle(group, true);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetKind(), BasicModelBase::KIND_PARTICLE_GROUP);
    auto* copied = static_cast<ParticleGrBase*>(copy);
    ASSERT_EQ(copied->GetMemberCount(), 1);
    const ParticleMember& first = copied->GetMember(0);
    // The copy must hold a new member system, not a second pointer to the old one, or both groups
    // would release the same object.
    ASSERT_NE(first.system, member);
    EXPECT_STREQ(first.system->GetName(), "flame.prt");
    ASSERT_TRUE(first.hasTransform);
    EXPECT_EQ(first.transform->m[13], 5.0f);
    auto* system = static_cast<ParticleBase*>(first.system);
    EXPECT_FALSE(system->IsTextured());
    EXPECT_EQ(system->GetModel(0), crate);
    // The model itself is not duplicated: one reference comes from Create, one from the original
    // member and one from the copied member. Material 0 has no creator's reference here, so its
    // count is 2.
    EXPECT_EQ(crate->GetRefCount(), 3);
    EXPECT_EQ(m_materials.GetRefCount(0), 2);
    EXPECT_EQ(m_particles.GetUnsharedCount(), 3);   // the member, the copied group and its member

    EXPECT_EQ(m_particles.CopyParticle(crate, true), nullptr);

    EXPECT_TRUE(m_particles.ReleaseParticle(copy));
    // Releasing the copied group takes its member along, which brings the count from 3 to 1; the
    // original member is left.
    EXPECT_EQ(m_particles.GetUnsharedCount(), 1);
    // ReleaseParticle changes the pointer it is given, so it needs a variable of the base type;
    // group has the derived type.
    BasicModelBase* groupHandle = group;
    EXPECT_TRUE(m_particles.ReleaseParticle(groupHandle));
    EXPECT_EQ(m_particles.GetUnsharedCount(), 0);
    // Just the reference from Create is left, which the test gives back itself at the end.
    EXPECT_EQ(crate->GetRefCount(), 1);
    EXPECT_EQ(m_materials.GetRefCount(0), 0);
    m_models.ReleaseModel(crate, true);
}

TEST_F(ParticleManagerTest, ReportsItselfThenEverySystem)
{
    BasicModelBase* smoke = m_particles.LoadParticle("smoke.prt", false, false);
    // The unshared load makes a second object although the name is already shared, hence the count
    // of 2 for BasicModelBase below.
    BasicModelBase* own = m_particles.LoadParticle("smoke.prt", true, false);
    MemoryUsageReport report;
    m_particles.ReportMemory(report);
    ASSERT_EQ(report.GetEntries().size(), 4u);
    EXPECT_EQ(report.GetEntries()[0].name, "ParticleManager");
    EXPECT_EQ(report.GetEntries()[1].name, "BasicModelBase");
    EXPECT_EQ(report.GetEntries()[1].count, 2u);
    EXPECT_EQ(report.GetEntries()[2].name, "ParticleBase");
    EXPECT_EQ(report.GetEntries()[3].name, "ParticleAlloc");
    m_particles.ReleaseParticle(smoke);
    m_particles.ReleaseParticle(own);
}

TEST_F(ParticleManagerTest, DeletesWhatIsLeftWhenDestroyed)
{
    // A manager of the test's own, so that it can be destroyed in the middle of the test while
    // m_models is still there.
    auto particles = std::make_unique<ParticleManager>(&m_models, &GetParticleFactory());
    particles->LoadParticle("smoke.prt", false, false);
    BasicModelBase* group = particles->LoadParticle("burst.prt", false, false);
    BasicModelBase* member = particles->LoadParticle("sparks.prt", true, false);
    // The member is now reachable twice, from the manager's unshared list and from the group, and
    // the destructor has to cope with both.
    static_cast<ParticleGrBase*>(group)->AddMember(member, nullptr, 0);
    particles.reset();   // the group's member is deleted once
}

// Takes the place of a log target in the death test, so the expected message is dropped.
int IgnoreRecord(uint32_t, const char*, void*)
{
    return 0;
}

// An unshared system has one owner, so a count of 2 at release is a broken rule and ends the
// process with the assertion's exit code. EXPECT_EXIT runs the block in a child process, and all
// objects are made inside it, so the parent has nothing to clean up.
TEST(ParticleManagerDeathTest, AnUnsharedSystemWithMoreThanOneReferenceEndsTheProcess)
{
    EXPECT_EXIT(
        {
            olk::LogFacility log(nullptr, IgnoreRecord, "test");
            ParticleManager particles(nullptr, &GetParticleFactory());
            auto* system = new ParticleBase(nullptr);
            particles.AddUnshared(system);
            system->SetRefCount(2);
            BasicModelBase* handle = system;
            particles.ReleaseParticle(handle);
        },
        testing::ExitedWithCode(olk::ASSERT_EXIT_CODE), "");
}

} // namespace
