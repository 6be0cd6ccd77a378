// The model manager: sharing by file name without regard to case, unshared animated models, clones,
// releases with and without deletion, purging, and the memory report.

#include "libvorrel/render/model/ModelManager.h"

#include "tests/libvorrel/render/ModelMaterials.h"
#include "tests/libvorrel/render/ModelTestFiles.h"
#include "tests/libvorrel/render/ResourceArchive.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/render/model/BasicSkeleton.h"
#include "libvorrel/render/model/Helper.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "libvorrel/render/model/Model.h"
#include "libvorrel/render/model/SkeletonManager.h"
#include "libvorrel/render/mesh/VertexArrayManager.h"

#include <gtest/gtest.h>

using namespace modeltest;

namespace {

// Writes a small set of model and skeleton files into an archive and sets up a manager with its
// own materials and meshes. The model manager is the last member, so it is destroyed first, while
// the meshes and materials its models use still exist. TearDown runs before that, so the current
// vertex array manager is already null by then.
class ModelManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        VertexArrayManager::SetCurrent(&m_arrays);
        // Only this file starts with the header line; the soldier begins directly with MODEL. Both
        // forms must load.
        m_archive.Write("crate.mdl", "#!TXT#MODEL#\r\nMODEL " + CrateModel());
        m_archive.Write("soldier.mdl", "MODEL " + SoldierModel());
        m_archive.Write("dummy.mdl", "DUMMY_MODEL \"d\" END_OF_MODEL");
        m_archive.Write("other.txt", "SKELETON s END_OF_SKELETON");
        m_archive.Write("pair.skel", "SKELETON p BONE hip END_OF_BONE hip BONE knee END_OF_BONE knee END_OF_SKELETON");
    }
    void TearDown() override { VertexArrayManager::SetCurrent(nullptr); }

    ResourceArchive m_archive;
    VertexArrayManager m_arrays;
    ModelMaterials m_materials;
    MeshManager m_meshes;
    SkeletonManager m_skeletons;
    // The model manager gets both material sources, since models and dummy models take theirs from
    // different ones.
    ModelManager m_models{&m_materials.materials, &m_materials.simple, &m_meshes, 2.5f};
};

TEST_F(ModelManagerTest, SharesAModelUnderNamesInAnyCase)
{
    BasicModelBase* first = m_models.Load("crate.mdl", true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetKind(), BasicModelBase::KIND_MODEL);
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_STREQ(first->GetName(), "crate.mdl");
    EXPECT_EQ(first->GetHelperCount(), 1);
    EXPECT_EQ(first->GetManager(), &m_models);
    EXPECT_EQ(m_models.Load("CRATE.MDL", true), first);
    // Load and LoadModel look in the same shared list, so the three calls leave one model with
    // three references.
    EXPECT_EQ(m_models.LoadModel("Crate.mdl", true), first);
    EXPECT_EQ(first->GetRefCount(), 3);
    EXPECT_EQ(m_models.GetSharedCount(), 1);
    // Preset to the opposite of the expected answer, so the check fails if FindList does not write
    // it.
    bool unshared = true;
    EXPECT_TRUE(m_models.FindList(first, unshared));
    EXPECT_FALSE(unshared);

    // An unshared load reads the file again.
    BasicModelBase* own = m_models.Load("crate.mdl", false);
    EXPECT_NE(own, first);
    EXPECT_EQ(m_models.GetUnsharedCount(), 1);

    for (int i = 0; i < 3; ++i) {
        // ReleaseModel sets the pointer it is given to null, so each round passes a fresh copy.
        // The count goes 3, 2, 1, 0, and with deletion asked for, the model leaves the list at 0.
        BasicModelBase* handle = first;
        EXPECT_TRUE(m_models.ReleaseModel(handle, true));
        EXPECT_EQ(handle, nullptr);
    }
    EXPECT_EQ(m_models.GetSharedCount(), 0);
    EXPECT_TRUE(m_models.ReleaseModel(own, false));   // unshared: deleted whatever was asked
    EXPECT_EQ(m_models.GetUnsharedCount(), 0);
}

