#pragma once

// The walkable surface of a tactical scene: rectangular platforms of square 50-unit fields, each
// platform projected into one world axis (a floor, or a wall-like plane for ladders), joined to each
// other by links across their sides. PlatformCreator owns the list, reads it from its keyword block,
// answers the geometric questions about it, links, cuts and reopens its fields.
//
// Field index on a platform = y * width + x. Grid sides: 0 toward y - 1, 1 toward x + 1, 2 toward
// y + 1, 3 toward x - 1; sides 0 and 2 have `width` positions (by x), sides 1 and 3 `height`
// positions (by y). Arrays that a platform does not have are empty. Main thread.

#include "libvorrel/core/math/AABBox.h"
#include "libvorrel/core/math/Vector3.h"

#include <cstdint>
#include <string>
#include <vector>

class Loader;
class Matrix4;
class MemoryUsageReport;
class SceneNode;
class UScene;

// One link from a field on a platform side to a field of another platform.
struct SFieldLink
{
    int32_t platform = -1;   // target platform, -1 = no link
    int32_t field = -1;      // field index on the target
    uint8_t passable = 0;    // 0: the link only records adjacency

    bool HasTarget() const { return platform != -1 && field != -1; }
    bool operator==(const SFieldLink& o) const
    {
        return platform == o.platform && field == o.field && passable == o.passable;
    }
};

using LinkArray = std::vector<SFieldLink>;

// A field pair: platform index and field index, (-1, -1) = none.
struct SFieldPair
{
    int32_t platform = -1;
    int32_t field = -1;

    bool IsValid() const { return platform != -1 && field != -1; }
    bool operator==(const SFieldPair& o) const { return platform == o.platform && field == o.field; }
};

struct SPlatformDef
{
    LinkArray sideLinks[4];
    LinkArray diagLinksA[4];   // across side s, then toward side (s + 3) mod 4
    LinkArray diagLinksB[4];   // across side s, then toward side (s + 1) mod 4
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> fieldWords;
    std::vector<float> heights;      // offset of each field from start along the axis
    std::vector<int32_t> ceilings;   // per-field ceiling class, used while `ceiling` is 0
    int32_t ceiling = 0;
    uint8_t passable = 0;
    std::vector<uint8_t> passMap;    // per-field passability; empty = every field takes `passable`
    int32_t axis = 0;                // 0 plane facing x, 1 plane facing y, 2 floor
    uint8_t planeMinus = 0;
    Vector3 start{0.0f, 0.0f, 0.0f};
    int32_t level = 0;
    SceneNode* node = nullptr;
    int32_t nodeId = 0;              // the saved node identity, until ResolveNodes
    uint8_t ladder = 0;
    uint8_t stairs = 0;
    AABBox bounds{};

    SPlatformDef() { Reset(); }

    // Everything empty and 0, bounds in their reset state; `start` is kept.
    void Reset();
    // Frees the link arrays and the grids.
    void Free();
    // A copy of every scalar and every array (value semantics make it the plain copy).
    void CopyFrom(const SPlatformDef& other) { *this = other; }

    int FieldCount() const { return width * height; }
    // Rows of a ladder are half a field apart.
    float RowSpacing(float fieldSize) const { return ladder ? fieldSize * 0.5f : fieldSize; }
    Vector3 Normal() const;
    bool IsFieldOpen(int index) const { return passMap.empty() ? passable != 0 : passMap[index] != 0; }
    int CeilingOf(int index) const { return ceilings.empty() ? ceiling : ceilings[index]; }
    float HeightOf(int index) const { return heights.empty() ? 0.0f : heights[index]; }
    // Number of positions on a side.
    int SideSize(int side) const { return (side & 1) ? height : width; }
    // The position of field (x, y) on a side: its column on sides 0 and 2, its row on 1 and 3.
    static int SidePosition(int side, int x, int y) { return (side & 1) ? y : x; }
    // True when field (x, y) lies on the side.
    bool IsOnSide(int side, int x, int y) const;
    LinkArray& DiagLinks(int side, bool setB) { return setB ? diagLinksB[side] : diagLinksA[side]; }
    const LinkArray& DiagLinks(int side, bool setB) const { return setB ? diagLinksB[side] : diagLinksA[side]; }
    void UpdateBounds(float fieldSize);
};

