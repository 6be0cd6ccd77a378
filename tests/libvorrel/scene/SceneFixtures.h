#pragma once

// What the scene tests share: the text of a fixture file, and a world of resource managers (materials,
// meshes, models, an archive as the global file system) installed as the scene's resources while it
// lives, with a particle manager for particle nodes read from files. The fixture model "twomesh.mdl" has two meshes, "body" (a 40 x 40 quad) and the skinned
// "skin", and the helper "hlp_top" 50 units above its origin; "helperbox.dmdl" is a dummy model.

#include "tests/libvorrel/render/ModelMaterials.h"
#include "tests/libvorrel/render/ResourceArchive.h"
#include "libvorrel/render/ParticleManager.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "libvorrel/render/mesh/VertexArrayManager.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/render/model/SkeletonManager.h"

#include <string>

class GLExtensions;
class Loader;
class MeshBase;

std::string FixtureText(const char* name);

// A loader over text held by the caller.
Loader* NewTextLoader(const std::string& text);

// A registered mesh of the axis-aligned box min..max with outward normals, made by that manager; one
// reference held by the caller.
MeshBase* MakeBoxMesh(MeshManager& meshes, float x0, float y0, float z0, float x1, float y1, float z1);

class SceneWorld
{
public:
    explicit SceneWorld(const GLExtensions* extensions = nullptr);
    ~SceneWorld();
    SceneWorld(const SceneWorld&) = delete;
    SceneWorld& operator=(const SceneWorld&) = delete;

    // A material of the manager with that colour, blend mode and alpha test; one reference is the
    // caller's. Shader effects work only on textured materials: textured ones get the white texture
    // "white.tga" of the archive.
    int MakeMaterial(const char* name, float r, float g, float b, float a, int blendMode = 0,
                     bool alphaTest = false, bool textured = false);
    // A registered mesh of the axis-aligned box min..max with outward normals, one reference held by
    // the caller.
    MeshBase* MakeBox(float x0, float y0, float z0, float x1, float y1, float z1);

    ResourceArchive archive;
    VertexArrayManager arrays;
    ModelMaterials materials;
    MeshManager meshes;
    SkeletonManager skeletons;
    ModelManager models{&materials.materials, &materials.simple, &meshes, 1.0f};
    ParticleManager particles;   // of the systems "fire.prt" (a fixture) and the like
};
