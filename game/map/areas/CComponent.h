#pragma once

// The component library of the scene generator. A component is a reusable building block of a
// tactical scene: a box in world units split into levels, with slots where subcomponents go, a set
// of alternative model variants and named typed properties. A component tree places components:
// every node instantiates one component with a rotation and mirroring, and holds per slot of its
// component one or more candidate children, of which one is chosen. A child is defined inline or
// is a deep copy of another whole tree.
//
// Components are owned by the generator's library and referenced (never owned) by nodes; a node
// owns its candidate children. Resource references of a variant are shared resources of the model
// and particle managers; the component releases them in Clear. Main thread.

#include "olk/CAString.h"

#include <memory>
#include <vector>

class BasicModelBase;
class Matrix4;
class UScene;
class CAreaModelSet;
class SceneNode;

// One subcomponent slot of a component. The member names are the column names of the writer's
// comment line.
struct SSubcomponentSlot
{
    olk::CAString desc;
    int posx = 0, posy = 0, posz = 0;
    int xsize = 0, ysize = 0, zsize = 0;
    int startlevel = 0;   // a child's level = the parent's level + startlevel
    int levels = 0;
};

// One alternative look of a component. Copying shares the references without adding one: the
// component's list holds one reference each and releases it once in CComponent::Clear.
struct SModelVariant
{
    BasicModelBase* model = nullptr;   // a particle instance when `particle` is set
    olk::CAString modelPath;
    float rotation = 0.0f;             // degrees about the vertical axis
    int mirror = 0;
    bool particle = false;
    BasicModelBase* dummyModel = nullptr;
    olk::CAString dummyPath;
    BasicModelBase* minimapModel = nullptr;
    olk::CAString minimapPath;
    BasicModelBase* lightmapModel = nullptr;
    olk::CAString lightmapPath;
    olk::CAString pltbspPath;
    olk::CAString lightsPath;
    olk::CAString lightsDayPath, lightsNightPath, lightsTwilightPath;
};

enum ComponentPropertyType { CPT_INT = 1, CPT_FLOAT = 2, CPT_STRING = 3, CPT_FILE = 4 };

// A named typed property; the value list of its type holds `count` values.
struct SComponentProperty
{
    olk::CAString name;
    int type = CPT_INT;
    int count = 0;
    std::vector<int> ints;
    std::vector<float> floats;
    std::vector<olk::CAString> strings;
};

// A saved scene of a component node: empty path, empty variant string, day time 1 when new.
struct SSceneSave
{
    olk::CAString path;
    olk::CAString variantString;
    int daytime = 1;
    bool operator==(const SSceneSave& o) const
    {
        return path == o.path && variantString == o.variantString && daytime == o.daytime;
    }
};

// Day-time flags of the light-file setters (also the companion-file kinds of the light files).
enum LightFileKind { LIGHTS_ANY = 32, LIGHTS_DAY_KIND = 128, LIGHTS_NIGHT_KIND = 256, LIGHTS_TWILIGHT_KIND = 512 };

class CComponent
{
public:
    CComponent();
    ~CComponent();
    CComponent(const CComponent&) = delete;
    CComponent& operator=(const CComponent&) = delete;

    // Empties everything (sizes and `levels` 0) and releases every resource reference; the variants
    // stay in the list with their references cleared.
    void Clear();
    // Clear, then frees the lists.
    void Destroy();

    // Index of the first property named exactly `name`; -1 when none.
    int FindProperty(const char* name) const;
    // The first property of that name decides: true with its first value when it is CPT_INT with
    // at least one value; false otherwise or when no property has the name.
    bool GetIntProperty(const char* name, int& out) const;
    // Appends the values of the first property of that name when it is CPT_FILE with values;
    // unless `keep`, the list is emptied first whatever the result.
    bool GetFileListProperty(const char* name, std::vector<olk::CAString>& list, bool keep) const;