// The in-plane coordinates of an orientation: the world component of columns, of rows, and the
// platform's own height coordinate.
struct SPlaneAxes
{
    int first, second, up;
};
SPlaneAxes PlaneAxes(int axis);
float& Component(Vector3& v, int axis);
float Component(const Vector3& v, int axis);

// The field classes a step test gives.
enum StepResult { STEP_BLOCKED = 0, STEP_FREE = 1, STEP_OBSTRUCTED = 2 };

// One entry of a platform's overlap list: a field that leaves the platform, with the platform that
// takes it over (-1: it is removed).
struct SFieldOverlap
{
    int32_t field = -1;
    int32_t platform = -1;
    int32_t targetField = -1;
    uint8_t passable = 0;
};
using OverlapList = std::vector<SFieldOverlap>;

// A rectangle of fields, x1 and y1 exclusive.
struct SFieldRect
{
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const SFieldRect& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
};

class PlatformCreator
{
public:
    // A platform holds at most this many fields, so that field indices fit 16 bits.
    static constexpr int64_t MAX_FIELDS = 65536;
    // A list holds at most this many platforms.
    static constexpr int64_t MAX_PLATFORMS = 65536;

    PlatformCreator() = default;
    virtual ~PlatformCreator() = default;
    PlatformCreator(const PlatformCreator&) = default;
    PlatformCreator& operator=(const PlatformCreator&) = default;

    // --- the list and its file -----------------------------------------------------------------
    void Clear();
    // One platform list from the current position of an open loader into an empty creator: 0, or
    // -1 with a logged reason (read inside a returning report scope: lists come from saved scenes
    // and patches).
    int Read(Loader& loader);
    // Opens the file on the program's file system; -1 when it cannot be opened.
    int ReadFile(const char* name);
    void SetLevel(int level);
    void SetNode(SceneNode* node);
    // Replaces each platform's saved node identity by the scene's node of that identity.
    void ResolveNodes(const UScene& scene);
    int GetMemorySize() const;
    std::string GetMemoryText(int indent) const;
    virtual MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const;

    int Count() const { return static_cast<int>(platforms.size()); }
    SPlatformDef& Platform(int index) { return platforms[index]; }
    const SPlatformDef& Platform(int index) const { return platforms[index]; }

    // --- geometry and queries ------------------------------------------------------------------
    Vector3 GetFieldPosition(int platform, int field) const;
    bool BoundsOverlap(int a, int b) const;
    bool ContainsPoint(int platform, const Vector3& point) const;
    bool FindField(const Vector3& point, SFieldPair& out) const;
    bool FindFieldQuadrant(const Vector3& point, SFieldPair& out, int& quadrant) const;
    // The field at a world point and the quarter of it the point lies in, as the tactical game's
    // picking asks for it: the same search as FindFieldQuadrant.
    bool FieldAtPoint(const Vector3& point, SFieldPair& out, int& quarter) const
    {
        return FindFieldQuadrant(point, out, quarter);
    }
    int FindPlatformBelow(UScene* scene, const Vector3& start, const Vector3& end, SFieldPair& out) const;
    // The neighbour in grid direction 0..3: inside the platform or through a passable side link.
    SFieldPair GetNeighbourField(int direction, SFieldPair field) const;
    SFieldLink GetNeighbourLink(int direction, SFieldPair field) const;
    SFieldLink GetDiagonalLink(int side, bool setB, SFieldPair field) const;
    void TransformPlatform(int index, const Matrix4& matrix);

    // --- links and clearance -------------------------------------------------------------------
    int TestStep(UScene* scene, const Vector3& a, int axisA, bool minusA, const Vector3& b, int axisB,
                 bool minusB) const;
    bool SetSideLink(SFieldPair from, SFieldPair to, int dx, int dy, bool passable);
    bool LinkFields(SFieldPair a, SFieldPair b, int dx, int dy, bool passable);
    void BuildDiagonalLinks(UScene* scene);
    void ComputeCeilings(UScene* scene);

