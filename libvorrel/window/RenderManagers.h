#pragma once

#include "libvorrel/core/AppServices.h"
#include "libvorrel/render/ParticleManager.h"
#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/materials/SimpleMaterialList.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "libvorrel/render/mesh/VertexArrayManager.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/render/model/SkeletonManager.h"
#include "libvorrel/render/texanim/TexAnimManager.h"
#include "libvorrel/render/text/TextPrinter.h"
#include "libvorrel/scene/particles/ParticleGrBase.h"

#include <memory>

class MemoryUsageReport;

// The settings an OpenGL window makes its managers with; a pbuffer with managers of its own takes
// its share window's.
struct RenderManagerSettings
{
    bool completeTextureUpdate = false;
    bool forceMutableTextures = false;
    int textureScale = 1;
    float unitScale = 1.0f;
};

// The resource managers of one OpenGL window, made together and shared together (a pbuffer drawing
// with its share window's). Each member is made from the members above it that it works with, so
// the declaration order is the creation order; members are destroyed in the reverse order, users
// before what they use: particle systems give back their models and materials, models their meshes
// and materials, materials their textures. A new manager is one more member, below those it needs.
// Made and destroyed with the window's context current. Main thread only.
class RenderManagers
{
public:
    explicit RenderManagers(const RenderManagerSettings& settings);
    ~RenderManagers();
    RenderManagers(const RenderManagers&) = delete;
    RenderManagers& operator=(const RenderManagers&) = delete;

    // Deletes what nothing references: models, meshes, materials, textures, in this order.
    void PurgeUnused();
    // The managers that report themselves; the program manager and the simple material list do not.
    void ReportMemory(MemoryUsageReport& report) const;

    const RenderManagerSettings settings;
    const std::unique_ptr<TextureManager> textures = std::make_unique<TextureManager>(
        settings.completeTextureUpdate, settings.forceMutableTextures, settings.textureScale);
    const std::unique_ptr<TexAnimManager> texAnims = std::make_unique<TexAnimManager>(textures.get());
    // Its real-time clock (material animations, effects timed in render time) runs on the
    // application's GUI timer, as the animated textures' does; no clock without an application.
    const std::unique_ptr<ProgramManager> programs =
        std::make_unique<ProgramManager>(AppServices::Get() ? AppServices::Get()->GetGuiTimer() : nullptr);
    const std::unique_ptr<MaterialManager> materials =
        std::make_unique<MaterialManager>(texAnims.get(), programs.get());
    const std::unique_ptr<SimpleMaterialList> simpleMaterials = std::make_unique<SimpleMaterialList>(textures.get());
    // The first vertex array manager made serves the meshes of the drawing context.
    const std::unique_ptr<VertexArrayManager> vertexArrays = std::make_unique<VertexArrayManager>();
    const std::unique_ptr<SkeletonManager> skeletons = std::make_unique<SkeletonManager>();
    const std::unique_ptr<MeshManager> meshes = std::make_unique<MeshManager>();
    const std::unique_ptr<ModelManager> models = std::make_unique<ModelManager>(
        materials.get(), simpleMaterials.get(), meshes.get(), settings.unitScale);
    const std::unique_ptr<ParticleManager> particles = std::make_unique<ParticleManager>(models.get(), &GetParticleFactory());
    // Made by the desktop window when it is first shown (its fonts need the materials); it frees its
    // atlases and buffers through the managers above, so it goes first.
    std::unique_ptr<TextPrinter> textPrinter;
};
