#pragma once

// Static lightmaps for a set of scene meshes. The calculator cuts the lit triangles of every
// lightmapped mesh into planar face groups, packs the groups into lightmap texture pages, lights
// their texels on the CPU (shadow rays against the triangles that BSP volume queries gather) into
// one texel layer per light list, and composes the layers into the lightmap images with a weight
// per list. The calculator owns its groups, bins, working arrays, mesh records, light records
// (from AddLight until ClearLights(1)) and lightmap images; scenes, trees and managers it is
// given are borrowed. Nothing here reports failures except where a return value says so.
// Main thread only.

#include "libvorrel/bsp/BSPVolume.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"
#include "olk/CAString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BSPTree;
class DesktopWnd;
class FrustumSupplier;
class LightmapRenderTarget;
struct LightmapBakeState;
class MaterialManager;
class MemoryUsageReport;
class MeshBase;
class MeshManager;
class PerlinNoise;
class RenderSurface;
class SceneCamera;
class TexAnimBasic;
class TextureManager;
class UScene;
struct LightMapTextures;
struct OptimizedMeshEntry;

// One face of a group.
struct LightmapFace
{
    int32_t triangle = -1;                  // in its mesh's triangle list
    int32_t cornerVertex[3] = {-1, -1, -1}; // index into the group's vertices; -1 until looked up
    // Triangle of the same group across the edges (c1, c2), (c0, c2), (c0, c1): edge codes 1, 2, 4.
    int32_t neighbour[3] = {-1, -1, -1};
};

struct LightmapGroupVertex
{
    int32_t vertex = 0;
    float u = 0.0f;   // projected world units, after MapToTexture texture coordinates in 0..1
    float v = 0.0f;
};

// Edge-connected triangles of one mesh sharing one dominant normal axis (a chart), or the
// single-texel group of a mesh's unlit triangles.
struct LightmapGroup
{
    int GetCornerVertex(int face, int corner);   // -1 when no vertex record holds the corner's vertex
    void Project(const Vector3& axis, float worldScale, int texelDensity, int supersample);
    void MapToTexture(int width, int height, int supersample, float scale);
    // boxMax, boxMin and radius from the world positions of the vertex records.
    void ComputeBounds();
    // A group whose meshes carry their own lightmap coordinates: its place in a texture of the size
    // from the coordinates' range (held inside the texture, whatever the data says) and its box.
    void PlaceFromCoordinates(float minU, float minV, float maxU, float maxV, int width, int height,
                              const float lo[3], const float hi[3]);

    std::vector<LightmapFace> faces;
    std::vector<int32_t> vertexIndices;          // only while the group grows
    std::vector<LightmapGroupVertex> vertices;   // sorted by vertex index
    const uint16_t* triangles = nullptr;         // borrowed: three vertex indices per triangle
    const Vector3* positions = nullptr;          // borrowed: world position per vertex
    const Vector3* corners = nullptr;            // borrowed: three world corners per triangle
    float minU = 0.0f;
    float minV = 0.0f;
    int32_t x = 0;        // place in the texture, supersampled texels
    int32_t y = 0;
    int32_t width = 0;    // supersampled texels
    int32_t height = 0;
    int32_t area = 0;
    int32_t meshArea = 0; // sum of area over the groups of the same mesh
    int32_t mesh = 0;     // mesh entry index
    int32_t faceSet = -1; // primitive group for groups taken from material lightmaps
    int32_t id = 0;
    float boxMax[3] = {0, 0, 0};
    float boxMin[3] = {0, 0, 0};
    float radius = 0.0f;
    uint8_t planar = 0;   // 1 projected onto an axis plane, 0 the unlit single-texel group
};

// One of the seven projection bins: six axis bins and the bin of unlit groups.
struct LightmapBin
{
    Vector3 axis = Vector3(0, 0, 0);
    std::vector<LightmapGroup*> groups;   // owned until BuildGroups hands them on
    std::vector<LightmapFace> faceList;   // only inside SortFaces
};

// Rectangle packer: a free rectangle splits in two for every group placed in it.
struct LightmapPackNode
{
    LightmapPackNode() = default;
    ~LightmapPackNode();
    LightmapPackNode(const LightmapPackNode&) = delete;
    LightmapPackNode& operator=(const LightmapPackNode&) = delete;

