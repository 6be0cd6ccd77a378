#pragma once

// The resource managers that the scene, its nodes and cameras, the BSP trees and the lightmap use:
// those of the application's OpenGL window, or a set installed by the owner (tests, tools). Not owned.
// Declared here, below everything that draws; Get and Install are defined with the windows
// (window/AppSceneResources.cpp), which own the managers. Main thread only.

class BasicWnd;
class MaterialManager;
class MaterialSource;
class MeshManager;
class ModelManager;
class ParticleManager;
class ProgramManager;
class RenderSurface;
class TexAnimManager;

struct SceneResources
{
    MaterialManager* materials = nullptr;
    MaterialSource* simpleMaterials = nullptr;
    ProgramManager* programs = nullptr;
    TexAnimManager* texAnims = nullptr;
    MeshManager* meshes = nullptr;
    ModelManager* models = nullptr;
    ParticleManager* particles = nullptr;   // makes the systems of particle nodes read from files
    BasicWnd* window = nullptr;             // the main OpenGL window: viewport size and cursor
    RenderSurface* glWindow = nullptr;      // the same window, whose context the lightmap makes current

    // The installed set; without one, the managers of the application's main window (all null when
    // there is no application).
    static SceneResources Get();
    static void Install(const SceneResources* resources);   // null goes back to the application's
};
