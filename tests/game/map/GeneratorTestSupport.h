#pragma once

// What the scene generator tests share: a scratch folder holding a fresh archive installed as the
// program's file system (configurations and platform files are written into it), a fixed seed for
// the generator's random state, and small builders of components and trees.

#include "game/map/areas/CComponent.h"
#include "game/map/generator/CSceneGenerator.h"
#include "game/strat/core/StratServices.h"
#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/TextUtils.h"
#include "tests/support/ScratchFolder.h"
#include "tests/libvorrel/bsp/BSPTestShapes.h"
#include "tests/support/VfsFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace gentest {

// Seeds the generator's state from a fixed value instead of the window manager.
class FixedSeed : public IStratServices
{
public:
    explicit FixedSeed(int32_t seed) : m_seed(seed) { IStratServices::Install(this); }
    ~FixedSeed() override { IStratServices::Install(nullptr); }
    int32_t NewRandomSeed() override { return m_seed; }
    ConfigFile* GetConfig() const override { return config; }

    ConfigFile* config = nullptr;   // the options the generator reads; none when null

private:
    int32_t m_seed;
};

// A fresh archive as the program's file system for the length of a test.
class ArchiveFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        m_archive = std::make_unique<olk::CFatVirtualFileSystem>("GameData.vfs", 7, 8192, 1024, 512);
        ASSERT_TRUE(m_archive->IsValid());
        olk::g_vfs = m_archive.get();
        CSceneGenerator::FreeRandomState();
    }
    void TearDown() override
    {
        CSceneGenerator::FreeRandomState();
        olk::g_vfs = nullptr;
        m_archive.reset();
    }
    void Write(const std::string& path, const std::string& bytes)
    {
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos)
            m_archive->ForceDir(path.substr(0, slash).c_str());
        WriteVfsFile(*m_archive, path.c_str(), bytes);
    }

    ScratchFolder m_scratch;
    std::unique_ptr<olk::CFatVirtualFileSystem> m_archive;
    FixedSeed m_seed{0};
};

// Lines joined with CR LF, as configurations are written.
// The BSP tree text of a solid box lo..hi: its inner leaf of material type 1, every face of
// surface material 3. A platform/BSP file adds its MATS block and platform list after it.
inline std::string SolidBoxTreeText(const Vector3& lo, const Vector3& hi)
{
    BSPTree tree;
    std::vector<BSPBuildPolygon> faces;
    bsptest::AddBoxFaces(tree, lo, hi, true, faces);
    tree.BuildFromPolygons(faces.data(), int(faces.size()), 0);
    BSPNode* inner = tree.root.get();
    while (!inner->IsLeaf())
        inner = inner->children[1].get();
    inner->type = 1;
    for (const BSPBuildPolygon& face : faces)
        inner->planeMaterials.push_back({face.plane & ~BSP_PLANE_BACK, 3});
    MDSTextOutStream out(false);
    EXPECT_EQ(tree.Save(out, 2), 0);
    return out.MemoryText();
}

inline std::string CrLf(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

inline CComponent* AddComponent(CSceneGenerator& gen, const char* name, int variants, int slots)
{
    auto component = std::make_unique<CComponent>();
    component->name = name;
    for (int i = 0; i < variants; ++i) {
        std::string path = std::string(name) + "_" + std::to_string(i) + ".txt";
        component->AddVariant(path.c_str(), 0.0f, 0, false, true);
    }
    component->slots.resize(size_t(slots));
    gen.components.push_back(std::move(component));
    return gen.components.back().get();
}

inline std::unique_ptr<CComponentNode> MakeNode(CComponent* component)
{
    auto node = std::make_unique<CComponentNode>();
    node->component = component;
    node->slotChildren.resize(component->slots.size());
    node->slotChoice.assign(component->slots.size(), 0);
    return node;
}

inline CComponentNode* AddCandidate(CComponentNode& parent, int slot, std::unique_ptr<CComponentNode> child)
{
    child->parent = &parent;
    parent.slotChildren[size_t(slot)].push_back(std::move(child));
    return parent.slotChildren[size_t(slot)].back().get();
}

inline void AddTree(CSceneGenerator& gen, const char* name, std::unique_ptr<CComponentNode> root)
{
    STreeEntry entry;
    entry.name = name;
    root->parent = root.get();
    entry.root = std::move(root);
    gen.trees.push_back(std::move(entry));
}

} // namespace gentest