    void Init(int x, int y, int width, int height);
    bool Insert(LightmapGroup* group);             // writes the group's x and y
    bool InsertTree(LightmapPackNode* target) const;   // pre-order; false at the first misfit
    bool Remove(const LightmapGroup* group);
    void Free(bool freeSelf);                      // freeSelf: the node was made with new

    LightmapPackNode* left = nullptr;    // owned
    LightmapPackNode* right = nullptr;   // owned
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t usedArea = 0;
    int32_t maxFreeArea = 0;
    LightmapGroup* item = nullptr;       // not owned
};

// One light in a light list.
struct LightmapLight
{
    static constexpr int32_t KIND_SPOT = 1;
    static constexpr int32_t KIND_PARALLEL = 2;
    static constexpr int32_t KIND_OMNI = 3;
    static constexpr int32_t KIND_OMNI_FLARE = 4;

    float position[4] = {0, 0, 0, 1};   // world space
    float direction[3] = {0, 0, 1};     // unit length, world space
    float color[4] = {0, 0, 0, 0};      // colour x intensity x 0.5
    float cutoff = 180.0f;              // degrees
    float cutoff2 = 180.0f;             // degrees
    uint8_t enabled = 1;
    float fullRadius = 0.0f;
    float endRadius = 0.0f;
    int32_t kind = KIND_OMNI;
    uint8_t shadows = 0;
    uint8_t negative = 0;
};

// Per light of the lists in use while one group is traced.
struct LightmapLightWork
{
    std::vector<BSPTriangleHit> candidates;   // faces that may occlude the light at this face
    uint8_t reachesFace = 0;
    uint8_t relevant = 0;
};

// One lighting set: a texture id per lightmap texture, the same count in every profile.
struct LightmapProfile
{
    std::vector<int32_t> textureIds;
    olk::CAString name;
};

// One input mesh.
struct LightmapMeshEntry
{
    MeshBase* mesh = nullptr;     // reference taken by the caller
    olk::CAString name;
    int32_t nodeIndex = 0;
    int32_t material = 0;         // holds one reference
    std::unique_ptr<Matrix4> transform;          // null: identity
    std::unique_ptr<Matrix4> inverseTransform;
    uint8_t casterOnly = 0;
    uint8_t flipWinding = 0;
    std::vector<uint16_t> triangles;   // three vertex indices each
};

// One lightmapped mesh.
struct LightmapMeshRecord
{
    std::vector<float> texCoords;   // u, v per vertex of the rebuilt mesh
    int32_t textureIndex = -1;      // within a profile; -1 none
    // Per light list: during a bake a sample layer of the whole texture, afterwards a block of
    // texels covering (x1, y1)-(x2, y2) inclusive. Records sharing a texture share the blocks.
    std::shared_ptr<std::vector<uint8_t>> lightData[4];
    std::shared_ptr<std::vector<uint32_t>> coverageMask;   // one bit per sample, bake only
    int32_t x1[4] = {0, 0, 0, 0};
    int32_t y1[4] = {0, 0, 0, 0};
    int32_t x2[4] = {-1, -1, -1, -1};
    int32_t y2[4] = {-1, -1, -1, -1};
    std::shared_ptr<std::vector<uint8_t>> noiseData;       // whole texture, texel resolution
    int32_t vertexCount = 0;
};

// Working arrays of one mesh entry, built by a preparation pass and freed with the groups.
struct LightmapMeshInput
{
    int32_t vertexCount = 0;
    int32_t triangleCount = 0;
    std::vector<uint16_t> triangles;       // three vertex indices each
    std::vector<uint8_t> lit;              // per triangle: nonzero when it receives light
    std::vector<Vector3> positions;        // world position per vertex
    std::vector<Vector3> normals;          // world normal per triangle corner
    std::vector<float> texCoords;          // two per vertex
    std::vector<float> texCoords2;         // two per vertex, or empty
    std::vector<float> colors;             // four per vertex, or empty
    std::vector<float> attributes;         // four per attribute per vertex, or empty
    int32_t material = -1;                 // -1 for an entry that takes no part
    int32_t prelit[2] = {0, 0};            // marks a prelightmapped mesh
};