TEST_F(ModelManagerTest, AnimatedModelsAreNeverShared)
{
    BasicModelBase* first = m_models.Load("soldier.mdl", true);
    ASSERT_NE(first, nullptr);
    bool unshared = false;
    // Sharing was asked for, yet the model is in the unshared list: an animated model has a pose
    // of its own that two users could not share. The second load therefore gives another object.
    ASSERT_TRUE(m_models.FindList(first, unshared));
    EXPECT_TRUE(unshared);
    BasicModelBase* second = m_models.Load("soldier.mdl", true);
    EXPECT_NE(second, first);
    EXPECT_EQ(m_models.GetUnsharedCount(), 2);
    // Without permission to clone, an unshared model gives nothing rather than a second reference
    // to the same object.
    EXPECT_EQ(m_models.AcquireModel(first, false, false), nullptr);
    EXPECT_EQ(first->Acquire(false, false), nullptr);
    BasicModelBase* copy = first->Acquire(true, true);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, first);
    EXPECT_EQ(m_models.GetUnsharedCount(), 3);

    // LoadModel of an unshared model still in use gives a deep clone.
    Model* clone = m_models.LoadModel("soldier.mdl", false);
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, first);
    EXPECT_NE(clone->GetMesh(0), first->GetMesh(0));
    EXPECT_EQ(m_models.GetUnsharedCount(), 4);

    // The cast gives the braced list a single element type. ReleaseModel nulls only the loop's
    // copy, so the four variables still hold old addresses afterwards and must not be used.
    for (BasicModelBase* model : {first, second, copy, static_cast<BasicModelBase*>(clone)})
        EXPECT_TRUE(m_models.ReleaseModel(model, false));
    EXPECT_EQ(m_models.GetUnsharedCount(), 0);
    // Everything the models held is given back.
    EXPECT_EQ(m_meshes.GetMeshCount(), 0);
    EXPECT_EQ(m_materials.GetMaterialCount(), 1);   // the empty material
}

TEST_F(ModelManagerTest, DummyModelsLoadOnlyThroughLoad)
{
    // The file is readable but does not hold a Model, so the result is null and nothing is left
    // behind in the shared list.
    EXPECT_EQ(m_models.LoadModel("dummy.mdl", true), nullptr);
    EXPECT_EQ(m_models.GetSharedCount(), 0);
    BasicModelBase* dummy = m_models.Load("dummy.mdl", true);
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(dummy->GetKind(), BasicModelBase::KIND_DUMMY_MODEL);
    EXPECT_EQ(dummy->GetMaterialSource(), &m_materials.simple);
    // A shared dummy model of that name is no Model for LoadModel.
    Model* model = m_models.LoadModel("DUMMY.mdl", true);
    // The name matches the shared dummy model in spite of its case, but LoadModel promises a
    // Model, so it must answer null instead of handing out an object of the wrong kind.
    EXPECT_EQ(model, nullptr);
    EXPECT_EQ(m_models.Load("nothing.mdl", true), nullptr);
    // The file exists but holds a skeleton; wrong content gives null just as a missing file does.
    EXPECT_EQ(m_models.Load("other.txt", true), nullptr);
    EXPECT_EQ(m_models.LoadModel("nothing.mdl", true), nullptr);
    EXPECT_TRUE(m_models.ReleaseModel(dummy, true));
}

TEST_F(ModelManagerTest, SharedModelsAtZeroStayUntilPurged)
{
    BasicModelBase* crate = m_models.Load("crate.mdl", true);
    // A second pointer to the same model: the release nulls the handle, while crate still reaches
    // the object, which stays in the list with a count of 0.
    BasicModelBase* handle = crate;
    EXPECT_TRUE(m_models.ReleaseModel(handle, false));
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(m_models.GetSharedCount(), 1);
    EXPECT_EQ(crate->GetRefCount(), 0);
    // Taken again, it gains a reference.
    EXPECT_EQ(m_models.Load("crate.mdl", true), crate);
    EXPECT_EQ(crate->GetRefCount(), 1);
    handle = crate;
    m_models.ReleaseModel(handle, false);
    // Purging deletes models whose count is 0, so crate is dangling from here on.
    m_models.PurgeUnused();
    EXPECT_EQ(m_models.GetSharedCount(), 0);

    BasicModelBase* stranger = reinterpret_cast<BasicModelBase*>(&m_arrays);
    BasicModelBase* kept = stranger;
    // A pointer that is in neither list is refused and left as it was, whereas a successful
    // release nulls it. A null pointer counts as released already.
    EXPECT_FALSE(m_models.ReleaseModel(stranger, true));
    EXPECT_EQ(stranger, kept);
    BasicModelBase* none = nullptr;
    EXPECT_TRUE(m_models.ReleaseModel(none, true));
}

