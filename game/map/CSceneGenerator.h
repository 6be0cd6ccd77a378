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

#include "game/map/CComponent.h"
#include "game/map/GeneratorHelpers.h"

#include <cstdint>
#include <memory>
#include <vector>

class BSPTreeWithEdges;
class CAreasMng;
class CItemsArea;
class CNodeInfo;
class PlatformCreator;
class SceneNode;
class UScene;
struct BSPConversionEntry;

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

    // --- trees and choices --------------------------------------------------------------------
    // The first primary tree, else the last tree; -1 without trees (reported first).
    int GetSelectedTree() const;
    CComponentNode* GetSelectedRoot() const;   // null when the selected index names no tree
    int FindTree(const char* name, int first) const;
    olk::CAString MakeVariantString();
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
