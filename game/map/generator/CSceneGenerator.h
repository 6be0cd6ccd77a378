#pragma once

// The scene generator: assembles the 3D scene of a tactical mission while the mission loads, and
// what the tactical managers need from the map: named areas, camera limits, the merged collision
// tree with the platform lists, and the node-information tree. It keeps a component library and
// its trees read from components configuration files; every random choice (model variant, slot
// candidate) is drawn from one process-wide random state and recorded as a variant string, so a
// stored string rebuilds the same scene.
//
// One generator exists per mission load; the tactical game creates it, drives it and deletes it.
// Failures of the configuration answer -1 with a logged reason; a missing tree is reported as a
// consistency failure and every build step then answers none. Main thread only.

#include "game/map/areas/CComponent.h"
#include "game/map/generator/GeneratorHelpers.h"
#include "game/map/generator/SSceneConfig.h"
#include "libvorrel/core/math/Matrix4.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class BSPTreeWithEdges;
class CAreaModelSet;
class CAreasMng;
class CItemsArea;
class CNodeInfo;
class PlatformCreator;
class SceneNode;
class UScene;
struct BSPConversionEntry;

// One lightmap batch: the light files (each with its world matrix) and the geometry they light;
// a separate group lights only the subtree of one interior node.
struct SLightGroup
{
    SLightGroup() = default;
    explicit SLightGroup(SceneNode* node) : separate(true), nodes{node} {}
    SLightGroup(SceneNode* node, const olk::CAString& file, const Matrix4& matrix);
    void AddLight(const olk::CAString& file, const Matrix4& matrix);
    // The other group's lights, last first.
    void AppendLightsOf(const SLightGroup& other);

    std::vector<Matrix4> lightMatrices;
    std::vector<olk::CAString> lightFiles;
    bool separate = false;
    std::vector<SceneNode*> nodes;
};

class LightMapBase;

class CSceneGenerator
{
public:
    CSceneGenerator();
    virtual ~CSceneGenerator();
    CSceneGenerator(const CSceneGenerator&) = delete;
    CSceneGenerator& operator=(const CSceneGenerator&) = delete;

    // --- virtual operations, in slot order ---------------------------------------------------
    // Empties the library, trees, includes, main lights and the area set; frees the random state.
    virtual void Clear();
    // A components configuration from the program's file system: 0, or -1 (logged). isInclude is
    // set for files read through INCLUDE; skipLoading leaves models unloaded.
    virtual int ReadComponentsConfig(const char* path, int isInclude, bool skipLoading);
    // Written on the working directory (never the archive) at version 15: 0, -1 when the file
    // cannot be created.
    virtual int WriteComponentsConfig(const char* path);
    // Clear, then the random state exists again.
    virtual int32_t& Reset();

    // --- the process-wide random state --------------------------------------------------------
    // Created from the window manager's replayable generator when missing.
    static int32_t& RandomState();
    static bool HasRandomState();
    static void FreeRandomState();
    // The generator of the "Destruct" choice back at its first use, as in a fresh process.
    static void ResetDestructChoice();

    // --- configuration and building -----------------------------------------------------------
    // Reads a components configuration (first keyword CONFIG_VERSION or COMPONENTS_CONFIG, models
    // not loaded) or a scene configuration (SCENE_CONFIG_FILE: saved-scene mode and the saved area
    // set). False when the file cannot be opened or starts with anything else (reported).
    bool LoadConfig(const char* path, int type);
    // False (saved mode off) when the file does not exist; otherwise the record is read as far as
    // it goes, types 2 and 4 take their own 3D scene file, and saved mode is on.
    bool LoadSavedSceneConfig(const char* path, int type);
    // The minimap scene: loaded in saved mode (first top-level node), else built from the main
    // tree, whose areas are then collected. Null without a main tree.
    SceneNode* BuildMinimapScene(UScene* minimap, bool allTrees);
    // The 3D scene: loaded in saved mode (last top-level node), else built from the main tree.
    SceneNode* BuildScene(UScene* scene, bool allTrees);
    // The node-information root (read from the saved file, or built); the caller owns it.
    CNodeInfo* BuildNodeInfoTree(UScene* scene);
    // 0 with the platform list in `out`; 1 without a main tree root (generated mode).
    int BuildPlatforms(UScene* scene, std::unique_ptr<PlatformCreator>& out, bool attach, bool minimap);
    void LoadTreeResources(bool minimapOnly, bool allCandidates);
    void LoadNodeResources(CComponentNode* node, bool minimapOnly, bool allCandidates);
    bool LoadVariantResources(CComponent* component, int variantIndex, bool minimapOnly, bool allCandidates);

