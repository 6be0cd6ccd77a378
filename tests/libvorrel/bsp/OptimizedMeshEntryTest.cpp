// Who deletes the mesh of an optimized-mesh entry: the entry its own mesh, the mesh manager a mesh
// it registered.

#include "libvorrel/bsp/BSPRecords.h"

#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/mesh/MeshManager.h"

#include <gtest/gtest.h>

namespace {

class OptimizedMeshEntryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        resources.meshes = &meshes;
        SceneResources::Install(&resources);
    }
    void TearDown() override { SceneResources::Install(nullptr); }

    MeshManager meshes;
    SceneResources resources;
};

}  // namespace

TEST_F(OptimizedMeshEntryTest, DestroyGivesARegisteredMeshBackToTheManager)
{
    OptimizedMeshEntry entry;
    entry.mesh = meshes.CreateMesh(0, 0);
    const MeshBase* held = entry.mesh;
    ASSERT_TRUE(meshes.Contains(held));
    entry.Destroy();
    EXPECT_EQ(entry.mesh, nullptr);
    // The manager deleted the mesh with its last reference and forgot it, so purging follows no
    // freed mesh.
    EXPECT_FALSE(meshes.Contains(held));
    EXPECT_EQ(meshes.GetMeshCount(), 0);
    meshes.PurgeUnused();
}

TEST_F(OptimizedMeshEntryTest, RegisteredMeshHeldElsewhereOutlivesTheEntry)
{
    MeshBase* shared = meshes.CreateMesh(0, 0);
    meshes.AddRef(shared);
    OptimizedMeshEntry entry;
    entry.mesh = shared;
    entry.Destroy();
    EXPECT_EQ(entry.mesh, nullptr);
    ASSERT_TRUE(meshes.Contains(shared));
    EXPECT_EQ(shared->GetRefCount(), 1);
    EXPECT_TRUE(meshes.ReleaseMesh(shared, true));
    EXPECT_EQ(meshes.GetMeshCount(), 0);
}

TEST_F(OptimizedMeshEntryTest, DestroyDeletesTheEntrysOwnMesh)
{
    // A mesh made for the entry alone is the entry's; the leak check of the sanitizer build sees
    // it go. With no mesh manager installed the entry deletes it as well.
    for (bool withManager : {true, false}) {
        SCOPED_TRACE(withManager);
        SceneResources::Install(withManager ? &resources : nullptr);
        OptimizedMeshEntry entry;
        entry.mesh = new MeshBase;
        entry.Destroy();
        EXPECT_EQ(entry.mesh, nullptr);
        EXPECT_EQ(meshes.GetMeshCount(), 0);
    }
}
