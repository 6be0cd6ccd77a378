/*
 * Supplies the ground the scene tests stand on: fixture bytes read from disk, a world of resource
 * managers, and box meshes built by hand. Building a world publishes its managers through global
 * hooks and then fills its archive with fixtures and one small texture, so materials and models
 * can be found by file name. Destroying it clears the same hooks. Since the hooks are shared by
 * the whole process, worlds should not overlap: the later one takes them over, and whichever goes
 * first clears them.
 */
#include "tests/libvorrel/scene/SceneFixtures.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/scene/particles/ParticleGrBase.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

std::string FixtureText(const char* name)
{
    // Binary mode keeps the bytes as stored, with no line-end translation. A missing file throws
    // here, so a test stops with the fixture's name instead of parsing empty text.
    std::ifstream in(std::string(TESSARINE_SCENE_FIXTURES) + "/" + name, std::ios::binary);
    if (!in)
        throw std::runtime_error(std::string("missing fixture ") + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Loader* NewTextLoader(const std::string& text)
{
    return new TextLoader(text.data(), text.size());
}

// Members are built in the order the class declares them, so models already exists when particles
// takes its address.
SceneWorld::SceneWorld(const GLExtensions* extensions)
    : materials(extensions), particles(&models, &GetParticleFactory())
{
    VertexArrayManager::SetCurrent(&arrays);
    Material::SetDefaultManagers(&materials.textures, &materials.animations, &materials.programs);
    SceneResources resources;
    resources.materials = &materials.materials;
    resources.simpleMaterials = &materials.simple;
    resources.programs = &materials.programs;
    resources.texAnims = &materials.animations;
    resources.meshes = &meshes;
    resources.models = &models;
    resources.particles = &particles;
    SceneResources::Install(&resources);
    archive.Write("twomesh.mdl", FixtureText("twomesh.mdl"));
    archive.Write("helperbox.dmdl", FixtureText("helperbox.dmdl"));
    archive.Write("flyby.cam", FixtureText("flyby.cam"));
    archive.Write("fire.prt", FixtureText("fire.prt"));
    // One white texel: an uncompressed 32-bit image, bottom-up.
    const char white[] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 8,
                          char(255), char(255), char(255), char(255)};
    // The length is passed explicitly because the data starts with a zero byte: all 22 bytes go
    // in, where a plain C string would come out empty.
    archive.Write("white.tga", std::string(white, sizeof(white)));
}

SceneWorld::~SceneWorld()
{
    // This body runs before the members are destroyed, so the hooks are cleared while the managers
    // still exist.
    SceneResources::Install(nullptr);
    Material::SetDefaultManagers(nullptr, nullptr, nullptr);
    VertexArrayManager::SetCurrent(nullptr);
}

int SceneWorld::MakeMaterial(const char* name, float r, float g, float b, float a, int blendMode, bool alphaTest,
                             bool textured)
{
    Material material(&materials.textures);
    material.name = name;
    if (textured)
        material.AddTextureStage("white.tga", 0, true, false, false);
    material.colour = Vector4(r, g, b, a);
    material.blendMode = blendMode;
    material.alphaTest = alphaTest ? 1 : 0;
    const int id = materials.materials.CreateMaterial(material, true);
    materials.materials.AddRef(id);
    return id;
}

MeshBase* SceneWorld::MakeBox(float x0, float y0, float z0, float x1, float y1, float z1)
{
    return MakeBoxMesh(meshes, x0, y0, z0, x1, y1, z1);
}

// Corners are not shared between faces, because each face needs its own normal: 6 faces x 4
// corners = 24 vertices. With min below max, each face runs counter-clockwise seen from outside,
// OpenGL's default front side, so back-face culling keeps the outer faces.
MeshBase* MakeBoxMesh(MeshManager& meshes, float x0, float y0, float z0, float x1, float y1, float z1)
{
    MeshBase* mesh = meshes.CreateMesh(0, 0);
    // Three floats of position and three of normal, the same order and size as the six floats
    // passed to AddVertex below.
    const int layout[VC_COUNT] = {3, 0, 3, 0, 0, 0, 0};
    mesh->SetVertexType(layout);
    struct Face { float n[3]; float corners[4][3]; };
    const Face faces[6] = {
        {{0, -1, 0}, {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}},
        {{0, 1, 0}, {{x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}}},
        {{-1, 0, 0}, {{x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}}},
        {{1, 0, 0}, {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}},
        {{0, 0, -1}, {{x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}}},
        {{0, 0, 1}, {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}},
    };
    mesh->ReserveVertices(24);
    for (const Face& face : faces)
        for (const auto& c : face.corners) {
            const float vertex[6] = {c[0], c[1], c[2], face.n[0], face.n[1], face.n[2]};
            mesh->AddVertex(vertex);
        }
    PrimitiveGroup group;
    group.type = PT_QUADS;
    group.Resize(24);
    for (int i = 0; i < 24; ++i)
        group.SetIndex(i, uint32_t(i));
    mesh->ReserveGroups(1);
    mesh->SetGroupMove(group, 0);
    mesh->SetRefCount(1);
    return mesh;
}