// A lightmap texture image kept by the calculator: colorMode bytes per texel, rows from the top.
struct LightmapImage
{
    std::string name;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerTexel = 1;
    std::vector<uint8_t> pixels;
    // The rectangle changed by the last composition (x, y, width, height); width 0: none.
    int32_t dirty[4] = {0, 0, 0, 0};
};

class LightMapBase
{
public:
    static constexpr int LIGHT_LISTS = 4;
    static constexpr int BIN_COUNT = 7;

    // quality 0..2 picks density, supersample and size; 3 takes the given values.
    LightMapBase(float worldScale, int quality, int colorMode, int density, int supersample, int maxTextureSize,
                 uint8_t cpuBake);
    virtual ~LightMapBase();
    LightMapBase(const LightMapBase&) = delete;
    LightMapBase& operator=(const LightMapBase&) = delete;

    // --- meshes and preparation passes --------------------------------------------------------
    // The caller's reference to mesh (may be null) passes to the calculator; the material gains a
    // reference. transform (null: identity) is copied. Meshes and materials are held in the
    // managers of the scene resources.
    void AddMesh(MeshBase* mesh, const olk::CAString& name, int nodeIndex, int material, const Matrix4* transform,
                 uint8_t casterOnly, uint8_t flipWinding);
    void ReleaseMeshes();
    void Finish(int freeLights);                            // ReleaseMeshes, then ClearLights
    // Faces cut into groups and packed; every mesh rebuilt with one primitive group per face group
    // and, unless groupsOnly, lightmap coordinates in texture-coordinate set 1. Afterwards the
    // working arrays, groups and face maps describe the rebuilt meshes.
    virtual void Calculate(const char* name, uint8_t includeBlended, uint8_t allFacesLit, uint8_t namesWithSizes,
                           uint8_t groupsOnly);
    // One texture per "dummy-WxH" placeholder of the materials' lightmap stages; the meshes keep
    // their lightmap coordinates.
    virtual void CalculateFromDummyTextures(const char* name);
    // Every primitive group of a mesh becomes a face group; coordinates go into the meshes' vertices.
    virtual void CalculateFromPrimitiveGroups(const char* name, uint8_t includeBlended);
    // Meshes with their own lightmap coordinates (texture-coordinate set 1): one group per primitive
    // group, placed in the lightmap texture its material names; the profile takes those textures.
    virtual void CalculateFromMaterialLightmaps();
    virtual void ReportMemory(MemoryUsageReport& report) const;
    // The texture manager's copy of a lightmap image, for materials to draw with: made at the first
    // request (the calculator keeps one reference until it is destroyed), refreshed from the image
    // at every later one. -1 for an id without image.
    int GetManagerTexture(int textureId, TextureManager& manager);

    // --- face groups -------------------------------------------------------------------------
    // Arrays indexed by mesh entry: triangle count, triangle list, world positions, lit flags.
    void SortFaces(const int32_t* triangleCounts, const uint16_t* const* triangleLists,
                   const Vector3* const* positions, const uint8_t* const* litFlags);
    void BuildGroups();
    void SortGroupsForPacking();
    void ReleaseGroups();

    // --- atlas packing -----------------------------------------------------------------------
    void AllocateTextures();

    // --- texel rasterization and lighting ----------------------------------------------------
    virtual void RasterizeGroup(LightmapGroup* group);
    void RasterizeGroupTraced(LightmapGroup* group);
    virtual void RasterizePrelightmappedGroup(LightmapGroup* group, int width, int height);
    void ReleaseTexelBuffers();
    // Allocates zeroed sample layers, coverage masks and noise layers for every record with a
    // texture (shared per texture).
    void AllocateTexelBuffers();
    // Averages the samples of each texel, fills uncovered texels from covered neighbours and
    // turns each list's layer into a texel block over the whole texture.
    void ResolveTexelBuffers();
    // The CPU bake of the current profile: buffers, every group rasterized, samples resolved, and
    // the layers composed with all factors 1.
    void BakeCpu();
    void LightTexel(uint8_t* out, const Vector3& position, const Vector3& normal) const;
    void LightTexelTraced(uint8_t* out, const Vector3& position, const Vector3& negatedNormal,
                          std::vector<LightmapLightWork>& work, int list) const;
    void AddLightToTexel(const LightmapLight& light, const Vector3& position, const Vector3& negatedNormal,
                         LightmapLightWork& work, float* accumulators) const;
    bool IsShadowed(const Vector3& position, const Vector3& lightVector, float distance, float* lightColor,
                    float& intensity, std::vector<BSPTriangleHit>& candidates) const;
    bool SampleOccluderTexture(const BSPTriangleHit& occluder, float a, float b, bool alphaTested, bool blended,
                               float* color) const;
    bool PrepareLightForFace(const LightmapLight& light, LightmapLightWork& work, const Vector3* corners) const;