TEST_F(ModelManagerTest, ReleasingAModelGivesUpItsSkeleton)
{
    BasicSkeleton* skeleton = m_skeletons.LoadSkeleton("pair.skel", true);
    BasicModelBase* crate = m_models.Load("crate.mdl", true);
    BasicModelBase* again = m_models.Load("crate.mdl", true);
    crate->AttachSkeleton(skeleton);
    // One reference comes from LoadSkeleton and one from AttachSkeleton. The release of the model
    // gives back only the second.
    EXPECT_EQ(skeleton->GetRefCount(), 2);
    // The count of the crate goes from 2 to 1, so the model lives on for its other holder but
    // without a skeleton. Whoever shares a model has to expect this.
    EXPECT_TRUE(m_models.ReleaseModel(again, false));
    EXPECT_EQ(crate->GetSkeleton(), nullptr);   // given up whatever the count
    EXPECT_EQ(skeleton->GetRefCount(), 1);
    m_models.ReleaseModel(crate, true);
    m_skeletons.ReleaseSkeleton(skeleton);
    EXPECT_EQ(m_skeletons.GetSkeletonCount(), 0);
}

TEST_F(ModelManagerTest, CreatesEmptyModelsOfTheTwoKinds)
{
    BasicModelBase* model = m_models.Create(BasicModelBase::KIND_MODEL, true);
    BasicModelBase* dummy = m_models.Create(BasicModelBase::KIND_DUMMY_MODEL, false);
    ASSERT_NE(model, nullptr);
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(model->GetRefCount(), 1);
    EXPECT_EQ(model->GetMaterialSource(), &m_materials.materials);
    EXPECT_EQ(dummy->GetMaterialSource(), &m_materials.simple);
    // A kind that is neither of the two gives null.
    EXPECT_EQ(m_models.Create(82, true), nullptr);
    EXPECT_EQ(m_models.GetUnitScale(), 2.5f);
    // For a shared model Acquire returns the same object with one more reference, so two releases
    // are needed below.
    BasicModelBase* shared = model->Acquire(false, false);
    EXPECT_EQ(shared, model);
    EXPECT_EQ(model->GetRefCount(), 2);
    m_models.ReleaseModel(shared, true);
    m_models.ReleaseModel(model, true);
    m_models.ReleaseModel(dummy, true);
}

TEST_F(ModelManagerTest, ReportsItselfThenEveryModel)
{
    BasicModelBase* crate = m_models.Load("crate.mdl", true);
    BasicModelBase* soldier = m_models.Load("soldier.mdl", true);
    MemoryUsageReport report;
    m_models.ReportMemory(report);
    const auto& entries = report.GetEntries();
    ASSERT_GE(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "ModelManager");
    // The manager's own entry covers at least the pointer tables of both lists, whether the slots
    // are in use or not.
    EXPECT_GE(entries[0].bytes, (ModelManager::SHARED_SLOTS + ModelManager::UNSHARED_SLOTS) * sizeof(void*));
    EXPECT_EQ(entries[1].name, "BasicModelBase");
    // Entries are merged by name: the crate and the soldier raise one count to 2. The part common
    // to both kinds of model comes first, ahead of the part of Model itself.
    EXPECT_EQ(report.Find("BasicModelBase")->count, 2u);
    EXPECT_EQ(report.Find("Model")->count, 2u);
    EXPECT_NE(report.Find("MeshBase"), nullptr);
    EXPECT_NE(report.Find("Helper"), nullptr);
    m_models.ReleaseModel(crate, true);
    m_models.ReleaseModel(soldier, true);
}

TEST_F(ModelManagerTest, DeletesWhatIsLeftWhenDestroyed)
{
    // A manager of its own on the heap can be destroyed in the middle of the test, while the mesh
    // manager stays alive to be asked what is left.
    auto models = std::make_unique<ModelManager>(&m_materials.materials, &m_materials.simple, &m_meshes, 1.0f);
    models->Load("crate.mdl", true);
    models->Load("soldier.mdl", true);
    EXPECT_GT(m_meshes.GetMeshCount(), 0);
    models.reset();
    // The crate still had a reference when the manager went. The destructor deletes the models in
    // both lists regardless of their counts, and their meshes are given back with them.
    EXPECT_EQ(m_meshes.GetMeshCount(), 0);
}

} // namespace