    // The materials that seal holes shot into the level: "SealHoleMat" with the concrete, brick
    // and metal textures and their surface classes 8, 4 and 16, then (-1, 128). The concrete
    // material's id goes to `concrete` (-1 without a material manager).
    static void CreateSealHoleMaterials(int& concrete, std::vector<std::pair<int, int>>& table);

    // --- light groups and lightmaps (CSceneGenerator_Lights.cpp); times 128 day, 256 night,
    // 512 twilight ----------------------------------------------------------------------------
    void AddMainLights(std::vector<SLightGroup>& groups, int time) const;
    void CollectLightGroups(UScene* scene, CComponentNode* node, std::vector<SLightGroup>& groups, bool separate,
                            int time) const;
    void BuildLightGroups(UScene* scene, std::vector<SLightGroup>& groups, int time) const;
    // The requested times that have lights; nothing in saved mode (saved scenes bring theirs).
    int BakeLightmaps(UScene* scene, int requested, const char* sceneName, bool save, bool mutableTextures);
    void BakeLightmapGroup(UScene* scene, const char* sceneName, int index, int value, const SLightGroup& day,
                           const SLightGroup& night, const SLightGroup& twilight, int requested,
                           bool mutableTextures);
    static void AddLightmapGeometry(LightMapBase& calculator, const SLightGroup& group);
    static void TakeLightmappedMeshes(LightMapBase& calculator, const SLightGroup& group);

    // --- inserting generated sub-scenes (CSceneGenerator_Insert.cpp) ----------------------------
    // Reads a components configuration into this generator and hangs its last tree into the main
    // tree under the anchor component's first node (the main root without one), building its 3D
    // and minimap nodes at the world placement.
    // False when nothing was hung in (no main tree, no tree read, or no node uses the anchor).
    bool InsertComponentTree(UScene* scene, UScene* minimap, const char* path, const char* anchorName,
                             const Matrix4& placement);
    // InsertSubScene at the node information of that name below the root; false without one.
    bool InsertSubConfig(UScene* scene, UScene* minimap, CNodeInfo* root, PlatformCreator& platforms,
                         const char* anchorName, const char* path, const Matrix4& placement);
    // Builds the configuration's scene with a generator of its own and merges the scene, its node
    // information, its platforms and its areas into the mission at the placement. False when the
    // anchor has no scene node (nothing merged) or the forced area links failed.
    bool InsertSubScene(UScene* scene, UScene* minimap, CNodeInfo* anchor, PlatformCreator& platforms,
                        const char* path, const Matrix4& placement);
    // The landing capsule as a scene of its own: InsertSubConfig under the node information of the
    // component name, under the root itself when no record has that name.
    bool AddCapsuleScene(UScene* scene, UScene* minimap, CNodeInfo* parent, PlatformCreator& platforms,
                         const char* name, const char* path, const Matrix4& placement);
    // The landing capsule as a component of the main tree: InsertComponentTree under the named
    // component, and the walkable decks of the configuration's tree merged into the mission's
    // platforms at the placement, linked across its "Force_connect_area" areas. False when the tree
    // was not hung in or the links failed.
    bool AddCapsuleComponent(UScene* scene, UScene* minimap, const char* path, const Matrix4& placement,
                             const char* name, PlatformCreator& platforms);

    // --- models placed in areas (CSceneGenerator_AreaModels.cpp) ----------------------------------
    // The sets of the scene shown and instantiated: those of the main tree, or in saved mode those
    // the AREAS block of the limits-and-areas file names (deleted again afterwards; the nodes stay).
    void CreateAreaModels(UScene* scene, bool allCandidates);
    void CollectAreaModelSets(CComponentNode* node, std::vector<CAreaModelSet*>& list, bool allCandidates) const;
    static void ShowAndInstantiate(const std::vector<CAreaModelSet*>& list);