    // --- building ------------------------------------------------------------------------------
    // The best candidate of a link search: squared distance and step result.
    struct SLinkCandidate
    {
        float distance;
        int result;
    };
    // Builds platforms first..count-1 (the rest take part only as neighbours); with a box, only the
    // fields inside it are classified.
    void Build(UScene* scene, int first, const AABBox* box);
    // Appends copies of k platforms of another list (links renumbered), placed by the matrix, builds
    // them, links them to the existing platforms and cuts what overlaps.
    void Merge(UScene* scene, const SPlatformDef* list, int k, const Matrix4* matrix, const AABBox* box);
    // Links the sides of a new platform to the existing platforms 0..partners-1.
    void LinkNewPlatform(UScene* scene, int a, std::vector<OverlapList>& overlaps, int partners);
    bool TestLinkCandidate(UScene* scene, const Vector3& c, int axisC, bool minusC, const Vector3& o, int axisO,
                           bool minusO, const Vector3& e, const Vector3& d, SLinkCandidate& best) const;

    // --- cutting and removing ------------------------------------------------------------------
    void CutOverlaps(std::vector<OverlapList>& overlaps, int appended, int first);
    static void DecomposeIntoRects(const SPlatformDef& platform, const OverlapList& overlaps,
                                   std::vector<SFieldRect>& out);
    void CreateSubPlatforms(std::vector<SPlatformDef>& out, const std::vector<SFieldRect>& rects, int platform,
                            int firstNew, const OverlapList& overlaps) const;
    SFieldPair RemapField(const std::vector<SFieldRect>& rects, const OverlapList& overlaps, int field, int platform,
                          int firstNew, bool& notPassable) const;
    void RemapLinksTo(const std::vector<SFieldRect>& rects, int platform, int firstNew, const OverlapList& overlaps);
    void CollectFloorsInBand(std::vector<int>& out, float lowest, float highest) const;
    void UnlinkPlatforms(const std::vector<int>& list);
    void RemovePlatforms(std::vector<int>& list);

    // --- reopening -----------------------------------------------------------------------------
    void ReopenBox(UScene* scene, const AABBox& box, const Matrix4* matrix, std::vector<int>& changed);
    void ReopenFields(UScene* scene, int platform, int x0, int y0, int x1, int y1, std::vector<int>& changed);
    void ReopenSideLink(UScene* scene, int field, int platform, int side, int position, std::vector<int>& changed);
    void ReopenDiagonalLink(UScene* scene, int field, int platform, int side, bool setB, int position,
                            std::vector<int>& changed);

    // --- debug drawing (immediate-mode GL) -----------------------------------------------------
    void DrawPlatforms(int highestLevel) const;
    void DrawPassability(int highestLevel, const uint8_t* mask) const;
    void DrawVisibleFields(UScene* scene, SFieldPair selected) const;
    // One line (inside glBegin(GL_LINES)) from a field to the target of its side or diagonal link,
    // coloured by the link's kind and whether it is passable.
    void DrawSideLink(int platform, int field, const SFieldLink& link) const;
    void DrawDiagonalLink(int platform, int field, const SFieldLink& link) const;
    // The same for the link at a place along a side of a platform, drawn only when the target's
    // link on the opposite side (in the same set for diagonals) leads back to the field.
    void DrawSideLinkIfMutual(int platform, int side, int position) const;
    void DrawDiagonalLinkIfMutual(int platform, int side, bool setB, int position) const;

    std::vector<SPlatformDef> platforms;
    float fieldSize = 50.0f;
    std::vector<Vector3> debugLines;   // pairs of points

private:
    int ReadList(Loader& loader);
    // Cuts a platform after a column (or row); the far part is appended.
    void SplitPlatform(UScene* scene, int platform, bool byColumn, int cut);
    bool CheckLinks() const;
    // The field index at a place along a side of a platform.
    int SideField(int platform, int side, int position) const;
    int CeilingClassAt(UScene* scene, const Vector3& position, const Vector3& normal) const;
};

// The name the tactical game knows the platform structure by.
using CPlatformCreator = PlatformCreator;

// Appends the index when it is not in the list yet.
void AddUniqueIndex(std::vector<int>& list, int index);
// The range class of a height or distance: < 0 -> 0, <= 25 -> 1, <= 50 -> 2, <= 200 -> 3,
// <= 300 -> 4, else 5.
int DistanceToRangeClass(float distance);
