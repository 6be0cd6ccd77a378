#pragma once

// The navigation graph: the map in coarse pieces (the yard, buildings, floors) and the openings
// between them, for squad and unit AI. Built from the node information tree once the pieces know
// their platforms and field counts: each piece's logical type decides whether it becomes a graph
// node of its own, is merged into the node above, or is left out. Wherever the field grid of one
// node's platform borders on another node's through its side links, the edge fields are grouped
// into runs (segments) and chains of runs (passages). Building the graph again from the same
// scene gives the same ids. Not saved; built again with every mission load. Main thread.

#include "animation/velk/SFieldId.h"
#include "game/map/paths/CNodeInfo.h"
#include "game/tact/core/CTactMngBase.h"
#include "libvorrel/core/math/CRandomGenerator.h"
#include "libvorrel/core/math/Vector3.h"

#include <cstdint>
#include <memory>
#include <vector>

class CNavGraphMng;
class CNavNode;
class CPlatformMng;
class PlatformCreator;

// One run of edge fields of one platform, running counter-clockwise around it.
struct SEdgeSegment
{
    int platform = -1;
    uint8_t side = 0;      // 0 y = 0, 1 x = width - 1, 2 y = height - 1, 3 x = 0
    uint16_t first = 0;    // along the edge; sides 2 and 3 store the run reversed
    uint16_t second = 0;
    uint8_t placed = 0;
};

class CPassage
{
public:
    // Origin: the centre of the first edge field; direction: to the centre of the last one.
    void GetGeometry(Vector3& origin, Vector3& direction) const;
    float DistanceToUnit(const SFieldId& field, int footprintClass) const;
    float DistanceToPassage(const CPassage& other) const;
    bool IsOppositeOf(const CPassage& other) const;
    // The step direction that leaves the node through the passage; -1 for an unknown side.
    int GetDirection() const;

    int id = -1;
    std::vector<SEdgeSegment> segments;
    CNavNode* from = nullptr;
    CNavNode* to = nullptr;
    int indexInConnection = 0;
    const CNavGraphMng* manager = nullptr;
};

struct SNodeConnection
{
    CNavNode* node = nullptr;
    CNavNode* neighbour = nullptr;
    std::vector<SEdgeSegment> segments;
    std::vector<std::unique_ptr<CPassage>> passages;
};

class CNavNode
{
public:
    // True when the node is a proper ancestor of this one.
    bool IsBelow(const CNavNode* node) const;

    CNavGraphMng* manager = nullptr;
    int id = -1;
    CNavNode* parent = nullptr;
    int childIndex = 0;
    std::vector<std::unique_ptr<CNavNode>> children;
    int logicalType = 0;
    CNodeInfo* primary = nullptr;
    std::vector<CNodeInfo*> pieces;
    std::vector<int> platforms;
    int ownBounds[6] = {};     // minimum x, y, z and size x, y, z in field units
    int ownFieldCount = 0;
    int totalBounds[6] = {};
    int totalFieldCount = 0;
    std::vector<std::unique_ptr<SNodeConnection>> connections;
    float colour[3] = {0.0f, 0.0f, 0.0f};
};

struct SNavTarget
{
    CNavNode* node = nullptr;
    int value = 0;
    bool done = false;
};

class CNavGraphMng : public CTactMngBase
{
public:
    explicit CNavGraphMng(CTactGame* game);
    CNavGraphMng();
    ~CNavGraphMng() override;
    CNavGraphMng(const CNavGraphMng&) = delete;
    CNavGraphMng& operator=(const CNavGraphMng&) = delete;

    // The platform descriptions the pieces name and the manager that gives field centres and
    // class words (the game's by default).
    void SetPlatforms(PlatformCreator* descriptions, CPlatformMng* platforms);

    // No graph unless the root piece is of logical type 1, 2 or 6.
    void Build(CNodeInfo* root);
    void Clear();
    void DrawDebug() const;

    CNavNode* GetRoot() const { return m_root.get(); }
    const std::vector<CNavNode*>& GetNodes() const { return m_nodes; }
    const std::vector<CPassage*>& GetPassages() const { return m_passages; }
    // The graph node a platform belongs to; null when none.
    CNavNode* NodeOfPlatform(int platform) const;

    bool RandomFieldInNavNode(CNavNode* node, SFieldId& field, bool withSubNodes);
    bool RandomFreeFieldInNavNode(CNavNode* node, int footprintClass, uint32_t heightMask, SFieldId& field,
                                  bool withSubNodes, int tries);
    int CountNavNodes(CNavNode* node, int logicalType) const;
    void CollectNavNodes(CNavNode* node, int logicalType, std::vector<CNavNode*>& list) const;
    void CollectTargetsOfType(CNavNode* node, int logicalType, std::vector<SNavTarget>& list) const;

    // The world centre of an edge field of a segment.
    Vector3 EdgeFieldCentre(const SEdgeSegment& segment, int index) const;
    Vector3 FieldCentre(const SFieldId& field) const;
    Vector3 FootprintPoint(const SFieldId& field, int footprintClass) const;

    MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const override;

private:
    CNavNode* NewNode(CNavNode* parent, CNodeInfo* piece);
    void Attach(CNavNode* node, CNodeInfo* piece);
    void AddPiece(CNavNode* node, CNodeInfo* piece);
    void AttachChild(CNavNode* node, CNodeInfo* piece);
    void ComputeBounds(CNavNode* node);
    void BuildConnections(CNavNode* node);
    void BuildPassages(SNodeConnection& connection);
    bool Follows(const SEdgeSegment& a, const SEdgeSegment& b) const;
    void AssignColours(CNavNode* node, float x);
    bool PlatformInUse(int platform) const;

    std::unique_ptr<CNavNode> m_root;
    std::vector<CNavNode*> m_nodes;
    std::vector<CPassage*> m_passages;
    std::vector<CNavNode*> m_platformNodes;
    PlatformCreator* m_descriptions = nullptr;
    CPlatformMng* m_platforms = nullptr;
    CRandomGenerator m_random{1};
};