    // --- baking (LightMap_Gpu.cpp) --------------------------------------------------------------
    // Registers the GPU bake's effects with the program manager of the scene resources (each only
    // when it has none of that name); its GL context must be current.
    void RegisterBakeEffects();
    // Lights the current profile's textures: the CPU rasteriser with cpuBake, else the GPU in the
    // current GL context. Targets may be null (made and destroyed here); given ones stay the caller's.
    void Bake(uint8_t addToExisting, LightmapRenderTarget* shadowTarget, LightmapRenderTarget* shadowTarget2,
              LightmapRenderTarget* accumTarget, LightmapRenderTarget* lightTarget);
    // Makes whichever of the four is null: two shadow render targets of size x size (a depth target
    // where the context renders depth textures, else colour with a depth buffer) and their shadow
    // maps from the texture animations of the scene resources (1024 x 1024 depth maps, else "shadow"
    // and "shadow2" colour textures of size x size). What is made belongs to the caller; a target the
    // driver refuses stays null. The GL context that will bake must be current.
    static void CreateShadowTargets(int size, LightmapRenderTarget*& target, TexAnimBasic*& map,
                                    LightmapRenderTarget*& target2, TexAnimBasic*& map2);
    // One light into the accumulation of texture index t (GPU path, targets made).
    void RenderLight(int texture, const LightmapLight& light, bool firstLight, bool addToExisting);
    // Sample layers of one texture to cropped texel blocks per list (records sharing the texture).
    void PostProcessTexture(int record);

    // --- lights, composition and output ------------------------------------------------------
    void SetAmbient(const float* rgb);                     // clamped to 0..1
    // Always takes the record: a refused one (list outside 0..3, a duplicate) is freed at once.
    void AddLight(LightmapLight* light, int list);
    void ClearLights(int freeRecords);
    void ComposeTextures(float f0, float f1, float f2, float f3);
    int WriteTextures();                                   // 0; -1 when an image could not be written
    void FillLightMapTextures(LightMapTextures& out) const;
    void SelectProfile(const char* name);
    int GetTextureId(int record) const;                    // -1 for none or a profile out of range
    // Makes a lightmap image of the current description; its id is its index in lightmapImages.
    int CreateLightmapImage(const char* name, int width, int height);
    // "%s-%s_%d.tga" or "%s-%dx%d-%s_%d.tga" with separators and ".." removed from the parts.
    std::string FormatTextureName(int width, int height, const char* profile, int index) const;

    // Pure helpers of the rasterizer.
    static void InterpolatePositionNormal(const float* tex, const Vector3* positions, const Vector3* normals,
                                          float px, float py, Vector3& outPosition, Vector3& outNormal);
    static void InterpolatePosition(const float* tex, const Vector3* positions, float px, float py,
                                    Vector3& outPosition);
    static void ClosestPointOnSegment2D(const float* p, const float* a, const float* b, float* out);
    static uint32_t DilateTexel(const uint8_t* texels, const uint32_t* mask, int width, int height, int y, int x,
                                int format);

    // --- fields ------------------------------------------------------------------------------
    UScene* shadowScene = nullptr;                   // borrowed
    // Shadow casters for the CPU trace: the trees queried per face and the optimized meshes their
    // hits refer to (the occluder table). Borrowed.
    std::vector<const BSPTree*> shadowTrees;
    const std::vector<OptimizedMeshEntry>* occluderMeshes = nullptr;
    MaterialManager* materials = nullptr;            // borrowed; null: every occluder is opaque
    TextureManager* textureManager = nullptr;        // borrowed; occluder texture sampling