    // --- trees and choices --------------------------------------------------------------------
    // The first primary tree, else the last tree; -1 without trees (reported first).
    int GetSelectedTree() const;
    CComponentNode* GetSelectedRoot() const;   // null when the selected index names no tree
    int FindTree(const char* name, int first) const;
    olk::CAString MakeVariantString();
    // The variant text of the current configuration: the choices drawn for its layout (empty for a
    // fixed scene).
    olk::CAString GetVariantText() { return savedMode ? olk::CAString() : MakeVariantString(); }
    int ApplyVariantString(const olk::CAString& text);

    // --- areas, particles, camera -------------------------------------------------------------
    SCameraLimits& GetCameraLimits() { return cameraLimits; }
    // A new set that takes every area of the generator's set, in order; the caller owns it.
    std::unique_ptr<CAreasMng> TakeAreaSet();
    CAreasMng& GetAreaSet() { return *areaSet; }
    // The areas of the node's component (placed with its minimap node's world matrix) and of the
    // chosen candidates below it.
    void CreateAreas(CComponentNode* node, CAreasMng& set, UScene* scene);
    void CreateParticleNodes(UScene* scene);

    // --- collision and platforms --------------------------------------------------------------
    // Walks the selected tree: with both merge outputs the models' collision trees are merged into
    // one tree that the scene's root node takes (the outputs name it; the scene owns it); without
    // them each model inside the camera box is read but not kept. ownCollision nodes get a tree of
    // their children; the option "no_merge" gives each model its own. The platform lists are
    // collected into `platforms` (built and linked) unless this is the minimap pass.
    void BuildCollision(UScene* scene, std::unique_ptr<PlatformCreator>* platforms, BSPTreeWithEdges** mergedTree,
                        BSPConversionEntry** mergedTable, int* mergedCount, const std::vector<SceneNode*>& separate,
                        bool minimap);
    // The scene nodes (minimap nodes in the minimap pass) of the ownCollision nodes of the tree.
    void CollectSeparateCollision(std::vector<SceneNode*>& out, bool minimap) const;
    // Whether the node box (world coordinates) lies in the camera box widened by 10,000 in z, a
    // straddling box answering by the mesh vertices of the node's model children.
    bool IsInCameraLimits(SceneNode* node, const AABBox& box) const;
    bool ForceConnectAreas(CAreasMng& set, PlatformCreator& platforms, UScene* scene);

    // --- node information ---------------------------------------------------------------------
    // The record of the tree node with its whole chosen subtree; the caller owns it.
    CNodeInfo* CreateNodeInfo(UScene* scene, CComponentNode* node, CNodeInfo* parent, int level);

    // --- the library ----------------------------------------------------------------------------
    std::vector<std::unique_ptr<CComponent>> components;
    std::vector<STreeEntry> trees;
    olk::CAString configPath;
    std::vector<olk::CAString> includedFiles;   // lower-cased
    std::vector<int> primaryTrees;
    std::unique_ptr<CAreasMng> areaSet;
    SCameraLimits cameraLimits;
    olk::CAString mainLightsDay, mainLightsNight, mainLightsTwilight;
    float lightsOffset[3] = {0.0f, 0.0f, 0.0f};
    bool savedMode = false;
    int configType = 1;
    SSceneConfig sceneConfig;

private:
    friend class ComponentsConfigReader;
    friend class ComponentsConfigWriter;

    std::vector<olk::CAString> m_includesInProgress;   // lower-cased paths being read right now
};

// Variant strings of a subtree: one character '0' + index per random choice.
olk::CAString MakeNodeVariantString(CComponentNode* node);
bool ParseNodeVariantString(CComponentNode* node, int& position, int length, const char* text);

// Node-information walks over finished trees.
void ResolveNodeInfoNodes(UScene* scene, CNodeInfo* record);
CNodeInfo* FindNodeInfo(CNodeInfo* record, const char* name);
