#pragma once

// For the tactical tests that build a scene on a Mesa context: boxes of triangle lists, files in
// the working file system, and a fixture holding a tactical game with its main scene.

#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/FaceTree.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/CVirtualFileSystem.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/game/tact/TactTestSupport.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/support/VfsFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tacttest {

// A box a..b of triangle lists in a material, as a leaf under a new model node of parent; the mesh
// goes to meshes, whose owner releases them.
inline SceneNode* AddBox(UScene& scene, SceneWorld& world, std::vector<MeshBase*>& meshes, SceneNode* parent,
                         const Vector3& a, const Vector3& b, int material)
{
    SceneNode* model = scene.CreateNodeOfType(SceneNode::TYPE_MODEL_NODE);
    parent->AddChild(model, nullptr);
    MeshBase* mesh = world.MakeBox(a.x, a.y, a.z, b.x, b.y, b.z);
    PrimitiveGroup triangles;
    triangles.type = PT_LIST;
    triangles.Resize(36);
    int at = 0;
    for (uint32_t q = 0; q < 24; q += 4)
        for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u})
            triangles.SetIndex(at++, q + k);
    mesh->SetGroupMove(triangles, 0);
    meshes.push_back(mesh);
    scene.CreateLeaf(model, mesh, material, nullptr, -1);
    return model;
}

// The face tree kinds of the test rooms: walls of material kind 2, floors of kind 1.
inline const FaceTreeKind ROOM_KINDS[] = {{"wall_", 0, 0, 2}, {"floor_", 0, 0, 1}};

// Writes the bytes as the whole of a file of the working file system, its folder made first.
inline void WriteFile(const std::string& path, const std::string& bytes)
{
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos)
        olk::g_vfs->ForceDir(path.substr(0, slash).c_str());
    WriteVfsFile(*olk::g_vfs, path.c_str(), bytes);
}

// A tactical game whose main scene draws with a scene world on the test's GL context. SetUp of a
// test makes the world (MakeWorld), writes the files the game reads, then makes the game and scene.
class SceneFixture : public testing::Test
{
protected:
    void TearDown() override
    {
        game.reset();
        for (MeshBase*& mesh : meshes)
            world->meshes.ReleaseMesh(mesh, true);
        world.reset();
    }

    void MakeWorld()
    {
        world = std::make_unique<SceneWorld>(&gltest::Extensions());
        world->arrays.SetModeFromExtensionString(gltest::ExtensionString(), false);
    }
    // The game, reporting to the recording seam.
    void MakeGame()
    {
        game = std::make_unique<CTactGame>();
        game->SetManagerSeam(&seam);
    }
    // The game's main scene.
    void MakeScene()
    {
        auto made = std::make_unique<CTactScene>();
        scene = made.get();
        scene->Init(game.get(), false);
        game->SetMainScene(std::move(made));
    }

    UScene& Engine() { return *scene->GetScene(); }

    // A box of triangle lists in a material, as a leaf under a model node of parent.
    SceneNode* AddBox(SceneNode* parent, const Vector3& a, const Vector3& b, int material)
    {
        return tacttest::AddBox(Engine(), *world, meshes, parent, a, b, material);
    }

    std::unique_ptr<SceneWorld> world;
    strattest::TestServices services;
    RecordingSeam seam;
    std::unique_ptr<CTactGame> game;
    CTactScene* scene = nullptr;
    std::vector<MeshBase*> meshes;
};

}   // namespace tacttest