    std::vector<LightmapProfile> profiles;
    int32_t currentProfile = 0;
    int32_t faceMapFlags = 0;
    std::vector<std::vector<int32_t>> oldToNewFace;
    std::vector<std::vector<int32_t>> newToOldFace;
    int32_t faceMapCount = 0;
    int32_t quality = 0;
    float worldScale = 100.0f;
    int32_t colorMode = 1;
    int32_t maxTextureSize = 256;
    int32_t texelDensity = 2;
    int32_t supersample = 1;
    uint8_t cpuBake = 1;
    double minLightCos = 0.03489949670250097;
    std::vector<LightmapMeshRecord> lightmapMeshes;
    std::vector<LightmapMeshInput> meshInputs;
    int32_t meshInputCount = 0;
    int32_t lightmapMeshCount = 0;
    std::vector<int32_t> lightmapToMesh;
    std::vector<int32_t> meshToLightmap;
    int32_t textureCount = 0;
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    std::string baseName;
    olk::CAString nameFormat;
    uint8_t ambientGrey = 0;
    uint8_t ambientRed = 0;
    uint8_t ambientGreen = 0;
    uint8_t ambientBlue = 0;
    uint8_t sizeInNames = 0;
    std::vector<std::unique_ptr<LightmapGroup>> groups;
    std::vector<LightmapBin> bins;                   // seven while a preparation pass runs
    // Per mesh entry, while the groups live: three world corners per triangle.
    std::vector<std::vector<Vector3>> groupCorners;
    std::vector<LightmapMeshEntry> meshes;
    std::vector<LightmapLight*> lightLists[LIGHT_LISTS];   // owned records
    int32_t lightListCount = 0;
    float listFactors[LIGHT_LISTS] = {0, 0, 0, 0};
    uint8_t prepared = 0;
    int32_t textureParams[6] = {1, 1, 0, 0, 0, 1};
    std::unique_ptr<PerlinNoise> noise;
    olk::CAString loadProfileName;
    std::vector<LightmapImage> lightmapImages;       // texture id = index
    // Per lightmap image: its texture in managerTextureOwner, -1 while none was asked for.
    std::vector<int32_t> managerTextures;
    TextureManager* managerTextureOwner = nullptr;   // borrowed

    // GPU bake state: framebuffer targets of the bake's GL context, shadow maps and cameras. Bake
    // sets and clears the targets; whoever made one frees it.
    LightmapRenderTarget* lightTarget = nullptr;
    RenderSurface* window = nullptr;                 // the window whose managers are used
    LightmapRenderTarget* accumTarget = nullptr;
    LightmapRenderTarget* shadowTarget = nullptr;
    TexAnimBasic* shadowMap = nullptr;
    int32_t shadowMapTexture = -1;
    LightmapRenderTarget* shadowTarget2 = nullptr;
    TexAnimBasic* shadowMap2 = nullptr;
    int32_t shadowMapTexture2 = -1;
    int32_t tempTexture = -1;                        // "lightmapTmp"
    SceneCamera* bakeCamera = nullptr;
    FrustumSupplier* parallelShadowView = nullptr;
    SceneCamera* spotShadowCamera = nullptr;
    LightmapBakeState* bakeState = nullptr;          // a GPU bake's own state, during the bake only

private:
    // The material manager of the calculator (materials) or of the scene resources.
    MaterialManager* MaterialsInUse() const;
    // Whether the entry's mesh takes part in a preparation pass.
    bool TakesPart(const LightmapMeshEntry& entry, bool includeBlended) const;
    // The start every preparation pass shares: the previous preparation released, the texture
    // parameters, base name, texture size and window set. False when no entry holds a mesh.
    bool BeginPreparation(const char* name);
    // The lightmapped-mesh records, one per entry that is not caster-only, and the two index maps.
    void BuildMeshRecords();
    void BuildMeshInput(size_t entry, bool takesPart, bool allFacesLit);
    void RebuildMeshes(bool groupsOnly);
    // The BSP trees and optimized meshes of shadowScene as the CPU trace's occluders. Defined with the
    // scene (scene/graph/SceneModelNodes_Lightmap.cpp), which the calculator sits below.
    void TakeSceneOccluders();
    bool GrowGroup(LightmapGroup& group, std::vector<LightmapFace>& faceList);
    void RasterizeFaces(LightmapGroup* group, bool traced);
    LightmapImage* GetImage(int textureId);
};
