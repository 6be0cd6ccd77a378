#pragma once

// A world for the path tests: a platform manager over floors built in code with the fourteen
// footprint shapes and their class words, a path manager over it, and scripted units: each with a
// speed, a footprint, a height, a squad and a side, a field and a plan of spans. Footprint distances
// come from the shapes' circles; a unit can stand where its footprint is passable at its height and
// no listed field is taken.

#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "tests/game/map/MapTestSupport.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

namespace maptest {

struct ScriptedUnit
{
    int id = 0;
    float speed = 12.0f;
    int shape = 0;
    float height = 180.0f;
    bool ai = false;
    int squad = -1;
    int side = 0;
    bool standing = true;   // placed, alive and not lying
    SFieldId field;
    std::vector<SPlanSpan> plan;
};

class ScriptedUnits : public IPathUnits
{
public:
    ScriptedUnit& Add(int id)
    {
        units.push_back(ScriptedUnit{});
        units.back().id = id;
        return units.back();
    }
    const ScriptedUnit* Find(int id) const
    {
        for (const ScriptedUnit& u : units)
            if (u.id == id)
                return &u;
        return nullptr;
    }

    bool HasUnit(int id) const override { return Find(id) != nullptr; }
    float GetSpeed(int id) const override { return Find(id)->speed; }
    int GetPlannedShape(int id) const override { return Find(id)->shape; }
    float GetStanceHeight(int id, int stance) const override { return stance == 2 ? 40.0f : Find(id)->height; }
    bool IsAIControlled(int id) const override { return Find(id)->squad >= 0 && Find(id)->ai; }
    void GetStandingUnits(int id, std::vector<int>& out) const override
    {
        for (const ScriptedUnit& u : units)
            if (u.id != id && u.standing)
                out.push_back(u.id);
    }
    bool IsSameSquad(int a, int b) const override { return Find(a)->squad >= 0 && Find(a)->squad == Find(b)->squad; }
    bool HasRelation0(int a, int b) const override { return Find(a)->side == Find(b)->side; }
    bool IsNearShape(int id, int shape, const Vector3& position, float distance) const override
    {
        const ScriptedUnit* u = Find(id);
        return ShapeDistance(u->shape, map->GetFieldPosition(u->field), shape, position) < distance;
    }
    int FindPlanAt(int id, uint32_t tick) const override
    {
        const ScriptedUnit* u = Find(id);
        for (size_t i = 0; i < u->plan.size(); ++i)
            if (u->plan[i].start <= tick && tick < TickSum(u->plan[i].start, u->plan[i].length))
                return int(i);
        for (size_t i = 0; i < u->plan.size(); ++i)   // an endless entry covers the infinite tick too
            if (u->plan[i].start <= tick && u->plan[i].length >= PATH_INFINITE)
                return int(i);
        return -1;
    }
    bool GetPlanEntry(int id, int index, SPlanSpan& out) const override
    {
        const ScriptedUnit* u = Find(id);
        if (index < 0 || size_t(index) >= u->plan.size())
            return false;
        out = u->plan[size_t(index)];
        return true;
    }
    void GetStandingPlace(int id, SFieldId& field, int& shape) const override
    {
        field = Find(id)->field;
        shape = Find(id)->shape;
    }
    float ShapeDistance(int a, const Vector3& pa, int b, const Vector3& pb) const override
    {
        const CShape* sa = map->GetShape(a);
        const CShape* sb = map->GetShape(b);
        float best = 1000000.0f;
        if (!sa || !sb)
            return best;
        for (const SCircle& ca : sa->circles)
            for (const SCircle& cb : sb->circles) {
                Vector3 x = pa, y = pb;
                x.AddAssign(ca.dist_from_main);
                y.AddAssign(cb.dist_from_main);
                best = std::min(best, x.Distance(y) - ca.radius - cb.radius);
            }
        return best;
    }
    bool CanStandAt(int id, const SFieldId& field) const override
    {
        const ScriptedUnit* u = Find(id);
        return map->IsPassable(field, u->shape, 1u << (12 + DistanceToRangeClass(u->height))) &&
               std::find(taken.begin(), taken.end(), field) == taken.end();
    }
    int GetSelectedUnit() const override { return selected; }
    Vector3 GetFootprintOffset(int id) const override
    {
        const CShape* s = map->GetShape(Find(id)->shape);
        return s ? s->GetCenterOffset(0) : Vector3(0.0f, 0.0f, 0.0f);
    }

    const CPlatformMng* map = nullptr;
    std::deque<ScriptedUnit> units;   // references stay valid as units are added
    std::vector<SFieldId> taken;
    int selected = -1;
};

// A door manager of listed doors.
class ListedDoors : public IDoorFields
{
public:
    struct Door
    {
        std::vector<SFieldId> fields;
        bool open = false;
    };
    int GetDoorCount() const override { return int(doors.size()); }
    bool GetDoorFields(int door, std::vector<SFieldId>& out) const override
    {
        out = doors[size_t(door)].fields;
        return true;
    }
    bool IsOpen(int door) const override { return doors[size_t(door)].open; }
    std::vector<Door> doors;
};

// A floor of w x h fields whose listed fields (x, y) are closed.
inline SPlatformDef FloorWithClosed(int w, int h, const std::vector<std::pair<int, int>>& closed,
                                    Vector3 start = Vector3(0.0f, 0.0f, 0.0f))
{
    SPlatformDef p = Floor(w, h, start);
    if (!closed.empty()) {
        p.passMap.assign(size_t(w) * size_t(h), 1);
        for (auto [x, y] : closed)
            p.passMap[size_t(y * w + x)] = 0;
    }
    return p;
}

struct PathWorld
{
    // The platforms with every class word computed, the path manager over them and the units.
    explicit PathWorld(std::vector<SPlatformDef> platforms, bool classWords = true)
    {
        auto creator = std::make_unique<PlatformCreator>();
        creator->platforms = std::move(platforms);
        mng = std::make_unique<CPlatformMng>(nullptr, std::move(creator));
        mng->SetShapes(&shapes);
        mng->SetDoors(&doors);
        if (classWords)
            mng->ComputeAllFieldFlags();
        path = std::make_unique<CPathMng>(nullptr, mng.get());
        units.map = mng.get();
        path->SetUnits(&units);
    }

    CFootprintShapeList shapes;
    ListedDoors doors;
    std::unique_ptr<CPlatformMng> mng;
    ScriptedUnits units;
    std::unique_ptr<CPathMng> path;
};

// The field a path ends on.
inline SFieldId PathEnd(const CPlatformMng& mng, const std::vector<SPathStep>& path)
{
    SFieldId end;
    if (!path.empty())
        mng.GetNeighbourField(path.back().from, path.back().dir, end);
    return end;
}

}   // namespace maptest