    // --- variant operations of the reader; all but AddVariant act on the last variant and do
    // nothing when it is a particle or when there is no variant yet.
    void AddVariant(const char* path, float rotation, int mirror, bool particle, bool skipLoading);
    void SetVariantDummyModel(const char* path, bool skipLoading);
    void SetVariantMinimapModel(const char* path, bool skipLoading);
    void SetVariantPlatformModel(const char* path);
    void SetVariantLightmapModel(const char* path);
    // Flag 128 day, 256 night, 512 twilight, anything else the plain light file.
    void SetVariantLights(const char* path, int dayTimeFlag);
    SModelVariant* LastVariant();   // null when there is none

    olk::CAString name;
    int sizeX = 0, sizeY = 0, sizeZ = 0;
    int levels = 1;
    std::vector<SSubcomponentSlot> slots;
    std::vector<SModelVariant> variants;
    std::vector<SComponentProperty> properties;
    std::vector<std::unique_ptr<CAreaModelSet>> areaModelSets;
    bool included = false;
};

class CComponentNode
{
public:
    using Candidates = std::vector<std::unique_ptr<CComponentNode>>;

    CComponentNode() = default;
    ~CComponentNode() = default;
    CComponentNode(const CComponentNode&) = delete;
    CComponentNode& operator=(const CComponentNode&) = delete;

    // A deep copy of `source` into this (empty) node: values, saves, choices and every candidate
    // (recursively, parented to the copy); scene nodes none, parent none.
    void Copy(const CComponentNode& source);
    // Deletes every candidate child and empties the lists.
    void Destroy();
    // The chosen candidate of slot i; null when the slot has no candidate or i is out of range.
    CComponentNode* ChosenChild(int slot) const;
    int SlotCount() const { return static_cast<int>(slotChildren.size()); }
    const SModelVariant* ChosenVariant() const;   // null when the index is not a valid variant

    // --- scene nodes (CSceneGenerator_Build.cpp) ------------------------------------------------
    // The node's matrix: mirroring, rotation about z, the box correction of the rotation, then
    // the parent matrix (identity when none).
    Matrix4 NodeMatrix(const Matrix4* parentMatrix) const;
    // Builds `sceneNode` for this node and its chosen (or, with allCandidates, every) subtree.
    void BuildSceneNodes(UScene* scene, SceneNode* parentNode, const Matrix4* parentMatrix, int level,
                         bool propagated, bool allCandidates);
    // The group node, the destructible parts and the model nodes of the chosen variant; the model
    // node, or null when the variant has no model.
    SceneNode* BuildModelNodes(UScene* scene, SceneNode* parentNode, const Matrix4& matrix, const char* levelName,
                               bool allCandidates);
    void BuildMinimapNodes(UScene* minimap, SceneNode* parentNode, const Matrix4* parentMatrix, int level,
                           bool allCandidates);

    CComponent* component = nullptr;   // not owned
    int mirrorFlags = 0;               // bit 0 along X, bit 1 along Y, bit 2 along Z
    float rotation = 0.0f;
    int variantIndex = 0;
    std::vector<Candidates> slotChildren;
    std::vector<int> slotChoice;
    SceneNode* sceneNode = nullptr;     // not owned: built with the scene
    SceneNode* minimapNode = nullptr;   // not owned
    bool inner = false;
    bool building = false;
    bool ownCollision = false;
    int logicalType = 0;
    std::vector<SSceneSave> sceneSaves;
    CComponentNode* parent = nullptr;   // a tree root is its own parent
    int treeIndex = -1;                 // the tree this node copies; -1 for an inline node
    std::vector<int> areaIds;           // the areas created for this node, in the generator's set
};

struct STreeEntry
{
    olk::CAString name;
    std::unique_ptr<CComponentNode> root;
    bool included = false;
};

// The logical types of tree nodes: stored as index, named in files.
constexpr int LOGICAL_TYPE_COUNT = 15;
int LogicalTypeFromName(const olk::CAString& name);   // 0 ("None") for an unknown name
olk::CAString LogicalTypeName(int type);              // empty outside 0..14
